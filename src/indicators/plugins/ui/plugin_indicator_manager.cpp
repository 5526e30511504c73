// The plug-in indicators of a chart: render objects, label and error state, redraw, add and
// removal.

#include "indicators/plugins/ui/plugin_indicator_manager.h"

#include "indicators/dialog/plugin_values.h"

#include "chart/chart_replay.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/plot/bar_item.h"
#include "platform/plot/curve_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/infinite_line.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/scatter_item.h"
#include "platform/plot/view_box.h"
#include "support/ui_text.h"

#include <QEventLoop>
#include <QFrame>
#include <QGraphicsScene>
#include <QLabel>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

namespace tessaro::indicators {

// ---- the registry source ----

const PluginMeta* RegistryPluginSource::meta(const QString& id) {
    // _held keeps the registry alive behind the returned pointer, which therefore lasts only until
    // the next meta() call. A caller that needs the meta beyond that copies it.
    _held = _registry ? _registry() : nullptr;
    const PluginRegistry::Entry* entry = _held ? _held->find(id) : nullptr;
    return entry ? &entry->meta : nullptr;
}

std::shared_ptr<const PluginResult> RegistryPluginSource::calculate(const QString& id, const frame::FramePtr& bars,
                                                                    const QVariantMap& params) {
    // The local shared pointer keeps the entry and its adapter alive for the whole call, even if
    // the source hands out another registry meanwhile.
    const PluginRegistryPtr registry = _registry ? _registry() : nullptr;
    const PluginRegistry::Entry* entry = registry ? registry->find(id) : nullptr;
    if (!entry || !entry->adapter) throw Error("Plugin không còn tồn tại. Hãy Reload hoặc bật lại plugin.");
    return (*entry->adapter)(bars, params, _caller);
}

// The fallback for sources without a worker: it calculates on the calling thread and calls `done`
// before it returns. Callers must therefore be ready for an answer that arrives inside their own
// call.
void PluginSource::calculate_async(const QString& id, const frame::FramePtr& bars, const QVariantMap& params,
                                   QObject* receiver, std::function<void(PluginOutcome)> done) {
    (void)receiver;
    PluginOutcome outcome;
    try {
        outcome.result = calculate(id, bars, params);
    } catch (const std::exception& error) {
        outcome.error = QString::fromUtf8(error.what());
    }
    // Outside the try on purpose of order: an exception thrown by `done` reaches the caller and is
    // not mistaken for a failed calculation, which would call `done` twice.
    done(std::move(outcome));
}

void RegistryPluginSource::calculate_async(const QString& id, const frame::FramePtr& bars, const QVariantMap& params,
                                           QObject* receiver, std::function<void(PluginOutcome)> done) {
    const PluginRegistryPtr registry = _registry ? _registry() : nullptr;
    const PluginRegistry::Entry* entry = registry ? registry->find(id) : nullptr;
    if (!entry || !entry->adapter) {
        // A plug-in that is gone is answered through `done`, like a failed run, so callers have
        // one path for errors. It comes at once, before this function returns.
        done({nullptr, QString::fromUtf8("Plugin không còn tồn tại. Hãy Reload hoặc bật lại plugin.")});
        return;
    }
    entry->adapter->calculate_async(bars, params, _caller, receiver, std::move(done));
}

// ---- value texts and conversions ----

namespace {

double to_real(const QVariant& value) { return plugin_float(value); }
// A whole number the way the plug-in language's int() takes it.
long long to_whole(const QVariant& value) { return plugin_int(value); }

// The fallback stands for an absent key only; a key that is present but null gives an empty text.
QString text_of(const OrderedConfig& spec, const char* key, const char* fallback) {
    const QString k = QString::fromUtf8(key);
    return spec.contains(k) ? spec.value(k).toString() : QString::fromUtf8(fallback);
}

double real_of(const OrderedConfig& spec, const char* key, double fallback) {
    const QString k = QString::fromUtf8(key);
    return spec.contains(k) ? to_real(spec.value(k)) : fallback;
}

// The message travels as UTF-8 inside the exception, and the handlers read what() back with
// fromUtf8, so Vietnamese text survives the trip.
[[noreturn]] void fail(const QString& message) { throw Error(message.toStdString()); }

// The x values 0 to count - 1 for the bars of the window; a negative count gives an empty list.
plot::Vec positions(long long count) {
    plot::Vec x;
    x.reserve(qsizetype(std::max(0LL, count)));
    for (long long i = 0; i < count; ++i) x.push_back(double(i));
    return x;
}

// Finite points of the visible part only.
std::pair<plot::Vec, plot::Vec> finite_points(const std::vector<double>& values, long long start, long long end) {
    // x counts from the window's first bar, not from the first bar of the data: with start 100,
    // row 103 lands at x 3. Rows that are NaN or infinite are left out, so {1, NaN, 3} gives x {0,
    // 2} and y {1, 3}. `end` must not exceed the number of values; numeric_series and the window
    // computed in _draw_result see to that.
    plot::Vec x, y;
    for (long long i = start; i < end; ++i)
        if (std::isfinite(values[size_t(i)])) {
            x.push_back(double(i - start));
            y.push_back(values[size_t(i)]);
        }
    return {x, y};
}

// Whether row `row` is the same bar in both frames (by its time; frames without times by position).
bool same_bar(const frame::Frame& a, const frame::Frame& b, long long row) {
    const frame::Column* ta = a.find("datetime");
    const frame::Column* tb = b.find("datetime");
    if (!ta || !tb || !ta->type().is_datetime() || !tb->type().is_datetime()) return true;
    if (row >= a.height() || row >= b.height()) return false;
    // Two missing times count as equal; one missing time against a real one does not.
    if (ta->is_null(row) || tb->is_null(row)) return ta->is_null(row) == tb->is_null(row);
    // Raw integers are compared, so the units have to agree first: the same number in milliseconds
    // and in microseconds is another moment.
    return ta->type().unit == tb->type().unit && ta->i64()[size_t(row)] == tb->i64()[size_t(row)];
}

// The result is a list of pairs, searched in order; the pointer lives as long as the result does.
const PluginSeries* find_series(const PluginResult& result, const QString& key) {
    for (const auto& [name, series] : result)
        if (name == key) return &series;
    return nullptr;
}

[[noreturn]] void wrong_length(const QString& key, long long n) {
    fail(QStringLiteral("Output '%1' phải có %2 giá trị").arg(key).arg(n));
}

// The numeric series of `key`: one real per bar handed in.
std::vector<double> numeric_series(const PluginResult& result, const QString& key, long long n) {
    const PluginSeries* series = find_series(result, key);
    if (!series) fail(QStringLiteral("calculate thiếu output '%1'").arg(key));
    std::vector<double> out;
    if (series->kind == PluginSeries::Kind::Generic) {
        // A missing value becomes NaN, which the drawing code then leaves out as it does other
        // non-finite numbers.
        for (const QVariant& v : series->values) out.push_back(v.isNull() ? std::nan("") : to_real(v));
    } else {
        out = series->numbers;
    }
    // A scalar output passes only when a single bar was handed in. With more bars it falls to the
    // length check below and fails, since it is not spread over them.
    if (series->ndim == 0 && out.size() == 1 && n == 1) return out;
    // A table fails even when its number of cells happens to equal the number of bars.
    if (series->ndim > 1 || qsizetype(out.size()) != n) wrong_length(key, n);
    return out;
}

// The untyped counterpart of numeric_series, for candle colours, where a value may be a flag, a
// number or a colour text.
std::vector<QVariant> generic_series(const PluginResult& result, const QString& key, long long n) {
    const PluginSeries* series = find_series(result, key);
    if (!series) fail(QStringLiteral("calculate thiếu output '%1'").arg(key));
    std::vector<QVariant> out;
    if (series->kind == PluginSeries::Kind::Generic) {
        out.assign(series->values.begin(), series->values.end());
    } else {
        // Booleans are stored as numbers; turning them back into real bools matters because
        // candle_colour treats true and 1 differently (true_color against positive_color).
        const bool flags = series->kind == PluginSeries::Kind::Boolean;
        for (double v : series->numbers) out.push_back(flags ? QVariant(v != 0) : QVariant(v));
    }
    if (series->ndim > 1 || (series->ndim != 0 && qsizetype(out.size()) != n) ||
        (series->ndim == 0 && n != 1))
        wrong_length(key, n);
    return out;
}

// Turns one output value into the colour of its candle. With the default colours, true gives
// #8E24AA, 2.5 gives #26A69A, -2.5 gives #EF5350, and 0 or false gives full transparency. Other
// values are read as a colour text.
QColor candle_colour(const QVariant& value, const OrderedConfig& spec) {
    QString text;
    if (value.typeId() == QMetaType::Bool) {
        text = value.toBool() ? text_of(spec, "true_color", "#8E24AA") : QStringLiteral("#00000000");
    } else if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Int ||
               value.typeId() == QMetaType::LongLong || value.typeId() == QMetaType::Float) {
        const double v = value.toDouble();
        // NaN is neither above nor below zero and so takes zero_color.
        text = v > 0   ? text_of(spec, "positive_color", "#26A69A")
               : v < 0 ? text_of(spec, "negative_color", "#EF5350")
                       : text_of(spec, "zero_color", "#00000000");
    } else {
        text = plugin_text(value);
    }
    const QString word = text.trimmed().toLower();
    const QColor colour(text);
    // An unreadable or empty colour, `none` and `nan` all end as transparent, so the overlay bar
    // is there but the candle beneath keeps its own look.
    if (!colour.isValid() || word.isEmpty() || word == "none" || word == "nan") return QColor(0, 0, 0, 0);
    return colour;
}

}  // namespace

