#include "app/history/history_panel.h"

#include "app/history/history_export.h"
#include "app/history/history_panel_services.h"
#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "reports/history_rows.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/dialog_buttons.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/readable_colour.h"
#include "widgets/table_rows.h"
#include "widgets/file_chooser.h"
#include "widgets/message_box.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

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

inline constexpr int EXPORT_DIALOG_WIDTH = 300;
inline constexpr int EXPORT_DIALOG_MIN_HEIGHT = 150;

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

// Every column but the notes is as wide as its header and its cells need, measured as Qt measures
// a column sized to its contents (the header and a sample of at most the header's
// resizeContentsPrecision rows) when the rows are written anew or the look changes, and widened
// to what an added row needs when rows are added: a column sized to its contents by Qt measures
// that sample again at every change, which a long history pays at every booking.
//
// The two note columns share what the sized columns leave, as stretched columns would, but
// neither gets narrower than its header or its longest note: Qt stretches a column down to the
// one minimum the header keeps for all its columns, which cut the note headers, and a note cut
// mid-word cannot be read without its tooltip. Where the window is too narrow for all of it the
// table scrolls instead. Hidden columns take no width, and a note column that needs more than an
// equal share takes its need and leaves the rest to the other.
class NoteColumnsFit final : public QObject {
public:
    explicit NoteColumnsFit(QTableWidget* table)
        : QObject(table), _table(table), _header(table->horizontalHeader()),
          _table_object(table), _header_object(_header), _header_viewport(_header->viewport()) {
        setObjectName(QLatin1String(HISTORY_NOTE_FIT_NAME));
        _table->installEventFilter(this);
        _header->installEventFilter(this);
        _header->viewport()->installEventFilter(this);
        connect(_header, &QHeaderView::sectionResized, this, [this](int logical, int old_size, int new_size) {
            if (is_note(logical)) return;
            // A hidden header measures as nothing: a column shown again is measured now.
            if (old_size == 0 && new_size > 0 && !_fitting) measure_column(logical);
            fit();
        });
        connect(_header, &QHeaderView::sectionCountChanged, this, [this] { fit(); });
        connect(_header, &QHeaderView::geometriesChanged, this, [this] { fit(); });
    }

    static NoteColumnsFit& of(QTableWidget* table) {
        if (auto* fit = table->findChild<QObject*>(QLatin1String(HISTORY_NOTE_FIT_NAME), Qt::FindDirectChildrenOnly))
            return *static_cast<NoteColumnsFit*>(fit);
        return *new NoteColumnsFit(table);
    }

    // The rows were written again: every column is measured anew.
    void rows_changed() {
        measure_sized_columns();
        _cell_needs.reset();
        fit();
    }

    // `rows` were added or had `columns` rewritten: a column grows to what their cells need.
    void cells_changed(const std::vector<int>& rows, const std::vector<int>& columns) {
        if (rows.empty() || _widths.size() != size_t(HISTORY_COLUMN_COUNT)) return rows_changed();
        const QAbstractItemView& view = *_table;
        QAbstractItemModel* model = _table->model();
        {
            _fitting = true;
            const auto done = qScopeGuard([this] { _fitting = false; });
            for (const int column : columns) {
                if (is_note(column)) continue;
                int need = 0;
                for (const int row : rows) need = std::max(need, view.sizeHintForIndex(model->index(row, column)).width());
                grow(column, need + grid_px());
            }
        }
        if (_cell_needs) {
            for (const int row : rows) {
                _cell_needs->first = std::max(_cell_needs->first,
                                              view.sizeHintForIndex(model->index(row, HISTORY_COL_OPEN_NOTE)).width() + grid_px());
                _cell_needs->second = std::max(_cell_needs->second,
                                               view.sizeHintForIndex(model->index(row, HISTORY_COL_CLOSE_NOTE)).width() + grid_px());
            }
        }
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
    // The watched objects are told by their addresses, and the event's type comes first: the
    // table, its header and the header's viewport send events while they are destroyed, when
    // they are no longer what they were and nothing of them may be read.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && watched == _header_viewport) fit();
        const bool look = event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
        if (look && (watched == _table_object || watched == _header_object)) {
            measure_sized_columns();
            _cell_needs.reset();
            fit();
        }
        return false;
    }

private:
    int grid_px() const { return _table->showGrid() ? 1 : 0; }
    int bounded(int width) const {
        return std::clamp(width, _header->minimumSectionSize(), std::max(_header->minimumSectionSize(), _header->maximumSectionSize()));
    }

