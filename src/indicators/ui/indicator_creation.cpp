// Adding an indicator: the plug-in path, or a built-in type's drawn objects, panel and label.

#include "chart/chart_widget.h"
#include "indicators/ui/indicator_manager.h"
#include "indicators/ui/indicator_manager_p.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/axis_item.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "widgets/readable_colour.h"

#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>

namespace tessaro::indicators {

using detail::visible_values;

namespace {

// Graphics items have a z value of 0 unless told otherwise, so a negative one puts the cloud
// behind the candles and lines that keep the default.
constexpr double CLOUD_Z = -10;
constexpr double PIVOT_LABEL_POSITION = 0.95;

// Where and how a panel indicator gets its own plot: `kind` goes into the record, `row` is the
// grid row below the price plot, and `max_height` limits the panel's height.
struct PanelSpec {
    const char* name;
    const char* kind;
    int row;
    int max_height;
};
// Rows are distinct, so two panel types cannot claim the same cell. A name added here also needs a
// slot in panel_slot(), an entry in type_keys() and drawing code in _build().
constexpr PanelSpec PANELS[] = {
    {"RSI", "rsi", 2, 90}, {"MACD", "macd", 3, 100}, {"STOCHASTIC", "stochastic", 4, 100}, {"ATR", "atr", 5, 90},
    {"CCI", "cci", 6, 90}, {"ADX", "adx", 7, 90},    {"WILLIAMS_R", "williams_r", 8, 90},  {"OBV", "obv", 9, 90},
};
// Types drawn on the price plot. A name listed here without its own branch in _build() would fall
// through to the panel branch, where create_panel() throws.
constexpr const char* OVERLAYS[] = {"SMA",      "EMA",        "VWAP",           "BOLLINGER",
                                    "ICHIMOKU", "SUPERTREND", "VOLUME_PROFILE", "PIVOT"};

// Null means that the name has no panel: it is an overlay or no built-in at all. The comparison is
// case-sensitive, and add_indicator() upper-cases the name beforehand.
const PanelSpec* panel_spec(const QString& name) {
    for (const PanelSpec& spec : PANELS)
        if (name == spec.name) return &spec;
    return nullptr;
}

bool is_builtin(const QString& name) {
    if (panel_spec(name)) return true;
    return std::any_of(std::begin(OVERLAYS), std::end(OVERLAYS), [&](const char* n) { return name == n; });
}

// A missing or null value gives the fallback, but a value that is there and is not a number
// throws. For "period", the text "21" gives 21, while "abc" makes add_indicator() return false
// instead of drawing with the default.
double number(const IndicatorConfig& config, const char* key, double fallback) {
    const QVariant value = config.value(QString::fromUtf8(key));
    if (!value.isValid() || value.isNull()) return fallback;
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) throw Error(std::string("Tham số không hợp lệ: ") + key);
    return v;
}

QString text(const IndicatorConfig& config, const char* key, const char* fallback) {
    const QVariant value = config.value(QString::fromUtf8(key));
    return value.isValid() && !value.isNull() ? value.toString() : QString::fromUtf8(fallback);
}

// A colour the configuration gives, as given; where it gives none, the built-in `fallback`. The
// record keeps it so: the chart gives a built-in colour its shade for the ground as it draws.
QColor colour(const IndicatorConfig& config, const char* key, const QColor& fallback) {
    const QVariant value = config.value(QString::fromUtf8(key));
    if (!value.isValid() || value.isNull()) return fallback;
    // A stored QColor is taken directly; any other value is read through its text, such as
    // "#FF4444".
    const QColor c = value.typeId() == QMetaType::QColor ? value.value<QColor>() : plot::makeColor(value.toString());
    if (!c.isValid()) throw Error(std::string("Màu không hợp lệ: ") + key);
    return c;
}

// Fifteen significant digits without trailing zeros, for labels: 2.0 becomes "2" and 2.5 stays
// "2.5".
QString number_text(double v) { return QString::number(v, 'g', 15); }

// Everything a failed build put on the plots, so that a failure adds nothing.
struct Placed {
    // Each item is kept with the plot it stands on, since a panel's curve has to be taken off that
    // panel and not off the price plot.
    std::vector<std::pair<plot::PlotItem*, QGraphicsItem*>> items;
    void add(plot::PlotItem* plot, QGraphicsItem* item, bool ignore_bounds = false) {
        // The item is recorded after the plot has taken it, so undo() meets no item whose
        // addItem() threw.
        plot->addItem(item, ignore_bounds);
        items.emplace_back(plot, item);
    }
    void undo() {
        // Newest first, the reverse of the order in which the items went on.
        for (auto it = items.rbegin(); it != items.rend(); ++it) detail::remove_quietly(it->first, it->second);
        items.clear();
    }
};

// The curve starts without points, so it can be put on a plot and handed to a _redraw_ method that
// fills it. The default connection leaves a gap at a NaN.
plot::CurveItem* new_curve(const QColor& colour, double width = 1,
                           plot::CurveItem::Connect connect = plot::CurveItem::Connect::Finite) {
    auto* curve = new plot::CurveItem({}, {}, plot::makePen(colour, width));
    curve->setConnect(connect);
    return curve;
}

// A line of a multi-line overlay: the finite points of the window, or an empty placeholder
// when fewer than two are finite, so the lines keep their places in `sub_items`.
void fill_or_placeholder(plot::CurveItem* curve, const plot::Vec& x, const plot::Vec& y) {
    const auto [fx, fy] = detail::finite_points(x, y);
    if (fx.size() >= 2) curve->setData(fx, fy);
}

// The parameter and colour keys of each built-in type, with the defaults creation takes where a
// configuration lacks a key.
using Item = IndicatorItem;
// Ties a configuration key to the record's field through a member pointer, so one loop in
// read_parameters() can fill the fields of every type.
struct NumberKey {
    const char* key;
    std::optional<double> Item::*field;
    double fallback;
};
struct ColourKey {
    const char* key;
    std::optional<QColor> Item::*field;
    const char* fallback;
};
struct TypeKeys {
    const char* names;  // the types sharing these keys, separated by spaces
    std::vector<NumberKey> numbers;
    std::vector<ColourKey> colours;
};
// The numbers here are the defaults a user gets. _build() dereferences the optional fields without
// testing them, so each field it uses for a type must be listed for that type or be set separately
// in read_parameters().
const std::vector<TypeKeys>& type_keys() {
    static const std::vector<TypeKeys> table = {
        {"SMA EMA", {{"period", &Item::period, 14}}, {{"color", &Item::color, "yellow"}}},
        {"VWAP", {}, {{"color", &Item::color, "#FF00FF"}}},
        {"OBV", {}, {{"color", &Item::color, "#FFFF00"}}},
        {"ATR CCI ADX", {{"period", &Item::period, 14}}, {{"color", &Item::color, "cyan"}}},
        {"RSI",
         {{"period", &Item::period, 14}, {"rsi_upper", &Item::rsi_upper, 70}, {"rsi_lower", &Item::rsi_lower, 30}},
         {{"color", &Item::color, "#00FF00"},
          {"rsi_upper_color", &Item::rsi_upper_color, "#FF4444"},
          {"rsi_lower_color", &Item::rsi_lower_color, "#44AA44"}}},
        {"BOLLINGER",
         {{"period", &Item::period, 20}, {"k", &Item::k, 2.0}},
         {{"sma_color", &Item::sma_color, "#FF0000"},
          {"upper_color", &Item::upper_color, "#FF0000"},
          {"lower_color", &Item::lower_color, "#FF0000"}}},
        {"MACD",
         {{"fast", &Item::fast, 12}, {"slow", &Item::slow, 26}, {"signal", &Item::signal, 9}},
         {{"macd_color", &Item::macd_color, "red"},
          {"signal_color", &Item::signal_color, "yellow"},
          {"hist_color", &Item::hist_color, "gray"}}},
        {"STOCHASTIC",
         {{"k_period", &Item::k_period, 14},
          {"d_period", &Item::d_period, 3},
          {"stoch_upper", &Item::stoch_upper, 80},
          {"stoch_lower", &Item::stoch_lower, 20}},
         {{"k_color", &Item::k_color, "red"},
          {"d_color", &Item::d_color, "yellow"},
          {"ref_color", &Item::ref_color, "#BBBBBB"}}},
        {"ICHIMOKU",
         {{"tenkan", &Item::tenkan, 9},
          {"kijun", &Item::kijun, 26},
          {"senkou", &Item::senkou, 52},
          {"cloud_opacity", &Item::cloud_opacity, 0.3}},
         {}},
        {"VOLUME_PROFILE",
         {{"num_bars", &Item::num_bars, 20}, {"opacity", &Item::opacity, 0.5}},
         {{"hist_color", &Item::hist_color, "blue"}}},
        {"SUPERTREND",
         {{"period", &Item::period, 10}, {"multiplier", &Item::multiplier, 3.0}},
         {{"up_color", &Item::up_color, "#00FF00"}, {"down_color", &Item::down_color, "#FF0000"}}},
        {"WILLIAMS_R",
         {{"period", &Item::period, 14}, {"upper", &Item::upper, -20}, {"lower", &Item::lower, -80}},
         {{"color", &Item::color, "#00FFFF"},
          {"upper_color", &Item::upper_color, "#FF4444"},
          {"lower_color", &Item::lower_color, "#44AA44"}}},
        {"PIVOT",
         {},
         {{"pp_color", &Item::pp_color, "#FFFF00"},
          {"r1s1_color", &Item::r1s1_color, "#00FF00"},
          {"r2s2_color", &Item::r2s2_color, "#00AA00"},
          {"r3s3_color", &Item::r3s3_color, "#008800"}}},
    };
    return table;
}

// The record's parameters and colours from the configuration, defaults where it has none.
void read_parameters(const IndicatorConfig& config, IndicatorItem& r) {
    for (const TypeKeys& keys : type_keys()) {
        // The names are split and compared as whole words, so "SMA" matches the entry "SMA EMA"
        // but a mere part of a name does not. `r.name` has to be set before this runs.
        if (!QString::fromUtf8(keys.names).split(' ').contains(r.name)) continue;
        // For an EMA configured with just a period of 21, this sets `period` to 21, and the next
        // loop sets `color` to yellow. A bad value throws midway and leaves the record partly
        // filled, which is why the caller discards it.
        for (const NumberKey& k : keys.numbers) r.*k.field = number(config, k.key, k.fallback);
        for (const ColourKey& k : keys.colours) r.*k.field = colour(config, k.key, QColor(k.fallback));
    }
    // These five colours live in a struct of their own, not in optional fields of the record, so
    // the table's member pointers cannot reach them.
    if (r.name == "ICHIMOKU")
        r.colors = IchimokuColors{
            colour(config, "tenkan_color", QColor("red")), colour(config, "kijun_color", QColor("blue")),
            colour(config, "span_a_color", QColor("#00FF00")), colour(config, "span_b_color", QColor("#FF0000")),
            colour(config, "chikou_color", QColor("white"))};
    if (r.name == "PIVOT") {
        r.type = text(config, "type", "Classic");
        r.timeframe = text(config, "timeframe", "Daily");
    }
}

}  // namespace

