// The replay speed: its caps by trader profile and training level, the reaction modes' floor,
// the slider's lock while a margin-call or limit lock runs, the coloured value label, and the
// floating bar of the replay controls over the chart area.

#include "app/constants.h"
#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
#include "support/clock.h"
#include "support/themes.h"
#include "support/time_utils.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/look_tinted_icon.h"
#include "widgets/readable_colour.h"
#include "widgets/replay_controls_overlay.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QGraphicsWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPalette>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <optional>

namespace tessaro {

namespace {

inline constexpr int SPEED_MIN = 1;
// The label colours, tested from the top.
inline constexpr int SPEED_RED_FROM = 25;
inline constexpr int SPEED_AMBER_FROM = 20;
inline constexpr int SPEED_GREEN_FROM = 10;
inline constexpr char SPEED_RED[] = "#ef4444";
inline constexpr char SPEED_AMBER[] = "#f59e0b";
inline constexpr char SPEED_GREEN[] = "#22c55e";
inline constexpr char SPEED_TEXT_FALLBACK[] = "#cbd5e1";
inline constexpr char OVERLAY_TEXT_FALLBACK[] = "#E0C68A";

inline constexpr int REPLAY_OVERLAY_WIDTH_EXTRA_PX = 6;
inline constexpr int REPLAY_OVERLAY_SIDE_ROOM_PX = 8;
inline constexpr int REPLAY_OVERLAY_HEIGHT_ROOM_PX = 12;
inline constexpr int REPLAY_OVERLAY_MIN_BOTTOM_GAP_PX = 80;
inline constexpr double REPLAY_OVERLAY_BOTTOM_GAP_SHARE = 0.11;
// Above the lower edge of the candles when indicator panels lie under them.
inline constexpr int REPLAY_OVERLAY_CANDLE_GAP_PX = 12;

// A word of the replay bar on the chart's ground: `preferred`, or its nearest shade that reads
// there revealed and still reads as the bar rests faded.
QString words_at_rest(const QString& chart_ground, const QString& preferred) {
    const QColor ground(chart_ground);
    const QColor revealed = readable_on(ground, QColor(preferred), READABLE_TEXT);
    const QColor shade = readable_at_opacity(ground, revealed, REPLAY_OVERLAY_DIMMED_OPACITY, READABLE_FADED_TEXT);
    return shade == QColor(preferred) ? preferred : shade.name(QColor::HexRgb).toUpper();
}

// How far a disabled glyph stands out from its button: its shape shows, and it reads as no live
// button's.
constexpr double DISABLED_GLYPH_RATIO = 1.6;

// The first shade from `fill` towards `glyph` that stands out from the fill by DISABLED_GLYPH_RATIO.
QColor disabled_glyph(const QColor& fill, const QColor& glyph) {
    constexpr int STEPS = 40;
    for (int step = 1; step <= STEPS; ++step) {
        const QColor shade = blended(fill, glyph, double(step) / STEPS);
        if (contrast_ratio(shade, fill) >= DISABLED_GLYPH_RATIO) return shade;
    }
    return glyph;
}

// The tints of the replay buttons' glyphs, read on the fill each look shows: at rest the theme's
// button, faded with the bar over the chart and at full strength while the bar is revealed; under
// the pointer the bar's hover fill; pressed that fill, or the theme's pressed fill where a key
// holds the button down without the pointer over it; disabled, a faint shade of the glyph on the
// theme's button. Without a theme, the palette's button.
LookTints replay_glyph_tints(const Theme* theme) {
    const QPalette palette = QApplication::palette();
    const auto colour = [theme](const char* key, const QColor& fallback) {
        const QString name = theme ? theme->colour(key) : QString();
        return name.isEmpty() ? fallback : QColor(name);
    };
    const QColor preferred = colour("text", palette.color(QPalette::ButtonText));
    const QColor fill = colour("button", palette.color(QPalette::Button));
    const QColor hover{QLatin1String(REPLAY_BUTTON_HOVER_FILL)};
    const QColor pressed_alone = darkened(fill, BUTTON_PRESSED_DARKER);
    const QColor rest = theme && !theme->colour("chart_bg").isEmpty()
                            ? readable_icon_faded(fill, QColor(theme->colour("chart_bg")), preferred,
                                                  REPLAY_OVERLAY_DIMMED_OPACITY)
                            : readable_icon_on(fill, preferred);
    return {rest, readable_icon_on(hover, preferred), readable_icon_on(hover, pressed_alone, preferred),
            disabled_glyph(fill, readable_icon_on(fill, preferred))};
}

void show_glyph(QPushButton* button, QStyle::StandardPixmap glyph, const Theme* theme) {
    if (!button) return;
    button->setIcon(look_tinted_icon(button->style()->standardIcon(glyph), *button, replay_glyph_tints(theme)));
}

// The candles' plot of the chart window at `point` (in the chart area), in the chart area's
// coordinates, with its view box.
struct CandleArea {
    QRect rect;
    QGraphicsWidget* box = nullptr;
};

std::optional<CandleArea> candle_area_at(QMdiArea& area, const QPoint& point) {
    const QList<QMdiSubWindow*> windows = area.subWindowList(QMdiArea::StackingOrder);
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QMdiSubWindow* sub = *it;
        if (!sub->isVisible() || !QRect(sub->mapTo(&area, QPoint(0, 0)), sub->size()).contains(point)) continue;
        auto* chart = qobject_cast<ChartWidget*>(sub->widget());
        if (!chart || !chart->candle_plot() || !chart->plot_widget()) return std::nullopt;
        plot::ViewBox* box = chart->candle_plot()->getViewBox();
        if (!box) return std::nullopt;
        QRect rect = chart->plot_widget()->mapFromScene(box->sceneBoundingRect()).boundingRect();
        rect.moveTopLeft(chart->plot_widget()->viewport()->mapTo(&area, rect.topLeft()));
        return CandleArea{rect, box};
    }
    return std::nullopt;
}

// The caps of the slower profiles' first levels; every other profile and level runs up to 30.
int level_speed_cap(const QString& profile, long long level) {
    struct Cap {
        const char* profile;
        long long level;
        int cap;
    };
    static constexpr Cap caps[] = {{"FOUNDATION", 1, 15}, {"FOUNDATION", 2, 25}, {"FOUNDATION", 3, 30},
                                   {"DISCIPLINED", 1, 20}, {"DISCIPLINED", 2, 30}};
    for (const Cap& c : caps)
        if (profile == QLatin1String(c.profile) && level == c.level) return c.cap;
    return SPEED_MAX;
}

}  // namespace