    // As wide as the header and the sampled cells; a hidden column keeps the width for its return.
    void measure_sized_columns() {
        if (_header->count() != HISTORY_COLUMN_COUNT) return;
        const QAbstractItemView& view = *_table;
        _widths.assign(size_t(HISTORY_COLUMN_COUNT), 0);
        _fitting = true;
        const auto done = qScopeGuard([this] { _fitting = false; });
        for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column) {
            if (is_note(column)) continue;
            _header->setSectionResizeMode(column, QHeaderView::Fixed);
            _widths[size_t(column)] = bounded(std::max(view.sizeHintForColumn(column), _header->sectionSizeHint(column)));
            _header->resizeSection(column, _widths[size_t(column)]);
        }
    }

    void measure_column(int column) {
        if (_widths.size() != size_t(HISTORY_COLUMN_COUNT)) return;
        const QAbstractItemView& view = *_table;
        _fitting = true;
        const auto done = qScopeGuard([this] { _fitting = false; });
        _widths[size_t(column)] = bounded(std::max(view.sizeHintForColumn(column), _header->sectionSizeHint(column)));
        _header->resizeSection(column, _widths[size_t(column)]);
    }

    void grow(int column, int need) {
        const int width = bounded(need);
        if (width <= _widths[size_t(column)]) return;
        _widths[size_t(column)] = width;
        _header->resizeSection(column, width);
    }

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
    // The addresses the events are told by, never read through.
    const QObject* _table_object;
    const QObject* _header_object;
    const QObject* _header_viewport;
    std::optional<std::pair<int, int>> _cell_needs;
    // The sized columns' widths (the notes' entries unused); empty until first measured.
    std::vector<int> _widths;
    bool _fitting = false;
};

void write_row(QTableWidget* table, int row, const HistoryRow& cells, const QColor& ground, long long& items_written) {
    for (int j = 0; j < HISTORY_COLUMN_COUNT; ++j) {
        const HistoryCell& cell = cells[size_t(j)];
        auto* item = new QTableWidgetItem(cell.text);
        if (!cell.tooltip.isEmpty()) item->setToolTip(cell.tooltip);
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
        item->setTextAlignment(Qt::AlignCenter);
        if (cell.color) {
            item->setData(HISTORY_CELL_COLOUR_ROLE, *cell.color);
            paint_cell_colour(*item, ground);
        }
        table->setItem(row, j, item);
        ++items_written;
    }
}

// Writes into `table` with neither a repaint nor a signal per cell; both come back when the
// returned guard ends.
auto quiet_writes(QTableWidget* table) {
    table->setUpdatesEnabled(false);
    const bool was_blocked = table->blockSignals(true);
    return qScopeGuard([table, was_blocked] {
        table->blockSignals(was_blocked);
        table->setUpdatesEnabled(true);
    });
}

void fill_history_table(QTableWidget* table, const std::vector<HistoryRow>& rows, const Theme* theme,
                        long long& items_written) {
    if (!table) return;
    const QColor ground = table_ground(*table, theme);
    const auto restore = quiet_writes(table);
    table->setRowCount(int(rows.size()));
    table->setColumnCount(HISTORY_COLUMN_COUNT);
    table->setHorizontalHeaderLabels(ui_text_list(history_table_headers()));
    for (int i = 0; i < int(rows.size()); ++i) write_row(table, i, rows[size_t(i)], ground, items_written);
    // Eighteen columns sharing the width equally cut most of their headers on a laptop screen:
    // every column but the notes is as wide as its header and cells, the notes take what is left,
    // and a table wider than its window scrolls with its headers whole.
    table->horizontalHeader()->setMinimumSectionSize(HISTORY_MIN_COLUMN_WIDTH_PX);
    NoteColumnsFit::of(table).rows_changed();
}