// Returns the address of the member, so that create_panel() can test the slot and also store a new
// panel in it. Null stands for a name without a panel.
plot::PlotItem** IndicatorManager::panel_slot(const QString& name) {
    if (name == "RSI") return &rsi_plot;
    if (name == "MACD") return &macd_plot;
    if (name == "STOCHASTIC") return &stochastic_plot;
    if (name == "ATR") return &atr_plot;
    if (name == "CCI") return &cci_plot;
    if (name == "ADX") return &adx_plot;
    if (name == "WILLIAMS_R") return &williams_r_plot;
    if (name == "OBV") return &obv_plot;
    return nullptr;
}

// Returns the panel of a type and makes it on first use. Later indicators of the same type share
// it: a second RSI is drawn in the same plot as the first.
plot::PlotItem* IndicatorManager::create_panel(const QString& name) {
    plot::PlotItem** slot = panel_slot(name);
    const PanelSpec* spec = panel_spec(name);
    if (!slot || !spec) throw Error("Không có bảng cho chỉ báo: " + name.toStdString());
    if (!*slot) {
        if (!chart->plot_widget()) throw Error("Biểu đồ chưa có bảng vẽ");
        // The grid row is fixed by type, so panels keep their order on screen whatever the order
        // in which they are added.
        plot::PlotItem* panel = chart->plot_widget()->addPlot(spec->row, 0);
        panel->setMaximumHeight(spec->max_height);
        // Ties the panel's horizontal range to the candles, so panning or zooming moves both
        // together.
        panel->setXLink(chart->candle_plot());
        panel->showGrid(false, true);
        panel->hideAxis(QStringLiteral("bottom"));
        panel->hideAxis(QStringLiteral("left"));
        panel->showAxis(QStringLiteral("right"));
        if (plot::AxisItem* axis = panel->getAxis(QStringLiteral("right"))) {
            axis->setTickTextOffset(10);
            // As wide as the price axis, so that the linked x ranges span the same pixels and
            // window position k stands under the k-th candle.
            if (plot::AxisItem* price_axis = chart->candle_plot()->getAxis(QStringLiteral("right")))
                axis->setWidth(price_axis->stripSize());
        }
        chart->apply_scale_look(panel);
        *slot = panel;
    }
    // These oscillators have known bounds: 0 to 100 for RSI and Stochastic, -100 to 0 for Williams
    // %R. The range is set again on each call, also for a panel that already exists; the other
    // types have no fixed scale.
    if (name == "RSI" || name == "STOCHASTIC")
        (*slot)->setYRange(0, 100, 0.05);
    else if (name == "WILLIAMS_R")
        (*slot)->setYRange(-100, 0);
    return *slot;
}