int VavororeZiz::_speed_within_cap(int speed) {
    const bool reaction = _reaction_training_active();
    const int minimum = reaction ? _reaction_min_speed() : SPEED_MIN;
    const int maximum = reaction ? SPEED_MAX : current_max_speed.value_or(SPEED_MAX);
    return std::max(minimum, std::min(speed, maximum));
}

void VavororeZiz::update_speed(int value) {
    const int speed = _speed_within_cap(value);
    if (speed_slider && speed_slider->value() != speed) {
        const QSignalBlocker blocker(speed_slider);
        speed_slider->setValue(speed);
    }
    _update_speed_value_label(speed);
    if (!charts.empty() && charts.front()) charts.front()->update_speed(speed);
}

void VavororeZiz::apply_speed_restrictions(bool force_max) {
    const long long level = _level_progress.level();
    if (force_max || !_level_progress.training_on())
        current_max_speed = SPEED_MAX;
    else
        current_max_speed = level_speed_cap(_level_progress.profile(), level);
    if (!speed_slider) return;

    const bool reaction = _reaction_training_active();
    const int minimum = reaction ? _reaction_min_speed() : SPEED_MIN;
    const int maximum = reaction ? SPEED_MAX : *current_max_speed;
    int speed = minimum;
    {
        const QSignalBlocker blocker(speed_slider);
        speed_slider->setMinimum(minimum);
        speed_slider->setMaximum(maximum);
        speed = std::max(minimum, std::min(speed_slider->value(), maximum));
        speed_slider->setValue(speed);
    }
    if (!charts.empty() && charts.front()) charts.front()->update_speed(speed);

    QString tooltip;
    if (reaction) {
        const QString from = QString::number(minimum);
        tooltip = ui_choice(QStringLiteral("Kéo hoặc nhấp để chỉnh tốc độ x") + from + QStringLiteral("–x30"),
                            QStringLiteral("Drag or click to adjust speed: x") + from + QStringLiteral("–x30"));
    } else if (*current_max_speed < SPEED_MAX && _level_progress.training_on()) {
        const QString tail = QString::number(*current_max_speed) + QStringLiteral(" (LV ") + QString::number(level) +
                             QStringLiteral(")");
        tooltip = ui_choice(QStringLiteral("Kéo hoặc nhấp để chỉnh tốc độ x1–x") + tail,
                            QStringLiteral("Drag or click to adjust speed: x1–x") + tail);
    } else {
        tooltip = ui_choice("Kéo hoặc nhấp để chỉnh tốc độ x1–x30", "Drag or click to adjust speed: x1–x30");
    }
    speed_slider->setToolTip(tooltip);
    _update_speed_value_label(speed);
    _sync_speed_slider_enabled();
}