// The rows a booking added put in their places, and the numbers and balances they moved.
void change_history_table(QTableWidget* table, const HistoryTimeline::TableChange& change, const Theme* theme,
                          long long& items_written) {
    if (!table || (change.added.empty() && change.restated.empty())) return;
    const QColor ground = table_ground(*table, theme);
    const auto restore = quiet_writes(table);
    std::vector<int> rows;
    for (const HistoryTimeline::PlacedRow& placed : change.added) {
        table->insertRow(placed.row);
        write_row(table, placed.row, placed.cells, ground, items_written);
    }
    for (const HistoryTimeline::RestatedRow& restated : change.restated) {
        for (const auto& [column, text] : {std::pair{HISTORY_COL_NUMBER, &restated.number},
                                           std::pair{HISTORY_COL_BALANCE, &restated.balance}}) {
            if (QTableWidgetItem* item = table->item(restated.row, column)) item->setText(*text);
        }
    }
    // The rows' final places: every insertion is made before they are read.
    NoteColumnsFit& fit = NoteColumnsFit::of(table);
    if (!change.added.empty()) {
        for (const HistoryTimeline::PlacedRow& placed : change.added) rows.push_back(placed.row);
        std::vector<int> every_column(static_cast<size_t>(HISTORY_COLUMN_COUNT));
        for (int column = 0; column < HISTORY_COLUMN_COUNT; ++column) every_column[size_t(column)] = column;
        fit.cells_changed(rows, every_column);
    }
    if (!change.restated.empty()) {
        rows.clear();
        for (const HistoryTimeline::RestatedRow& restated : change.restated) rows.push_back(restated.row);
        fit.cells_changed(rows, {HISTORY_COL_NUMBER, HISTORY_COL_BALANCE});
    }
}

void recolour_cells(QTableWidget* table, const Theme* theme) {
    if (!table) return;
    const QColor ground = table_ground(*table, theme);
    for (int row = 0; row < table->rowCount(); ++row)
        for (int column = 0; column < table->columnCount(); ++column)
            if (QTableWidgetItem* item = table->item(row, column)) paint_cell_colour(*item, ground);
}

// The stored visibility on the table's columns now; `trim` takes blanks around an entry off first.
void apply_stored_columns(QTableWidget* table, const QString& stored, bool trim) {
    const QStringList entries = stored.split(QChar(','));
    for (int column = 0; column < int(entries.size()) && column < table->columnCount(); ++column) {
        const QString entry = trim ? entries[column].trimmed() : entries[column];
        table->setColumnHidden(column, entry != QLatin1String("True"));
    }
}

}  // namespace

HistoryPanel::HistoryPanel(const TradingSystem& engine, HistoryPanelServices& services, QWidget* parent)
    : QObject(parent), _engine(engine), _services(services) {
    // The tables get their columns from the first rebuild; the menu built before it is built
    // again once the window is complete.
    _history_table = new EmptyStateTableWidget(parent);
    read_only_stretched(_history_table, TABLE_ROW_PX);
    _fund_history_table = new EmptyStateTableWidget(parent);
    read_only_stretched(_fund_history_table, TABLE_ROW_PX);
    init_history_table_context_menu();
    load_history_column_config();
    update_history_table();
    setup_history_table_context_menu();
    set_row_height(_history_table, COMPACT_TABLE_ROW_PX);
    _history_table->setMinimumHeight(0);
}

QTableWidget* HistoryPanel::history_table() const { return _history_table; }
QTableWidget* HistoryPanel::fund_history_table() const { return _fund_history_table; }
QMenu* HistoryPanel::history_menu() const { return _history_menu; }

QWidget* HistoryPanel::_owner() const { return _history_table ? _history_table->window() : nullptr; }

void HistoryPanel::follow_desk(TradingDesk& desk) {
    // Unforced: a trader's close the window has shown already is not rebuilt again.
    follow_desk_records(*this, desk, _pace,
                        {[this] { return _services.master_chart_replaying(); }, [this] { return _on_show(); },
                         [this] { _follow_records(); }});
}

bool HistoryPanel::_on_show() const {
    // The tab that is not current is hidden by its tabs.
    return (_history_table && !_history_table->isHidden()) || (_fund_history_table && !_fund_history_table->isHidden());
}

void HistoryPanel::_follow_records() {
    try {
        update_history_table();
    } catch (...) {
        _pace.report(std::current_exception());
    }
}