// ---- the manager ----

PluginIndicatorManager::PluginIndicatorManager(ChartWidget* chart, std::shared_ptr<PluginSource> source)
    : IndicatorManager(chart), _source(std::move(source)) {}

// Borrowed from the item, and null while the item has no plug-in state; callers test it.
ExternalState* PluginIndicatorManager::state_of(const IndicatorItem& item) { return item.external_state.get(); }

// Case and surrounding blanks do not matter: ` Dashed ` gives a dashed line. Null, empty and
// unknown words fall back to a solid line rather than an error.
Qt::PenStyle PluginIndicatorManager::_external_pen_style(const QVariant& value) {
    QString word = value.isNull() ? QString() : value.toString();
    if (word.isEmpty()) word = QStringLiteral("solid");
    word = word.trimmed().toLower();
    if (word == "dash" || word == "dashed") return Qt::DashLine;
    if (word == "dot" || word == "dotted") return Qt::DotLine;
    if (word == "dashdot") return Qt::DashDotLine;
    return Qt::SolidLine;
}

ExternalRenderObject PluginIndicatorManager::_make_external_render_object(plot::PlotItem* target,
                                                                          const QString& /*out_name*/,
                                                                          const OrderedConfig& spec) {
    // Creates the plot items of one output, still without data, and puts them on the plot.
    // _draw_result later picks its static_cast by the same `type` text, so the class stored in
    // `main` for a type must stay in step with the cast there.
    const QString type = text_of(spec, "type", "line");
    const QString color = text_of(spec, "color", PLUGIN_DEFAULT_COLOR);
    ExternalRenderObject ro;
    ro.type = type;
    ro.target = target;
    if (type == "line") {
        const double width = real_of(spec, "width", 1.5);
        const QVariant style = spec.contains(QStringLiteral("style")) ? spec.value(QStringLiteral("style"))
                                                                      : QVariant(QStringLiteral("solid"));
        auto* curve = target->plot({}, {}, plot::makePen(color, width, _external_pen_style(style)));
        ro.objects = {curve};
        ro.main = curve;
    } else if (type == "histogram") {
        const double width = real_of(spec, "width", 0.72);
        auto* bars = new plot::BarItem(plot::BarItem::Opts{.x = plot::Vec{},
                                                           .height = plot::Vec{},
                                                           .width = width,
                                                           .brush = plot::makeBrush(color),
                                                           .pen = plot::makePen(color)});
        target->addItem(bars);
        ro.objects = {bars};
        ro.main = bars;
    } else if (type == "marker") {
        plot::ScatterStyle style;
        style.symbol = text_of(spec, "symbol", "o");
        style.size = real_of(spec, "size", 9);
        style.brush = plot::makeBrush(color);
        style.pen = plot::makePen(spec.contains(QStringLiteral("pen_color"))
                                      ? spec.value(QStringLiteral("pen_color")).toString()
                                      : color);
        auto* scatter = new plot::ScatterItem(plot::Vec{}, plot::Vec{}, style);
        target->addItem(scatter);
        ro.objects = {scatter};
        ro.main = scatter;
    } else if (type == "band") {
        // The two edges have no pen of their own; they only bound the fill. Later values go to
        // `upper` and `lower`, and the fill gets no data itself.
        auto* upper = new plot::CurveItem({}, {}, QPen(Qt::NoPen));
        auto* lower = new plot::CurveItem({}, {}, QPen(Qt::NoPen));
        QColor fill_colour = plot::makeColor(color);
        const long long opacity =
            spec.contains(QStringLiteral("opacity")) ? to_whole(spec.value(QStringLiteral("opacity"))) : 45;
        // The declared opacity replaces the colour's own alpha and is held to 0..255: 300 becomes
        // 255, -5 becomes 0.
        fill_colour.setAlpha(int(std::max(0LL, std::min(255LL, opacity))));
        auto* fill = new plot::FillBetweenItem(upper, lower, QBrush(fill_colour));
        target->addItem(upper);
        target->addItem(lower);
        target->addItem(fill);
        ro.objects = {upper, lower, fill};
        ro.upper = upper;
        ro.lower = lower;
        ro.main = fill;
    } else if (type == "hline") {
        const double pos = real_of(spec, "value", 0.0);
        const double width = real_of(spec, "width", 1.0);
        const QVariant style = spec.contains(QStringLiteral("style")) ? spec.value(QStringLiteral("style"))
                                                                      : QVariant(QStringLiteral("dash"));
        auto* line = new plot::InfiniteLine(pos, 0, plot::makePen(color, width, _external_pen_style(style)));
        // Kept out of the plot's bounds, so a level far from the data does not squeeze the rest
        // when the view fits itself.
        target->addItem(line, /*ignoreBounds=*/true);
        ro.objects = {line};
        ro.main = line;
    } else if (type == "candle_color") {
        // This type draws over the candles, so it goes to the candle plot even when the indicator
        // has a panel. ro.target is changed to match, because removal looks for the item on that
        // plot.
        plot::PlotItem* candles = chart->candle_plot();
        const double width = real_of(spec, "width", 0.42);
        const double z = real_of(spec, "z", 3.2);
        auto* bars = new plot::BarItem(
            plot::BarItem::Opts{.x = plot::Vec{}, .y0 = plot::Vec{}, .height = plot::Vec{}, .width = width});
        candles->addItem(bars);
        bars->setZValue(z);
        ro.target = candles;
        ro.objects = {bars};
        ro.main = bars;
    } else {
        // Outputs made before this one are already on the chart. They are recorded in
        // render_objects by then, which lets _refuse_add take them off again.
        throw Error(("Output type không hỗ trợ: " + type).toStdString());
    }
    return ro;
}