void VavororeZiz::_sync_speed_slider_enabled() {
    if (!speed_slider) return;
    bool locked = false;
    if (trading_system) {
        try {
            const std::optional<DateTime> until = TimeUtils::normalize_time(
                trading_system->lock_until ? TimeValue(*trading_system->lock_until) : TimeValue());
            const std::optional<DateTime> now = TimeUtils::normalize_time(TimeValue(program_clock().now()));
            const std::optional<QString>& reason = trading_system->lock_reason.value();
            locked = until && now && *now < *until && reason &&
                     (*reason == QLatin1String("margin_call") || *reason == QLatin1String("limit"));
        } catch (...) {
            log_caught_failure("VavororeZiz::_sync_speed_slider_enabled");
            locked = false;
        }
    }
    const bool reaction_pending = _reaction_training_active() && !reaction_session_started;
    const bool enabled = !locked && !reaction_pending;
    if (speed_slider->isEnabled() != enabled) speed_slider->setEnabled(enabled);
}

void VavororeZiz::_update_speed_value_label(std::optional<int> value) {
    if (!speed_value_label) return;
    const int speed = value.value_or(speed_slider ? speed_slider->value() : SPEED_MIN);
    _speed_value_shown = speed;
    speed_value_label->setText(ui_text(QStringLiteral("x") + QString::number(speed)));
    QString colour;
    if (speed >= SPEED_RED_FROM)
        colour = QString::fromLatin1(SPEED_RED);
    else if (speed >= SPEED_AMBER_FROM)
        colour = QString::fromLatin1(SPEED_AMBER);
    else if (speed >= SPEED_GREEN_FROM)
        colour = QString::fromLatin1(SPEED_GREEN);
    else
        colour = theme && !theme->colour("text").isEmpty() ? theme->colour("text") : QString::fromLatin1(SPEED_TEXT_FALLBACK);
    // The value floats over the chart: its colour is darkened or lightened as far as the chart's
    // ground needs, revealed and as the bar rests faded.
    if (theme && !theme->colour("chart_bg").isEmpty()) colour = words_at_rest(theme->colour("chart_bg"), colour);
    speed_value_label->setStyleSheet(QStringLiteral("font-weight:900;color:") + colour + u';');
}

void detail::WindowChartHost::_update_speed_value_label(std::optional<int> value) { w._update_speed_value_label(value); }

// ---- the floating bar ----

void VavororeZiz::_setup_replay_overlay() {
    auto* overlay = new ReplayControlsOverlay(mdi_area);
    replay_overlay = overlay;
    auto* row = new QHBoxLayout(overlay);
    row->setContentsMargins(9, 4, 9, 4);
    row->setSpacing(5);
    row->addWidget(rewind_btn);
    row->addWidget(run_pause_btn);
    row->addWidget(forward_btn);
    row->addSpacing(7);
    row->addWidget(speed_label);
    row->addWidget(speed_slider);
    row->addWidget(speed_value_label);
    overlay->setFixedWidth(row->sizeHint().width() + REPLAY_OVERLAY_WIDTH_EXTRA_PX);
    overlay->watch_controls();
    _apply_replay_overlay_theme();
    _schedule_replay_overlay_position();
}

void VavororeZiz::_schedule_replay_overlay_position() {
    if (!replay_overlay || _replay_position_pending) return;
    _replay_position_pending = true;
    QTimer::singleShot(0, this, [this] { _position_replay_overlay(); });
}

