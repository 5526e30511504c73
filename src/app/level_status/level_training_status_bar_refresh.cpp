// The bar's refresh cycle: switching on and off, the metrics cache, the snapshot, the next
// objective and the upcoming unlocks.
//
// Every refresh also runs the window's real-time drawdown check, which may run a violation reset
// (closing positions, maybe demoting, a popup). The check therefore runs only while the bar is on:
// switching the bar off (e.g. while the fund challenge shows its own bar) stops it too, and the
// practice clock's refreshes, which ignore visibility, are the only ones left.

#include "app/level_status/level_training_status_bar.h"

#include "platform/base/core_log.h"
#include "support/clock.h"
#include "support/ui_text.h"
#include "training/level_rules.h"
#include "widgets/readable_colour.h"

#include <QLabel>
#include <QPropertyAnimation>
#include <QTimer>
#include <QToolButton>

#include <exception>

namespace tessaro {

namespace {

// Brings the whole bar up to date in one pass: metrics, the drawdown check, a fresh snapshot, then
// the labels, the carousel items, the objective and the unlock list, all drawn from that one
// snapshot. Two timers move things between passes, one for the requirement carousel and one for
// the unlocks, while a third repeats the pass itself. The order inside refresh matters, because
// the drawdown check can change what the snapshot must show. Labels are written only when their
// text differs, and counters record the writes and the metrics fetches.
constexpr long long FINAL_LEVEL = 6;
constexpr int MAX_UNLOCK_DOTS = 6;

// A profile outside the three listed gets the general line, so the subtitle is never blank.
QString subtitle_of(const QString& profile) {
    if (profile == QLatin1String("FOUNDATION")) return QString::fromUtf8("Xây nền tảng & kỷ luật");
    if (profile == QLatin1String("DISCIPLINED")) return QString::fromUtf8("Rèn luyện kỷ luật");
    if (profile == QLatin1String("PRO")) return QString::fromUtf8("Duy trì hiệu suất");
    return QString::fromUtf8("Rèn luyện có lộ trình");
}

}  // namespace

// Switching on ends in a forced refresh, so the bar does not open with old figures. The unlock
// timer is not started here: refresh starts it when there is more than one entry to rotate.
void LevelTrainingStatusBar::set_training_enabled(bool enabled) {
    setVisible(enabled);
    if (enabled) {
        // A running timer is left alone, so enabling an already enabled bar does not push its next
        // tick back.
        if (!_refresh_timer->isActive()) _refresh_timer->start();
        if (!_condition_timer->isActive()) _condition_timer->start();
        refresh(true);
        return;
    }
    _refresh_timer->stop();
    _unlock_timer->stop();
    _condition_timer->stop();
    // Finishes a slide in progress, so the bar comes back later with one page in place and
    // _progress_sliding cleared.
    _stop_progress_slide();
}

// force_metrics skips the age test of the metrics cache, for callers that need current figures
// now.
void LevelTrainingStatusBar::refresh(bool force_metrics) {
    // Leaving level-based training switches the bar off from within its own refresh. The two
    // methods call each other, but the disabling path does not refresh, so this ends after one
    // round.
    if (!app->level_based_training()) {
        set_training_enabled(false);
        return;
    }
    const std::optional<LevelProgressMetrics> metrics = _get_metrics(force_metrics);
    // Must come before the snapshot. When the check reports that it acted, the metrics it was
    // given are out of date; dropping them makes _condition_snapshot fetch new ones, and the
    // labels below show the state after the check.
    if (app->enforce_level_dd_violation(metrics)) invalidate_metrics();
    const LevelSnapshot snap = _condition_snapshot(force_metrics);

    level_badge->setLevel(double(snap.level));
    _set_text_if_changed(level_title, QStringLiteral("LEVEL %1").arg(snap.level));
    _set_text_if_changed(profile_pill, QString::fromUtf8("· ") + snap.profile);
    level_spark->setProgress(snap.percent);
    _set_text_if_changed(level_subtitle, subtitle_of(snap.profile));

    std::vector<ProgressItem> items = _build_progress_items(snap);
    // The four-iterator form also compares lengths, so equal keys mean an equal count and
    // _progress_index stays in range. Changed values keep the current item on show; a change from
    // time, pf to time, pf, dd goes back to the first.
    const bool same_keys = std::equal(items.begin(), items.end(), _progress_items.begin(), _progress_items.end(),
                                      [](const ProgressItem& a, const ProgressItem& b) { return a.key == b.key; });
    if (!same_keys) _progress_index = 0;
    _progress_items = std::move(items);
    // Both pages are in use during a slide, so they keep their text and the new values appear at
    // the next render.
    if (!_progress_sliding) _render_progress_page(_progress_page_index);

    const LevelObjective objective = _build_objective(snap);
    _set_text_if_changed(objective_title, ui_text("Mục tiêu tiếp theo:"));
    _set_text_if_changed(objective_value, objective.text);
    _set_text_if_changed(unlock_title, ui_text("Sắp mở khóa:"));
    _apply_objective_state(objective.state);
    objective_value->setToolTip(ui_text(objective.text));

    QStringList unlocks;
    const auto table = _unlock_map();
    // A profile or level missing from the table leaves the list empty, and the two fallbacks below
    // then fill it, so _unlock_items always ends up with at least one entry.
    if (const auto profile = table.find(snap.profile); profile != table.end())
        if (const auto level = profile->second.find(snap.level); level != profile->second.end()) unlocks = level->second;
    if (snap.level >= FINAL_LEVEL && unlocks.isEmpty()) unlocks << QString::fromUtf8("Toàn bộ chức năng đã mở");
    if (unlocks.isEmpty()) unlocks << QString::fromUtf8("Tiếp tục hoàn thành level hiện tại");
    // Only a changed list rewinds to its first entry; otherwise each refresh would undo the
    // rotation.
    if (unlocks != _unlock_items) {
        _unlock_items = unlocks;
        _unlock_index = 0;
        _render_unlock();
    }
    // Started only when idle, since restarting it at every refresh would keep putting off the next
    // rotation.
    if (_unlock_items.size() > 1) {
        if (!_unlock_timer->isActive()) _unlock_timer->start();
    } else {
        _unlock_timer->stop();
        _render_unlock();
    }
}

// The flag is set by a failure and cleared by the next success: the ticks fail, fail, succeed,
// fail give two reports.
void LevelTrainingStatusBar::_refresh_from_timer() {
    try {
        refresh(false);
        _refresh_failure_reported = false;
    } catch (const std::exception& e) {
        // Nothing may leave a timer's slot; one line per run of failing ticks.
        if (!_refresh_failure_reported)
            report_core_failure(QStringLiteral("level status bar refresh: %1").arg(QString::fromUtf8(e.what())));
        _refresh_failure_reported = true;
    }
}

// Returns the cached metrics while they are younger than METRICS_CACHE_SECONDS. A failed fetch
// yields an empty optional, so callers must cope with having no metrics.
std::optional<LevelProgressMetrics> LevelTrainingStatusBar::_get_metrics(bool force) {
    // Age is measured on a monotonic clock, so changing the system time cannot make the cache look
    // fresh or stale.
    const double now = program_clock().monotonic_seconds();
    if (force || !_cached_metrics || now - _last_metrics_ts >= METRICS_CACHE_SECONDS) {
        // Counted before the call, so failed fetches are included.
        ++counts.metrics_fetches;
        try {
            _cached_metrics = app->key_progress_metrics();
        } catch (...) {
            log_caught_failure("LevelTrainingStatusBar::_get_metrics");
            // No metrics this time; an empty cache never counts as fresh, so the next call retries.
            _cached_metrics.reset();
        }
        _last_metrics_ts = now;
    }
    return _cached_metrics;
}

// Emptying the cache is enough to make the next _get_metrics fetch, whatever the time.
void LevelTrainingStatusBar::invalidate_metrics() {
    _last_metrics_ts = 0.0;
    _cached_metrics.reset();
}

// The label holds the text as ui_text returned it, so the comparison uses that form and not the
// raw argument. Returns true only when the label was written.
bool LevelTrainingStatusBar::_set_text_if_changed(QLabel* widget, const QString& text) {
    const QString display = ui_text(text);
    if (widget->text() == display) return false;
    widget->setText(ui_text(display));
    ++counts.set_text;
    return true;
}

// Gathers everything the evaluation needs into one value, so evaluate_level_snapshot receives
// plain inputs and not the window.
LevelSnapshot LevelTrainingStatusBar::_condition_snapshot(bool force_metrics) {
    LevelSnapshotInputs in;
    in.profile = app->user_profile();
    in.stored_level = app->stored_level();
    // The requirements are looked up for the displayed level, while the stored level is passed on
    // unconverted in its own field. Both profile and stored_level must be set before this line.
    in.req = app->level_requirements(in.profile, displayed_level(in.stored_level));
    in.metrics = _get_metrics(force_metrics);
    in.pending_candle_inc = app->pending_candle_inc();
    in.level_trades = app->level_trades();
    in.level_avg_rr = app->level_avg_rr();
    in.current_dd_limit = app->current_dd_limit();
    in.current_streak = app->current_streak();
    return evaluate_level_snapshot(in);
}

// The current time is passed in from the program clock, so the lock is judged against the same
// clock as the rest of the bar.
LevelObjective LevelTrainingStatusBar::_build_objective(const LevelSnapshot& snap) const {
    std::optional<DateTime> lock;
    try {
        lock = app->lock_until();
    } catch (...) {
        log_caught_failure("LevelTrainingStatusBar::_build_objective (level lock)");
        lock.reset();  // an unreadable lock counts as no lock
    }
    return build_level_objective(snap, lock, program_clock().now());
}

// Skips the work when the state has not changed. The colours depend on the theme too, so a theme
// change has to clear _last_objective_state first, as _apply_theme_style does.
void LevelTrainingStatusBar::_apply_objective_state(const QString& state) {
    if (_last_objective_state == state) return;
    _last_objective_state = state;
    const HudThemePreset& c = _colours();
    struct Look {
        std::string_view text;
        std::string_view background;
        QString badge;
    };
    // The look for "normal" and for any state not named below. Its empty badge text hides the
    // badge.
    Look look{c.objective_text, c.normal_bg, QString()};
    if (state == QLatin1String("danger"))
        look = {c.danger, c.danger_bg, ui_choice("RỦI RO", "RISK")};
    else if (state == QLatin1String("warning"))
        look = {c.warning, c.warning_bg, ui_choice("CẢNH BÁO", "WARNING")};
    else if (state == QLatin1String("ready"))
        look = {c.ready, c.ready_bg, ui_choice("SẴN SÀNG", "READY")};
    else if (state == QLatin1String("safe"))
        look = {c.ready, c.ready_bg, ui_choice("DUY TRÌ", "MAINTAIN")};
    const QString text = hud_colour(look.text);
    const QString background = hud_colour(look.background);
    _set_style_sheet(objective_value,
                     QStringLiteral("color:%1; font-size:12px; font-weight:700;").arg(hud_caption_colour(c, look.text)));
    objective_state_badge->setText(ui_text(look.badge));
    ++counts.set_text;
    objective_state_badge->setVisible(!look.badge.isEmpty());
    // The badge's small letters in the state's colour where they read on its fill, else in its
    // nearest shade that does; its edge keeps the state's colour.
    const QColor badge_text = readable_on(QColor(background), QColor(text), READABLE_TEXT);
    const QString badge_ink = badge_text == QColor(text) ? text : badge_text.name(QColor::HexRgb).toUpper();
    if (!look.badge.isEmpty())
        _set_style_sheet(objective_state_badge,
                         QStringLiteral("color:%1; background:%2; border:1px solid %3; border-radius:5px; "
                                        "padding:1px 5px; font-size:8px; font-weight:800;")
                             .arg(badge_ink, background, text));
}

// Writes without comparing, and a new sheet makes Qt restyle the widget, so callers that run at
// every refresh check for a change first.
void LevelTrainingStatusBar::_set_style_sheet(QWidget* widget, const QString& sheet) {
    widget->setStyleSheet(sheet);
    ++counts.set_style_sheet;
}

// Maps profile, then level, to the entries shown under the unlock caption. Built anew at each
// call, so the texts follow the language ui_choice picks at that moment.
std::map<QString, std::map<long long, QStringList>> LevelTrainingStatusBar::_unlock_map() {
    const auto t = [](const char* vi, const char* en) { return ui_choice(vi, en); };
    const QStringList level_five{t("Toàn bộ mức đòn bẩy", "Full leverage range"),
                                 t("Giao dịch tự động", "Auto trading"),
                                 t("Tự do quản lý hạn mức nạp", "Free deposit-limit management"),
                                 t("Không giới hạn vị thế", "Unlimited positions"),
                                 t("Dịch biểu đồ", "Chart offset"),
                                 t("Cập nhật từ ngày bất kỳ", "Update from any date")};
    const QStringList all_open{t("Toàn bộ chức năng đã mở", "All features unlocked")};
    const QStringList pro_tools{t("Toàn bộ công cụ chuyên nghiệp", "All professional tools")};
    std::map<QString, std::map<long long, QStringList>> table;
    table[QStringLiteral("FOUNDATION")] = {
        {1, {t("Nạp vốn", "Deposits"), t("Luyện tập mức Dễ", "Easy practice"),
             t("Tốc độ phát lại tối đa x25", "Maximum replay speed x25")}},
        {2, {t("Hiện trục giá và thời gian", "Price and time axes"),
             t("Tốc độ phát lại tối đa x30", "Maximum replay speed x30"),
             t("Đòn bẩy tối đa x500", "Maximum leverage x500"), t("Đóng lệnh thủ công", "Manual close")}},
        {3, {t("Giao dịch một chạm", "One-click trading"),
             t("Tối đa 3 vị thế đồng thời", "Up to 3 simultaneous positions")}},
        {4, {t("Đòn bẩy tối đa x1000", "Maximum leverage x1000"), t("Luyện tập mức Trung bình", "Medium practice"),
             t("Tối đa 5 vị thế đồng thời", "Up to 5 simultaneous positions")}},
        {5, level_five},
        {6, all_open}};
    table[QStringLiteral("DISCIPLINED")] = {
        {1, {t("Đóng lệnh thủ công", "Manual close"), t("Luyện tập mức Dễ", "Easy practice"),
             t("Tốc độ phát lại tối đa x30", "Maximum replay speed x30")}},
        {2, {t("Giao dịch một chạm", "One-click trading"), t("Hiện trục giá và thời gian", "Price and time axes"),
             t("Đòn bẩy tối đa x500", "Maximum leverage x500")}},
        {3, {t("Tối đa 3 vị thế đồng thời", "Up to 3 simultaneous positions")}},
        {4, {t("Đòn bẩy tối đa x1000", "Maximum leverage x1000"), t("Luyện tập mức Trung bình", "Medium practice"),
             t("Tối đa 10 vị thế đồng thời", "Up to 10 simultaneous positions")}},
        {5, level_five},
        {6, all_open}};
    // Levels 1 to 5 share one entry here, so moving between them leaves the unlock list unchanged
    // and nothing is rewound.
    table[QStringLiteral("PRO")] = {{1, pro_tools}, {2, pro_tools}, {3, pro_tools},
                                    {4, pro_tools}, {5, pro_tools}, {6, all_open}};
    return table;
}

// Draws the current entry, its counter and its dots from _unlock_items and _unlock_index. The
// arrows work only when there is something to step to.
void LevelTrainingStatusBar::_render_unlock() {
    if (_unlock_items.isEmpty()) {
        _set_text_if_changed(unlock_value, QString::fromUtf8("—"));
        _set_text_if_changed(unlock_counter, QStringLiteral("0/0"));
        _set_text_if_changed(unlock_dots, QString());
        unlock_prev->setEnabled(false);
        unlock_next->setEnabled(false);
        return;
    }
    const int count = int(_unlock_items.size());
    // Brings the index into 0 to count - 1 before it is used as a subscript below.
    _unlock_index = ((_unlock_index % count) + count) % count;
    _set_text_if_changed(unlock_value, _unlock_items[_unlock_index]);
    _set_text_if_changed(unlock_counter, QStringLiteral("%1/%2").arg(_unlock_index + 1).arg(count));
    QStringList dots;
    // At most six dots are drawn, and an ellipsis stands for the rest. The longest list in
    // _unlock_map has exactly six entries, so it fills the row without one.
    for (int i = 0; i < std::min(count, MAX_UNLOCK_DOTS); ++i)
        dots << (i == _unlock_index ? QString::fromUtf8("●") : QString::fromUtf8("○"));
    if (count > MAX_UNLOCK_DOTS) dots << QString::fromUtf8("…");
    _set_text_if_changed(unlock_dots, dots.join(QStringLiteral("  ")));
    unlock_prev->setEnabled(count > 1);
    unlock_next->setEnabled(count > 1);
}

void LevelTrainingStatusBar::_step_unlock(int direction, bool automatic) {
    const int count = int(_unlock_items.size());
    if (count <= 1) return;
    // C++ keeps the sign in %, so count is added before the second one: stepping back from 0 with
    // 3 entries gives -1, then 2, the last entry.
    _unlock_index = (((_unlock_index + direction) % count) + count) % count;
    _render_unlock();
    // A step by hand restarts the countdown so that the chosen entry stays for a full interval; an
    // automatic step leaves the timer running as it is.
    if (!automatic) _unlock_timer->start(UNLOCK_ROTATE_MS);
}

}  // namespace tessaro
