// The two history tables (trade history, challenge history) and the trade table's menus: the
// column menu on its header and the row menu that jumps the replay to a trade's close.

#include "app/main_window/main_window_p.h"
#include "platform/ini/ini_file.h"
#include "reports/history_rows.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"

#include <QAction>
#include <QCheckBox>
#include <QEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QWidgetAction>

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace tessaro {

namespace {

// The narrowest a column gets: the notes keep a few words when the others take the width.
constexpr int HISTORY_MIN_COLUMN_WIDTH_PX = 60;

constexpr const char* HISTORY_NOTE_FIT_NAME = "historyNoteColumnsFit";

// A coloured cell keeps the colour its row gives it, so that a theme change can take it again to
// its nearest readable shade on the new ground.
constexpr int HISTORY_CELL_COLOUR_ROLE = Qt::UserRole + 61;

// The loss red and profit green read on the dark themes' tables but are 2 to 3:1 on the light
// themes' grounds: there a cell takes the nearest shade of its colour that reads.
void paint_cell_colour(QTableWidgetItem& item, const QColor& ground) {
    const QVariant colour = item.data(HISTORY_CELL_COLOUR_ROLE);
    if (colour.isValid()) item.setForeground(readable_on(ground, QColor(colour.toString()), READABLE_TEXT));
}

// The ground the theme's style sheet paints the tables on.
QColor table_ground(const QTableWidget& table, const Theme* theme) {
    return theme ? QColor(theme->colour("table_bg")) : table.palette().color(QPalette::Base);
}

// The two note columns share what the sized columns leave, as stretched columns would, but
// neither gets narrower than its header or its longest note: Qt stretches a column down to the
// one minimum the header keeps for all its columns, which cut the note headers, and a note cut
// mid-word cannot be read without its tooltip. Where the window is too narrow for all of it the
// table scrolls instead. Hidden columns take no width, and a note column that needs more than an
// equal share takes its need and leaves the rest to the other.
class NoteColumnsFit final : public QObject {
public:
    explicit NoteColumnsFit(QTableWidget* table)
        : QObject(table), _table(table), _header(table->horizontalHeader()) {
        setObjectName(QLatin1String(HISTORY_NOTE_FIT_NAME));
        _table->installEventFilter(this);
        _header->viewport()->installEventFilter(this);
        connect(_header, &QHeaderView::sectionResized, this, [this](int logical, int, int) {
            if (!is_note(logical)) fit();
        });
        connect(_header, &QHeaderView::sectionCountChanged, this, [this] { fit(); });
        connect(_header, &QHeaderView::geometriesChanged, this, [this] { fit(); });
    }

    static NoteColumnsFit& of(QTableWidget* table) {
        if (auto* fit = table->findChild<QObject*>(QLatin1String(HISTORY_NOTE_FIT_NAME), Qt::FindDirectChildrenOnly))
            return *static_cast<NoteColumnsFit*>(fit);
        return *new NoteColumnsFit(table);
    }

    // The rows were written again: the notes are measured anew.
    void rows_changed() {
        _cell_needs.reset();
        fit();
    }

    void fit() {
        if (_fitting || _header->count() != HISTORY_COLUMN_COUNT) return;
        _fitting = true;
        const auto done = qScopeGuard([this] { _fitting = false; });
        int left = _header->viewport()->width();
        std::vector<std::pair<int, int>> notes;  // (column, the width its header and cells need)
        for (int column = 0; column < _header->count(); ++column) {
            if (_header->isSectionHidden(column)) continue;
            if (is_note(column))
                notes.emplace_back(column, std::max({_header->sectionSizeHint(column), cell_need(column),
                                                     HISTORY_MIN_COLUMN_WIDTH_PX}));
            else
                left -= _header->sectionSize(column);
        }
        // The widest need first: once a note's need is above its share, the others split the rest.
        std::sort(notes.begin(), notes.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
        for (size_t i = 0; i < notes.size(); ++i) {
            const int sharing = int(notes.size() - i);
            const int room = std::max(0, left);
            const int width = std::max(notes[i].second, room / sharing + (room % sharing ? 1 : 0));
            _header->setSectionResizeMode(notes[i].first, QHeaderView::Fixed);
            _header->resizeSection(notes[i].first, width);
            left -= width;
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _header->viewport() && event->type() == QEvent::Resize) fit();
        if (watched == _table && (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
            _cell_needs.reset();
            fit();
        }
        return false;
    }

private:
    static bool is_note(int column) { return column == HISTORY_COL_OPEN_NOTE || column == HISTORY_COL_CLOSE_NOTE; }

    // Measured once per rebuild, not at every resize: a long history takes a while to measure.
    int cell_need(int column) {
        if (!_cell_needs) {
            // Public on the base class, where the table keeps it protected.
            const QAbstractItemView& view = *_table;
            _cell_needs = {view.sizeHintForColumn(HISTORY_COL_OPEN_NOTE), view.sizeHintForColumn(HISTORY_COL_CLOSE_NOTE)};
        }
        return column == HISTORY_COL_OPEN_NOTE ? _cell_needs->first : _cell_needs->second;
    }

    QTableWidget* _table;
    QHeaderView* _header;
    std::optional<std::pair<int, int>> _cell_needs;
    bool _fitting = false;
};

void fill_history_table(QTableWidget* table, const std::vector<HistoryRow>& rows, const Theme* theme,
                        long long& items_written) {
    if (!table) return;
    const QColor ground = table_ground(*table, theme);
    table->setUpdatesEnabled(false);
    const bool was_blocked = table->blockSignals(true);
    const auto restore = qScopeGuard([&] {
        table->blockSignals(was_blocked);
        table->setUpdatesEnabled(true);
    });
    table->setRowCount(int(rows.size()));
    table->setColumnCount(HISTORY_COLUMN_COUNT);
    table->setHorizontalHeaderLabels(ui_text_list(history_table_headers()));
    for (int i = 0; i < int(rows.size()); ++i) {
        for (int j = 0; j < HISTORY_COLUMN_COUNT; ++j) {
            const HistoryCell& cell = rows[size_t(i)][size_t(j)];
            auto* item = new QTableWidgetItem(cell.text);
            if (!cell.tooltip.isEmpty()) item->setToolTip(cell.tooltip);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            item->setTextAlignment(Qt::AlignCenter);
            if (cell.color) {
                item->setData(HISTORY_CELL_COLOUR_ROLE, *cell.color);
                paint_cell_colour(*item, ground);
            }
            table->setItem(i, j, item);
            ++items_written;
        }
    }
    QHeaderView* header = table->horizontalHeader();
    // Eighteen columns sharing the width equally cut most of their headers on a laptop screen:
    // every column but the notes is as wide as its header and cells, the notes take what is left,
    // and a table wider than its window scrolls with its headers whole.
    header->setMinimumSectionSize(HISTORY_MIN_COLUMN_WIDTH_PX);
    for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column)
        if (column != HISTORY_COL_OPEN_NOTE && column != HISTORY_COL_CLOSE_NOTE)
            header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    NoteColumnsFit::of(table).rows_changed();
}

}  // namespace

void detail::recolour_history_cells(QTableWidget* table, const Theme* theme) {
    if (!table) return;
    const QColor ground = table_ground(*table, theme);
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            if (QTableWidgetItem* item = table->item(row, column)) paint_cell_colour(*item, ground);
}

void detail::add_column_box(QMenu* menu, QTableWidget* table, int column, const QString& label, ColumnBoxes& boxes) {
    auto* box = new QCheckBox(label, menu);
    box->setChecked(!table->isColumnHidden(column));
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(box);
    menu->addAction(action);
    boxes.emplace_back(column, box);
}

void detail::popup_column_menu(QMenu* menu, QTableWidget* table, const ColumnBoxes& boxes, const QPoint& pos) {
    for (const auto& [column, box] : boxes) box->setChecked(!table->isColumnHidden(column));
    menu->popup(table->horizontalHeader()->mapToGlobal(pos));
}

void detail::store_column_boxes(QTableWidget* table, const ColumnBoxes& boxes, ini::IniFile* config, const char* key) {
    {
        const QSignalBlocker blocker(table);
        for (const auto& [column, box] : boxes) table->setColumnHidden(column, !box->isChecked());
    }
    QStringList visible;
    for (int column = 0; column < table->columnCount(); ++column)
        visible.push_back(table->isColumnHidden(column) ? QStringLiteral("False") : QStringLiteral("True"));
    if (!config) return;
    config->ensure_section(QStringLiteral("UI"));
    config->set(QStringLiteral("UI"), QString::fromLatin1(key), visible.join(QChar(',')));
}

void VavororeZiz::update_history_table(bool force) {
    if (!trading_system) return;
    const TradingSystem& engine = *trading_system;
    const long long total = history_record_count(engine.trade_history(), engine.funding_history());
    if (!force && _last_history_total && *_last_history_total == total) return;
    try {
        if (!converter) converter = std::make_shared<CurrencyConverter>(config);
        const HistoryRowsInput input{engine.trade_history(), engine.funding_history(), engine.symbol, *converter,
                                     fund_challenge_capital(config), [this](double lot) { return format_lot_size(lot); }};
        const HistoryTables tables = build_history_rows(input);
        fill_history_table(history_table, tables.normal, theme, history_items_written);
        fill_history_table(fund_history_table, tables.fund, theme, history_items_written);
        // Stored only now: a rebuild that failed is tried again by the next call.
        _last_history_total = total;
    } catch (...) {
    }
    // The statistics shown beside the history follow it, a switch to another file's account
    // included; a hidden tab computes them when it is shown.
    if (tab_widget && stats_widget && tab_widget->currentWidget() == stats_widget) {
        refresh_note_filters();
        on_update_stats_with_filter();
    }
}


// ---- Column menu ----

void VavororeZiz::init_history_table_context_menu() {
    if (!history_table) return;
    QHeaderView* header = history_table->horizontalHeader();
    if (!_history_menu_connected) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QHeaderView::customContextMenuRequested, this,
                [this](const QPoint& pos) { show_history_columns_menu(pos); });
        _history_menu_connected = true;
    }
    if (history_menu) history_menu->deleteLater();
    history_menu = new QMenu(this);
    history_checkboxes.clear();
    for (int column = 0; column < history_table->columnCount(); ++column) {
        const QTableWidgetItem* header_item = history_table->horizontalHeaderItem(column);
        detail::add_column_box(history_menu, history_table, column, ui_text(header_item ? header_item->text() : QString()),
                               history_checkboxes);
    }
    history_menu->addSeparator();
    QAction* save = history_menu->addAction(ui_text("Lưu cấu hình cột History"));
    connect(save, &QAction::triggered, this, [this] { apply_history_column_visibility(); });
}

