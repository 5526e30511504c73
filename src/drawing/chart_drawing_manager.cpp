/*
 * Creates the drawings of a price chart, follows them as they are dragged, and hides or locks
 * them. A record holds each anchor twice: as time and price in `coords`, and as bar position and
 * price in `relative_coords`; `_x_to_time` and `_time_to_x` convert between the two using the
 * loaded candles. A moved item signals a handler, which finds the record, writes both lists back
 * and then refits the dependent curves and fills. Handlers run from signals, timers and item
 * callbacks go through `guarded`, so an exception does not reach the event loop.
 */
#include "drawing/chart_drawing_manager.h"

#include "platform/base/core_log.h"
#include "platform/base/number_format.h"
#include "support/variant_number.h"
#include "chart/chart_widget.h"
#include "data/bars.h"
#include "drawing/arrow_roi.h"
#include "drawing/note_text_item.h"
#include "drawing/path_fill_item.h"
#include "drawing/position_tool_handle.h"
#include "widgets/colour_alpha.h"
#include "widgets/readable_colour.h"
#include "platform/base/error.h"
#include "platform/frame/column.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/roi.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/text_item.h"

#include <QCursor>
#include <QGraphicsView>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

namespace tessaro::drawing {

namespace {

// A percentage, turned into an alpha by `fill_alpha_from_percent`; the ALPHA constants below are
// handed to QColor directly, on its 0 to 255 scale.
inline constexpr double RECT_FILL_ALPHA_DEFAULT = 50.0;
inline constexpr int FIB_BASE_ALPHA = 128;
inline constexpr int FIB_ZONE_ALPHA = 40;
inline constexpr int TRIANGLE_FILL_ALPHA = 50;
inline constexpr int MARKER_ALPHA = 100;
inline constexpr double MARKER_SIZE_PX = 40.0;
inline constexpr int NOTE_BG_ALPHA_DEFAULT = 220;
inline constexpr int NOTE_FONT_SIZE_DEFAULT = 11;
inline constexpr int NOTE_BORDER_WIDTH = 2;
// The ratio a level curve stands for and the two ratios a zone fill lies between, kept on the
// items so that levels and fills find their lines by value.
inline constexpr const char* FIB_RATIO_PROPERTY = "fib_ratio";
inline constexpr const char* FIB_ZONE_PROPERTY = "fib_zone";

const QString NOTE_TEXT_FALLBACK = QStringLiteral("#0000FF");
// The colour name a note's text is written in unless the trader picks another.
inline constexpr const char* NOTE_TEXT_DEFAULT_NAME = "blue";
const QString NOTE_BG_FALLBACK = QStringLiteral("#FFFFFF");

QColor color_of(const QString& text) { return QColor::fromString(text); }

bool is_number(const QVariant& value) { return variant_is_number(value); }

// Both an invalid variant and a null one count as not given, so a property stored as `QVariant()`
// falls back to its default.
bool is_absent(const QVariant& value) { return !value.isValid() || value.isNull(); }

// `count` must not exceed the number of points, as the index is not checked here. A malformed
// point throws out of the whole call.
std::vector<QPointF> unpack_points(const std::vector<DrawingInputPoint>& points, std::size_t count) {
    std::vector<QPointF> out;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(unpack_point(points[i]));
    return out;
}

// The comparison is exact. A level of 0.618 is found because it parses to the same double as the
// table's literal, while 0.6181 is not; a new ratio has to be entered in the table before it can
// be drawn.
bool is_recognised_ratio(double ratio) {
    const auto& ratios = fibonacci_ratios();
    return std::find(ratios.begin(), ratios.end(), ratio) != ratios.end();
}

// A zone entry as its two ratios; none for anything but a list of two numbers.
std::optional<std::pair<double, double>> zone_pair(const QVariant& zone) {
    if (zone.typeId() != QMetaType::QVariantList) return std::nullopt;
    const QVariantList pair = zone.toList();
    if (pair.size() != 2 || !is_number(pair[0]) || !is_number(pair[1])) return std::nullopt;
    return std::pair{pair[0].toDouble(), pair[1].toDouble()};
}

QVariantList to_variant_list(const std::vector<double>& values) {
    QVariantList out;
    for (double v : values) out << v;
    return out;
}

// A note colour: a name of the table, else a text Qt reads as a colour, else the fallback.
QColor note_color(const QVariant& value, const QString& absent, const QString& fallback) {
    // The name table is asked before Qt, so where both know a name, the table's shade wins.
    const QString text = is_absent(value) ? absent : value.toString();
    if (const auto mapped = color_map_value(text)) return color_of(*mapped);
    if (QColor::isValidColorName(text)) return color_of(text);
    return color_of(fallback);
}

}  // namespace

// Accepts a QPointF or a list of exactly two numbers, and throws for anything else, so callers
// never see a half-read point.
QPointF unpack_point(const DrawingInputPoint& point) {
    if (point.typeId() == QMetaType::QPointF) return point.toPointF();
    if (point.typeId() == QMetaType::QVariantList) {
        const QVariantList pair = point.toList();
        if (pair.size() == 2 && is_number(pair[0]) && is_number(pair[1]))
            return {pair[0].toDouble(), pair[1].toDouble()};
    }
    throw Error("Điểm của hình vẽ phải là một cặp (vị trí nến, giá)");
}

const std::vector<double>& fibonacci_ratios() {
    static const std::vector<double> ratios = {-0.786, -0.618, -0.5,  -0.382, -0.236, 0.0,   0.236, 0.382, 0.5,
                                               0.618,  0.786,  1.0,   1.236,  1.382,  1.618, 2.0,   2.618};
    return ratios;
}

const std::vector<double>& fibonacci_default_levels() {
    static const std::vector<double> levels = {0.0, 0.382, 0.5, 0.618, 0.786, 1.0};
    return levels;
}

// `_build_fibonacci_levels` walks this list in a circle, so its length sets when colours repeat:
// with seven entries, the eighth level is blue again.
const std::vector<QString>& fibonacci_level_colors() {
    static const std::vector<QString> colors = {QStringLiteral("blue"),  QStringLiteral("green"),
                                                QStringLiteral("orange"), QStringLiteral("purple"),
                                                QStringLiteral("brown"), QStringLiteral("pink"),
                                                QStringLiteral("red")};
    return colors;
}

// An empty count means that the tool has no fixed number of points; `add_object` still wants at
// least two for a zigzag. The counts here have to agree with the size checks in `add_object`,
// which drops a drawing with too few points.
const std::vector<std::pair<QString, std::optional<int>>>& points_required() {
    static const std::vector<std::pair<QString, std::optional<int>>> table = {
        {QStringLiteral("rectangle"), 2},      {QStringLiteral("line"), 2},
        {QStringLiteral("hray"), 1},           {QStringLiteral("fibonacci"), 2},
        {QStringLiteral("zigzag"), std::nullopt}, {QStringLiteral("vline"), 1},
        {QStringLiteral("note"), 1},           {QStringLiteral("arrow_up"), 2},
        {QStringLiteral("arrow_down"), 2},     {QStringLiteral("circle_marker"), 1},
        {QStringLiteral("triangle"), 3},       {QStringLiteral("long_position"), 2},
        {QStringLiteral("short_position"), 2},
    };
    return table;
}

// ---- the chart's own view ----

frame::FramePtr ChartWidgetDrawingChart::plot_data() const { return _chart ? _chart->plot_data() : nullptr; }

bool ChartWidgetDrawingChart::has_main_window() const { return _chart && _chart->backtest_app(); }

QColor ChartWidgetDrawingChart::chart_ground() const { return _chart ? _chart->ground_colour() : QColor(Qt::white); }

// The rectangles are in scene coordinates. The candle label counts only while it is visible and
// has text; without a main window or a viewport the list ends there.
std::vector<QRectF> ChartWidgetDrawingChart::plot_covers() const {
    std::vector<QRectF> covers;
    if (!_chart) return covers;
    if (plot::TextItem* ohlc = _chart->last_candle_label(); ohlc && ohlc->isVisible() && !ohlc->toPlainText().isEmpty())
        covers.push_back(ohlc->sceneBoundingRect());
    QGraphicsView* view = _chart->plot_widget();
    if (!_chart->backtest_app() || !view || !view->viewport()) return covers;
    for (const QRect& global : _chart->backtest_app()->controls_over_charts()) {
        // The controls report global screen positions, which are first brought into the viewport
        // and then into the scene. Only the corner needs mapping, since the size is the same in
        // global and viewport pixels.
        const QPoint top_left = view->viewport()->mapFromGlobal(global.topLeft());
        covers.push_back(view->mapToScene(QRect(top_left, global.size())).boundingRect());
    }
    return covers;
}

void ChartWidgetDrawingChart::mark_workspace_dirty() {
    if (has_main_window()) _chart->backtest_app()->mark_workspace_dirty();
}

// The last reference time goes first, and the chart's current time is used only when there is
// none.
std::optional<DateTime> ChartWidgetDrawingChart::replay_time() const {
    if (!_chart) return std::nullopt;
    return _chart->last_reference_time() ? _chart->last_reference_time() : _chart->current_time();
}

// Builds a frame with nothing but a `datetime` column, one row each 3,600,000,000 microseconds
// from `start`. A count of zero or less gives an empty column.
frame::FramePtr FixedBarsDrawingChart::hourly_bars(DateTime start, int count) {
    constexpr int64_t HOUR_MICROS = 3'600'000'000LL;
    std::vector<int64_t> times;
    for (int i = 0; i < count; ++i) times.push_back(start.micros() + i * HOUR_MICROS);
    return frame::Frame::make({frame::Column::from_datetime("datetime", std::move(times), frame::TimeUnit::Microseconds)});
}

// ---- construction ----

ChartDrawingManager::ChartDrawingManager(plot::PlotItem* plot, ChartWidget* chart, std::unique_ptr<DrawingChart> host)
    : DrawingToolsManager(plot, chart),
      _host(host ? std::move(host) : std::make_unique<ChartWidgetDrawingChart>(chart, plot)) {
    // The timers belong to the chart when there is one, else to the manager. The connections below
    // use the manager as context, so Qt drops them when it is destroyed even if the chart's timers
    // live on.
    QObject* timer_parent = chart ? static_cast<QObject*>(chart) : static_cast<QObject*>(this);
    _position_finalize_timer = new QTimer(timer_parent);
    // Single-shot, so starting the timer again while it waits only restarts the wait, and a burst
    // of changes ends in one call.
    _position_finalize_timer->setSingleShot(true);
    _position_finalize_timer->setInterval(POSITION_FINALIZE_INTERVAL_MS);
    connect(_position_finalize_timer, &QTimer::timeout, this,
            [this] { guarded([this] { _finalize_position_interaction(); }); });
    _position_view_sync_timer = new QTimer(timer_parent);
    _position_view_sync_timer->setSingleShot(true);
    _position_view_sync_timer->setInterval(POSITION_VIEW_SYNC_INTERVAL_MS);
    connect(_position_view_sync_timer, &QTimer::timeout, this,
            [this] { guarded([this] { _resync_position_geometry_after_view_change(); }); });
}

ChartDrawingManager::~ChartDrawingManager() = default;

// Only exceptions derived from std::exception are caught. Nothing is rolled back: whatever `step`
// changed before it threw stays changed, so steps should compute first and store last.
void ChartDrawingManager::guarded(const std::function<void()>& step) {
    try {
        step();
    } catch (const std::exception&) {
        log_caught_failure("ChartDrawingManager::guarded");
        // A fault in one drawing stays with that drawing: the chart and its event loop go on.
    }
}

// ---- time and bar positions ----

namespace {

// The candle times of a window, read in place.
class TimeView {
public:
    // Without a `datetime` column the view stays empty and `size` is 0, while a column of another
    // type throws. The span points into the frame's memory, so the caller must hold the frame as
    // long as the view is used.
    explicit TimeView(const frame::Frame& frame) {
        const frame::Column* column = frame.find("datetime");
        if (!column) return;
        if (!column->type().is_datetime()) throw Error("Cột thời gian của nến không phải kiểu ngày giờ");
        _values = column->i64();
        _unit = column->type().unit;
    }
    std::size_t size() const { return _values.size(); }
    // Each value is converted to microseconds as it is read, so the callers can compare with
    // DateTime whatever unit the column has.
    int64_t operator[](std::size_t i) const { return unit_to_micros(_values[i], _unit); }

private:
    std::span<const int64_t> _values;
    frame::TimeUnit _unit = frame::TimeUnit::Microseconds;
};

}  // namespace

// Finds the fractional bar position of a time by linear interpolation between its neighbours, and
// beyond either end by extending the nearest bar spacing. With bars at 10:00, 11:00 and 12:00,
// 11:30 gives 1.5, 14:00 gives 4 and 09:00 gives -1. No time or no rows gives no position, a
// single bar always gives 0, and a chart without a frame throws. The times must be in ascending
// order.
std::optional<double> ChartDrawingManager::_time_to_x(std::optional<DateTime> dt) const {
    if (!dt) return std::nullopt;
    const frame::FramePtr bars = _host->plot_data();
    if (!bars) throw Error("Biểu đồ chưa có dữ liệu nến");
    if (bars->is_empty()) return std::nullopt;
    const TimeView times(*bars);
    const std::size_t n = times.size();
    if (n == 0) return std::nullopt;
    if (n == 1) return 0.0;
    const int64_t target = dt->micros();
    // The first row at or after the time: the same row as a scan from the start, duplicates included.
    std::size_t lo = 0, hi = n;
    // Rows before `lo` are earlier than the target, and rows from `hi` on are not. The loop ends
    // when the two meet, with `n` meaning that the target lies after the last bar.
    while (lo < hi) {
        const std::size_t mid = lo + (hi - lo) / 2;
        if (times[mid] < target)
            lo = mid + 1;
        else
            hi = mid;
    }
    const std::size_t k = lo;
    const auto fraction = [&](std::size_t a, std::size_t b) {
        return double(target - times[a]) / double(times[b] - times[a]);
    };
    if (k == n) {
        // Two equal closing times have no spacing to extend and would divide by zero, so the
        // position stays on the last bar.
        if (times[n - 1] == times[n - 2]) return double(n - 1);
        return double(n - 2) + fraction(n - 2, n - 1);
    }
    if (k == 0) {
        // An exact hit on the first bar gives 0. If the first two times are equal there is no
        // spacing to extend backwards, and an earlier target is held at 0 as well.
        if (target >= times[0] || times[1] == times[0]) return 0.0;
        return fraction(0, 1);
    }
    // The search guarantees that bar k-1 is earlier than the target and bar k is not, so the two
    // times differ and the division is defined even when other bars share a time.
    return double(k - 1) + fraction(k - 1, k);
}

// The reverse of `_time_to_x`: with bars at 10:00, 11:00 and 12:00, position 1.5 gives 11:30, -1
// gives 09:00 and 4 gives 14:00. A single bar gives its own time for any finite position. A
// position that is not finite throws, because it could be neither rounded nor turned into an
// index.
std::optional<DateTime> ChartDrawingManager::_x_to_time(std::optional<double> x) const {
    if (!x) return std::nullopt;
    const frame::FramePtr bars = _host->plot_data();
    if (!bars) throw Error("Biểu đồ chưa có dữ liệu nến");
    if (bars->is_empty()) return std::nullopt;
    if (!std::isfinite(*x)) throw Error("Vị trí nến không phải là số hữu hạn");
    const TimeView times(*bars);
    const std::size_t n = times.size();
    if (n == 0) return std::nullopt;
    if (n == 1) return DateTime::from_micros(times[0]);
    const auto step = [](int64_t from, int64_t to, double f) {
        return DateTime::from_micros(from + std::llround(double(to - from) * f));
    };
    if (*x <= 0) return step(times[0], times[1], *x);
    const double last = double(n - 1);
    // The last bar is handled here as well, since the interpolation below reads bar i+1 and would
    // run past the end.
    if (*x >= last) {
        const int64_t span = times[n - 1] - times[n - 2];
        return DateTime::from_micros(times[n - 1] + std::llround(double(span) * (*x - last)));
    }
    // The position now lies strictly between 0 and the last index, so cutting off the fraction
    // gives the bar on the left, and a right neighbour exists.
    const auto i = static_cast<std::size_t>(*x);
    return step(times[i], times[i + 1], *x - double(i));
}

// ---- creation ----

void ChartDrawingManager::add_object(const QString& type, const std::vector<QPointF>& points, const QString& color,
                                     const QString& content) {
    std::vector<DrawingInputPoint> input;
    for (const QPointF& p : points) input.emplace_back(p);
    PropertyRecord options;
    // Only a null string means that no content was given. An empty but non-null one is passed on,
    // and a note then shows "Text".
    if (!content.isNull()) options.set(QStringLiteral("content"), content);
    // Errors from the full overload end here, so this form reports nothing to its caller; an empty
    // colour asks for the tool's default.
    guarded([&] {
        add_object(type, input, color.isEmpty() ? std::nullopt : std::optional<QString>(color), std::nullopt,
                   std::move(options));
    });
}

// Makes the record for the tools that share one property layout and appends it to `objects`. Until
// then `record_of` cannot find the item, so a change signalled earlier is ignored.
DrawingObjectPtr ChartDrawingManager::_assemble(const QString& obj_type, QGraphicsObject* artist,
                                                std::vector<DrawingPoint> coords,
                                                std::vector<RelativePoint> relative, PropertyRecord properties) {
    auto obj = std::make_shared<DrawingObject>();
    obj->type = obj_type;
    obj->artist = artist;
    obj->coords = std::move(coords);
    obj->relative_coords = std::move(relative);
    obj->properties = std::move(properties);
    objects.push_back(obj);
    return obj;
}

// Creates the plot items of one tool and their record. A null result does not mean failure:
// fibonacci, triangle, arrow and circle marker drawings are stored and still return null, and
// position tools are handed to `_add_position_tool`. Too few points, no candles or an unknown type
// also give null, while malformed points or options throw.
DrawingObjectPtr ChartDrawingManager::add_object(const QString& obj_type, const std::vector<DrawingInputPoint>& points,
                                                 std::optional<QString> color,
                                                 std::optional<QVariantList> selected_levels, PropertyRecord options) {
    if (points.empty() || !_host->has_chart()) return nullptr;
    const frame::FramePtr bars = _host->plot_data();
    plot::PlotItem* plot = _host->plot_item();
    if (!bars || bars->is_empty() || !plot) return nullptr;

    // The tool's defaults are read only when no colour is given. A caller that passes a colour
    // must also pass the other options it wants, since stored values are not merged in then.
    if (!color) {
        const std::optional<PropertyRecord> stored = defaults.stored_default(obj_type);
        const PropertyRecord default_props = stored ? *stored : ObjectDefaults::_get_hardcoded_default(obj_type);
        const QVariant default_color = default_props.value(QStringLiteral("color"));
        color = is_absent(default_color) ? QStringLiteral("blue") : default_color.toString();
        // A built-in colour drawn on a dark chart takes its nearest shade that reads there (the
        // trend line's blue hardly shows on it); a colour the trader stored stays as chosen, and a
        // note's text stands on its own ground.
        if ((!stored || is_absent(default_color)) && obj_type != QLatin1String("note")) {
            const QColor built_in = color_of(*color);
            const QColor shown = default_line_on(_host->chart_ground(), built_in);
            // The adjusted shade replaces the name in `color` and so goes into the record; the
            // drawing keeps this shade if the chart's ground changes later.
            if (shown != built_in) color = shown.name(QColor::HexRgb).toUpper();
        }
        // Options given by the caller win over the defaults, and the colour is left out because it
        // is held in `color`.
        for (const auto& [key, value] : default_props.entries())
            if (key != QLatin1String("color") && !options.contains(key)) options.set(key, value);
    }
    const QColor qcolor = color_of(*color);

    const QPointF p1 = unpack_point(points.front());
    const double x1 = p1.x(), y1 = p1.y();
    // The first anchor is the same for all tools. Triangle and zigzag build lists of their own
    // further down and leave these two unused.
    std::vector<DrawingPoint> coords{{_x_to_time(x1), y1}};
    std::vector<RelativePoint> relative{{x1, y1}};
    // Appends the second anchor to both lists as a side effect, so it has to run once per drawing,
    // and only after the caller has checked that there are two points.
    const auto second_point = [&]() {
        const QPointF p2 = unpack_point(points[1]);
        coords.push_back({_x_to_time(p2.x()), p2.y()});
        relative.push_back({p2.x(), p2.y()});
        return p2;
    };
    // The plain keys of the records the common assembly builds, in record order.
    const auto common_properties = [&](const QVariant& fill_alpha) {
        // `selected_levels` is present but null, which `is_absent` treats as not set.
        return PropertyRecord{{QStringLiteral("color"), *color},
                              {QStringLiteral("selected_levels"), QVariant()},
                              {QStringLiteral("fill_alpha"), fill_alpha}};
    };
    // The manager is the context object of the connection, so no handler runs after it is gone,
    // and a throwing handler is stopped by `guarded`.
    const auto connect_region = [this](plot::Roi* roi, void (ChartDrawingManager::*handler)(plot::Roi*)) {
        connect(roi, &plot::Roi::sigRegionChanged, this, [this, roi, handler] { guarded([&] { (this->*handler)(roi); }); });
    };
    const auto write_back = [this](plot::Roi* roi) { update_coords_from_roi(roi); };

    if (is_position_type(obj_type)) {
        _add_position_tool(obj_type, points, options);
        return nullptr;
    }

    if (obj_type == QLatin1String("rectangle")) {
        if (points.size() < 2) return nullptr;
        const QPointF p2 = second_point();
        const QVariant given_alpha = options.value(QStringLiteral("fill_alpha"));
        // An absent alpha takes the default, but a text or other non-number is refused before any
        // item has been created, so nothing is left on the plot.
        if (!is_absent(given_alpha) && !is_number(given_alpha))
            throw Error("Độ đậm của vùng tô phải là một số");
        const double fill_alpha = is_absent(given_alpha) ? RECT_FILL_ALPHA_DEFAULT : given_alpha.toDouble();
        // The record keeps the value exactly as given, and the integer 50 when none was; the
        // double is only for computing the colour.
        const QVariant stored_alpha = is_absent(given_alpha) ? QVariant(int(RECT_FILL_ALPHA_DEFAULT)) : given_alpha;
        const double x2 = p2.x(), y2 = p2.y();

        // The two curves have no pen and are never seen as lines: they are the upper and lower
        // limits between which the fill is painted.
        auto* top_line = new plot::CurveItem({}, {}, QPen(Qt::NoPen));
        auto* bottom_line = new plot::CurveItem({}, {}, QPen(Qt::NoPen));
        plot::Roi::Pens pens;
        pens.pen = QPen(Qt::NoPen);
        pens.hoverPen = plot::makePen(qcolor, 2);
        pens.handlePen = QPen(Qt::NoPen);
        pens.handleHoverPen = plot::makePen(qcolor, 3);
        // The region wants its lowest corner and a positive size, whichever way the rectangle was
        // drawn: points (10, 7) and (6, 3) give corner (6, 3) and size (4, 4). The record keeps
        // the points in drawn order until the first resize.
        auto* roi = new plot::RectRoi(QPointF(std::min(x1, x2), std::min(y1, y2)),
                                      QPointF(std::abs(x2 - x1), std::abs(y2 - y1)), pens);
        QColor fill_color = qcolor;
        fill_color.setAlpha(fill_alpha_from_percent(fill_alpha));
        auto* fill = new plot::FillBetweenItem(bottom_line, top_line, QBrush(fill_color));
        plot->addItem(top_line);
        plot->addItem(bottom_line);
        plot->addItem(fill);
        plot->addItem(roi);
        top_line->setData({x1, x2}, {y2, y2});
        bottom_line->setData({x1, x2}, {y1, y1});
        // The curves got their data only just before, so they are handed to the fill again for it
        // to follow the final shape.
        fill->setCurves(bottom_line, top_line);
        connect_region(roi, &ChartDrawingManager::_on_rect_resized);
        DrawingObjectPtr obj = _assemble(obj_type, roi, std::move(coords), std::move(relative),
                                         common_properties(stored_alpha));
        obj->fill_item = fill;
        obj->top_line = top_line;
        obj->bottom_line = bottom_line;
        return obj;
    }

    if (obj_type == QLatin1String("note")) {
        // The content option may be missing, but when present it must be a string; a null entry
        // throws too. Text of nothing but spaces becomes "Text".
        const QVariant given_content = options.value(QStringLiteral("content"));
        if (options.contains(QStringLiteral("content")) && given_content.typeId() != QMetaType::QString)
            throw Error("Nội dung ghi chú phải là văn bản");
        QString content = given_content.toString().trimmed();
        if (content.isEmpty()) content = QStringLiteral("Text");
        const auto option_or = [&](const char* key, const QVariant& fallback) {
            const QString name = QString::fromLatin1(key);
            return options.contains(name) ? options.value(name) : fallback;
        };
        const QVariant font_size = option_or("font_size", NOTE_FONT_SIZE_DEFAULT);
        const QVariant font_bold = option_or("font_bold", false);
        const QVariant font_italic = option_or("font_italic", false);

        // The callbacks are stored inside the note item, which may outlive the manager, so they
        // hold a guarded pointer and do nothing once the manager is destroyed.
        QPointer<ChartDrawingManager> self(this);
        auto item = std::make_unique<NoteTextItem>(
            content, note_color(*color, QStringLiteral("blue"), NOTE_TEXT_FALLBACK), QPointF(0.5, 0.5),
            [self](NoteTextItem* moved) {
                if (self) self->guarded([&] { self->update_coords_from_note(moved); });
            },
            [self](NoteTextItem* clicked) {
                if (self) self->guarded([&] { self->open_note_dialog(clicked); });
            });
        // The unique pointer holds the item until position and font are set, so an exception from
        // a bad font value frees it instead of leaving it without an owner.
        item->setPos(x1, y1);
        item->update_font(font_size, property_truth(font_bold), property_truth(font_italic));
        NoteTextItem* note = item.release();
        plot->addItem(note);
        PropertyRecord properties{
            {QStringLiteral("color"), *color},
            {QStringLiteral("content"), content},
            {QStringLiteral("note_bg_enabled"), option_or("note_bg_enabled", true)},
            {QStringLiteral("note_bg_color"), option_or("note_bg_color", QStringLiteral("white"))},
            {QStringLiteral("note_bg_alpha"), option_or("note_bg_alpha", NOTE_BG_ALPHA_DEFAULT)},
            {QStringLiteral("note_border"), option_or("note_border", true)},
            {QStringLiteral("font_size"), font_size},
            {QStringLiteral("font_bold"), font_bold},
            {QStringLiteral("font_italic"), font_italic},
        };
        auto obj = std::make_shared<DrawingObject>();
        obj->type = obj_type;
        obj->artist = note;
        obj->properties = std::move(properties);
        obj->coords = std::move(coords);
        obj->relative_coords = std::move(relative);
        // The background is applied before the record joins `objects`, so a bad stored alpha that
        // throws leaves no record behind. It reads `type`, `artist` and `properties`, which
        // therefore have to be filled first.
        _update_note_background(obj);
        objects.push_back(obj);
        return obj;
    }

    if (obj_type == QLatin1String("fibonacci")) {
        if (points.size() < 2) return nullptr;
        const QPointF p2 = second_point();
        const double x2 = p2.x(), y2 = p2.y();
        QVariantList levels;
        // The argument comes first, then the `selected_levels` option, then the default levels. An
        // empty list given as argument is respected and draws the base line without levels.
        if (selected_levels)
            levels = *selected_levels;
        else if (options.contains(QStringLiteral("selected_levels")) &&
                 !is_absent(options.value(QStringLiteral("selected_levels"))))
            levels = options.value(QStringLiteral("selected_levels")).toList();
        else
            levels = to_variant_list(fibonacci_default_levels());
        const QVariantList zones = options.value(QStringLiteral("fill_zones")).toList();

        plot::Roi::Pens pens;
        QColor base_color = qcolor;
        base_color.setAlpha(FIB_BASE_ALPHA);
        pens.pen = plot::makePen(base_color, 1, Qt::DashLine);
        // The base line cannot be dragged as a whole; the drawing is changed by moving its end
        // handles.
        auto* base = new plot::SegmentRoi(p1, p2, pens, /*translatable=*/false);
        plot->addItem(base);

        auto obj = std::make_shared<DrawingObject>();
        // The properties must be in place before the levels are built, because
        // `_build_fibonacci_levels` reads levels and zones from the record and not from its
        // arguments.
        obj->properties = PropertyRecord{{QStringLiteral("fill_zones"), zones},
                                         {QStringLiteral("color"), *color},
                                         {QStringLiteral("selected_levels"), levels}};
        _build_fibonacci_levels(obj, x1, x2, y1, y2);
        connect_region(base, &ChartDrawingManager::_on_fib_resized);
        obj->type = obj_type;
        obj->artist = base;
        obj->coords = std::move(coords);
        obj->relative_coords = std::move(relative);
        objects.push_back(obj);
        return nullptr;
    }

    if (obj_type == QLatin1String("line")) {
        if (points.size() < 2) return nullptr;
        const QPointF p2 = second_point();
        plot::Roi::Pens pens;
        pens.pen = plot::makePen(qcolor, 1);
        pens.hoverPen = plot::makePen(qcolor, 2);
        pens.handlePen = QPen(Qt::NoPen);
        pens.handleHoverPen = plot::makePen(qcolor, 3);
        auto* roi = new plot::SegmentRoi(p1, p2, pens);
        plot->addItem(roi);
        connect(roi, &plot::Roi::sigRegionChanged, this, [this, roi, write_back] { guarded([&] { write_back(roi); }); });
        return _assemble(obj_type, roi, std::move(coords), std::move(relative), common_properties(QVariant()));
    }

    if (obj_type == QLatin1String("hray") || obj_type == QLatin1String("vline")) {
        const bool horizontal = obj_type == QLatin1String("hray");
        // An angle of 0 makes a horizontal line at the price, 90 a vertical one at the bar
        // position. The line starts fixed, and `set_object_locked` makes it movable only if the
        // record says so.
        auto* line = new plot::InfiniteLine(horizontal ? y1 : x1, horizontal ? 0 : 90, plot::makePen(qcolor, 1),
                                            std::nullopt, /*movable=*/false);
        plot->addItem(line);
        connect(line, &plot::InfiniteLine::sigPositionChanged, this,
                [this, line] { guarded([&] { update_coords_from_roi(line); }); });
        return _assemble(obj_type, line, std::move(coords), std::move(relative), common_properties(QVariant()));
    }

    if (obj_type == QLatin1String("triangle")) {
        // Exactly three points are needed, where the other tools only ask for a minimum.
        if (points.size() != 3) return nullptr;
        const std::vector<QPointF> corners = unpack_points(points, 3);
        std::vector<DrawingPoint> corner_coords;
        std::vector<RelativePoint> corner_relative;
        for (const QPointF& p : corners) {
            corner_coords.push_back({_x_to_time(p.x()), p.y()});
            corner_relative.push_back({p.x(), p.y()});
        }
        plot::Roi::Pens pens;
        pens.pen = plot::makePen(qcolor, 2);
        pens.hoverPen = plot::makePen(QColor(Qt::yellow), 2);
        pens.handlePen = plot::makePen(qcolor, 1);
        pens.handleHoverPen = plot::makePen(QColor(Qt::yellow), 4);
        auto* outline = new plot::PolylineRoi(QVector<QPointF>(corners.begin(), corners.end()), /*closed=*/true, pens,
                                              /*translatable=*/false);
        // The edges take neither hover nor mouse buttons, so that only the corner handles react
        // and a press on an edge passes to whatever lies there.
        for (QGraphicsObject* edge : outline->segments()) {
            edge->setAcceptHoverEvents(false);
            edge->setAcceptedMouseButtons(Qt::NoButton);
            edge->setEnabled(false);
        }
        auto* fill = new PathFillItem();
        fill->setBrush(QColor(qcolor.red(), qcolor.green(), qcolor.blue(), TRIANGLE_FILL_ALPHA));
        fill->setPen(QPen(Qt::NoPen));
        // The fill is added before the outline, so that at equal depth the outline and its handles
        // lie on top.
        plot->addItem(fill);
        plot->addItem(outline);
        connect_region(outline, &ChartDrawingManager::_on_triangle_resized);
        auto obj = std::make_shared<DrawingObject>();
        obj->type = obj_type;
        obj->artist = outline;
        obj->fill_item = fill;
        obj->properties = PropertyRecord{{QStringLiteral("color"), *color}};
        obj->coords = std::move(corner_coords);
        obj->relative_coords = std::move(corner_relative);
        objects.push_back(obj);
        return nullptr;
    }

    if (obj_type == QLatin1String("zigzag")) {
        if (points.size() < 2) return nullptr;
        // All points are used, so the number of vertices and handles equals the number of points
        // given.
        const std::vector<QPointF> vertices = unpack_points(points, points.size());
        std::vector<DrawingPoint> vertex_coords;
        std::vector<RelativePoint> vertex_relative;
        for (const QPointF& p : vertices) {
            vertex_coords.push_back({_x_to_time(p.x()), p.y()});
            vertex_relative.push_back({p.x(), p.y()});
        }
        plot::Roi::Pens pens;
        pens.pen = plot::makePen(qcolor, 1);
        pens.hoverPen = plot::makePen(qcolor, 2);
        pens.handlePen = QPen(Qt::NoPen);
        pens.handleHoverPen = plot::makePen(qcolor, 3);
        auto* roi = new plot::PolylineRoi(QVector<QPointF>(vertices.begin(), vertices.end()), /*closed=*/false, pens);
        plot->addItem(roi);
        connect(roi, &plot::Roi::sigRegionChanged, this, [this, roi, write_back] { guarded([&] { write_back(roi); }); });
        return _assemble(obj_type, roi, std::move(vertex_coords), std::move(vertex_relative),
                         common_properties(QVariant()));
    }

    if (obj_type == QLatin1String("arrow_up") || obj_type == QLatin1String("arrow_down")) {
        if (points.size() < 2) return nullptr;
        const QPointF p2 = second_point();
        auto* arrow = new ArrowROI(p1, p2, plot::makePen(qcolor, 2));
        plot->addItem(arrow);
        auto obj = std::make_shared<DrawingObject>();
        obj->type = obj_type;
        obj->artist = arrow;
        obj->properties = PropertyRecord{{QStringLiteral("color"), *color}};
        obj->coords = std::move(coords);
        obj->relative_coords = std::move(relative);
        // The link has to be set before any move, since `update_coords_from_arrow` finds the
        // record through it and returns at once without it. It is a shared pointer, so the arrow
        // keeps its record alive.
        arrow->obj_dict = obj;
        connect(arrow, &plot::Roi::sigRegionChanged, this,
                [this, arrow] { guarded([&] { update_coords_from_arrow(arrow); }); });
        objects.push_back(obj);
        return nullptr;
    }

    if (obj_type == QLatin1String("circle_marker")) {
        QColor fill_color = qcolor;
        fill_color.setAlpha(MARKER_ALPHA);
        plot::ScatterStyle style;
        style.symbol = QStringLiteral("o");
        style.size = MARKER_SIZE_PX;
        style.pen = QPen(Qt::NoPen);
        style.brush = QBrush(fill_color);
        // No change signal is connected for the marker, so nothing in this function writes a later
        // move of it back to the record.
        auto* marker = new plot::ScatterItem(plot::Vec{x1}, plot::Vec{y1}, style);
        plot->addItem(marker);
        auto obj = std::make_shared<DrawingObject>();
        obj->type = obj_type;
        obj->artist = marker;
        obj->properties = PropertyRecord{{QStringLiteral("color"), *color}};
        obj->coords = std::move(coords);
        obj->relative_coords = std::move(relative);
        objects.push_back(obj);
        return nullptr;
    }

    // No tool of that name: nothing is created.
    return nullptr;
}

// ---- write-back of moved items ----

DrawingObjectPtr ChartDrawingManager::record_of(const QGraphicsObject* item) const {
    // A linear search by item address; it gives null for an item whose record has been removed or
    // not yet added, and the handlers then do nothing.
    for (const DrawingObjectPtr& obj : objects)
        if (obj && obj->artist.data() == item) return obj;
    return nullptr;
}

namespace {

// A handle's position is relative to its region. Mapping it to the parent adds the region's own
// offset, which is why moving the whole region also shows up in the anchors.
QPointF handle_in_parent(const plot::Roi* roi, const plot::RoiHandle* handle) { return roi->mapToParent(handle->pos()); }

}  // namespace

// Rewrites the anchors of a record from the item as it now stands, choosing the source by type:
// corner and size for a rectangle, handles for lines and polygons, a single value for the endless
// lines. Other types are only repainted. With no record or no candles the old anchors are kept.
void ChartDrawingManager::update_coords_from_roi(QGraphicsObject* roi) {
    const DrawingObjectPtr obj = record_of(roi);
    if (!obj) return;
    const frame::FramePtr bars = _host->plot_data();
    if (!bars || bars->is_empty()) return;
    const QString type = obj->type_or(QString());
    if (type == QLatin1String("rectangle")) {
        auto* rect = qobject_cast<plot::RectRoi*>(roi);
        if (!rect) return;
        const QPointF p = rect->pos(), s = rect->size();
        // The anchors become the corner and its opposite: position (10, 5) with size (4, 2) gives
        // (10, 5) and (14, 7). `_on_rect_resized` relies on this order to tell bottom from top.
        obj->coords = {{_x_to_time(p.x()), p.y()}, {_x_to_time(p.x() + s.x()), p.y() + s.y()}};
        obj->relative_coords = {{p.x(), p.y()}, {p.x() + s.x(), p.y() + s.y()}};
    } else if (type == QLatin1String("line") || type == QLatin1String("fibonacci") ||
               type == QLatin1String("zigzag") || type == QLatin1String("triangle")) {
        auto* region = qobject_cast<plot::Roi*>(roi);
        if (!region) return;
        std::vector<DrawingPoint> coords;
        std::vector<RelativePoint> relative;
        for (const plot::RoiHandle* handle : region->getHandles()) {
            const QPointF p = handle_in_parent(region, handle);
            coords.push_back({_x_to_time(p.x()), p.y()});
            relative.push_back({p.x(), p.y()});
        }
        // The new lists are complete before they replace the old ones, so a failed time conversion
        // leaves the record as it was.
        obj->coords = std::move(coords);
        obj->relative_coords = std::move(relative);
        if (type == QLatin1String("fibonacci") && obj->relative_coords.size() >= 2) {
            const RelativePoint a = obj->relative_coords[0], b = obj->relative_coords[1];
            // The optionals can be read here without a test, as the loop above has just filled
            // both fields of each point.
            _layout_fibonacci(obj, *a.x, *b.x, *a.price, *b.price, /*refill_colours=*/true);
        }
    } else if (type == QLatin1String("hray") || type == QLatin1String("vline")) {
        auto* line = qobject_cast<plot::InfiniteLine*>(roi);
        if (!line) return;
        const double v = line->value();
        if (type == QLatin1String("hray")) {
            // A horizontal line has no meaningful bar position after a move, and a vertical one no
            // price; the missing half is stored as absent, so readers must test each field.
            obj->coords = {{std::nullopt, v}};
            obj->relative_coords = {{std::nullopt, v}};
        } else {
            obj->coords = {{_x_to_time(v), std::nullopt}};
            obj->relative_coords = {{v, std::nullopt}};
        }
    }
    repaint_plot();
}

// Creates a curve and a label for each recognised level, then a fill for each zone. It only
// appends to the record's lists, so a rebuild has to clear them first. The record must already
// hold its `selected_levels` and `fill_zones`.
void ChartDrawingManager::_build_fibonacci_levels(const DrawingObjectPtr& obj, double x1, double x2, double y1,
                                                  double y2) {
    plot::PlotItem* plot = _host->plot_item();
    if (!plot) return;
    const QVariant stored = obj->properties.value(QStringLiteral("selected_levels"));
    const QVariantList levels = is_absent(stored) ? to_variant_list(fibonacci_default_levels()) : stored.toList();
    const QVariantList zones = obj->properties.value(QStringLiteral("fill_zones")).toList();
    // Keyed by ratio so that zones can find their two curves. If a level is listed twice, both
    // curves are drawn, and the zones use the later one.
    std::map<double, plot::CurveItem*> curves;
    const auto& cycle = fibonacci_level_colors();
    for (int i = 0; i < levels.size(); ++i) {
        if (!is_number(levels[i])) continue;
        const double r = levels[i].toDouble();
        // A level that is not a number or not in the table is skipped, but it still uses up its
        // place in the colour cycle, so the colours of the others do not shift.
        if (!is_recognised_ratio(r)) continue;
        // Ratio 0 lies on the first anchor and 1 on the second: from 100 to 200, 0.618 gives
        // 161.8, 1.618 gives 261.8 and -0.236 gives 76.4.
        const double price = y1 + r * (y2 - y1);
        const QColor level_color = color_of(cycle[std::size_t(i) % cycle.size()]);
        auto* curve = new plot::CurveItem({x1, x2}, {price, price}, plot::makePen(level_color, 1, Qt::DashLine));
        curve->setProperty(FIB_RATIO_PROPERTY, r);
        auto* text = new plot::TextItem(fixed_point_text(r, 3), level_color, QPointF(0, 1));
        text->setPos(x1, price);
        plot->addItem(curve);
        plot->addItem(text);
        obj->sub_artists.push_back({curve, text});
        curves[r] = curve;
    }
    for (const QVariant& zone : zones) {
        const auto pair = zone_pair(zone);
        // A zone is drawn only when both of its levels were, so dropping a level also drops the
        // fills that touch it.
        if (!pair || !curves.count(pair->first) || !curves.count(pair->second)) continue;
        plot::CurveItem* lower = curves[pair->first];
        // The fill takes the colour of the first ratio's curve, at low opacity.
        const QColor c = lower->hasPen() ? lower->pen().color() : QColor(Qt::white);
        auto* fill = new plot::FillBetweenItem(lower, curves[pair->second],
                                               QBrush(QColor(c.red(), c.green(), c.blue(), FIB_ZONE_ALPHA)));
        // Below the default depth of 0, so the fill does not cover the level lines.
        fill->setZValue(-1);
        fill->setProperty(FIB_ZONE_PROPERTY, QVariantList{pair->first, pair->second});
        plot->addItem(fill);
        obj->fill_zone_items.push_back(fill);
    }
}

// Replaces the level items of an existing drawing after its levels or zones changed, keeping the
// base line and its anchors. It returns before touching anything when an anchor lacks its position
// or price.
void ChartDrawingManager::_rebuild_fibonacci_levels(const DrawingObjectPtr& obj) {
    if (!obj || obj->relative_coords.size() < 2) return;
    const RelativePoint a = obj->relative_coords[0], b = obj->relative_coords[1];
    if (!a.x || !a.price || !b.x || !b.price) return;
    plot::PlotItem* plot = _host->plot_item();
    // The old level set goes whole: the new one may have more or fewer levels and zones.
    std::vector<QGraphicsObject*> old_items;
    // The items are gathered before the lists are cleared, each only once, so that none is removed
    // or deleted twice. Entries whose item is already gone are skipped.
    for (const auto& zone : obj->fill_zone_items)
        if (zone) old_items.push_back(zone);
    for (const auto& group : obj->sub_artists)
        for (const auto& item : group)
            if (item && std::find(old_items.begin(), old_items.end(), item.data()) == old_items.end())
                old_items.push_back(item);
    obj->sub_artists.clear();
    obj->fill_zone_items.clear();
    for (QGraphicsObject* item : old_items) {
        if (plot) plot->removeItem(item);
        // Deletion waits for the event loop, since an item may still be handling the event that
        // led here.
        item->deleteLater();
    }
    _build_fibonacci_levels(obj, *a.x, *b.x, *a.price, *b.price);
    // A hidden drawing keeps its new levels hidden too.
    if (!obj->visible.value_or(true) || (obj->artist && !obj->artist->isVisible())) _set_generic_object_visible(obj, false);
}

// Moves the existing level items to new anchors without creating or deleting any, which makes it
// fit for calls during a drag. A changed set of levels needs `_rebuild_fibonacci_levels` instead.
void ChartDrawingManager::_layout_fibonacci(const DrawingObjectPtr& obj, double x1, double x2, double y1, double y2,
                                            bool refill_colours) {
    const QVariant stored = obj->properties.value(QStringLiteral("selected_levels"));
    QVariantList levels = is_absent(stored) ? to_variant_list(fibonacci_default_levels()) : stored.toList();
    std::map<double, plot::CurveItem*> curves;
    // Items made here carry their ratio; items without one (made elsewhere) follow the ascending
    // levels by position.
    QVariantList ascending;
    for (const QVariant& level : levels)
        if (is_number(level)) ascending << level.toDouble();
    std::sort(ascending.begin(), ascending.end(), [](const QVariant& a, const QVariant& b) { return a.toDouble() < b.toDouble(); });
    for (std::size_t i = 0; i < obj->sub_artists.size(); ++i) {
        const auto& group = obj->sub_artists[i];
        // The first item of a group is the curve and the second its label, the order in which
        // `_build_fibonacci_levels` stores them. A group whose curve is gone is skipped.
        auto* curve = group.empty() ? nullptr : qobject_cast<plot::CurveItem*>(group[0].data());
        if (!curve) continue;
        const QVariant tagged = curve->property(FIB_RATIO_PROPERTY);
        std::optional<double> ratio;
        // The tag is preferred because skipped levels would shift the positions: with levels 0,
        // 0.3 and 1, only two curves exist, and the second stands for 1, not 0.3.
        if (tagged.isValid())
            ratio = tagged.toDouble();
        else if (i < std::size_t(ascending.size()))
            ratio = ascending[int(i)].toDouble();
        if (!ratio) continue;
        const double price = y1 + (y2 - y1) * *ratio;
        curve->setData({x1, x2}, {price, price});
        if (group.size() > 1 && group[1]) group[1]->setPos(x1, price);
        curves[*ratio] = curve;
    }
    const QVariantList zones = obj->properties.value(QStringLiteral("fill_zones")).toList();
    for (std::size_t j = 0; j < obj->fill_zone_items.size(); ++j) {
        auto* fill = qobject_cast<plot::FillBetweenItem*>(obj->fill_zone_items[j].data());
        if (!fill) continue;
        const QVariant tagged = fill->property(FIB_ZONE_PROPERTY);
        // A fill without a tag takes the stored zone at the same index; without that either, the
        // null value yields no pair and the fill stays as it is.
        const auto zone = zone_pair(tagged.isValid() ? tagged : (j < std::size_t(zones.size()) ? zones[int(j)] : QVariant()));
        if (!zone || !curves.count(zone->first) || !curves.count(zone->second)) continue;
        plot::CurveItem* lower = curves[zone->first];
        fill->setCurves(lower, curves[zone->second]);
        // A drag takes the colour from the curve again, while `_recalculate_fibonacci_visuals`
        // passes false, which leaves the brush alone and shows the fill.
        if (refill_colours) {
            const QColor c = lower->hasPen() ? lower->pen().color() : QColor(Qt::white);
            fill->setBrush(QBrush(QColor(c.red(), c.green(), c.blue(), FIB_ZONE_ALPHA)));
        } else {
            fill->show();
        }
    }
}

// The record is updated first, because the curves are then placed from `relative_coords`. With
// anchors (10, 5) and (14, 7), the top curve runs at 7 and the bottom one at 5, both from 10 to
// 14.
void ChartDrawingManager::_on_rect_resized(plot::Roi* roi) {
    const DrawingObjectPtr obj = record_of(roi);
    if (!obj) return;
    update_coords_from_roi(roi);
    auto* fill = qobject_cast<plot::FillBetweenItem*>(obj->fill_item.data());
    auto* top = qobject_cast<plot::CurveItem*>(obj->top_line.data());
    auto* bottom = qobject_cast<plot::CurveItem*>(obj->bottom_line.data());
    if (!fill || !top || !bottom || obj->relative_coords.size() < 2) return;
    const RelativePoint a = obj->relative_coords[0], b = obj->relative_coords[1];
    if (!a.x || !a.price || !b.x || !b.price) return;
    top->setData({*a.x, *b.x}, {*b.price, *b.price});
    bottom->setData({*a.x, *b.x}, {*a.price, *a.price});
    fill->setCurves(bottom, top);
    repaint_plot();
}

void ChartDrawingManager::_on_fib_resized(plot::Roi* roi) {
    // A change signalled while the levels are being laid out would enter here again; the flag
    // turns that inner call away.
    if (updating_fib) return;
    updating_fib = true;
    try {
        update_coords_from_roi(roi);
    } catch (...) {
        // The flag is cleared on failure too, or else this drawing tool would ignore all later
        // drags; the exception goes on to `guarded`.
        updating_fib = false;
        throw;
    }
    updating_fib = false;
    repaint_plot();
}

// The anchors come as optionals because `_time_to_x` may have no answer for a time.
void ChartDrawingManager::_recalculate_fibonacci_visuals(const DrawingObjectPtr& obj, std::optional<double> x1,
                                                         std::optional<double> x2, std::optional<double> y1,
                                                         std::optional<double> y2) {
    // An anchor that does not map onto the bars leaves the levels where they are.
    if (!obj || !x1 || !x2 || !y1 || !y2) return;
    _layout_fibonacci(obj, *x1, *x2, *y1, *y2, /*refill_colours=*/false);
}

// Updates fill and record from the three corner handles in one step, without going through
// `update_coords_from_roi`. If the fill is gone or the number of handles is not three, both stay
// as they were.
void ChartDrawingManager::_on_triangle_resized(plot::Roi* roi) {
    const DrawingObjectPtr obj = record_of(roi);
    if (!obj) return;
    auto* fill = qobject_cast<PathFillItem*>(obj->fill_item.data());
    if (!fill) return;
    const QList<plot::RoiHandle*> handles = roi->getHandles();
    if (handles.size() != 3) return;
    const QPointF p0 = handle_in_parent(roi, handles[0]), p1 = handle_in_parent(roi, handles[1]),
                  p2 = handle_in_parent(roi, handles[2]);
    QPainterPath path;
    path.moveTo(p0);
    path.lineTo(p1);
    path.lineTo(p2);
    path.closeSubpath();
    std::vector<DrawingPoint> coords;
    std::vector<RelativePoint> relative;
    for (const QPointF& p : {p0, p1, p2}) {
        coords.push_back({_x_to_time(p.x()), p.y()});
        relative.push_back({p.x(), p.y()});
    }
    // Path and anchors are stored only after all the time conversions have succeeded, so a throw
    // leaves the old triangle consistent with its record.
    fill->setPath(path);
    obj->coords = std::move(coords);
    obj->relative_coords = std::move(relative);
    repaint_plot();
}

void ChartDrawingManager::update_coords_from_arrow(ArrowROI* roi) {
    if (!roi) return;
    // The arrow reaches its record through the item, whether or not it is still in `objects`.
    const DrawingObjectPtr obj = roi->obj_dict;
    if (!obj) return;
    const QList<plot::RoiHandle*> handles = roi->getHandles();
    if (handles.size() < 2) return;
    const QPointF p1 = handle_in_parent(roi, handles[0]), p2 = handle_in_parent(roi, handles[1]);
    // The times are computed before the record is touched, so an error leaves both anchor lists
    // unchanged and still in step with each other.
    std::vector<DrawingPoint> coords{{_x_to_time(p1.x()), p1.y()}, {_x_to_time(p2.x()), p2.y()}};
    obj->coords = std::move(coords);
    obj->relative_coords = {{p1.x(), p1.y()}, {p2.x(), p2.y()}};
    roi->update();
}

// A note has one anchor, its item position, which is already in data coordinates. The background
// is refreshed as well, so each move reads the styling properties again.
void ChartDrawingManager::update_coords_from_note(NoteTextItem* artist) {
    const DrawingObjectPtr obj = record_of(artist);
    if (!obj) return;
    const QPointF p = artist->pos();
    obj->coords = {{_x_to_time(p.x()), p.y()}};
    obj->relative_coords = {{p.x(), p.y()}};
    _update_note_background(obj);
}

// Applies the text colour, fill and border from the properties to the note item. It runs at
// creation and after each move, and does nothing for other types.
void ChartDrawingManager::_update_note_background(const DrawingObjectPtr& obj) {
    if (!obj || obj->type != QStringLiteral("note")) return;
    auto* item = qobject_cast<NoteTextItem*>(obj->artist.data());
    if (!item) return;
    const PropertyRecord& p = obj->properties;
    QColor text_color = note_color(p.value(QStringLiteral("color")), QStringLiteral("blue"), NOTE_TEXT_FALLBACK);
    const bool bg_enabled = property_truth(p.value(QStringLiteral("note_bg_enabled"), true));
    // The grounds the text must be readable on: the chart's own without a box, or the box blended
    // over both black and white when there is one.
    std::vector<QColor> grounds;
    if (bg_enabled) {
        QColor bg = note_color(p.value(QStringLiteral("note_bg_color")), QStringLiteral("white"), NOTE_BG_FALLBACK);
        const QVariant alpha = p.value(QStringLiteral("note_bg_alpha"), NOTE_BG_ALPHA_DEFAULT);
        // Out-of-range values are clamped, so 300 becomes 255 and -5 becomes 0, and an absent
        // alpha takes 220. A value that cannot be made an integer is left to `property_to_int`.
        bg.setAlpha(int(std::clamp<long long>(
            property_to_int(is_absent(alpha) ? QVariant(NOTE_BG_ALPHA_DEFAULT) : alpha, QStringLiteral("note_bg_alpha")), 0,
            255)));
        item->fill = QBrush(bg);
        // The box is see-through: it reads as painted over whatever chart it stands on.
        for (const QColor& under : {QColor(Qt::black), QColor(Qt::white)})
            grounds.push_back(blended(under, bg, bg.alphaF()));
    } else {
        item->fill = QBrush(Qt::NoBrush);
        grounds.push_back(_host->chart_ground());
    }
    // The built-in text colour (the table's blue, hardly seen on the table's lavender "white")
    // takes its nearest shade that reads on the note's ground; a colour the trader picked stays.
    const QVariant chosen = p.value(QStringLiteral("color"));
    if (is_absent(chosen) || chosen.toString() == QLatin1String(NOTE_TEXT_DEFAULT_NAME))
        text_color = readable_on_all(grounds, text_color, READABLE_TEXT);
    // The border below uses the same colour, so the readable shade has to be settled before either
    // is set. The border is drawn only together with the box.
    item->setColor(text_color);
    if (bg_enabled && property_truth(p.value(QStringLiteral("note_border"), true)))
        item->border = QPen(text_color, NOTE_BORDER_WIDTH);
    else
        item->border = QPen(Qt::NoPen);
    item->update();
}

// ---- state and metadata ----

void ChartDrawingManager::set_drawing_mode(const std::optional<QString>& mode) {
    // The base switches the tool first; then the leftovers of an unfinished drawing go: start
    // point, preview item and collected points.
    DrawingToolsManager::set_drawing_mode(mode);
    edit_mode = false;
    start_point.reset();
    if (temp_artist) {
        if (plot_item()) plot_item()->removeItem(temp_artist);
        // The preview may be the item under the mouse at this moment, so it leaves the plot now
        // and is deleted later; the pointer is cleared so that it is not used again.
        temp_artist->deleteLater();
        temp_artist = nullptr;
    }
    // No tool starts with the points another tool collected.
    temp_points.clear();
}

void ChartDrawingManager::mark_workspace_dirty() {
    // Without a main window there is no workspace to mark, and the call does nothing.
    guarded([this] {
        if (_host->has_main_window()) _host->mark_workspace_dirty();
    });
}

// Hiding acts on the items at once. Showing only sets the flag and leaves the items to
// `update_all_objects`, so with `refresh` false they appear at the next update; a caller changing
// many drawings can refresh once at the end.
void ChartDrawingManager::set_object_visible(const DrawingObjectPtr& obj, bool visible, bool refresh) {
    if (!obj) return;
    ensure_object_metadata(obj);
    obj->visible = visible;
    if (!visible) {
        _set_generic_object_visible(obj, false);
        // A hidden drawing must not stay selected, or later commands would act on something that
        // cannot be seen.
        if (selected_object && selected_object->obj == obj) selected_object.reset();
    } else if (refresh) {
        guarded([this] { update_all_objects(); });
    }
    mark_workspace_dirty();
    if (refresh) repaint_plot();
}

// Sets the visibility of the items only; the record's `visible` flag is the caller's matter.
// Position tools take their own path because their handles must not appear with the rest.
void ChartDrawingManager::_set_generic_object_visible(const DrawingObjectPtr& obj, bool visible) {
    if (!obj) return;
    if (is_position_type(obj->type_or(QString()))) {
        _set_position_visible(obj, visible);
        return;
    }
    std::vector<QGraphicsObject*> items;
    // Items that are gone are passed over, and one found in several lists is collected once.
    const auto gather = [&](QGraphicsObject* item) {
        if (item && std::find(items.begin(), items.end(), item) == items.end()) items.push_back(item);
    };
    gather(obj->artist);
    gather(obj->fill_item);
    gather(obj->top_line);
    gather(obj->bottom_line);
    for (const auto& group : obj->sub_artists)
        for (const auto& item : group) gather(item);
    for (const auto& item : obj->fill_zone_items) gather(item);
    // Each item has its own guard, so a failure in one does not leave the rest in the old state.
    for (QGraphicsObject* item : items) guarded([&] { item->setVisible(visible); });
}

void ChartDrawingManager::_set_position_visible(const DrawingObjectPtr& obj, bool visible) {
    if (!obj) return;
    // The main line, then the zones, progress items, lines and labels; the handles are listed
    // apart and only hidden here.
    const auto is_handle = [&](const QGraphicsObject* item) {
        // Handles may also be listed in `sub_artists`, so they are recognised by address and left
        // out of the loop below; otherwise showing the drawing would show them as well.
        for (const auto& [role, handle] : obj->position_handles)
            if (static_cast<const QGraphicsObject*>(handle.data()) == item) return true;
        return false;
    };
    guarded([&] {
        if (obj->artist) obj->artist->setVisible(visible);
    });
    for (const auto& group : obj->sub_artists)
        for (const auto& item : group)
            if (item && !is_handle(item)) guarded([&] { item->setVisible(visible); });
    if (!visible) _set_position_handles_visible(obj, false);
    // Shown progress items are redrawn from the replay on the next refresh, never left stale.
    if (visible) obj->properties.remove(QStringLiteral("_position_progress_visual_signature"));
}

// Stores the flag, then adjusts the item itself: notes through their movable flag and cursor,
// endless lines through `setMovable`, regions by hiding their handles. The metadata is completed
// first.
void ChartDrawingManager::set_object_locked(const DrawingObjectPtr& obj, bool locked, bool refresh) {
    if (!obj) return;
    ensure_object_metadata(obj);
    obj->locked = locked;
    QGraphicsObject* artist = obj->artist;
    guarded([&] {
        if (auto* note = qobject_cast<NoteTextItem*>(artist)) {
            note->setFlag(QGraphicsItem::ItemIsMovable, !locked);
            note->setCursor(locked ? Qt::ArrowCursor : Qt::OpenHandCursor);
        } else if (auto* line = qobject_cast<plot::InfiniteLine*>(artist)) {
            // Unlocking does not by itself make a line movable: the record's `movable` must also
            // be true, and it counts as false when unset.
            line->setMovable(!locked && obj->movable.value_or(false));
        }
    });
    // Locking hides the handles so that there is nothing to drag. Unlocking does not show them
    // here; an arrow's, for one, return on the next hover.
    if (locked) {
        if (is_position_type(obj->type_or(QString()))) _set_position_handles_visible(obj, false);
        if (auto* roi = qobject_cast<plot::Roi*>(artist))
            for (plot::RoiHandle* handle : roi->getHandles()) guarded([&] { handle->hide(); });
    }
    mark_workspace_dirty();
    if (refresh) repaint_plot();
}

}  // namespace tessaro::drawing