// ---- label and error state ----

QString PluginIndicatorManager::_external_base_label_text(const IndicatorItem& item, const PluginMeta* meta) {
    // An add under way passes its own meta; otherwise the source is asked. When the plug-in is
    // gone, the text falls back to the item's name without parameters.
    if (!meta) meta = _source->meta(item.name);
    QString text = meta && !meta->name.isEmpty() ? meta->name : (!item.name.isEmpty() ? item.name : "Custom");
    const ExternalState* state = state_of(item);
    QStringList pieces;
    if (meta && state && state->params.size() > 0) {
        // Walks the declared parameters so the label keeps their order, and skips those without a
        // held value. Length 14 and Source close on a plug-in named Trend read `Trend · Length=14,
        // Source=close`.
        for (const OrderedConfig& p : meta->params) {
            const QString key = p.value(QStringLiteral("name")).toString();
            if (!state->params.contains(key)) continue;
            const QString label = p.contains(QStringLiteral("label")) ? p.value(QStringLiteral("label")).toString() : key;
            pieces << label + "=" + plugin_text(state->params.value(key));
        }
    }
    if (!pieces.isEmpty()) text += QStringLiteral(" · ") + pieces.join(QStringLiteral(", "));
    if (state && state->compat_warning) text += QStringLiteral("  ⚠ version changed");
    return text;
}

void PluginIndicatorManager::_set_external_label(IndicatorItem& item, const QString& text,
                                                 const std::optional<QString>& color) {
    // An indicator whose first values are still awaited has no label yet, so there is nothing to
    // set.
    IndicatorLabel* label = item.label_item;
    if (!label) return;
    try {
        if (label->_label_widget) {
            // Plug-in texts are never read as markup.
            label->_label_widget->setTextFormat(Qt::PlainText);
            label->_label_widget->setText(ui_text(text));
        }
        // QColor::name() writes the colour as #RRGGBB, whatever spelling came in, so the style
        // sheet gets one fixed form.
        if (color && label->_color_dot)
            label->_color_dot->setStyleSheet(QStringLiteral("background-color: ") + QColor(*color).name() +
                                             QStringLiteral("; border: none; border-radius: 5px;"));
    } catch (const std::exception&) {
        log_caught_failure("setting a plug-in indicator's label");
    }
}

void PluginIndicatorManager::_set_external_error(IndicatorItem& item, const std::exception& error) {
    _set_external_error(item, QString::fromUtf8(error.what()));
}

void PluginIndicatorManager::_set_external_error(IndicatorItem& item, const QString& message) {
    // A failure can reach an item that never got a state; one is made here so that the count and
    // the message have a place.
    if (!item.external_state) item.external_state = std::make_shared<ExternalState>();
    ExternalState& state = *item.external_state;
    state.error_count += 1;
    state.error_message = message;
    // The count runs over failures in a row, because a result that is drawn sets it back to zero.
    // With a limit of 3, two failures, a success and two more failures do not pause the indicator;
    // a third in a row does.
    if (state.error_count >= state.max_errors) {
        // From here on _redraw_external returns at its first test, so the plug-in is no longer run
        // for this item.
        state.runtime_disabled = true;
        // A paused indicator shows no values: they would sit against other candles as the chart
        // scrolls.
        for (auto& [name, ro] : state.render_objects) {
            (void)name;
            // The casts find out which kind of item this is; those that do not fit give null and
            // are passed over. A band is emptied through its two edges below.
            if (auto* curve = dynamic_cast<plot::CurveItem*>(ro.main)) curve->setData({}, {});
            if (auto* bars = dynamic_cast<plot::BarItem*>(ro.main))
                bars->setOpts({.x = plot::Vec{}, .y0 = plot::Vec{}, .height = plot::Vec{}, .brushes = QVector<QBrush>{},
                               .pens = QVector<QPen>{}});
            if (auto* scatter = dynamic_cast<plot::ScatterItem*>(ro.main)) scatter->setData(plot::Vec{}, plot::Vec{});
            if (ro.upper) ro.upper->setData({}, {});
            if (ro.lower) ro.lower->setData({}, {});
            // A level line has no data to empty, so it is hidden; _draw_result shows it again with
            // the next value.
            if (auto* line = dynamic_cast<plot::InfiniteLine*>(ro.main)) line->setVisible(false);
        }
    }
    _paint_error(item, state);
}

// Builds a line such as `⚠ Trend · Length=14 · PAUSED · message`. The message is cut for the label
// only; the state keeps it whole.
void PluginIndicatorManager::_paint_error(IndicatorItem& item, ExternalState& state) {
    const QString base = _external_base_label_text(item);
    QString text = QStringLiteral("⚠ ") + base;
    if (state.runtime_disabled) text += QStringLiteral(" · PAUSED");
    text += QStringLiteral(" · ") + state.error_message.left(PLUGIN_ERROR_LABEL_CHARS);
    _set_external_label(item, text, QString::fromUtf8(PLUGIN_ERROR_COLOR));
}

