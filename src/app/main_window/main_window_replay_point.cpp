// Picking the replay start on the chart: a shaded band from the candidate candle to the visible
// right edge and an amber line on it follow the mouse over the first chart's candle plot; a left
// click on a candle ends the mode, writes the candle's time into the start-date field and queues
// the chart refresh, which applies it.

#include "app/main_window.h"
#include "app/main_window/main_window_p.h"
#include "app/replay_point_rules.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "platform/base/core_log.h"
#include "platform/plot/events.h"
#include "platform/plot/graphics_scene.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/region_band.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"

#include <QDateTimeEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolButton>

namespace tessaro {

namespace {

// The line lies above the band, so the shading never dims it. Both values are high to keep the
// pair over items of the plot with lower ones.
inline constexpr double REPLAY_CUT_BAND_Z = 900;
inline constexpr double REPLAY_CUT_LINE_Z = 1000;
inline constexpr int REPLAY_CUT_LINE_WIDTH = 2;
inline constexpr double REPLAY_CUT_MIN_WIDTH = 1.0;
// Room to the right of the last candle when there is no view to ask. With 200 candles the band
// starts at 199 and ends at 199 + max(1, 20) = 219.
inline constexpr double REPLAY_CUT_FALLBACK_SHARE = 0.1;
inline constexpr char REPLAY_POINT_TOOLTIP[] = "Chọn nến làm điểm Replay\nDi chuột đến nến cần chọn và click trái";

QColor replay_cut_band_colour() { return QColor(25, 30, 38, 92); }
QColor replay_cut_line_colour() { return QColor(QStringLiteral("#FFB300")); }

// Gives 0 for a null chart as for one without data, so callers need one test for both.
long long bar_count(const ChartWidget* chart) {
    return chart && chart->plot_data() ? chart->plot_data()->height() : 0;
}

// The time of a candle by its row, or nothing if the column is missing, the row is out of range or
// the cell is null. A datetime column is converted from its own unit to microseconds; a plain
// number is cut to a whole one and left to normalize_time.
std::optional<DateTime> bar_time(const ChartWidget& chart, long long row) {
    if (!chart.plot_data()) return std::nullopt;
    const frame::Column* column = chart.plot_data()->find("datetime");
    if (!column || row < 0 || row >= column->size() || column->is_null(row)) return std::nullopt;
    if (column->type().is_datetime())
        return DateTime::from_epoch_micros_checked(unit_to_micros(column->i64()[size_t(row)], column->type().unit));
    return TimeUtils::normalize_time(TimeValue(static_cast<long long>(column->as_double(row))));
}

plot::ViewBox* candle_view(const ChartWidget* chart) {
    return chart && chart->candle_plot() ? chart->candle_plot()->getViewBox() : nullptr;
}

}  // namespace

// Starts the pick on the first chart. The refusals come before anything is changed, so a pick
// turned down leaves the modes and the active chart as they were.
void VavororeZiz::activate_replay_point_mode() {
    if (_fund_challenge_strict_active()) {
        show_popup(ui_choice("Replay Point bị khóa trong Challenge. Điểm bắt đầu đã được random và không thể cắt lại.",
                             "Replay Point is locked during the Challenge. The random start cannot be recut."),
                   ui_choice("Replay Point đã khóa", "Replay Point locked"));
        return;
    }
    if (charts.empty()) {
        show_popup(ui_text("Không có biểu đồ để chọn mốc Replay."));
        return;
    }
    ChartWidget* chart = charts.front();
    if (!chart || bar_count(chart) == 0) {
        show_popup(ui_text("Biểu đồ chưa có dữ liệu để chọn mốc Replay."));
        return;
    }
    if (chart->is_backtest_running()) {
        show_popup(ui_text("Vui lòng tạm dừng Replay trước khi chọn mốc mới."));
        return;
    }

    // Ends a pick still under way. Without this a second press would leave the old band and line
    // on the plot and connect the mouse handlers twice.
    _clear_replay_point_overlay();
    clear_all_modes(chart);
    current_mode.reset();
    try {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(chart->parentWidget()); sub && mdi_area) mdi_area->setActiveSubWindow(sub);
    } catch (...) {
        log_caught_failure("VavororeZiz::activate_replay_point_mode (activating the window)");
    }
    active_chart = chart;

