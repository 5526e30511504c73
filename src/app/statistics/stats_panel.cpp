#include "app/statistics/stats_panel.h"

#include "app/statistics/equity_curve.h"
#include "app/statistics/note_filters.h"
#include "app/statistics/stats_panel_services.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/layout_widget.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/records.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"
#include "widgets/marks_room.h"
#include "widgets/table_rows.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFrame>
#include <QFutureWatcher>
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
#include <QtConcurrent/QtConcurrentRun>
#include <QVBoxLayout>

#include <array>
#include <memory>
#include <utility>

namespace tessaro {

namespace {

// The statistics table is as tall as its rows, header and frame, so that every row is drawn whole
// and the page around it scrolls instead of the table squeezing its rows into the room left below
// the chart; each row of the grid is as tall as its longest text needs at the columns' width (the
// rows spanning the table keep the heights their blocks gave them). It follows every change of
// its rows, of their texts and of their sizes, once the change is over; the timer goes with the table, so nothing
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
    // A refresh writes in place the cells whose figures changed.
    QObject::connect(table->model(), &QAbstractItemModel::dataChanged, timer, later);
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
    // A computation under way ends on its own copy of the records; its outcome goes nowhere.
    if (_cancel) _cancel->store(true);
    if (_stats_table) _stats_table->removeEventFilter(this);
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
    _stats_table->installEventFilter(this);
    page->addWidget(_stats_table);

    _diagnosis_btn = new QPushButton(ui_text("Xem chẩn đoán từ dữ liệu giao dịch"), content);
    _diagnosis_btn->setFont(control_font);
    _diagnosis_btn->setFixedHeight(28);
    connect(_diagnosis_btn, &QPushButton::clicked, this, [this] { show_trade_diagnosis(); });
    page->addWidget(_diagnosis_btn);
    _report_line = new QLabel(content);
    _report_line->setObjectName(QStringLiteral("reportPathLine"));
    _report_line->setFont(control_font);
    _report_line->setTextFormat(Qt::PlainText);
    _report_line->setWordWrap(true);
    // A long path wraps at the page's width instead of widening it.
    QSizePolicy line_policy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    line_policy.setHeightForWidth(true);
    _report_line->setSizePolicy(line_policy);
    _report_line->hide();
    page->addWidget(_report_line);
    page->addStretch();
    _page_scroll->setWidget(content);

    _stats_table->setMinimumHeight(0);
    fit_height_to_rows(_stats_table);
}

bool StatsPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _stats_table && event->type() == QEvent::PaletteChange) recolour_stats_headings(_stats_table);
    return QWidget::eventFilter(watched, event);
}

// ---- Refresh ----

void StatsPanel::_render_stats_cards(const PerformanceMetrics& metrics, const std::optional<QString>& error) {
    render_stats_cards(_stats_cards, palette().color(QPalette::Window), _services.converter(), metrics, error);
}

// The records and settings one refresh computes from, copied for a computation away from the
// GUI thread.
struct StatsPanel::Inputs {
    std::shared_ptr<const std::vector<ClosedTradeRecord>> trades;
    std::shared_ptr<const std::vector<FundingRecord>> funding;
    std::optional<double> contract_size;
    std::optional<QString> current_file;
    NoteFilters filters;
    bool analyze_fund = false;
    CurrencyConverter converter;
    size_t records = 0;
};

struct StatsPanel::Outcome {
    size_t records = 0;
    NoteFilters filters;
    bool analyze_fund = false;
    // The filters' lists; none when the refresh leaves the filters as they are.
    std::optional<NoteSets> notes;
    PerformanceMetrics metrics;
    // The metrics could not be computed: the error cards' text.
    std::optional<QString> error;
    EquityCurveData curve;
    // The display converter of the refresh, kept by the curve's hover card.
    std::shared_ptr<const CurrencyConverter> converter;
};