void PluginIndicatorManager::_clear_external_error(IndicatorItem& item) {
    ExternalState* state = state_of(item);
    // A healthy indicator leaves here, so an ordinary redraw does not set its label anew.
    if (!state || (state->error_count == 0 && state->error_message.isEmpty())) return;
    state->error_count = 0;
    state->error_message.clear();
    _set_external_label(item, _external_base_label_text(item));
}

// ---- a custom strategy's plug-in operands ----

std::optional<std::vector<frame::Column>> PluginIndicatorManager::_external_series(const QString& id,
                                                                                   const QString& output,
                                                                                   const QVariantList& params,
                                                                                   const frame::FramePtr& bars) {
    // The rule names the plug-in as the builder offered it; ids are upper case.
    const QString key = id.toUpper();
    // An unknown plug-in, an unknown output or absent bars give nullopt; a calculation that fails
    // throws instead. Callers meet both.
    const PluginMeta* found = _source->meta(key);
    if (!found || !bars) return std::nullopt;
    // Copied because _calculate_waiting below runs an event loop, in which another meta() call can
    // replace the registry behind `found`.
    const PluginMeta meta = *found;
    const auto spec = std::find_if(meta.outputs.begin(), meta.outputs.end(),
                                   [&](const auto& entry) { return entry.first == output; });
    if (spec == meta.outputs.end()) return std::nullopt;
    const long long n = bars->height();
    const std::string column_name = (key + QLatin1Char('.') + output).toStdString();
    // A level with a fixed value is the same for every bar, so the column is filled without
    // running the plug-in.
    if (text_of(spec->second, "type", "line") == QLatin1String("hline") && spec->second.contains(QStringLiteral("value")))
        return std::vector<frame::Column>{
            frame::Column::from_float64(column_name, std::vector<double>(size_t(n), real_of(spec->second, "value", 0.0)))};

    QVariantMap named;
    // The rule gives its parameters by position and the plug-in takes them by name: {14, close}
    // against the declared length, source, factor sends length=14 and source=close. Surplus values
    // are dropped, and parameters beyond the given ones are not sent.
    for (qsizetype i = 0; i < params.size() && i < qsizetype(meta.params.size()); ++i)
        named.insert(meta.params[size_t(i)].value(QStringLiteral("name")).toString(), params[i]);
    const std::shared_ptr<const PluginResult> result = _calculate_waiting(key, bars, named);
    if (!result) fail(QStringLiteral("calculate/update phải trả dict"));
    const QString source =
        spec->second.contains(QStringLiteral("source")) ? spec->second.value(QStringLiteral("source")).toString() : output;
    // The column is named after the output, although its numbers may come from another series
    // named by `source`.
    return std::vector<frame::Column>{frame::Column::from_float64(column_name, numeric_series(*result, source, n))};
}

// ---- redraw ----

std::pair<frame::FramePtr, QVariantMap> PluginIndicatorManager::_calc_input(const IndicatorItem& item) const {
    // An empty pair, with null bars, means there is nothing to calculate on; callers test the
    // bars.
    if (!chart->plot_data() || chart->plot_data()->height() == 0 || !chart->bars()) return {};
    const long long start = std::max(0LL, chart->start_idx());
    // The plug-in gets the whole history up to the last bar on show and nothing after it. A window
    // of 50 bars from row 100 hands over rows 0 to 149, so averages have their run-up and bars
    // beyond the window are not revealed.
    const long long end = std::min<long long>(chart->bars()->height(), start + chart->plot_data()->height());
    const ExternalState* state = state_of(item);
    // The live parameters come first; the stored ones serve an item that has no state.
    return {chart->bars()->slice(0, end), state ? state->params.to_map() : item.external.value("params").toMap()};
}

std::shared_ptr<const PluginResult> PluginIndicatorManager::_calculate_waiting(const QString& id,
                                                                               const frame::FramePtr& bars,
                                                                               const QVariantMap& params) {
    // Makes the asynchronous call look like a plain one for _external_series, by running a local
    // event loop until the answer is in. A failed outcome is thrown.
    std::optional<PluginOutcome> outcome;
    QEventLoop loop;
    const ReplayHold hold;
    // The answer may come inside this call, while the loop is not yet running and quit() has no
    // effect. That is why the loop is entered only when `outcome` is still empty; otherwise it
    // would wait for an answer already given.
    _source->calculate_async(id, bars, params, &loop, [&](PluginOutcome answer) {
        outcome = std::move(answer);
        loop.quit();
    });
    // Input stays queued: a click could take away the chart or the step that waits here.
    if (!outcome) loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (outcome->error) fail(*outcome->error);
    return outcome->result;
}

void PluginIndicatorManager::_redraw_external(IndicatorItem& item) {
    // Asks for new values and draws them, now or when they arrive. Failures known before returning
    // are thrown to the caller; later ones are put on the label by _take_outcome. A paused
    // indicator is left alone.
    ExternalState* state = state_of(item);
    if (state && state->runtime_disabled) return;
    if (!_source->meta(item.name)) fail(QStringLiteral("Plugin không còn tồn tại. Hãy Reload hoặc bật lại plugin."));
    const auto [bars, params] = _calc_input(item);
    if (!bars) return;
    // One run at a time for each indicator. Requests during a run collapse into one flag: five
    // scroll steps while a worker is busy lead to a single further run, which takes the window as
    // it is by then.
    if (state && state->calc_running) {
        state->calc_wanted = true;
        return;
    }
    // The indicator can be removed while a worker runs, so the late answer must not use `item`. A
    // weak pointer to the record lets _take_outcome notice that it is gone.
    std::weak_ptr<IndicatorItem> record;
    for (const ItemPtr& held : items)
        if (held.get() == &item) record = held;
    // An answer given at once is drawn here and its failure thrown; a later one comes by the event loop.
    struct Call {
        bool asking = true;
        std::optional<PluginOutcome> at_once;
    };
    // Shared with the callback, which can run long after this function has returned; a local
    // captured by reference would be gone by then.
    auto call = std::make_shared<Call>();
    // Set before the call, since the answer may come while it is still going on.
    if (state) state->calc_running = true;
    try {
        // The callback keeps the very bars that were handed in, because the result's lengths and
        // times are checked against them and not against what the chart shows later.
        _source->calculate_async(item.name, bars, params, chart, [this, call, record, bars = bars](PluginOutcome outcome) {
            // While `asking` is true, the answer is only put aside. Drawing or throwing in here
            // would happen inside the source's own call.
            if (call->asking) {
                call->at_once = std::move(outcome);
                return;
            }
            _take_outcome(record, bars, std::move(outcome));
        });
    } catch (...) {
        // No worker could be started: nothing will answer.
        if (state) state->calc_running = false;
        throw;
    }
    // From this point an answer goes to _take_outcome.
    call->asking = false;
    // The answer is still on its way; calc_running stays set until it comes.
    if (!call->at_once) return;
    if (state) state->calc_running = false;
    if (call->at_once->error) fail(*call->at_once->error);
    _draw_result(item, bars, call->at_once->result);
}

