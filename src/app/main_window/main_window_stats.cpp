// The statistics tab: what a change of page refreshes, the note filters, and the refresh of the
// cards and the statistics table over the engine's metrics.

#include "app/main_window.h"
#include "app/statistics/note_filters.h"
#include "chart/chart_widget.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/checkable_combo_box.h"

#include <QTabWidget>
#include <QTableWidget>

namespace tessaro {

namespace {

// Lets the shared statistics code work on the window without knowing it: WindowStatsHost answers
// for the engine, the converter and the settings, while _stats_panel_view gathers the widgets and
// cards to fill. Host and view are built anew for each call, so they follow whatever members the
// window holds at that moment. Opening the statistics page refills the note filters first and then
// recomputes from what is selected in them.
class WindowStatsHost final : public StatsPanelHost {
public:
    explicit WindowStatsHost(VavororeZiz& window) : _w(window) {}

    bool master_chart_replaying() const override {
        // Only the first chart decides; with no charts, or a null first one, the answer is false.
        return !_w.charts.empty() && _w.charts.front() && _w.charts.front()->is_backtest_running;
    }
    PerformanceMetrics performance_metrics(const NoteFilters& filters) override {
        // Without an engine the panel gets default metrics instead of an error.
        if (!_w.trading_system) return {};
        return _w.trading_system->get_performance_metrics(filters);
    }
    const std::vector<ClosedTradeRecord>* trade_history() const override {
        // Points at the engine's own list, not at a copy, so it must not be kept beyond the life
        // of the engine. Null means there is no engine.
        return _w.trading_system ? &_w.trading_system->trade_history() : nullptr;
    }
    const std::vector<FundingRecord>* funding_history() const override {
        return _w.trading_system ? &_w.trading_system->funding_history() : nullptr;
    }
    const CurrencyConverter* converter() override { return _w.converter.get(); }
    // Stored in the window, so a converter set through the host outlives the host, which lasts for
    // one call.
    void set_converter(std::shared_ptr<CurrencyConverter> converter) override { _w.converter = std::move(converter); }
    ini::IniFile* config() override { return _w.config; }

private:
    VavororeZiz& _w;
};

const std::vector<ClosedTradeRecord>* history_of(const VavororeZiz& window) {
    return window.trading_system ? &window.trading_system->trade_history() : nullptr;
}

}  // namespace

StatsPanelView VavororeZiz::_stats_panel_view() {
    StatsPanelView view;
    view.stats_table = stats_table;
    view.stats_widget = stats_widget;
    for (const auto& [key, card] : stats_cards) view.cards.push_back({key, card.frame, card.value, card.hint});
    // The address, not a copy: the panel code works on the window's own metrics object.
    view.current_metrics = &current_metrics;
    return view;
}

void VavororeZiz::update_stats(bool force, const NoteFilters& filters, bool analyze_fund) {
    WindowStatsHost host(*this);
    tessaro::update_stats(_stats_panel_view(), host, force, filters, analyze_fund);
}

void VavororeZiz::_render_stats_cards(const PerformanceMetrics& metrics, const std::optional<QString>& error) {
    WindowStatsHost host(*this);
    render_stats_cards(_stats_panel_view(), host, metrics, error);
}

void VavororeZiz::handle_tab_change(int index) {
    if (!tab_widget) return;
    // Pages are told apart by their widget and not by a fixed number, so reordering the tabs needs
    // no change here.
    if (index == tab_widget->indexOf(history_table)) {
        update_history_table();
    } else if (index == tab_widget->indexOf(stats_widget)) {
        // Must precede the update, which reads the selection out of the combos refreshed here.
        refresh_note_filters();
        on_update_stats_with_filter();
    }
}

void VavororeZiz::on_update_stats_with_filter() {
    // A combo that does not exist leaves its filter at the default.
    NoteFilters filters;
    if (open_note_combo) filters.open_note_filter = note_filter_from_selection(open_note_combo->get_selected_items());
    if (close_note_combo) filters.close_note_filter = note_filter_from_selection(close_note_combo->get_selected_items());
    update_stats(true, filters);
}

void VavororeZiz::refresh_note_filters() { tessaro::refresh_note_filters(open_note_combo, close_note_combo, history_of(*this)); }

void VavororeZiz::sync_close_note_filter() { sync_note_filter(open_note_combo, close_note_combo, true, history_of(*this)); }

// The mirror of sync_close_note_filter: the same helper with the two combos swapped and the flag
// turned round.
void VavororeZiz::sync_open_note_filter() { sync_note_filter(close_note_combo, open_note_combo, false, history_of(*this)); }

}  // namespace tessaro
