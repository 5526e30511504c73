#include "app/statistics/stats_panel.h"

#include "app/statistics/equity_curve.h"
#include "app/statistics/note_filters.h"
#include "app/statistics/stats_panel_services.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"
#include "widgets/marks_room.h"
#include "widgets/table_rows.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListView>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <array>
#include <memory>

namespace tessaro {

namespace {

// The statistics table is as tall as its rows, header and frame, so that every row is drawn whole
// and the page around it scrolls instead of the table squeezing its rows into the room left below
// the chart; each row of the grid is as tall as its longest text needs at the columns' width (the
// rows spanning the table keep the heights their blocks gave them). It follows every change of
// its rows and of their sizes, once the change is over; the timer goes with the table, so nothing
// is fitted while the table is taken down.
void fit_height_to_rows(QTableWidget* table) {
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const auto fit = [table] {
        for (int row = 0; row < table->rowCount(); ++row)
            if (table->columnSpan(row, 0) == 1) table->resizeRowToContents(row);
        const QHeaderView* header = table->horizontalHeader();
        const int header_px = header->isHidden() ? 0 : std::max(header->height(), header->sizeHint().height());
        table->setFixedHeight(2 * table->frameWidth() + header_px + table->verticalHeader()->length());
    };
    auto* timer = new QTimer(table);
    timer->setSingleShot(true);
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, table, fit);
    const auto later = [guard = QPointer<QTimer>(timer)] {
        if (guard) guard->start();
    };
    QObject::connect(table->model(), &QAbstractItemModel::rowsInserted, timer, later);
    QObject::connect(table->model(), &QAbstractItemModel::rowsRemoved, timer, later);
    QObject::connect(table->verticalHeader(), &QHeaderView::sectionResized, timer, later);
    QObject::connect(table->horizontalHeader(), &QHeaderView::sectionResized, timer, later);
    QObject::connect(table->horizontalHeader(), &QHeaderView::geometriesChanged, timer, later);
    fit();
}

CheckableComboBox* note_filter(QWidget* parent, QHBoxLayout* row, const char* caption, const std::array<const char*, 4>& entries) {
    auto* label = new QLabel(ui_text(caption), parent);
    label->setFixedWidth(90);
    auto* combo = new CheckableComboBox(parent);
    combo->setMinimumWidth(180);
    combo->view()->setSelectionMode(QAbstractItemView::NoSelection);
    for (const char* entry : entries) combo->addItem(QString::fromLatin1(entry));
    row->addWidget(label);
    row->addWidget(combo);
    return combo;
}

}  // namespace

StatsPanel::StatsPanel(const TradingSystem& engine, StatsPanelServices& services, QWidget* parent)
    : QWidget(parent), _engine(engine), _services(services) {
    _build_page();
}

StatsPanel::~StatsPanel() {
    // The page's widgets are destroyed after this body and signal as they go: none of that may
    // reach a half-destroyed page.
    for (QObject* child : findChildren<QObject*>()) QObject::disconnect(child, nullptr, this, nullptr);
}