void PluginIndicatorManager::_take_outcome(const std::weak_ptr<IndicatorItem>& record, const frame::FramePtr& bars,
                                           PluginOutcome outcome) {
    // Takes an answer that came after _redraw_external had returned. No exception is passed to the
    // event loop from a failed result; the indicator's label carries it.
    const ItemPtr held = record.lock();
    // Being alive is not enough: someone else may still hold a record that was removed from the
    // chart. Only a member of `items` is drawn.
    if (!held || std::find(items.begin(), items.end(), held) == items.end()) return;
    IndicatorItem& item = *held;
    ExternalState* state = state_of(item);
    if (!state) return;
    // Cleared before drawing, so the redraw that may follow below can start a run of its own.
    state->calc_running = false;
    bool failed = false;
    try {
        if (outcome.error) fail(*outcome.error);
        // The indicator may have been paused while the worker ran; its emptied drawings then stay
        // empty.
        if (!state->runtime_disabled) _draw_result(item, bars, outcome.result);
    } catch (const std::exception& error) {
        // Passed on: the indicator's label shows it.
        failed = true;
        _set_external_error(item, error);
    }
    // The redraws merged into a run that failed go with it (a loop would only be run into the
    // limit again); the next redraw asked tries anew.
    if (!std::exchange(state->calc_wanted, false) || failed) return;
    // The flag also gets here from _draw_result, which sets it when the chart has moved to other
    // bars. A stale result is thus followed by a fresh run instead of being drawn.
    try {
        _redraw_external(item);
    } catch (const std::exception& error) {
        // Passed on: the indicator's label shows it.
        _set_external_error(item, error);
    }
}

void PluginIndicatorManager::_draw_result(IndicatorItem& item, const frame::FramePtr& bars,
                                          const std::shared_ptr<const PluginResult>& result) {
    // Checks the result, settles which bars it still covers, then hands each output its visible
    // part. Any mismatch throws, and the caller decides whether that marks the label or refuses an
    // add.
    ExternalState* state = state_of(item);
    const PluginMeta* found = _source->meta(item.name);
    if (!found) fail(QStringLiteral("Plugin không còn tồn tại. Hãy Reload hoặc bật lại plugin."));
    const PluginMeta meta = *found;
    if (!result) fail(QStringLiteral("calculate/update phải trả dict"));

    // All missing series are gathered, so one message names them together, sorted and without
    // repeats. This happens before the first output is drawn, so an incomplete result leaves the
    // old drawing untouched.
    QStringList missing;
    for (const QString& name : meta.required_series)
        if (!find_series(*result, name)) missing << name;
    missing.sort();
    missing.removeDuplicates();
    if (!missing.isEmpty()) fail(QStringLiteral("Thiếu output: ") + missing.join(QStringLiteral(", ")));

    // The chart may have been emptied while the values were on their way.
    if (!chart->plot_data() || chart->plot_data()->height() == 0 || !chart->bars()) return;
    // Lengths are checked against the bars handed in (`n`); the window drawn is the chart's now,
    // cut at the last bar the result covers.
    const long long n = bars->height();
    const long long start = std::max(0LL, chart->start_idx());
    // If 150 bars were handed in and the window has since moved to 50 bars from row 110, end is
    // 150 rather than 160: 40 bars are drawn and the last ten wait for the next result.
    const long long end = std::min<long long>({n, chart->bars()->height(), start + chart->plot_data()->height()});
    // Comparing the last drawn row is the test for another set of bars; with an empty window there
    // is no row to compare.
    if (end > start && !same_bar(*chart->bars(), *bars, end - 1)) {
        // The chart moved to other bars meanwhile: the old values stay until a result for these comes.
        if (state) state->calc_wanted = true;
        return;
    }
    // A window that begins past the covered bars gives a negative difference; it counts as zero
    // and the drawings become empty.
    const long long visible = std::max(0LL, end - start);
    const plot::Vec x = positions(visible);
    for (const auto& [out_name, spec] : meta.outputs) {
        if (!state) break;
        // Drawings are found by output name. An output without one, for instance because it was
        // not declared when the indicator was added, is passed over.
        auto it = std::find_if(state->render_objects.begin(), state->render_objects.end(),
                               [&](const auto& entry) { return entry.first == out_name; });
        if (it == state->render_objects.end() || !it->second.main) continue;
        ExternalRenderObject& ro = it->second;
        const QString type = text_of(spec, "type", "line");
        const QString source = spec.contains(QStringLiteral("source")) ? spec.value(QStringLiteral("source")).toString()
                                                                       : out_name;
        if (type == "line") {
            const auto values = numeric_series(*result, source, n);
            const auto [px, py] = finite_points(values, start, end);
            static_cast<plot::CurveItem*>(ro.main)->setData(px, py);
        } else if (type == "histogram") {
            const auto values = numeric_series(*result, source, n);
            const double baseline = real_of(spec, "baseline", 0.0);
            const double width = real_of(spec, "width", 0.72);
            plot::Vec heights;
            // A bar starts at the baseline and its height is the signed distance to the value:
            // with baseline 50, a value of 70 gives height 20 and a value of 30 gives -20. Each
            // visible row gets a bar, so the heights stay as long as `x`.
            for (long long i = start; i < end; ++i) {
                const double v = std::isfinite(values[size_t(i)]) ? values[size_t(i)] : 0.0;
                heights.push_back(v - baseline);
            }
            static_cast<plot::BarItem*>(ro.main)->setOpts(
                {.x = x, .y0 = plot::Vec(x.size(), baseline), .height = heights, .width = width});
        } else if (type == "marker") {
            const PluginSeries* series = find_series(*result, source);
            if (!series) fail(QStringLiteral("calculate thiếu output '%1'").arg(source));
            // Stricter than numeric_series: a marker output must be a list even when there is only
            // one bar.
            if (series->ndim != 1 || series->size() != n) wrong_length(source, n);
            // Two readings of a marker series. As a signal it only says which bars are marked, and
            // the height comes from a price column; otherwise the values are the heights
            // themselves.
            const bool signal_mode = series->kind == PluginSeries::Kind::Boolean ||
                                     (spec.contains(QStringLiteral("signal")) &&
                                      spec.value(QStringLiteral("signal")).toBool());
            plot::Vec mx, my;
            if (signal_mode) {
                QString price = text_of(spec, "price", "close");
                // A price column the bars do not have falls back to the close.
                if (!bars->has_column(price.toStdString())) price = QStringLiteral("close");
                const frame::Column& column = bars->column(price.toStdString());
                for (long long i = start; i < end; ++i) {
                    bool marked = false;
                    if (series->kind == PluginSeries::Kind::Generic) {
                        const QVariant& v = series->values[i];
                        // A flag is taken as it is, a missing value marks nothing, and a number
                        // marks its bar unless it is zero.
                        marked = v.typeId() == QMetaType::Bool ? v.toBool() : (v.isNull() ? false : to_real(v) != 0);
                    } else {
                        marked = series->numbers[size_t(i)] != 0;  // NaN is not zero
                    }
                    if (!marked) continue;
                    // For example, a flag on row 105 with start 100 puts a marker at x 5, at the
                    // price of row 105.
                    mx.push_back(double(i - start));
                    my.push_back(column.as_double(i));
                }
            } else {
                const auto values = numeric_series(*result, source, n);
                std::tie(mx, my) = finite_points(values, start, end);
            }
            static_cast<plot::ScatterItem*>(ro.main)->setData(mx, my);
        } else if (type == "band") {
            const auto up = numeric_series(*result, spec.value(QStringLiteral("upper")).toString(), n);
            const auto lo = numeric_series(*result, spec.value(QStringLiteral("lower")).toString(), n);
            // Each edge drops its own non-finite rows, so the two curves may hold different
            // numbers of points.
            const auto [ux, uy] = finite_points(up, start, end);
            const auto [lx, ly] = finite_points(lo, start, end);
            if (ro.upper) ro.upper->setData(ux, uy);
            if (ro.lower) ro.lower->setData(lx, ly);
        } else if (type == "hline") {
            double level = 0.0;
            if (spec.contains(QStringLiteral("value"))) {
                level = to_real(spec.value(QStringLiteral("value")));
            } else {
                const auto values = numeric_series(*result, source, n);
                // Without a fixed value the level is the last finite number of the whole series,
                // searched from the end: {70, 71, NaN} gives 71. A series without any gives 0.
                for (auto r = values.rbegin(); r != values.rend(); ++r)
                    if (std::isfinite(*r)) {
                        level = *r;
                        break;
                    }
            }
            auto* line = static_cast<plot::InfiniteLine*>(ro.main);
            line->setValue(level);
            // Undoes the hiding done when an indicator was paused.
            line->setVisible(true);
        } else if (type == "candle_color") {
            const auto values = generic_series(*result, source, n);
            const double width = real_of(spec, "width", 0.42);
            const frame::Column& open = bars->column("open");
            const frame::Column& close = bars->column("close");
            plot::Vec y0, heights;
            QVector<QBrush> brushes;
            QVector<QPen> pens;
            for (long long i = start; i < end; ++i) {
                const double o = open.as_double(i), c = close.as_double(i);
                // Covers the candle's body only, whichever way it went: open 10 and close 8 give
                // y0 8 and height 2.
                y0.push_back(std::min(o, c));
                heights.push_back(std::abs(c - o));
                const QColor colour = candle_colour(values.size() == 1 && n == 1 ? values[0] : values[size_t(i)], spec);
                // Brushes and pens are lists with one entry per bar, in the order of `x`; a
                // transparent entry is still added so that later colours do not slip to other
                // candles.
                brushes.push_back(plot::makeBrush(colour));
                pens.push_back(plot::makePen(colour));
            }
            static_cast<plot::BarItem*>(ro.main)->setOpts(
                {.x = x, .y0 = y0, .height = heights, .width = width, .brushes = brushes, .pens = pens});
        }
    }
    // Reached only when every output was drawn, so a partial failure keeps the error count.
    _clear_external_error(item);
}