void HistoryPanel::update_history_table(bool force) {
    const long long total = history_record_count(_engine.trade_history(), _engine.funding_history());
    if (!force && _last_history_total && *_last_history_total == total) return;
    try {
        const HistoryRowsInput input{_engine.trade_history(),
                                     _engine.funding_history(),
                                     _engine.symbol(),
                                     _services.converter(),
                                     fund_challenge_capital(_services.settings()),
                                     [this](double lot) { return _services.format_lot_size(lot); }};
        const Theme* theme = _services.theme();
        const auto shown_rows = [](const QTableWidget* table) { return table ? size_t(table->rowCount()) : size_t(0); };
        // Records appended to the lists shown are placed among the rows; anything else (a list put
        // back whole, another currency, language or capital, a forced call) writes every row.
        const bool appended = !force && _shown_revisions &&
                              *_shown_revisions == std::pair{_engine.trade_history_revision(), _engine.funding_history_revision()} &&
                              shown_rows(_history_table) == _timeline.normal_rows() &&
                              shown_rows(_fund_history_table) == _timeline.fund_rows() && _timeline.can_extend(input);
        _shown_revisions.reset();
        if (appended) {
            const HistoryTimeline::Changes changes = _timeline.extend(input);
            change_history_table(_history_table, changes.normal, theme, _items_written);
            change_history_table(_fund_history_table, changes.fund, theme, _items_written);
        } else {
            const HistoryTables tables = _timeline.rebuild(input);
            fill_history_table(_history_table, tables.normal, theme, _items_written);
            fill_history_table(_fund_history_table, tables.fund, theme, _items_written);
        }
        // Stored only now: a rebuild that failed is tried again by the next call, in full.
        _shown_revisions = std::pair{_engine.trade_history_revision(), _engine.funding_history_revision()};
        _last_history_total = total;
    } catch (...) {
        _timeline.forget();
        log_caught_failure("HistoryPanel::update_history_table");
    }
    emit history_table_updated();
}

void HistoryPanel::recolour_history_cells() {
    const Theme* theme = _services.theme();
    for (QTableWidget* table : {_history_table.data(), _fund_history_table.data()}) recolour_cells(table, theme);
}

// ---- Column menu ----

void HistoryPanel::init_history_table_context_menu() {
    if (!_history_table) return;
    QHeaderView* header = _history_table->horizontalHeader();
    if (!_history_menu_connected) {
        header->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(header, &QHeaderView::customContextMenuRequested, this,
                [this](const QPoint& pos) { show_history_columns_menu(pos); });
        _history_menu_connected = true;
    }
    if (_history_menu) _history_menu->deleteLater();
    _history_menu = new QMenu(_owner());
    _history_checkboxes.clear();
    for (int column = 0; column < _history_table->columnCount(); ++column) {
        const QTableWidgetItem* header_item = _history_table->horizontalHeaderItem(column);
        add_column_box(_history_menu, _history_table, column, ui_text(header_item ? header_item->text() : QString()),
                       _history_checkboxes);
    }
    _history_menu->addSeparator();
    QAction* save = _history_menu->addAction(ui_text("Lưu cấu hình cột History"));
    connect(save, &QAction::triggered, this, [this] { apply_history_column_visibility(); });
}

void HistoryPanel::show_history_columns_menu(const QPoint& pos) {
    if (!_history_table || !_history_menu) return;
    popup_column_menu(_history_menu, _history_table, _history_checkboxes, pos);
}

void HistoryPanel::apply_history_column_visibility() {
    if (!_history_table) return;
    store_column_boxes(_history_table, _history_checkboxes, _services.settings(), "history_columns_visible");
    _services.save_settings();
    _message(_owner(), QStringLiteral("information"), ui_text("Thành công"), ui_text("Đã lưu cấu hình cột History"));
}

void HistoryPanel::load_history_column_config() {
    ini::IniFile* config = _services.settings();
    if (!_history_table || !config) return;
    const auto stored = config->value(QStringLiteral("UI"), QStringLiteral("history_columns_visible"));
    if (!stored) return;
    const QSignalBlocker blocker(_history_table.data());
    apply_stored_columns(_history_table, *stored, false);
}

void HistoryPanel::load_ui_column_config() {
    ini::IniFile* config = _services.settings();
    if (!_history_table || !config) return;
    const auto stored = config->value(QStringLiteral("UI"), QStringLiteral("history_columns_visible"));
    if (stored) apply_stored_columns(_history_table, *stored, true);
}

// ---- Row menu ----

void HistoryPanel::setup_history_table_context_menu() {
    if (!_history_table) return;
    _history_table->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(_history_table, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& position) { show_history_context_menu(position); });
}