void VavororeZiz::_position_replay_overlay() {
    _replay_position_pending = false;
    if (!replay_overlay || !mdi_area) return;
    ++_replay_overlay_placements;
    // Where the bar covers the charts, before and after: the charts' tags keep clear of it, so a
    // bar that moves, shows or hides has them placed again (a chart window restored, not
    // maximised, keeps its size when the chart area shortens, and nothing else would tell it).
    const auto covered = [this] {
        return replay_overlay->isVisible() ? QRect(replay_overlay->mapToGlobal(QPoint(0, 0)), replay_overlay->size()) : QRect();
    };
    const QRect covered_before = covered();
    _place_replay_overlay();
    if (covered() != covered_before) _controls_over_charts_moved();
}

void VavororeZiz::_controls_over_charts_moved() {
    for (ChartWidget* chart : charts)
        if (chart && chart->drawing_manager()) chart->drawing_manager()->schedule_position_view_sync();
}

void VavororeZiz::_place_replay_overlay() {
    const QWidget* area = mdi_area->viewport();
    const int width = replay_overlay->width();
    const int height = replay_overlay->height();
    if (area->width() < width + REPLAY_OVERLAY_SIDE_ROOM_PX || area->height() < height + REPLAY_OVERLAY_HEIGHT_ROOM_PX) {
        replay_overlay->hide();
        return;
    }
    const int bottom_gap =
        std::max(REPLAY_OVERLAY_MIN_BOTTOM_GAP_PX, int(double(area->height()) * REPLAY_OVERLAY_BOTTOM_GAP_SHARE));
    const QPoint origin = area->mapTo(mdi_area, QPoint(0, 0));
    const int x = origin.x() + (area->width() - width) / 2;
    int y = origin.y() + area->height() - height - bottom_gap;
    // Indicator panels fill the lower part of the chart beneath: the bar stays over the candles
    // rather than covering the panels' tops. The candles' plot changes size without the chart
    // area doing so (a panel opens or closes), so each such change places the bar again.
    if (const std::optional<CandleArea> candles = candle_area_at(*mdi_area, QPoint(x + width / 2, y + height / 2))) {
        connect(candles->box, &QGraphicsWidget::geometryChanged, this, &VavororeZiz::_schedule_replay_overlay_position,
                Qt::UniqueConnection);
        const int above_panels = candles->rect.bottom() - REPLAY_OVERLAY_CANDLE_GAP_PX - height;
        if (above_panels < y) y = std::max(candles->rect.top(), above_panels);
    }
    replay_overlay->move(x, y);
    replay_overlay->show();
    replay_overlay->raise();
}

void VavororeZiz::_apply_replay_overlay_theme() {
    auto* overlay = qobject_cast<ReplayControlsOverlay*>(replay_overlay);
    if (!overlay) return;
    const QString themed = theme ? theme->colour("text") : QString();
    const QString chart_ground = theme ? theme->colour("chart_bg") : QString();
    QString text = QColor(themed.isEmpty() ? QString::fromLatin1(OVERLAY_TEXT_FALLBACK) : themed).name();
    if (!chart_ground.isEmpty()) text = words_at_rest(chart_ground, text);
    // The frame lets the chart show through, but its labels stand on the chart's own ground: the
    // candles drawn beneath would otherwise take the colour the text was made readable against.
    const QString ground = chart_ground.isEmpty() ? QStringLiteral("transparent") : QColor(chart_ground).name();
    overlay->setStyleSheet(QStringLiteral("QFrame#replayControlsOverlay { background: transparent; border: none; }"
                                          "QFrame#replayControlsOverlay QLabel { background: ") +
                           ground + QStringLiteral("; border-radius: 3px; color: ") + text +
                           QStringLiteral("; border: none; }"));
    overlay->set_revealed(false, false);
    // The speed value's own sheet holds the shade picked for the ground it was last shown on.
    _update_speed_value_label(_speed_value_shown);
    // The glyphs in the tints of the theme just set.
    show_glyph(rewind_btn, QStyle::SP_MediaSeekBackward, theme);
    show_glyph(forward_btn, QStyle::SP_MediaSeekForward, theme);
    _show_run_pause_icon(!charts.empty() && charts.front() && charts.front()->is_backtest_running());
}

void VavororeZiz::_show_run_pause_icon(bool running) {
    show_glyph(run_pause_btn, running ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay, theme);
}

}  // namespace tessaro