// ---- add and removal ----

bool PluginIndicatorManager::_add_external(IndicatorConfig config, AddRefused refused) {
    // Only these keys are carried over, and an absent key stays absent; add_external_ordered tells
    // a missing entry from an empty one.
    OrderedConfig ordered;
    for (const char* key : {"name", "indicator_id", "params", "plugin_hash", "plugin_version"})
        if (config.contains(QString::fromUtf8(key))) ordered.insert(QString::fromUtf8(key), config.value(key));
    AddSettled settled;
    // The settled callback reports success with an empty text, while `refused` is for failures
    // alone, so success is filtered out here.
    if (refused)
        settled = [refused = std::move(refused)](const QString& failure) {
            if (!failure.isEmpty()) refused(failure);
        };
    return add_external_ordered(ordered, true, nullptr, std::move(settled));
}

// An add whose first values are still on their way: the record is built and its plot objects are
// on the chart, but it joins `items` only once the values came and were drawn.
struct PluginIndicatorManager::PendingAdd {
    ItemPtr record;
    PluginMeta meta;
    // The plot the outputs are drawn on: the candle plot, or the indicator's own panel once that
    // is made.
    plot::PlotItem* target = nullptr;
    // Whether a refusal is also shown to the user in a popup.
    bool popup = true;
    // Whether _records_awaiting_first_values lists this add while it is pending.
    bool saved = true;
    // Gets an empty text on success, at once or later. A failure is passed to it only when the
    // answer came later; an immediate one is told by the return value and `failure`.
    AddSettled settled;
};