// Adds one indicator and returns whether it was added. A plug-in is looked up first, so one that
// bears a built-in's name takes precedence. For a built-in type, failures are logged and come back
// as false, and `refused` is not called.
bool IndicatorManager::add_indicator(const IndicatorConfig& config, AddRefused refused) {
    const QString name = config.value(QStringLiteral("name")).toString().toUpper();
    ChartHost* host = chart->backtest_app();
    if (host && host->has_external_indicator(name)) {
        // The plug-in path gets a copy of the configuration to work on, since the caller's is
        // const.
        const bool added = _add_external(IndicatorConfig(config), std::move(refused));
        // The zero timer puts the refresh off until control is back in the event loop. With the
        // chart as context object, it is dropped if the chart is destroyed first.
        if (added) QTimer::singleShot(0, chart, [host] { host->_refresh_external_slot_ui(); });
        return added;
    }
    // The calculations below need at least one bar, and the overlays need the price plot. The test
    // also turns away unknown names, which would otherwise get as far as creating a panel.
    if (!is_builtin(name) || !chart->candle_plot() || !chart->bars() || chart->bars()->height() == 0) return false;
    const std::optional<RedrawWindow> window = _redraw_window();
    if (!window) return false;

    auto record = std::make_shared<IndicatorItem>();
    record->name = name;
    const QString given_id = config.value(QStringLiteral("indicator_id")).toString();
    // An id in the configuration is kept, so the record stays findable under it; otherwise a
    // random one is made, which lets several indicators of one type be told apart.
    record->indicator_id = !given_id.isEmpty() ? given_id : QUuid::createUuid().toString(QUuid::WithoutBraces);
    const PanelSpec* spec = panel_spec(name);
    // The kind decides below whether the overlay labels are laid out again.
    record->kind = spec ? QString::fromUtf8(spec->kind) : QStringLiteral("overlay");
    IndicatorItem& r = *record;
    try {
        // Parameters must come before the build, which reads them from the record and not from the
        // configuration.
        read_parameters(config, r);
        _build(r, *window);
    } catch (const std::exception&) {
        log_caught_failure("IndicatorManager::add_indicator");
        return false;
    }
    // The record joins the list only once it is fully built, so code that walks `items` meets no
    // half-made indicator.
    items.push_back(record);
    // Overlay labels share the price plot's view box, so a newcomer calls for placing them again.
    if (record->kind == "overlay") _update_overlay_label_positions();
    return true;
}