    const long long n = bar_count(chart);
    const double x0 = double(std::max(0LL, n - 1));
    double x_right = x0 + std::max(REPLAY_CUT_MIN_WIDTH, REPLAY_CUT_FALLBACK_SHARE * double(n));
    if (plot::ViewBox* view = candle_view(chart)) x_right = view->viewRange().x.max;
    // A view scrolled back into history can end left of the last candle; the band still gets a
    // width of one candle and never runs backwards.
    x_right = std::max(x_right, x0 + REPLAY_CUT_MIN_WIDTH);

    auto* band = new plot::RegionBand(plot::Range{x0, x_right}, Qt::Vertical, QBrush(replay_cut_band_colour()), false);
    band->setZValue(REPLAY_CUT_BAND_Z);
    // The edges are made invisible, and edges, band and line all refuse mouse buttons, so a press
    // goes through to the plot beneath instead of stopping at the overlay.
    for (plot::InfiniteLine* edge : band->lines()) {
        if (!edge) continue;
        edge->setPen(QPen(Qt::NoPen));
        edge->setAcceptedMouseButtons(Qt::NoButton);
    }
    band->setAcceptedMouseButtons(Qt::NoButton);
    _replay_cut_region = band;

    auto* line = new plot::InfiniteLine(x0, 90, QPen(replay_cut_line_colour(), REPLAY_CUT_LINE_WIDTH), std::nullopt, false);
    line->setZValue(REPLAY_CUT_LINE_Z);
    line->setAcceptedMouseButtons(Qt::NoButton);
    _replay_cut_line = line;

    if (chart->candle_plot()) {
        chart->candle_plot()->addItem(band);
        chart->candle_plot()->addItem(line);
    }
    if (chart->plot_widget()) chart->plot_widget()->viewport()->setCursor(Qt::CrossCursor);
    // The handlers connected below work from these two members and return at once while the mode
    // is off or no chart is set.
    _replay_cut_chart = chart;
    _replay_point_mode = true;
    if (chart->plot_widget() && chart->plot_widget()->plotScene()) {
        plot::GraphicsScene* scene = chart->plot_widget()->plotScene();
        connect(scene, &plot::GraphicsScene::sigMouseMoved, this, &VavororeZiz::_on_replay_point_mouse_moved);
        connect(scene, &plot::GraphicsScene::sigMouseClicked, this, &VavororeZiz::_on_replay_point_mouse_clicked);
    }
}

ChartWidget* VavororeZiz::replay_cut_chart() const { return _replay_cut_chart; }

// Undoes what activation set up, and may be called with no pick under way.
void VavororeZiz::_clear_replay_point_overlay() {
    // A chart that is gone took its items with it; only the members remain to reset.
    if (ChartWidget* chart = _replay_cut_chart) {
        if (chart->plot_widget() && chart->plot_widget()->plotScene()) {
            plot::GraphicsScene* scene = chart->plot_widget()->plotScene();
            // Takes off just these two connections; other listeners to the scene's mouse signals
            // stay connected.
            disconnect(scene, &plot::GraphicsScene::sigMouseMoved, this, &VavororeZiz::_on_replay_point_mouse_moved);
            disconnect(scene, &plot::GraphicsScene::sigMouseClicked, this, &VavororeZiz::_on_replay_point_mouse_clicked);
        }
        if (chart->candle_plot()) {
            for (QGraphicsObject* item : {static_cast<QGraphicsObject*>(_replay_cut_region),
                                          static_cast<QGraphicsObject*>(_replay_cut_line)}) {
                if (!item) continue;
                chart->candle_plot()->removeItem(item);
                // Deleted later, not at once, because the click handler calls this while the scene
                // is still delivering its click.
                item->deleteLater();
            }
        }
        if (chart->plot_widget()) chart->plot_widget()->viewport()->unsetCursor();
    }
    _replay_cut_region = nullptr;
    _replay_cut_line = nullptr;
    _replay_cut_chart = nullptr;
    _replay_point_mode = false;
}