bool PluginIndicatorManager::add_external_ordered(const OrderedConfig& config, bool popup, QString* failure,
                                                  AddSettled settled, bool saved) {
    // A missing name or an unknown plug-in throws to the caller before anything is built. From the
    // try below onwards, a std::exception becomes a refusal that also takes down what was built.
    if (!config.contains(QStringLiteral("name"))) throw Error("KeyError: 'name'");
    const QString name = config.value(QStringLiteral("name")).toString().toUpper();
    const PluginMeta* found = _source->meta(name);
    if (!found) throw Error(("KeyError: '" + name + "'").toStdString());
    const PluginMeta meta = *found;

    // A chart that is not ready gives false without a message or popup.
    if (!chart->plot_widget() || !chart->candle_plot() || !chart->bars() || !chart->plot_data() ||
        chart->plot_data()->height() == 0)
        return false;

    auto state = std::make_shared<ExternalState>();
    // Defaults first, then the given values over them: a declared length of 14 with a given length
    // of 21 ends as 21, and parameters not given keep their default.
    for (const OrderedConfig& p : meta.params)
        state->params.insert(p.value(QStringLiteral("name")).toString(), p.value(QStringLiteral("default")));
    const QVariant given = config.value(QStringLiteral("params"));
    if (given.isValid() && !given.isNull()) {
        if (given.typeId() != QMetaType::QVariantMap) throw Error("params phải là dict");
        const QVariantMap map = given.toMap();
        for (auto it = map.begin(); it != map.end(); ++it) state->params.insert(it.key(), it.value());
    }

    // Shared, because the callback of an answer that comes later keeps this add alive after the
    // function has returned.
    auto pending = std::make_shared<PendingAdd>();
    pending->meta = meta;
    pending->target = chart->candle_plot();
    pending->popup = popup;
    pending->saved = saved;
    pending->settled = std::move(settled);
    auto record = std::make_shared<IndicatorItem>();
    pending->record = record;
    record->external_state = state;
    record->name = name;
    record->kind = QStringLiteral("external");
    try {
        // A plug-in that does not state its pane throws inside the try, so it ends as a refused
        // add like other faults in its description.
        if (meta.values.contains(QStringLiteral("pane")) ? meta.pane == "panel"
                                                         : throw Error("KeyError: 'pane'")) {
            // The panels of adds still under way hold their rows too.
            int row = PLUGIN_PANEL_FIRST_ROW - 1;
            // Finds the highest row in use; the new panel goes one below it. Rows 5 and 7 taken
            // give 8, so a gap is not filled again, and with no panels the result is
            // PLUGIN_PANEL_FIRST_ROW.
            const auto hold_row = [&row](const IndicatorItem& other) {
                if (other.kind == "external" && other.external_state && other.external_state->panel_row)
                    row = std::max(row, *other.external_state->panel_row);
            };
            for (const ItemPtr& other : items) hold_row(*other);
            for (const auto& other : _pending_adds) hold_row(*other->record);
            row += 1;
            plot::PlotItem* panel = chart->plot_widget()->addPlot(row, 0);
            // Recorded right after its creation, so that if a later step throws, _refuse_add finds
            // the panel and removes it.
            record->panel = panel;
            state->panel_row = row;
            const QVariant height = meta.values.value(QStringLiteral("panel_height"));
            panel->setMaximumHeight(double(height.isValid() && !height.isNull() ? to_whole(height)
                                                                                 : PLUGIN_PANEL_HEIGHT));
            // The panel follows the candles' horizontal range, so the x positions counted from the
            // window's start line up in both plots.
            panel->setXLink(chart->candle_plot());
            panel->showGrid(false, true);
            panel->hideAxis(QStringLiteral("bottom"));
            panel->hideAxis(QStringLiteral("left"));
            panel->showAxis(QStringLiteral("right"));
            chart->apply_scale_look(panel);
            pending->target = panel;
        }
        // Each output is recorded as soon as it is made; if the third one throws, the first two
        // are known to the clean-up.
        for (const auto& [out_name, spec] : meta.outputs)
            state->render_objects.emplace_back(out_name, _make_external_render_object(pending->target, out_name, spec));

        // An id given in the config is kept, so a restored indicator remains the same one;
        // otherwise a new one is made.
        const QString given_id = config.value(QStringLiteral("indicator_id")).toString();
        record->indicator_id = given_id.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : given_id;
        state->plugin_hash = meta.plugin_hash;
        state->plugin_version = meta.version.isEmpty() ? QStringLiteral("1.0.0") : meta.version;
        state->api_version = meta.api_version;
        const QString old_hash = config.value(QStringLiteral("plugin_hash")).toString();
        const QVariant old_version_value = config.value(QStringLiteral("plugin_version"));
        const QString old_version = old_version_value.isNull() ? QString() : plugin_text(old_version_value);
        state->compat_warning = (!old_hash.isEmpty() && old_hash != meta.plugin_hash) ||
                                (!old_version.isEmpty() && old_version != meta.version);
        record->external = {{QStringLiteral("params"), state->params.to_map()},
                            {QStringLiteral("plugin_hash"), state->plugin_hash},
                            {QStringLiteral("plugin_version"), state->plugin_version},
                            {QStringLiteral("api_version"), state->api_version}};

        // The first values come before the indicator is shown: a plug-in that fails on them is not
        // added. They are asked for as a redraw asks (the window goes on while a worker runs the
        // plug-in); an answer given at once is taken here.
        const auto [bars, params] = _calc_input(*record);
        if (bars) {
            struct Call {
                bool asking = true;
                std::optional<PluginOutcome> at_once;
            };
            // The same handshake as in _redraw_external: an answer inside the call is put aside
            // and handled below, a later one goes to _settle_add.
            auto call = std::make_shared<Call>();
            state->calc_running = true;
            // Listed before the call, so that while the values are awaited its panel row counts as
            // taken and the record can be found.
            _pending_adds.push_back(pending);
            try {
                _source->calculate_async(name, bars, params, chart, [this, call, pending, bars = bars](PluginOutcome outcome) {
                    if (call->asking) {
                        call->at_once = std::move(outcome);
                        return;
                    }
                    _settle_add(pending, bars, std::move(outcome));
                });
            } catch (...) {
                // No answer will come, so the add leaves the list; the outer handler then takes
                // its drawings down.
                _forget_pending(*pending);
                throw;
            }
            call->asking = false;
            // True means the add is under way, not that the indicator is shown. The end is told
            // through `settled`.
            if (!call->at_once) return true;
            _forget_pending(*pending);
            state->calc_running = false;
            if (call->at_once->error) fail(*call->at_once->error);
            _draw_result(*record, bars, call->at_once->result);
        }
        // Joins only after a successful draw; an indicator that failed on its first values never
        // enters `items`.
        _join_added(*pending);
    } catch (const std::exception& error) {
        // Passed on: the add's popup tells it, or its caller through `failure`.
        const QString message = _refuse_add(*pending, error);
        if (failure) *failure = message;
        return false;
    }
    // Called after the try, so an exception from the callback is not taken for a failed add of an
    // indicator that is already on the chart.
    if (pending->settled) pending->settled(QString());
    return true;
}

void PluginIndicatorManager::_settle_add(const std::shared_ptr<PendingAdd>& pending, const frame::FramePtr& bars,
                                         PluginOutcome outcome) {
    // Off the pending list first, so the record is never both pending and a member of `items`. The
    // callback's own shared pointer keeps the add alive past this.
    _forget_pending(*pending);
    IndicatorItem& record = *pending->record;
    ExternalState& state = *record.external_state;
    state.calc_running = false;
    try {
        if (outcome.error) fail(*outcome.error);
        _draw_result(record, bars, outcome.result);
        _join_added(*pending);
    } catch (const std::exception& error) {
        // Passed on: the add's popup tells it, or its caller through `settled`.
        const QString message = _refuse_add(*pending, error);
        if (pending->settled) pending->settled(message);
        return;
    }
    // The caller of the add returned long ago, so the slot display is refreshed from here, on the
    // next turn of the event loop. With the chart as context, the timer does not fire once the
    // chart is destroyed.
    if (ChartHost* host = chart->backtest_app()) QTimer::singleShot(0, chart, [host] { host->_refresh_external_slot_ui(); });
    if (pending->settled) pending->settled(QString());
    // The chart moved to other bars while the values were on their way: they are asked for anew,
    // as a redraw that fell behind is.
    if (!std::exchange(state.calc_wanted, false)) return;
    // The indicator is a member by now, so a failure of this further run counts as an error on its
    // label and no longer refuses the add.
    try {
        _redraw_external(record);
    } catch (const std::exception& error) {
        // Passed on: the indicator's label shows it.
        _set_external_error(record, error);
    }
}