namespace {

bool same_filters(const NoteFilters& a, const NoteFilters& b) {
    return a.open_note_filter == b.open_note_filter && a.close_note_filter == b.close_note_filter;
}

// The metrics of a refresh, or the error cards' text.
void compute_metrics(StatsPanel::Outcome& outcome, const std::function<PerformanceMetrics()>& metrics) {
    try {
        outcome.metrics = metrics();
    } catch (const Error& e) {
        // The worker runs this; the log is safe from any thread, the cards tell it on the GUI thread.
        log_caught_failure("StatsPanel::update_stats (metrics)");
        outcome.metrics = {};
        outcome.error = e.message();
    } catch (const std::exception& e) {
        log_caught_failure("StatsPanel::update_stats (metrics)");
        outcome.metrics = {};
        outcome.error = QString::fromUtf8(e.what());
    }
}

bool has_trades(const PerformanceMetrics& metrics) {
    return metrics.form != PerformanceMetrics::Form::Empty &&
           metrics.value("total_trades").value_or(MetricValue(0LL)).to_double() != 0.0;
}

void compute_curve(StatsPanel::Outcome& outcome, const std::vector<ClosedTradeRecord>& trades,
                   const std::vector<FundingRecord>& funding) {
    if (!has_trades(outcome.metrics)) return;
    try {
        outcome.curve = equity_curve_data(trades, funding, outcome.analyze_fund, *outcome.converter);
    } catch (...) {
        log_caught_failure("StatsPanel::update_stats (equity curve rows)");
        outcome.curve = {};
    }
}

// The desk's list `now` as `kept` copied it before, extended with what was appended since, when
// the list was not put back whole (`revision`) and no computation holds the copy any more; copied
// whole otherwise.
template <class Record>
std::shared_ptr<const std::vector<Record>> copy_of(std::shared_ptr<std::vector<Record>>& kept, uint64_t& kept_revision,
                                                   const std::vector<Record>& now, uint64_t revision) {
    // The last record copied must still stand where it stood: the revision says the list was not
    // put back whole, and this says that nothing before the appended records moved.
    const bool extends = kept && kept.use_count() == 1 && kept_revision == revision && kept->size() <= now.size() &&
                         (kept->empty() || kept->back() == now[kept->size() - 1]);
    if (extends)
        kept->insert(kept->end(), now.begin() + std::ptrdiff_t(kept->size()), now.end());
    else
        kept = std::make_shared<std::vector<Record>>(now);
    kept_revision = revision;
    return kept;
}

std::shared_ptr<const CurrencyConverter> kept_converter(const CurrencyConverter& conv) {
    // The hover card keeps its own formatter, so the formatters must not refer to this frame.
    auto kept = std::make_shared<CurrencyConverter>(conv);
    kept->config = nullptr;
    return kept;
}

}  // namespace

void StatsPanel::update_stats(bool force, const NoteFilters& filters, bool analyze_fund) {
    if (!_stats_table) return;
    try {
        if (!force && _services.master_chart_replaying()) return;
        // A computation still under way computes older records or other ticks. It also brings the
        // filters' lists of the records it copied, which this refresh leaves as they are: the
        // records are computed again once it ends, off this thread as it was.
        ++_generation;
        if (_cancel) _cancel->store(true);
        if (_computing) _again = true;
        Outcome outcome;
        outcome.records = _engine.trade_history().size() + _engine.funding_history().size();
        outcome.filters = filters;
        outcome.analyze_fund = analyze_fund;
        outcome.converter = kept_converter(_services.converter());
        compute_metrics(outcome, [&] { return metrics_source ? metrics_source(filters) : _engine.get_performance_metrics(filters); });
        compute_curve(outcome, _engine.trade_history(), _engine.funding_history());
        _show(outcome);
    } catch (...) {
        log_caught_failure("StatsPanel::update_stats (filling the table)");
        _stats_table->setSortingEnabled(false);
        _stats_table->setUpdatesEnabled(true);
    }
}

void StatsPanel::_show(const Outcome& outcome) {
    QTableWidget* table = _stats_table;
    if (!table) return;
    try {
        _shown_records = outcome.records;
        if (outcome.error) _render_stats_cards({}, *outcome.error);
        const PerformanceMetrics& metrics = outcome.metrics;
        if (!has_trades(metrics)) {
            _current_metrics = {};
            table->clearContents();
            table->setRowCount(0);
            if (metrics.form != PerformanceMetrics::Form::Empty) _render_stats_cards({});
            emit refreshed();
            return;
        }
        // The curve's rows stay at the table's end when a curve follows: its plot takes the new
        // data instead of a new plot being made. The per-note rows above them stay too, and the
        // grid's rows above those: each takes its new figures in place.
        const bool keep_curve = outcome.curve.events && _curve_plot.widget && table->rowCount() >= 2 &&
                                table->cellWidget(table->rowCount() - 1, 0) == _curve_plot.widget.data();
        if (!keep_curve) table->setRowCount(0);
        const int curve_rows = keep_curve ? 2 : 0;
        const int kept_tail = curve_rows + note_comparison_row_count(table, _note_rows, curve_rows);
        _current_metrics = metrics;
        _render_stats_cards(metrics);
        const std::shared_ptr<const CurrencyConverter> kept = outcome.converter;
        const StatsFormatters fmt([kept]() -> const CurrencyConverter* { return kept.get(); });
        const std::vector<StatsEntry> entries = stats_entries(metrics, fmt, kept->code());
        try {
            table->setUpdatesEnabled(false);
            table->setSortingEnabled(false);
            fill_stats_grid(table, entries, kept_tail);
            show_note_comparison_rows(table, _note_rows, metrics, fmt, curve_rows);
            try {
                show_equity_curve_rows(table, _curve_plot, outcome.curve, *kept, fmt);
            } catch (...) {
                log_caught_failure("StatsPanel::update_stats (equity curve rows)");
            }
        } catch (...) {
            log_caught_failure("StatsPanel::update_stats (equity curve)");
            // No curve without the rows above it, and no per-note rows of older figures.
            if (_curve_plot.widget && table->rowCount() >= 2 &&
                table->cellWidget(table->rowCount() - 1, 0) == _curve_plot.widget.data())
                table->model()->removeRows(table->rowCount() - 2, 2);
            _curve_plot = {};
            if (note_comparison_row_count(table, _note_rows) == 2) table->model()->removeRows(table->rowCount() - 2, 2);
            _note_rows = {};
        }
        table->setSortingEnabled(false);
        table->setUpdatesEnabled(true);
    } catch (...) {
        log_caught_failure("StatsPanel::update_stats (filling the table)");
        // Nothing may cross the event loop; the table must be able to repaint.
        table->setSortingEnabled(false);
        table->setUpdatesEnabled(true);
    }
    emit refreshed();
}