// The candle under a point of the scene, or nothing when there are no candles or the point lies
// outside the candle view.
std::optional<long long> VavororeZiz::_replay_point_index_from_scene_pos(QPointF scene_pos) {
    ChartWidget* chart = _replay_cut_chart;
    const long long n = bar_count(chart);
    if (n == 0) return std::nullopt;
    plot::ViewBox* view = candle_view(chart);
    // Tested before mapping, since the mapping would also give an x for a point over the axes or
    // beside the plot.
    if (!view || !view->sceneBoundingRect().contains(scene_pos)) return std::nullopt;
    return replay_point_candle(view->mapSceneToView(scene_pos).x(), n);
}

void VavororeZiz::_on_replay_point_mouse_moved(QPointF scene_pos) {
    if (!_replay_point_mode) return;
    const std::optional<long long> idx = _replay_point_index_from_scene_pos(scene_pos);
    ChartWidget* chart = _replay_cut_chart;
    // Off the plot, the line and band stay at the last candle they showed.
    if (!chart || !idx) return;
    const double x = double(*idx);
    if (_replay_cut_line) _replay_cut_line->setValue(x);
    if (_replay_cut_region) {
        double x_right = x + REPLAY_CUT_MIN_WIDTH;
        // From candle 150 with a visible right edge at 180 the band covers 150 to 180; with the
        // edge at 120 it covers 150 to 151.
        if (plot::ViewBox* view = candle_view(chart)) x_right = std::max(view->viewRange().x.max, x_right);
        _replay_cut_region->setRegion(plot::Range{x, x_right});
    }
    if (!replay_point_btn) return;
    // A candle without a readable time still moves the line, but the button keeps its earlier
    // tooltip, and a click there picks nothing.
    if (const std::optional<DateTime> t = bar_time(*chart, *idx)) {
        replay_point_btn->setToolTip(ui_text(ui_text("Click trái để chọn mốc Replay") + u'\n' +
                                             QString::fromStdString(t->strftime("%Y-%m-%d %H:%M:%S"))));
    }
}

// Turns a left click into the new start. Another button, a click off the plot or a candle without
// a time returns before anything changes, so the mode stays on for another try.
void VavororeZiz::_on_replay_point_mouse_clicked(plot::MouseClickEvent* event) {
    if (!_replay_point_mode || !event || event->button() != Qt::LeftButton) return;
    const std::optional<long long> idx = _replay_point_index_from_scene_pos(event->scenePos());
    ChartWidget* chart = _replay_cut_chart;
    if (!chart || !idx) return;
    const std::optional<DateTime> selected_time = bar_time(*chart, *idx);
    if (!selected_time) return;
    event->accept();
    // From here the mode is over, even if the field turns out to be missing or the date invalid.
    // The time was read before this, as clearing also forgets the chart being picked on.
    _clear_replay_point_overlay();
    if (replay_point_btn) replay_point_btn->setToolTip(ui_text(REPLAY_POINT_TOOLTIP));
    if (!start_date_edit) return;

    // Writing the field must not set off its change signals, as the refresh is queued below. The
    // earlier state is put back on both ways out, not simply false, so a block set by someone else
    // survives.
    const bool previous = start_date_edit->blockSignals(true);
    QDateTime value = TimeUtils::to_qdatetime(selected_time);
    // If the conversion gives no valid value, the date is built again from its calendar parts, to
    // the second. If that fails too, the field keeps its old value and no refresh is queued.
    if (!value.isValid()) {
        value = QDateTime(QDate(selected_time->year(), selected_time->month(), selected_time->day()),
                          QTime(selected_time->hour(), selected_time->minute(), selected_time->second()));
    }
    if (!value.isValid()) {
        start_date_edit->blockSignals(previous);
        return;
    }
    start_date_edit->setDateTime(value);
    start_date_edit->blockSignals(previous);
    // Runs when control is back in the event loop, so the charts are not rebuilt inside the click
    // they are still delivering.
    QTimer::singleShot(0, this, [this] { refresh_chart_instantly(0); });
}

// ---- the chart's view of the mode ----

bool detail::WindowChartHost::replay_point_mode() { return w.replay_point_mode_on(); }
ChartWidget* detail::WindowChartHost::replay_cut_chart() { return w.replay_cut_chart(); }

}  // namespace tessaro