void HistoryPanel::show_history_context_menu(const QPoint& position) {
    if (!_history_table) return;
    const int row = _history_table->rowAt(position.y());
    if (row < 0) return;
    if (!_history_table->item(row, 0)) return;
    const QTableWidgetItem* close_time = _history_table->item(row, HISTORY_COL_CLOSE_TIME);
    if (!close_time || close_time->text().isEmpty()) return;
    // The trade is the one right-clicked: the menu runs a loop of its own, in which the running
    // replay may book a trade and the table, newest first, moves every row down one.
    const QString clicked_close_time = close_time->text();
    const QTableWidgetItem* type = _history_table->item(row, HISTORY_COL_TYPE);
    if (!type || (type->text() != QLatin1String("Buy") && type->text() != QLatin1String("Sell"))) return;
    QMenu menu(_history_table);
    auto* review = new QAction(ui_text("Xem lại biểu đồ lịch sử lệnh này"), this);
    menu.addAction(review);
    const auto forget = qScopeGuard([review] { review->deleteLater(); });
    const QPoint global = _history_table->viewport()->mapToGlobal(position);
    QAction* chosen = exec_history_row_menu ? exec_history_row_menu(menu, global) : menu.exec(global);
    if (chosen == review) _services.view_trade_history_chart(clicked_close_time);
}

QString HistoryPanel::close_time_text(int row) const {
    const QTableWidgetItem* item = _history_table ? _history_table->item(row, HISTORY_COL_CLOSE_TIME) : nullptr;
    return item ? item->text() : QString();
}

// ---- Export ----

void HistoryPanel::export_history() {
    QWidget* owner = _owner();
    QDialog dialog(owner);
    dialog.setObjectName(QStringLiteral("export_choice_dialog"));
    dialog.setModal(true);
    dialog.setWindowTitle(ui_text("Chọn dữ liệu để xuất"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(ui_text("Chọn dữ liệu cần xuất:"), &dialog));
    auto* history = new QRadioButton(ui_text("Lịch sử giao dịch"), &dialog);
    auto* stats = new QRadioButton(ui_text("Thống kê hiệu suất"), &dialog);
    auto* both = new QRadioButton(ui_text("Cả lịch sử và thống kê"), &dialog);
    history->setChecked(true);
    for (QRadioButton* button : {history, stats, both}) layout->addWidget(button);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(ui_text("OK"), &dialog);
    auto* cancel = new QPushButton(ui_text("Hủy"), &dialog);
    mark_dialog_button(ok, DialogButtonRole::Confirm);
    mark_dialog_button(cancel, DialogButtonRole::Other);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    // As wide as it always was, and as tall as its choices and the dialogs' buttons need.
    dialog.setFixedSize(EXPORT_DIALOG_WIDTH, std::max(EXPORT_DIALOG_MIN_HEIGHT, dialog.sizeHint().height()));
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);

    const int result = exec_export_dialog ? exec_export_dialog(dialog) : dialog.exec();
    if (result != QDialog::Accepted) return;
    const QString caption = ui_text("Lưu dữ liệu");
    const QString filter = QStringLiteral("CSV Files (*.csv)");
    const QString path = get_export_path ? get_export_path(caption, filter)
                                         : choose_save_file(owner, caption, QString(), filter);
    if (path.isEmpty()) return;
    const QString type = history->isChecked() ? QStringLiteral("history")
                         : stats->isChecked() ? QStringLiteral("stats")
                                              : QStringLiteral("both");
    const ActionResult result_pair = tessaro::export_history(
        _engine, path, type,
        [this](const QString& kind, const QString& title, const QString& text) { _message(nullptr, kind, title, text); });
    if (result_pair.ok) {
        _message(owner, QStringLiteral("information"), ui_text("Thành công"), ui_text(result_pair.message));
    } else {
        _message(owner, QStringLiteral("critical"), ui_text("Lỗi"), ui_text(result_pair.message));
    }
}

void HistoryPanel::_message(QWidget* parent, const QString& kind, const QString& title, const QString& text) {
    if (message_box) {
        message_box(parent, kind, title, text);
        return;
    }
    // The texts quote the file name the trader chose.
    const QMessageBox::Icon icon = kind == QLatin1String("critical")  ? QMessageBox::Critical
                                   : kind == QLatin1String("warning") ? QMessageBox::Warning
                                                                      : QMessageBox::Information;
    show_plain_message_box(parent, icon, title, text);
}

}  // namespace tessaro