// Creates the drawn objects, the panel if needed and the label of one record, and stores pointers
// to them in it. Calculations run on the full frame, except for the volume profile, and are then
// cut to the window. The first visible candle thus already has a proper average from the bars
// before it. On an exception the items are taken off again and the exception goes on to the
// caller.
void IndicatorManager::_build(IndicatorItem& r, const RedrawWindow& w) {
    Placed placed;
    plot::PlotItem* price = chart->candle_plot();
    const frame::Frame& full = *w.full_df;
    const QString& name = r.name;
    QString label_text = name;
    // Colours pass through this for drawing, while the record keeps the configured one, so a later
    // change of the ground can start from the original.
    const auto drawn = [&](const QColor& kept) { return _drawn(r, kept); };
    auto whole = [](const std::optional<double>& v) { return detail::whole(v, 0); };
    try {
        if (name == "SMA" || name == "EMA" || name == "VWAP") {
            // The _redraw_ methods get the curve through the record, so `r.item` must be set
            // before they are called.
            r.item = new_curve(drawn(*r.color));
            placed.add(price, r.item);
            if (name == "VWAP") {
                _redraw_vwap(r, w);
            } else {
                label_text = QStringLiteral("%1(%2)").arg(name).arg(whole(r.period));
                _redraw_ma(r, w);
            }
        } else if (name == "BOLLINGER") {
            const BollingerSeries b = _bollinger(full, whole(r.period), *r.k);
            r.sub_items.emplace();
            // The order middle, upper, lower is a contract: _repaint_lines() pairs its colours
            // with `sub_items` by position.
            const std::pair<const frame::Column*, QColor> lines[] = {
                {&b.middle, *r.sma_color}, {&b.upper, *r.upper_color}, {&b.lower, *r.lower_color}};
            for (const auto& [series, c] : lines) {
                plot::CurveItem* curve = new_curve(drawn(c));
                fill_or_placeholder(curve, w.x_visible, visible_values(*series, w));
                placed.add(price, curve);
                r.sub_items->push_back(curve);
            }
            // With the defaults this reads "BB(20, 2)".
            label_text = QStringLiteral("BB(%1, %2)").arg(whole(r.period)).arg(number_text(*r.k));
        } else if (name == "ICHIMOKU") {
            const Ichimoku ich = _ichimoku(full, whole(r.tenkan), whole(r.kijun), whole(r.senkou));
            const IchimokuColors& c = *r.colors;
            const std::pair<const frame::Column*, QColor> lines[] = {{&ich.tenkan, c.tenkan},
                                                                     {&ich.kijun, c.kijun},
                                                                     {&ich.span_a, c.span_a},
                                                                     {&ich.span_b, c.span_b},
                                                                     {&ich.chikou, c.chikou}};
            r.sub_items.emplace();
            for (const auto& [series, colour_of_line] : lines) {
                // The points that are not finite have been filtered out by then, so connecting all
                // of them joins what remains.
                plot::CurveItem* curve = new_curve(drawn(colour_of_line), 1, plot::CurveItem::Connect::All);
                fill_or_placeholder(curve, w.x_visible, visible_values(*series, w));
                placed.add(price, curve);
                r.sub_items->push_back(curve);
            }
            // The cloud: one fill per run in which the same span lies above.
            const detail::CloudPoints cloud = detail::cloud_points(ich, w);
            // A crossing of the spans ends one run and starts another, each with a single colour.
            // The number of fills thus varies with the data, which is why they are kept in
            // `cloud_items` and not among the five lines.
            for (const CloudSegment& run : _get_cloud_segments(cloud.x, cloud.a, cloud.b)) {
                const plot::Vec rx(run.x.begin(), run.x.end());
                auto* upper = new plot::CurveItem(rx, plot::Vec(run.a.begin(), run.a.end()));
                auto* lower = new plot::CurveItem(rx, plot::Vec(run.b.begin(), run.b.end()));
                // State 1 takes the colour of the first span, any other state that of the second.
                QColor fill = drawn(run.state == 1 ? c.span_a : c.span_b);
                // Opacity comes from the configuration unchecked, and QColor accepts 0 to 1: a
                // value of 1.5 is drawn as 1, and -0.2 as 0.
                fill.setAlphaF(float(std::clamp(*r.cloud_opacity, 0.0, 1.0)));
                auto* cloud = new plot::FillBetweenItem(upper, lower, QBrush(fill));
                cloud->setZValue(CLOUD_Z);
                // The edges are owned by their fill (as objects, not as drawn children: they are
                // never shown, and they go only after the fill has let go of them).
                upper->setParent(cloud);
                lower->setParent(cloud);
                placed.add(price, cloud);
                r.cloud_items.push_back(cloud);
                r.cloud_curves.push_back(upper);
                r.cloud_curves.push_back(lower);
            }
            label_text =
                QStringLiteral("Ichimoku(%1, %2, %3)").arg(whole(r.tenkan)).arg(whole(r.kijun)).arg(whole(r.senkou));
        } else if (name == "SUPERTREND") {
            const Supertrend st = _supertrend(full, whole(r.period), *r.multiplier);
            // The full series and the carry are kept in the record beside the drawn part, and
            // anchor_supertrend() is called once they are in place.
            r.st_full = st.values;
            r.trend_full = st.trends;
            r.st_carry = st.carry;
            detail::anchor_supertrend(r, full);
            // One series becomes two of equal length, so each can have its colour. Values 100,
            // 101, 99 with trends 1, 1, -1 give up = 100, 101, NaN and down = NaN, NaN, 99. A
            // trend of neither 1 nor -1 is left out of both.
            std::vector<double> up(st.values.size()), down(st.values.size());
            for (size_t i = 0; i < st.values.size(); ++i) {
                up[i] = st.trends[i] == 1 ? st.values[i] : std::nan("");
                down[i] = st.trends[i] == -1 ? st.values[i] : std::nan("");
            }
            plot::CurveItem* up_curve = new_curve(drawn(*r.up_color), 2);
            plot::CurveItem* down_curve = new_curve(drawn(*r.down_color), 2);
            // NaN breaks the line where the trend turns, so the two colours never join.
            up_curve->setData(w.x_visible, visible_values(up, w));
            down_curve->setData(w.x_visible, visible_values(down, w));
            placed.add(price, up_curve);
            placed.add(price, down_curve);
            r.sub_items = std::vector<QGraphicsItem*>{up_curve, down_curve};
            label_text = QStringLiteral("Supertrend(%1, %2)").arg(whole(r.period)).arg(number_text(*r.multiplier));
        } else if (name == "VOLUME_PROFILE") {
            // Taken from the visible bars alone, so the profile describes what is on screen and
            // changes with the window.
            const VolumeProfile vp = _volume_profile(*w.visible_df, whole(r.num_bars));
            r.sub_items.emplace();
            QColor fill = drawn(*r.hist_color);
            fill.setAlphaF(float(std::clamp(*r.opacity, 0.0, 1.0)));
            for (size_t i = 0; i < vp.centres.size(); ++i) {
                auto* bar = new plot::BarItem(detail::volume_profile_bar(vp, i, QBrush(fill)));
                placed.add(price, bar);
                r.sub_items->push_back(bar);
            }
            label_text = QStringLiteral("VP(%1)").arg(whole(r.num_bars));
        } else if (name == "PIVOT") {
            const PivotLevels levels = _pivot_points(full, r.type->toStdString(), r.timeframe->toStdString());
            r.sub_items.emplace();
            for (const auto& [level, price_of_level] : levels) {
                // Written as a negation so that NaN is skipped as well: a comparison with NaN is
                // false, and `price_of_level <= 0` would let it through.
                if (!(price_of_level > 0)) continue;
                const QString key = QString::fromStdString(level);
                // Levels pair up by distance from the pivot: R1 with S1, R2 with S2. Whatever is
                // left, such as R3 and S3, takes the third colour.
                const QColor c = drawn(key == "PP"                  ? *r.pp_color
                                       : key == "R1" || key == "S1" ? *r.r1s1_color
                                       : key == "R2" || key == "S2" ? *r.r2s2_color
                                                                    : *r.r3s3_color);
                plot::InfiniteLineLabelOpts label_opts;
                label_opts.position = PIVOT_LABEL_POSITION;
                label_opts.color = c;
                auto* line = new plot::InfiniteLine(price_of_level, 0, plot::makePen(c, 1, Qt::DashLine), std::nullopt,
                                                    false, key, label_opts);
                // The bounds are ignored so that a level far from the current price does not
                // stretch the plot's range and flatten the candles.
                placed.add(price, line, true);
                r.sub_items->push_back(line);
            }
            label_text = QStringLiteral("Pivot(%1, %2)").arg(*r.type, *r.timeframe);
        } else {
            // A panel indicator.
            r.panel = create_panel(name);
            if (name == "MACD" || name == "STOCHASTIC") {
                const bool macd = name == "MACD";
                plot::CurveItem* first = new_curve(drawn(macd ? *r.macd_color : *r.k_color));
                plot::CurveItem* second = new_curve(drawn(macd ? *r.signal_color : *r.d_color));
                placed.add(r.panel, first);
                placed.add(r.panel, second);
                // Both curves have to be in `sub_items`, in this order, before the redraw below,
                // which works on the record.
                r.sub_items = std::vector<QGraphicsItem*>{first, second};
                if (macd) {
                    _redraw_macd(r, w);
                    // The redraw may have appended a third item. It is entered for undo directly,
                    // because add() would put it on the panel a second time.
                    if (r.sub_items->size() > 2) placed.items.emplace_back(r.panel, r.sub_items->at(2));
                    label_text =
                        QStringLiteral("MACD(%1, %2, %3)").arg(whole(r.fast)).arg(whole(r.slow)).arg(whole(r.signal));
                } else {
                    _redraw_stochastic(r, w);
                    label_text = QStringLiteral("Stoch(%1, %2)").arg(whole(r.k_period)).arg(whole(r.d_period));
                }
            } else {
                r.item = new_curve(drawn(*r.color), name == "WILLIAMS_R" ? 2 : 1);
                placed.add(r.panel, r.item);
                // For these three types the one curve is reachable both as `item` and as the sole
                // entry of `sub_items`; they are the same object, not two.
                if (name == "ATR" || name == "CCI" || name == "ADX") r.sub_items = std::vector<QGraphicsItem*>{r.item};
                if (name == "RSI")
                    _redraw_rsi(r, w);
                else if (name == "WILLIAMS_R")
                    _redraw_williams_r(r, w);
                else if (name == "OBV")
                    _redraw_obv(r, w);
                else
                    _redraw_oscillator(r, w);
                label_text = name == "OBV" ? name : QStringLiteral("%1(%2)").arg(name).arg(whole(r.period));
            }
            // The reference lines, where the type has any, are likewise only recorded here so that
            // a later failure takes them off too.
            if (r.ref_lines)
                for (plot::InfiniteLine* line : *r.ref_lines) placed.items.emplace_back(r.panel, line);
        }
        // The label hangs on the view box of the plot its indicator is drawn in: the panel's if
        // there is one, otherwise the price plot's.
        QGraphicsItem* host = r.panel ? static_cast<QGraphicsItem*>(r.panel->getViewBox())
                                      : static_cast<QGraphicsItem*>(price->getViewBox());
        // Made last: no step that could fail follows it, so the label needs no entry in `placed`.
        r.label_item = _create_label(label_text, drawn(detail::label_colour(r).value_or(QColor("red"))), host,
                                     r.panel != nullptr, r.indicator_id);
    } catch (...) {
        placed.undo();
        // The edge curves belong to the fills that have just been taken off, so the record must
        // let go of its pointers to them.
        r.cloud_curves.clear();
        throw;
    }
}