void VavororeZiz::show_history_columns_menu(const QPoint& pos) {
    if (!history_table || !history_menu) return;
    detail::popup_column_menu(history_menu, history_table, history_checkboxes, pos);
}

void VavororeZiz::apply_history_column_visibility() {
    if (!history_table) return;
    detail::store_column_boxes(history_table, history_checkboxes, config, "history_columns_visible");
    save_config();
    _history_message(this, QStringLiteral("information"), ui_text("Thành công"), ui_text("Đã lưu cấu hình cột History"));
}

void VavororeZiz::load_history_column_config() {
    if (!history_table || !config) return;
    const auto stored = config->value(QStringLiteral("UI"), QStringLiteral("history_columns_visible"));
    if (!stored) return;
    const QStringList entries = stored->split(QChar(','));
    const QSignalBlocker blocker(history_table);
    for (int column = 0; column < int(entries.size()) && column < history_table->columnCount(); ++column)
        history_table->setColumnHidden(column, entries[column] != QLatin1String("True"));
}

// ---- Row menu ----

void VavororeZiz::setup_history_table_context_menu() {
    if (!history_table) return;
    history_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(history_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { show_history_context_menu(position); });
}

void VavororeZiz::show_history_context_menu(const QPoint& position) {
    if (!history_table) return;
    const int row = history_table->rowAt(position.y());
    if (row < 0) return;
    if (!history_table->item(row, 0)) return;
    const QTableWidgetItem* close_time = history_table->item(row, HISTORY_COL_CLOSE_TIME);
    if (!close_time || close_time->text().isEmpty()) return;
    const QTableWidgetItem* type = history_table->item(row, HISTORY_COL_TYPE);
    if (!type || (type->text() != QLatin1String("Buy") && type->text() != QLatin1String("Sell"))) return;
    QMenu menu(history_table);
    auto* review = new QAction(ui_text("Xem lại biểu đồ lịch sử lệnh này"), this);
    menu.addAction(review);
    const auto forget = qScopeGuard([review] { review->deleteLater(); });
    const QPoint global = history_table->viewport()->mapToGlobal(position);
    QAction* chosen = exec_history_row_menu ? exec_history_row_menu(menu, global) : menu.exec(global);
    if (chosen == review) on_view_trade_history_chart(row);
}

void VavororeZiz::_history_message(QWidget* parent, const QString& kind, const QString& title, const QString& text) {
    if (history_message_box) {
        history_message_box(parent, kind, title, text);
        return;
    }
    if (kind == QLatin1String("critical")) {
        QMessageBox::critical(parent, title, text);
    } else if (kind == QLatin1String("warning")) {
        QMessageBox::warning(parent, title, text);
    } else {
        QMessageBox::information(parent, title, text);
    }
}

}  // namespace tessaro