void PluginIndicatorManager::_forget_pending(const PendingAdd& pending) {
    // Matched by address, and an absent entry is no error. The list's pointer may be the last but
    // one, so the caller must hold its own while it goes on using the add.
    _pending_adds.erase(std::remove_if(_pending_adds.begin(), _pending_adds.end(),
                                       [&](const auto& held) { return held.get() == &pending; }),
                        _pending_adds.end());
}

void PluginIndicatorManager::_join_added(PendingAdd& pending) {
    IndicatorItem& record = *pending.record;
    // The label's dot takes the first colour an output declares, or the default when none does.
    QString colour = QString::fromUtf8(PLUGIN_DEFAULT_COLOR);
    for (const auto& [out_name, spec] : pending.meta.outputs) {
        (void)out_name;
        const QString c = spec.value(QStringLiteral("color")).toString();
        if (!c.isEmpty()) {
            colour = c;
            break;
        }
    }
    const QString text = _external_base_label_text(record, &pending.meta);
    record.label_item = _create_label(text, QColor(colour), pending.target->getViewBox(), record.panel != nullptr,
                                      record.indicator_id);
    if (record.label_item && record.label_item->_label_widget) {
        // Plug-in names and parameter texts must show as typed, here as in _set_external_label, so
        // markup in them is not interpreted.
        record.label_item->_label_widget->setTextFormat(Qt::PlainText);
        record.label_item->_label_widget->setText(ui_text(text));
    }
    // Membership is what makes the indicator real: redraws take their weak pointer from this list
    // and _take_outcome checks it.
    items.push_back(pending.record);
    // Runs after the record has joined, so the new label is placed with the others. A label in its
    // own panel does not share the candles' space.
    if (!record.panel) _update_overlay_label_positions();
}

QString PluginIndicatorManager::_refuse_add(PendingAdd& pending, const std::exception& error) {
    IndicatorItem& record = *pending.record;
    IndicatorItem leftover;
    leftover.external_state = record.external_state;
    leftover.panel = record.panel;
    // Drawings go before the panel, since taking them off needs the plot they are on.
    _remove_external_render_objects(leftover);
    // The pointer is cleared in the same step, so the record does not keep a panel that is about
    // to be deleted.
    if (plot::PlotItem* panel = std::exchange(record.panel, nullptr)) {
        try {
            chart->plot_widget()->removeItem(panel);
            panel->deleteLater();
        } catch (const std::exception&) {
            log_caught_failure("removing a failed plug-in indicator's panel");
        }
    }
    const QString display = pending.meta.name.isEmpty() ? record.name : pending.meta.name;
    const QString message = QStringLiteral("Chỉ báo ") + display + QStringLiteral(" lỗi: ") +
                            QString::fromUtf8(error.what());
    if (pending.popup && chart->backtest_app()) {
        try {
            // Plug-in text shown as it stands: a message with markup goes out escaped.
            QString shown = ui_text(message);
            // Escaped only when both brackets occur: `a < b` stays as it is, `<b>x</b>` shows its
            // tags as text.
            if (shown.contains('<') && shown.contains('>')) shown = shown.toHtmlEscaped();
            chart->backtest_app()->show_popup(shown);
        } catch (const std::exception&) {
            log_caught_failure("showing a plug-in indicator's failure");
        }
    }
    // Callers get the bare error; the sentence around it, with the indicator's name, is for the
    // popup.
    return QString::fromUtf8(error.what());
}

std::vector<const IndicatorItem*> PluginIndicatorManager::_records_awaiting_first_values() const {
    std::vector<const IndicatorItem*> out;
    // The pointers are borrowed from the pending adds and last only until an add settles or is
    // refused.
    for (const auto& pending : _pending_adds)
        if (pending->saved) out.push_back(pending->record.get());
    return out;
}

// Takes every drawing of the item off its plot and deletes it. Calling it again does nothing, as
// the list is empty afterwards.
void PluginIndicatorManager::_remove_external_render_objects(IndicatorItem& item) {
    ExternalState* state = state_of(item);
    if (!state) return;
    for (auto& [name, ro] : state->render_objects) {
        (void)name;
        // The plot noted at creation comes first, because candle colours sit on the candle plot
        // even for an indicator with a panel.
        plot::PlotItem* plot = ro.target ? ro.target : (item.panel ? item.panel : chart->candle_plot());
        for (QGraphicsItem* object : ro.objects) {
            if (!object) continue;
            try {
                if (!plot) throw Error("no plot");
                plot->removeItem(object);
            } catch (const std::exception&) {
                log_caught_failure("removing a plug-in drawing from its plot");
                // If the plot cannot release the item, it is taken from the scene directly, so
                // that it is out of the scene before it is deleted.
                try {
                    if (QGraphicsScene* scene = object->scene()) scene->removeItem(object);
                } catch (const std::exception&) {
                    log_caught_failure("removing a plug-in drawing from its scene");
                }
            }
            // An item that is also a QObject may still have events queued, so it is deleted from
            // the event loop; a plain item has no such means and is deleted here.
            if (QGraphicsObject* graphics = object->toGraphicsObject())
                graphics->deleteLater();
            else
                delete object;
        }
        // Clears every pointer to the deleted items, so nothing reaches them through a render
        // object.
        ro.objects.clear();
        ro.main = nullptr;
        ro.upper = ro.lower = nullptr;
    }
    state->render_objects.clear();
}

void PluginIndicatorManager::remove_record(const ItemPtr& record) {
    // Give the record a one-off id so the removal matches it alone, then restore it.
    const QString kept = record->indicator_id;
    // The prefix and the fresh UUID match no ordinary id, so a second record that carries the same
    // id stays on the chart.
    record->indicator_id = QStringLiteral("\x01removing:") + QUuid::createUuid().toString();
    try {
        remove_indicator(record->indicator_id);
    } catch (...) {
        // The id is put back on failure too, since the record may still be on the chart and must
        // be found under its own id.
        record->indicator_id = kept;
        throw;
    }
    record->indicator_id = kept;
}

}  // namespace tessaro::indicators