// Picks the colour that stands for the whole indicator. Types with several lines have no `color`
// of their own, so one line is chosen: the middle band for Bollinger, the tenkan line for
// Ichimoku, the up colour for Supertrend. An empty result makes _build() use red.
std::optional<QColor> detail::label_colour(const IndicatorItem& r) {
    const QString& name = r.name;
    if (name == "BOLLINGER") return r.sma_color;
    if (name == "ICHIMOKU") return r.colors ? std::optional<QColor>(r.colors->tenkan) : std::nullopt;
    if (name == "SUPERTREND") return r.up_color;
    if (name == "VOLUME_PROFILE") return r.hist_color;
    if (name == "PIVOT") return r.pp_color;
    if (name == "MACD") return r.macd_color;
    if (name == "STOCHASTIC") return r.k_color;
    return r.color;
}

// Adapts a colour to the chart's ground if comes_with() recognises it for this type; any other
// colour is returned unchanged, so a user's own choice is drawn as chosen.
QColor IndicatorManager::_drawn(const IndicatorItem& r, const QColor& kept) const {
    return detail::comes_with(r.name, kept) ? readable_on(chart->ground_colour(), kept, READABLE_LINE) : kept;
}

// Recolours the existing lines without recalculating any data. It starts from the colours kept in
// the record and not from the pens, so repeated calls do not pile one adjustment on another.
void IndicatorManager::_repaint_lines(IndicatorItem& r) {
    const auto repaint = [&](QGraphicsItem* item, const std::optional<QColor>& kept) {
        // Items that are not curves, such as bars, give null here and are left alone.
        auto* curve = dynamic_cast<plot::CurveItem*>(item);
        if (!curve || !kept) return;
        // The pen is copied and just its colour replaced, so the width survives: Supertrend's
        // lines stay 2 wide.
        QPen pen = curve->pen();
        pen.setColor(_drawn(r, *kept));
        curve->setPen(pen);
    };
    // The colour of each line of `sub_items`, in their order.
    std::vector<std::optional<QColor>> lines;
    if (r.name == "BOLLINGER")
        lines = {r.sma_color, r.upper_color, r.lower_color};
    else if (r.name == "ICHIMOKU" && r.colors)
        lines = {r.colors->tenkan, r.colors->kijun, r.colors->span_a, r.colors->span_b, r.colors->chikou};
    else if (r.name == "SUPERTREND")
        lines = {r.up_color, r.down_color};
    else if (r.name == "MACD")
        lines = {r.macd_color, r.signal_color};
    else if (r.name == "STOCHASTIC")
        lines = {r.k_color, r.d_color};
    // Single-line types have their curve in `item`. ATR, CCI and ADX also list it in `sub_items`,
    // but `lines` is empty for them, so it is painted once.
    if (r.item) repaint(r.item, r.color);
    const std::vector<QGraphicsItem*>& subs = r.sub_items ? *r.sub_items : std::vector<QGraphicsItem*>{};
    // The shorter list sets the limit. MACD has two colours here, so a third sub-item is not
    // touched, and types without an entry above skip the loop.
    for (size_t i = 0; i < std::min(lines.size(), subs.size()); ++i) repaint(subs[i], lines[i]);
}

}  // namespace tessaro::indicators