void StatsPanel::_build_page() {
    // The page scrolls as a whole: the room below the chart holds only a few rows, and a table
    // squeezed into it cut its rows and the cards above it.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    _page_scroll = new QScrollArea(this);
    _page_scroll->setObjectName(QStringLiteral("statsPageScroll"));
    _page_scroll->setWidgetResizable(true);
    _page_scroll->setFrameShape(QFrame::NoFrame);
    _page_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(_page_scroll);
    auto* content = new QWidget(_page_scroll);
    auto* page = new QVBoxLayout(content);
    page->setContentsMargins(5, 5, 5, 5);
    page->setSpacing(6);

    _filter_widget = new QWidget(content);
    auto* filter_row = new QHBoxLayout(_filter_widget);
    filter_row->setSpacing(8);
    filter_row->setContentsMargins(0, 0, 0, 5);
    _open_note_combo = note_filter(_filter_widget, filter_row, "Open Note:", {"All", "blank", "In Progress", "Pending"});
    _close_note_combo = note_filter(_filter_widget, filter_row, "Close Note:", {"All", "blank", "Completed", "Cancelled"});
    // After each combo's own item handler, so its own tick logic runs before the cross-filter.
    connect(qobject_cast<QStandardItemModel*>(_open_note_combo->model()), &QStandardItemModel::itemChanged, this,
            [this] { sync_close_note_filter(); });
    connect(qobject_cast<QStandardItemModel*>(_close_note_combo->model()), &QStandardItemModel::itemChanged, this,
            [this] { sync_open_note_filter(); });
    _update_filter_btn = new QPushButton(ui_text("Cập nhật thống kê"), _filter_widget);
    _update_filter_btn->setFixedWidth(160);
    connect(_update_filter_btn, &QPushButton::clicked, this, [this] { on_update_stats_with_filter(); });
    filter_row->addWidget(_update_filter_btn);
    filter_row->addStretch();
    page->addWidget(_filter_widget);

    auto* cards_row = new QHBoxLayout();
    cards_row->setSpacing(7);
    struct CardSpec {
        const char* key;
        const char* symbol;
        const char* caption;
    };
    static constexpr std::array<CardSpec, 6> CARDS{{{"capital", "▣", "VỐN GỐC"},
                                                     {"equity", "◈", "SỐ DƯ"},
                                                     {"profit", "↗", "LÃI / LỖ"},
                                                     {"drawdown", "↘", "MAX DD"},
                                                     {"winrate", "◎", "TỶ LỆ THẮNG"},
                                                     {"pf", "◆", "PROFIT FACTOR"}}};
    QFont value_font(QStringLiteral("Segoe UI"), 13);
    value_font.setBold(true);
    for (const CardSpec& spec : CARDS) {
        auto* frame = new QFrame(content);
        frame->setObjectName(QStringLiteral("statsSummaryCard"));
        auto* card_layout = new QVBoxLayout(frame);
        card_layout->setContentsMargins(11, 7, 11, 7);
        card_layout->setSpacing(2);
        auto* caption = new QLabel(ui_text(QString::fromUtf8(spec.symbol) + QStringLiteral("  ") + QString::fromUtf8(spec.caption)), frame);
        caption->setObjectName(QStringLiteral("statsCardCaption"));
        auto* value = new QLabel(ui_text("—"), frame);
        value->setObjectName(QStringLiteral("statsCardValue"));
        value->setFont(value_font);
        auto* hint = new QLabel(ui_text("Chưa có dữ liệu"), frame);
        hint->setObjectName(QStringLiteral("statsCardHint"));
        keep_marks_room(caption);
        keep_marks_room(hint);
        card_layout->addWidget(caption);
        card_layout->addWidget(value);
        card_layout->addWidget(hint);
        _stats_cards.push_back({QString::fromLatin1(spec.key), frame, value, hint});
        cards_row->addWidget(frame, 1);
    }
    page->addLayout(cards_row);

    const QFont control_font = _services.control_font();
    _stats_table = new QTableWidget(content);
    _stats_table->setFont(control_font);
    _stats_table->setColumnCount(2);
    _stats_table->setHorizontalHeaderLabels(ui_text_list(QStringList{"Chỉ số", "Giá trị"}));
    read_only_stretched(_stats_table, TABLE_ROW_PX);
    page->addWidget(_stats_table);

    _diagnosis_btn = new QPushButton(ui_text("Xem chẩn đoán từ dữ liệu giao dịch"), content);
    _diagnosis_btn->setFont(control_font);
    _diagnosis_btn->setFixedHeight(28);
    connect(_diagnosis_btn, &QPushButton::clicked, this, [this] { show_trade_diagnosis(); });
    page->addWidget(_diagnosis_btn);
    page->addStretch();
    _page_scroll->setWidget(content);

    _stats_table->setMinimumHeight(0);
    fit_height_to_rows(_stats_table);
}

// ---- Refresh ----

void StatsPanel::_render_stats_cards(const PerformanceMetrics& metrics, const std::optional<QString>& error) {
    render_stats_cards(_stats_cards, palette().color(QPalette::Window), _services.converter(), metrics, error);
}