void StatsPanel::_start_computing() {
    // The one copy the GUI thread makes, of what was appended since the last one: the records'
    // texts are shared, not copied.
    auto inputs = std::make_shared<Inputs>();
    inputs->trades = copy_of(_kept_records.trades, _kept_records.trades_revision, _engine.trade_history(),
                             _engine.trade_history_revision());
    inputs->funding = copy_of(_kept_records.funding, _kept_records.funding_revision, _engine.funding_history(),
                              _engine.funding_history_revision());
    inputs->contract_size = _engine.config() ? std::optional<double>(_engine.config()->contract_size) : std::nullopt;
    inputs->current_file = _engine.app ? _engine.app->current_file() : std::nullopt;
    inputs->filters = _ticked_filters();
    inputs->converter = *kept_converter(_services.converter());
    inputs->records = inputs->trades->size() + inputs->funding->size();
    std::shared_ptr<const Inputs> frozen = std::move(inputs);

    if (_cancel) _cancel->store(true);
    _cancel = std::make_shared<std::atomic<bool>>(false);
    const uint64_t generation = ++_generation;
    _computing = true;
    _computing_generation = generation;
    using Result = std::shared_ptr<const Outcome>;
    auto* watcher = new QFutureWatcher<Result>(this);
    connect(watcher, &QFutureWatcher<Result>::finished, this, [this, watcher, generation] {
        Result outcome = watcher->result();
        watcher->deleteLater();
        _computed(generation, std::move(outcome));
    });
    watcher->setFuture(QtConcurrent::run([held = std::move(frozen), cancel = _cancel]() mutable -> Result {
        // Let go before the outcome is reported: the page extends the copies in place once no
        // computation holds them, and it hears of the end only after the report.
        const std::shared_ptr<const Inputs> frozen = std::move(held);
        auto outcome = std::make_shared<Outcome>();
        outcome->records = frozen->records;
        outcome->filters = frozen->filters;
        outcome->analyze_fund = frozen->analyze_fund;
        outcome->converter = std::make_shared<const CurrencyConverter>(frozen->converter);
        if (!frozen->trades->empty()) outcome->notes = note_sets(*frozen->trades);
        if (cancel->load()) return nullptr;
        const MetricsSource source{*frozen->trades, *frozen->funding, frozen->contract_size, frozen->current_file};
        compute_metrics(*outcome, [&] { return get_performance_metrics(source, frozen->filters); });
        if (cancel->load()) return nullptr;
        compute_curve(*outcome, *frozen->trades, *frozen->funding);
        if (cancel->load()) return nullptr;
        return outcome;
    }));
}

void StatsPanel::_computed(uint64_t generation, std::shared_ptr<const Outcome> outcome) {
    if (generation != _computing_generation) return;
    _computing = false;
    bool again = std::exchange(_again, false);
    try {
        // Null: cancelled; an older number: a refresh made since showed newer figures.
        if (outcome && generation == _generation) {
            if (outcome->notes) apply_note_sets(_open_note_combo, _close_note_combo, *outcome->notes);
            // The refill dropped a tick the computation counted on (or the trader ticked): the
            // figures are computed again for the ticks as they are.
            if (same_filters(_ticked_filters(), outcome->filters))
                _show(*outcome);
            else
                again = true;
        }
        const size_t now = _engine.trade_history().size() + _engine.funding_history().size();
        if ((again || _shown_records != now) && !isHidden()) _start_computing();
    } catch (...) {
        _pace.report(std::current_exception());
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
    const size_t records = _engine.trade_history().size() + _engine.funding_history().size();
    // Records that come while a computation runs are computed when it ends.
    if (_computing) return;
    if (_shown_records == records) return;
    try {
        if (metrics_source) {
            refresh_note_filters();
            on_update_stats_with_filter();
        } else {
            _start_computing();
        }
    } catch (...) {
        _pace.report(std::current_exception());
    }
}

void StatsPanel::follow_history() {
    // A page that is not the current tab is hidden by its tabs.
    if (isHidden()) return;
    if (metrics_source) {
        refresh_note_filters();
        on_update_stats_with_filter();
        return;
    }
    // The history may have been put back whole with as many records: computed again in any case.
    if (_computing)
        _again = true;
    else
        _start_computing();
}

}  // namespace tessaro
