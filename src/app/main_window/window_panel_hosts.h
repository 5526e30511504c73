/*
 * Lets panels reach the main window through narrow interfaces: a panel calls its host, and the
 * adapter passes the question or action on to the window it was built with. The adapters own no
 * window. Nearly all hold a plain reference and so must be gone before the window is, while the
 * sub-window host holds a guarded pointer because it can live longer. A few also keep something of
 * their own, such as a nested host, an empty order list or running sums.
 */
#pragma once
// The main window as each panel's host sees it: one adapter per host interface, kept beside the
// window so the panels never include it. Each answers every member of its interface from the
// window's state and members.

#include "app/account_bar/account_bar_services.h"
#include "app/account_bar/account_figures.h"
#include "trading/stop_out_watch.h"
#include "app/charts/chart_sub_window_host.h"
#include "app/data_centre_host.h"
#include "app/fund_challenge/fund_challenge_host.h"
#include "app/history/history_panel_services.h"
#include "app/level_roadmap/progress_dialog.h"
#include "app/level_status/level_status_host.h"
#include "app/positions/positions_panel_services.h"
#include "app/statistics/stats_panel_services.h"

#include <QPointer>

namespace tessaro {

// A forward declaration is enough because the inline constructors only bind references. Code that
// calls into the window needs its full header.
class VavororeZiz;

class WindowFundChallengeHost final : public FundChallengeHost {
public:
    // Binds the window without owning it, so this host must not be used after the window is
    // destroyed.
    explicit WindowFundChallengeHost(VavororeZiz& window) : _window(window) {}
    bool fund_challenge_enabled() const override;
    ini::IniFile* config() const override;
    const CurrencyConverter* converter() const override;
    // An empty optional means there is no status to show, which a caller must keep apart from a
    // status whose values are zero.
    std::optional<FundChallengeStatus> current_fund_challenge_status() override;
    std::optional<FundChallengeMetrics> fund_challenge_metrics() override;
    const Theme* theme() const override;
    void show_fund_challenge_info() override;

private:
    VavororeZiz& _window;
};

class WindowLevelStatusHost final : public LevelStatusHost {
public:
    explicit WindowLevelStatusHost(VavororeZiz& window) : _window(window) {}
    bool level_based_training() const override;
    QString user_profile() const override;
    std::optional<long long> stored_level() const override;
    // Profile and level come from the caller and not from the window's current state, so
    // requirements can be asked for a level other than the stored one.
    LevelRequirements level_requirements(const QString& profile, long long level) const override;
    std::optional<LevelProgressMetrics> key_progress_metrics() override;
    // Takes the metrics as an optional, the same type key_progress_metrics() returns, so that
    // result can be passed on without unwrapping it first.
    bool enforce_level_dd_violation(const std::optional<LevelProgressMetrics>& metrics) override;
    long long level_trades() const override;
    long long pending_candle_inc() const override;
    double level_avg_rr() const override;
    std::optional<double> current_dd_limit() const override;
    long long current_streak() const override;
    std::optional<DateTime> lock_until() const override;
    const Theme* theme() const override;
    QString settings_theme() const override;
    void show_progress_dialog() override;

private:
    VavororeZiz& _window;
};

class WindowRoadmapHost final : public RoadmapHost {
public:
    // The nested level host is built on the same window, so the roadmap and the level status read
    // one state.
    explicit WindowRoadmapHost(VavororeZiz& window) : _window(window), _level(window) {}
    // The reference points into this object, so it is valid only as long as the roadmap host
    // itself.
    LevelStatusHost& level_state() override { return _level; }
    bool has_trading_system() const override;
    std::optional<QString> lock_reason() const override;
    LevelTrainingStatusBar* level_status_bar() override;

private:
    VavororeZiz& _window;
    WindowLevelStatusHost _level;
};

class WindowDataCentreHost final : public DataCentreHost {
public:
    explicit WindowDataCentreHost(VavororeZiz& window) : _window(window) {}
    QWidget* dialog_parent() const override;
    QString data_folder() const override;
    QString dataset_folder() const override;
    QString manifest_status() const override;
    QVariantMap remote_catalogue() const override;
    std::map<QString, QVariantMap> local_dataset_entries() const override;
    QString descriptor_path(const QString& symbol) const override;
    // Start and end are separate optionals, so either can be unknown by itself. Test both before
    // working out a range.
    std::pair<std::optional<DateTime>, std::optional<DateTime>> local_coverage(
        const QString& symbol, const QVariantMap& entry) const override;
    bool is_used(const QString& symbol) const override;
    void refresh_catalogue() override;
    void show_popup(const QString& message) override;
    void add_local_file() override;
    // Queued on the window, so it runs even after the dialog is gone, and not after the window.
    void start_symbol_sync_later(const QString& symbol, const DateTime& start, const DateTime& end) override;

private:
    VavororeZiz& _window;
};

class WindowHistoryServices final : public HistoryPanelServices {
public:
    explicit WindowHistoryServices(VavororeZiz& window) : _window(window) {}
    bool master_chart_replaying() const override;
    const Theme* theme() const override;
    ini::IniFile* settings() override;
    // Saving is a step apart from settings(), which hands out the settings for editing. A panel
    // that changes a value there calls this afterwards.
    void save_settings() override;
    // Returns a reference, so unlike the hosts that return a pointer it has no way to report that
    // there is no converter.
    const CurrencyConverter& converter() override;
    QString format_lot_size(double lot) const override;
    void view_trade_history_chart(const QString& close_time_text) override;

private:
    VavororeZiz& _window;
};

class WindowPositionsServices final : public PositionsPanelServices {
public:
    explicit WindowPositionsServices(VavororeZiz& window) : _window(window) {}
    bool skip_ui_update() const override;
    bool can_value() const override;
    const std::vector<PendingOrder>& pending_orders() const override;
    const CurrencyConverter* converter() const override;
    QString format_lot_size(double lot) const override;
    ini::IniFile* settings() override;
    void save_settings() override;
    // The index is a position in a list and holds only while that list is unchanged. The trade id
    // is optional, so a caller that has none passes an empty one.
    void close_position(int index, const std::optional<QString>& trade_id) override;
    void close_all_positions() override;
    void cancel_pending_order(uint64_t identity) override;
    void show_trailing_sl_dialog(int index) override;
    void show_sl_tp_context_menu(const QPoint& pos) override;

private:
    VavororeZiz& _window;
    // Starts empty and lives as long as this object, so pending_orders(), which returns a
    // reference, has a list to refer to when there are no orders.
    std::vector<PendingOrder> _none;
};

class WindowAccountBarServices final : public AccountBarServices {
public:
    explicit WindowAccountBarServices(VavororeZiz& window) : _window(window) {}
    const Theme* theme() const override;
    bool wallet_challenge_mode() const override;
    const ini::IniFile* settings() const override;
    // Shared ownership keeps the converter alive for as long as the caller holds it, even if the
    // window takes a new one meanwhile.
    std::shared_ptr<const CurrencyConverter> converter() override;
    bool skip_ui_update() const override;
    void show_order_quotes() override;
    bool risk_actions_enabled() const override;
    SoundManager* sound() override;
    void style_trade_controls() override;

private:
    VavororeZiz& _window;
};

// The stop-out judged by the account bar's own figures, under the refresh's guards: risk actions
// enabled, the challenge off, no stop-out report open or waiting.
class WindowStopOutJudge final : public StopOutJudge {
public:
    // The desk is fixed here and not looked up through the window at each call, so a judge belongs
    // to one desk and must not outlive it.
    WindowStopOutJudge(VavororeZiz& window, TradingDesk& desk) : _window(window), _desk(desk) {}
    bool may_act() override;
    // An empty result means there are no figures to judge by. It must not be read as an equity of
    // zero.
    std::optional<StopOutFigures> figures() override;

private:
    VavororeZiz& _window;
    TradingDesk& _desk;
    // Lasts from one call to the next, so it belongs with the one desk this judge was built for.
    RealizedSums _sums;
};

class WindowStatsServices final : public StatsPanelServices {
public:
    explicit WindowStatsServices(VavororeZiz& window) : _window(window) {}
    bool master_chart_replaying() const override;
    const CurrencyConverter& converter() override;
    QFont control_font() const override;
    std::optional<QString> current_file() const override;
    QString program_folder() const override;
    QString working_folder() const override;

private:
    VavororeZiz& _window;
};

// Shared by the window's sub-windows, which may outlive the window while it is destroyed: from
// then on it answers as the null host.
class WindowChartSubWindowHost final : public ChartSubWindowHost {
public:
    // Not inline like the other constructors: making a QPointer from the window needs its full
    // type, which is only forward-declared here.
    explicit WindowChartSubWindowHost(VavororeZiz& window);
    const Theme* theme() const override;
    void forget_chart(ChartWidget* chart) override;

private:
    // Turns null by itself when the window is destroyed, so it must be tested before each use. A
    // reference, as the other adapters hold, would dangle here.
    QPointer<VavororeZiz> _window;
};

}  // namespace tessaro