void StatsPanel::update_stats(bool force, const NoteFilters& filters, bool analyze_fund) {
    QTableWidget* table = _stats_table;
    if (!table) return;
    try {
        if (!force && _services.master_chart_replaying()) return;
        _shown_records = _engine.trade_history().size() + _engine.funding_history().size();
        PerformanceMetrics metrics;
        try {
            metrics = metrics_source ? metrics_source(filters) : _engine.get_performance_metrics(filters);
        } catch (const Error& e) {
            log_caught_failure("StatsPanel::update_stats (metrics)");
            metrics = {};
            _render_stats_cards({}, e.message());
        } catch (const std::exception& e) {
            log_caught_failure("StatsPanel::update_stats (metrics)");
            metrics = {};
            _render_stats_cards({}, QString::fromUtf8(e.what()));
        }
        const bool empty = metrics.form == PerformanceMetrics::Form::Empty;
        if (empty || metrics.value("total_trades").value_or(MetricValue(0LL)).to_double() == 0.0) {
            _current_metrics = {};
            table->clearContents();
            table->setRowCount(0);
            if (!empty) _render_stats_cards({});
            return;
        }
        table->setRowCount(0);
        _current_metrics = metrics;
        _render_stats_cards(metrics);
        const CurrencyConverter& conv = _services.converter();
        // The hover card keeps its own formatter, so the formatters must not refer to this frame.
        std::shared_ptr<CurrencyConverter> kept = std::make_shared<CurrencyConverter>(conv);
        kept->config = nullptr;
        const StatsFormatters fmt([kept]() -> const CurrencyConverter* { return kept.get(); });
        const std::vector<StatsEntry> entries = stats_entries(metrics, fmt, conv.code());
        try {
            table->setUpdatesEnabled(false);
            table->setSortingEnabled(false);
            fill_stats_grid(table, entries);
            add_note_comparison_rows(table, metrics, fmt);
            try {
                add_equity_curve_rows(table, _engine.trade_history(), _engine.funding_history(), analyze_fund, *kept, fmt);
            } catch (...) {
                log_caught_failure("StatsPanel::update_stats (equity curve rows)");
            }
        } catch (...) {
            log_caught_failure("StatsPanel::update_stats (equity curve)");
        }
        table->setSortingEnabled(false);
        table->setUpdatesEnabled(true);
    } catch (...) {
        log_caught_failure("StatsPanel::update_stats (filling the table)");
        // Nothing may cross the event loop; the table must be able to repaint.
        table->setSortingEnabled(false);
        table->setUpdatesEnabled(true);
    }
}

// ---- Note filters ----

NoteFilters StatsPanel::_ticked_filters() const {
    NoteFilters filters;
    filters.open_note_filter = note_filter_from_selection(_open_note_combo->get_selected_items());
    filters.close_note_filter = note_filter_from_selection(_close_note_combo->get_selected_items());
    return filters;
}

void StatsPanel::on_update_stats_with_filter() { update_stats(true, _ticked_filters()); }

void StatsPanel::refresh_note_filters() {
    tessaro::refresh_note_filters(_open_note_combo, _close_note_combo, &_engine.trade_history());
}

void StatsPanel::sync_close_note_filter() {
    sync_note_filter(_open_note_combo, _close_note_combo, true, &_engine.trade_history());
}

void StatsPanel::sync_open_note_filter() {
    sync_note_filter(_close_note_combo, _open_note_combo, false, &_engine.trade_history());
}

void StatsPanel::follow_desk(TradingDesk& desk) {
    // A page that is not the current tab is hidden by its tabs; it refreshes when it is opened.
    follow_desk_records(*this, desk, _pace,
                        {[this] { return _services.master_chart_replaying(); }, [this] { return !isHidden(); },
                         [this] { _follow_records(); }});
}

void StatsPanel::_follow_records() {
    if (_shown_records == _engine.trade_history().size() + _engine.funding_history().size()) return;
    try {
        refresh_note_filters();
        on_update_stats_with_filter();
    } catch (...) {
        _pace.report(std::current_exception());
    }
}

void StatsPanel::follow_history() {
    // A page that is not the current tab is hidden by its tabs.
    if (isHidden()) return;
    refresh_note_filters();
    on_update_stats_with_filter();
}

}  // namespace tessaro
