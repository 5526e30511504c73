// Plug-in indicators on a chart: the plot objects of each output type, the label and its error
// state, the redraw over the window, adding (with its failure path) and removal.
#include "plugin_chart_fixtures.h"

#include "indicators/dialog/plugin_values.h"
#include "widgets/custom_popup.h"

#include "platform/plot/bar_item.h"
#include "platform/plot/fill_between_item.h"
#include "platform/plot/layout_widget.h"
#include "platform/plot/scatter_item.h"

#include <QCoreApplication>
#include <QFrame>
#include <QGraphicsGridLayout>
#include <QLabel>
#include <gtest/gtest.h>

#include <limits>

namespace tessaro::indicators::test {
namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double INF = std::numeric_limits<double>::infinity();

OrderedConfig spec(std::initializer_list<std::pair<QString, QVariant>> entries) { return OrderedConfig(entries); }

// One numeric series per name, n values long, all alike. Passing a different n than the bars
// handed over gives a series of the wrong length.
PluginResult constant(std::vector<QString> names, long long n, double value = 1.0) {
    PluginResult r;
    for (const QString& name : names) r.emplace_back(name, numbers(std::vector<double>(size_t(n), value)));
    return r;
}

TEST(PluginRenderObjects, EachOutputTypeMakesItsObjects) {
    PluginChart f;
    auto& m = f.manager();
    // A plot apart from the candle plot, so the target check can tell an output drawn where it was
    // asked from one sent to the candles.
    plot::PlotItem* panel = f.chart.plot_widget()->addPlot(12, 0);
    struct Case {
        OrderedConfig spec;
        size_t objects;
        bool candle_target;
    };
    // A band takes three objects, its two edge curves and the fill between them; the others take
    // one. Candle colours go to the candle plot whichever plot was asked for.
    const Case cases[] = {
        {spec({}), 1, false},
        {spec({{"type", "histogram"}}), 1, false},
        {spec({{"type", "marker"}}), 1, false},
        {spec({{"type", "band"}, {"upper", "u"}, {"lower", "l"}}), 3, false},
        {spec({{"type", "hline"}}), 1, false},
        {spec({{"type", "candle_color"}}), 1, true},
    };
    for (const Case& c : cases) {
        const ExternalRenderObject ro = m._make_external_render_object(panel, "out", c.spec);
        SCOPED_TRACE(ro.type.toStdString());
        EXPECT_EQ(ro.objects.size(), c.objects);
        EXPECT_EQ(ro.target, c.candle_target ? f.chart.candle_plot() : panel);
        // The main object is the last one made: the fill of a band, and the sole object of the
        // other types.
        EXPECT_EQ(ro.main, ro.objects.back());
    }
    // With an empty spec the defaults show: a solid line of width 1.5 in #2196f3.
    const ExternalRenderObject line = m._make_external_render_object(panel, "out", spec({}));
    EXPECT_EQ(line.type, "line");
    const QPen pen = static_cast<plot::CurveItem*>(line.main)->pen();
    EXPECT_EQ(pen.color().name(), "#2196f3");
    EXPECT_DOUBLE_EQ(pen.widthF(), 1.5);
    EXPECT_EQ(pen.style(), Qt::SolidLine);

    const ExternalRenderObject band = m._make_external_render_object(panel, "b", spec({{"type", "band"}, {"upper", "u"}, {"lower", "l"}}));
    EXPECT_EQ(band.objects[0], band.upper);
    EXPECT_EQ(band.objects[1], band.lower);
    EXPECT_NE(dynamic_cast<plot::FillBetweenItem*>(band.main), nullptr);

    const ExternalRenderObject colours = m._make_external_render_object(panel, "c", spec({{"type", "candle_color"}}));
    EXPECT_DOUBLE_EQ(colours.main->zValue(), 3.2);

    const ExternalRenderObject hline = m._make_external_render_object(panel, "h", spec({{"type", "hline"}}));
    // Kept out of the plot's bounds, so a distant level does not stretch the visible range.
    EXPECT_TRUE(ignores_bounds(hline.main));
    EXPECT_DOUBLE_EQ(static_cast<plot::InfiniteLine*>(hline.main)->value(), 0.0);
    EXPECT_EQ(static_cast<plot::InfiniteLine*>(hline.main)->pen().style(), Qt::DashLine);
    // A missing style gives a dashed level, as above, but a style given as empty text gives a
    // solid one. The value may be text: "1.5" is read as 1.5.
    const ExternalRenderObject plain =
        m._make_external_render_object(panel, "h", spec({{"type", "hline"}, {"style", ""}, {"value", "1.5"}}));
    EXPECT_EQ(static_cast<plot::InfiniteLine*>(plain.main)->pen().style(), Qt::SolidLine);
    EXPECT_DOUBLE_EQ(static_cast<plot::InfiniteLine*>(plain.main)->value(), 1.5);

    try {
        // Type names are matched with their case, so "Line" is not "line".
        m._make_external_render_object(panel, "x", spec({{"type", "Line"}}));
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_STREQ(e.what(), "Output type không hỗ trợ: Line");
    }
}

TEST(PluginRenderObjects, BandAlphaAndPenStyles) {
    PluginChart f;
    // Opacity is an alpha on the 0 to 255 scale, not a fraction: it is held within that range and
    // its decimals are cut off, so 45.9 gives 45 and 0.5 gives 0. The invalid value stands for a
    // spec without the key, which gives 45.
    const std::pair<QVariant, int> alphas[] = {{300, 255}, {-20, 0}, {45.9, 45}, {0.5, 0}, {QVariant(), 45}};
    for (const auto& [opacity, alpha] : alphas) {
        OrderedConfig s = spec({{"type", "band"}, {"upper", "u"}, {"lower", "l"}});
        if (opacity.isValid()) s.insert("opacity", opacity);
        const auto ro = f.manager()._make_external_render_object(f.chart.candle_plot(), "b", s);
        EXPECT_EQ(static_cast<plot::FillBetweenItem*>(ro.main)->brush().color().alpha(), alpha) << opacity.toString().toStdString();
    }
    // Words are trimmed and compared without case, and an unknown one falls back to solid.
    // "dash-dot" is unknown because the accepted spelling is "dashdot".
    const std::pair<const char*, Qt::PenStyle> styles[] = {
        {" Dotted ", Qt::DotLine}, {"dash-dot", Qt::SolidLine}, {"dashdot", Qt::DashDotLine},
        {"DASHED", Qt::DashLine},  {"", Qt::SolidLine},         {"wiggly", Qt::SolidLine}};
    for (const auto& [word, style] : styles)
        EXPECT_EQ(PluginIndicatorManager::_external_pen_style(QString::fromUtf8(word)), style) << word;
}

TEST(PluginLabel, ValueTextsFollowThePluginLanguage) {
    // The texts are those of Python's str(): a float keeps its ".0" while an integer has none, and
    // truth values are capitalised. The switch to an exponent is checked at its edges, with 0.0001
    // written out but 1e-05 and 1e16 not.
    const std::pair<QVariant, const char*> cases[] = {
        {20.0, "20.0"}, {2.5, "2.5"},     {1e-05, "1e-05"},  {1e16, "1e+16"}, {0.0001, "0.0001"},
        {14, "14"},     {true, "True"},   {false, "False"},  {"abc", "abc"},  {-0.25, "-0.25"},
        {123456.0, "123456.0"}, {1.5e-7, "1.5e-07"}};
    for (const auto& [value, text] : cases) EXPECT_EQ(plugin_text(value), text);
}

// Prepares the plug-in but adds nothing; each test makes its own add. The period parameter has a
// label and k has none, so the label text can show both ways of naming a parameter.
struct AddedPlugin : ::testing::Test {
    PluginChart f;
    void SetUp() override {
        f.source().metas["USER_LINE"] =
            make_meta("USER_LINE", "overlay", {{"line", spec({{"color", "#123456"}})}},
                      {spec({{"name", "period"}, {"default", 14}, {"label", "Period"}}),
                       spec({{"name", "k"}, {"default", 2.0}})});
        f.returns([](long long n) { return constant({"line"}, n, 3.0); });
    }
};

TEST_F(AddedPlugin, LabelTextParamsOrderAndWarning) {
    // The name is given in lower case and still finds USER_LINE. The period overrides its default
    // of 14, k is left to its default, and extra is not declared by the plug-in.
    ASSERT_TRUE(f.manager().add_indicator({{"name", "user_line"}, {"params", QVariantMap{{"period", 20}, {"extra", 1}}}}));
    IndicatorItem& item = *f.manager().items.back();
    EXPECT_EQ(item.kind, "external");
    // A UUID written without braces has 36 characters.
    EXPECT_EQ(item.indicator_id.size(), 36);
    // Declared parameters come first in the order of the metadata, followed by saved ones it does
    // not declare.
    EXPECT_EQ(f.state().params.keys(), (QStringList{"period", "k", "extra"}));
    // A parameter appears under its label, or under its name when it has none. The undeclared
    // extra is kept in the parameters but left out of the text.
    EXPECT_EQ(f.manager()._external_base_label_text(item), "line · Period=20, k=2.0");
    EXPECT_EQ(item.label_item->_label_widget->textFormat(), Qt::PlainText);
    f.state().compat_warning = true;
    EXPECT_EQ(f.manager()._external_base_label_text(item), "line · Period=20, k=2.0  ⚠ version changed");
    // A blank record has no plug-in to name, so a fixed word is used.
    IndicatorItem bare;
    EXPECT_EQ(f.manager()._external_base_label_text(bare), "Custom");

    // Compatibility is compared as text.
    const std::pair<QVariantMap, bool> compat[] = {
        {{{"plugin_version", "1.0"}}, true},
        {{{"plugin_hash", "hash-1"}, {"plugin_version", "1.0.0"}}, false},
        {{{"plugin_hash", "other"}}, true},
        {{{"plugin_hash", ""}, {"plugin_version", ""}}, false},
    };
    // The records pile up on the chart, so the one just added is read from the back.
    for (const auto& [extra, warns] : compat) {
        IndicatorConfig c{{"name", "USER_LINE"}};
        c.insert(extra);
        ASSERT_TRUE(f.manager().add_indicator(c));
        EXPECT_EQ(f.manager().items.back()->external_state->compat_warning, warns);
    }
    f.source().metas["USER_LINE"].version = "2";
    // The saved version is a number here and the plug-in's is text; as text both are "2".
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_LINE"}, {"plugin_version", 2}}));
    EXPECT_FALSE(f.manager().items.back()->external_state->compat_warning);
}

TEST_F(AddedPlugin, FailuresCountPauseAndClear) {
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_LINE"}}));
    IndicatorItem& item = *f.manager().items.back();
    const QString base = f.manager()._external_base_label_text(item);
    const QString long_error(300, 'x');
    // Five failures in a row pause the plug-in. The label shows the first 110 characters of the
    // message, while the state keeps all 300.
    for (int i = 1; i <= 5; ++i) {
        f.manager()._set_external_error(item, Error(long_error.toStdString()));
        const QString expected = "⚠ " + base + (i == 5 ? " · PAUSED" : "") + " · " + long_error.left(110);
        EXPECT_EQ(item.label_item->_label_widget->text(), expected);
        EXPECT_EQ(f.state().runtime_disabled, i == 5);
    }
    EXPECT_EQ(f.state().error_message, long_error);
    EXPECT_TRUE(item.label_item->_color_dot->styleSheet().contains("#ef5350"));
    // Paused: its drawn values are gone and the plug-in no longer runs.
    auto* curve = static_cast<plot::CurveItem*>(f.state().render_objects[0].second.main);
    EXPECT_TRUE(curve->getData().first.isEmpty());
    // The count must stay the same across the redraw: a paused plug-in is skipped before the
    // source is asked.
    const size_t calls = f.source().bar_counts.size();
    f.manager()._redraw_external(item);
    EXPECT_EQ(f.source().bar_counts.size(), calls);

    // Clearing resets the count and the text but does not resume the plug-in, so the dot stays
    // red.
    f.manager()._clear_external_error(item);
    EXPECT_EQ(item.label_item->_label_widget->text(), base);
    EXPECT_EQ(f.state().error_count, 0);
    EXPECT_TRUE(f.state().runtime_disabled);
    EXPECT_TRUE(item.label_item->_color_dot->styleSheet().contains("#ef5350"));

    // Without a label the failures still count.
    IndicatorItem unlabelled;
    unlabelled.name = "USER_LINE";
    f.manager()._set_external_error(unlabelled, QString("boom"));
    EXPECT_EQ(unlabelled.external_state->error_count, 1);
}

TEST_F(AddedPlugin, RedrawWindowAndLineFilter) {
    struct Case {
        int rows;
        long long start, length;
        long long bars_handed, points;
    };
    // The plug-in gets the bars from the first one up to the window's end, not the window alone:
    // start 400 and length 80 hand over 480 of 500. A negative start counts as 0, and a window
    // reaching past the data stops at it, so 50 + 80 over 100 bars hands over 100 and draws 50
    // points.
    const Case cases[] = {{500, 400, 80, 480, 80}, {60, -5, 60, 60, 60}, {100, 50, 80, 100, 50}};
    for (const Case& c : cases) {
        // Each case needs its own bar count and so its own chart; the fixture's chart only lends
        // its metadata.
        PluginChart g(c.rows, c.start, c.length);
        g.source().metas = f.source().metas;
        g.returns([](long long n) { return constant({"line"}, n, 3.0); });
        ASSERT_TRUE(g.manager().add_indicator({{"name", "USER_LINE"}}));
        EXPECT_EQ(g.source().bar_counts.back(), c.bars_handed);
        const auto [x, y] = static_cast<plot::CurveItem*>(g.state().render_objects[0].second.main)->getData();
        EXPECT_EQ(x.size(), c.points);
        if (!x.isEmpty()) {
            // Positions count from the window's first bar, not from the first bar of the data.
            EXPECT_EQ(x.front(), 0.0);
        }
    }
    // Non-finite values are dropped.
    f.returns([](long long n) {
        std::vector<double> v(size_t(n), NaN);
        // The window starts at row 100, so these rows are x 0 to 3. With NaN at x 1 and infinity
        // at x 3 dropped, the points left are (0, 1) and (2, 3), and the gap keeps its place.
        v[100] = 1, v[101] = NaN, v[102] = 3, v[103] = INF;
        return PluginResult{{"line", numbers(v)}};
    });
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_LINE"}}));
    const auto [x, y] = static_cast<plot::CurveItem*>(f.state(0).render_objects[0].second.main)->getData();
    EXPECT_EQ(x, (plot::Vec{0, 2}));
    EXPECT_EQ(y, (plot::Vec{1, 3}));
}

TEST(PluginRedraw, MessagesInCheckOrder) {
    PluginChart f;
    f.source().metas["USER_B"] = make_meta("USER_B", "overlay", {{"b", spec({{"type", "band"}, {"upper", "upper"}, {"lower", "lower"}})}});
    f.returns([](long long n) { return constant({"upper", "lower"}, n); });
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_B"}}));
    IndicatorItem& item = *f.manager().items.back();
    // Redraws directly and returns the text of the exception, or an empty text when none is
    // thrown. Going through redraw_all would send the failure to the label instead.
    auto message = [&]() -> std::string {
        try {
            f.manager()._redraw_external(item);
        } catch (const std::exception& e) {
            return e.what();
        }
        return "";
    };
    // A null result means that the plug-in did not return a dict.
    f.source().result = [](const frame::FramePtr&, const QVariantMap&) { return nullptr; };
    EXPECT_EQ(message(), "calculate/update phải trả dict");
    f.returns([](long long) { return PluginResult{}; });
    // Missing names are listed in alphabetical order, although the metadata requires upper before
    // lower.
    EXPECT_EQ(message(), "Thiếu output: lower, upper");
    f.returns([](long long n) { return constant({"upper"}, n); });
    EXPECT_EQ(message(), "Thiếu output: lower");
    // Both series are one value short and the first required one is reported. The length asked for
    // is 180, the window's end at 100 + 80, not the chart's 200 bars.
    f.returns([](long long n) { return constant({"upper", "lower"}, n - 1); });
    EXPECT_EQ(message(), "Output 'upper' phải có 180 giá trị");
    // An empty window stops silently; an unknown plug-in fails before that check.
    f.chart.set_plot_data(f.chart.bars()->slice(0, 0));
    EXPECT_EQ(message(), "");
    f.source().metas.clear();
    EXPECT_EQ(message(), "Plugin không còn tồn tại. Hãy Reload hoặc bật lại plugin.");
}

TEST(PluginRedraw, HistogramMarkerHlineAndCandleColours) {
    PluginChart f(10, 6, 4);  // bars 6..9 at x 0..3
    f.source().metas["USER_ALL"] = make_meta(
        "USER_ALL", "overlay",
        {{"hist", spec({{"type", "histogram"}, {"baseline", 2.0}})},
         {"sig", spec({{"type", "marker"}, {"signal", true}})},
         {"val", spec({{"type", "marker"}})},
         {"lvl", spec({{"type", "hline"}})},
         {"col", spec({{"type", "candle_color"}})}});
    // The colour series has four values, as many as the window shows, but a series must cover all
    // ten bars handed over, so the add fails on it.
    f.returns([](long long n) {
        EXPECT_EQ(n, 10);
        return PluginResult{
            {"hist", numbers({0, 0, 0, 0, 0, 0, 3, NaN, 1, INF})},
            {"sig", numbers({0, 0, 0, 0, 0, 0, 0, 1, 0, 2})},
            {"val", numbers({0, 0, 0, 0, 0, 0, NaN, 5.0, NaN, NaN})},
            {"lvl", numbers({0, 0, 0, 0, 7.5, NaN, NaN, NaN, NaN, NaN})},
            {"col", generic({true, 1.5, -2, "red"})}};
    });
    // The candle colour series is generic: the wrong length fails, a full one passes.
    const size_t own_bars = items_of<plot::BarItem>(f.chart.candle_plot()).size();
    EXPECT_FALSE(f.manager().add_indicator({{"name", "USER_ALL"}}));
    ASSERT_EQ(f.host.popups.size(), 1u);
    EXPECT_EQ(f.host.popups[0], "Chỉ báo all lỗi: Output 'col' phải có 10 giá trị");
    EXPECT_TRUE(f.manager().items.empty());
    EXPECT_EQ(items_of<plot::BarItem>(f.chart.candle_plot()).size(), own_bars);

    f.returns([](long long) {
        return PluginResult{
            {"hist", numbers({0, 0, 0, 0, 0, 0, 3, NaN, 1, INF})},
            {"sig", numbers({0, 0, 0, 0, 0, 0, 0, 1, 0, 2})},
            {"val", numbers({0, 0, 0, 0, 0, 0, NaN, 5.0, NaN, NaN})},
            {"lvl", numbers({0, 0, 0, 0, 7.5, NaN, NaN, NaN, NaN, NaN})},
            {"col", generic({0, 0, 0, 0, 0, 0, true, 1.5, "", "#zz"})}};
    });
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_ALL"}}));
    const auto& ro = f.state().render_objects;
    const auto& hist = static_cast<plot::BarItem*>(ro[0].second.main)->opts();
    // Heights are measured from the baseline of 2: the value 3 gives 1 and the value 1 gives -1.
    // NaN and infinity count as 0 and give -2, so the bars stay aligned with the window's rows.
    EXPECT_EQ(*hist.height, (plot::Vec{1, -2, -1, -2}));
    EXPECT_EQ(*hist.y0, (plot::Vec{2, 2, 2, 2}));
    const auto sig = static_cast<plot::ScatterItem*>(ro[1].second.main)->points();
    // With signal set, a value other than zero marks its bar at the close price, and the size of
    // the value does not matter. Rows 7 and 9 are x 1 and 3.
    ASSERT_EQ(sig.size(), 2);
    EXPECT_EQ(sig[0].pos.x(), 1);
    EXPECT_DOUBLE_EQ(sig[0].pos.y(), f.chart.bars()->column("close").as_double(7));
    EXPECT_EQ(sig[1].pos.x(), 3);
    const auto val = static_cast<plot::ScatterItem*>(ro[2].second.main)->points();
    // Without signal the value itself is the height of the marker, and NaN draws nothing, which
    // leaves row 7 at (1, 5).
    ASSERT_EQ(val.size(), 1);
    EXPECT_EQ(val[0].pos, QPointF(1, 5.0));
    // The level follows the last finite value of the whole series. Here it stands in row 4, before
    // the window's first row 6, with NaN after it.
    EXPECT_DOUBLE_EQ(static_cast<plot::InfiniteLine*>(ro[3].second.main)->value(), 7.5);
    const auto& col = static_cast<plot::BarItem*>(ro[4].second.main)->opts();
    ASSERT_EQ(col.brushes->size(), 4);
    // The four brushes belong to rows 6 to 9: true, a positive number, an empty text and a text
    // that is no colour. The last two leave the candle as it is through a fully transparent brush.
    EXPECT_EQ((*col.brushes)[0].color().name(), "#8e24aa");
    EXPECT_EQ((*col.brushes)[1].color().name(), "#26a69a");
    EXPECT_EQ((*col.brushes)[2].color().alpha(), 0);
    EXPECT_EQ((*col.brushes)[3].color().alpha(), 0);
    EXPECT_EQ(ro[4].second.target, f.chart.candle_plot());
}

TEST(PluginRedraw, ColourRulesForCandles) {
    PluginChart f(4, 0, 4);
    f.source().metas["USER_C"] = make_meta("USER_C", "overlay", {{"c", spec({{"type", "candle_color"}})}});
    // A truth value is judged before numbers, otherwise true would count as a positive 1 and turn
    // green. Positive numbers are green, negative ones red, and a text is read as a colour. Zero,
    // NaN, null, empty text, "None" and unreadable text give a transparent brush.
    const std::pair<QVariant, QColor> cases[] = {
        {true, QColor("#8E24AA")}, {false, QColor(0, 0, 0, 0)}, {0, QColor(0, 0, 0, 0)}, {NaN, QColor(0, 0, 0, 0)},
        {1.5, QColor("#26A69A")},  {-2, QColor("#EF5350")},     {"red", QColor("red")},  {"", QColor(0, 0, 0, 0)},
        {"None", QColor(0, 0, 0, 0)}, {"#zz", QColor(0, 0, 0, 0)}, {QVariant(), QColor(0, 0, 0, 0)}};
    for (const auto& [value, colour] : cases) {
        // The value is copied into the function because the source keeps it after this step of the
        // loop.
        f.returns([v = value](long long) { return PluginResult{{"c", generic({v, v, v, v})}}; });
        // Takes off the record of the case before, so that state() reads the new one at index 0.
        // On the first case there is nothing to remove.
        f.manager().remove_indicator(std::nullopt, QString("USER_C"));
        ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_C"}})) << value.toString().toStdString();
        const auto& opts = static_cast<plot::BarItem*>(f.state().render_objects[0].second.main)->opts();
        // Compared with alpha: by name alone, a transparent black would pass for an opaque one.
        EXPECT_EQ((*opts.brushes)[0].color().rgba(), colour.rgba()) << value.toString().toStdString();
    }
}

TEST(PluginAdd, PanelRowsHeightAndFailurePath) {
    PluginChart f;
    // The first output has an empty colour, so the label's dot must take the colour of the second,
    // #00ff00.
    f.source().metas["USER_P"] = make_meta("USER_P", "panel", {{"line", spec({{"color", ""}})}, {"c", spec({{"type", "candle_color"}, {"color", "#00ff00"}})}});
    f.returns([](long long n) {
        PluginResult r = constant({"line"}, n);
        r.emplace_back("c", numbers(std::vector<double>(size_t(n), 1.0)));
        return r;
    });
    const size_t own_bars = items_of<plot::BarItem>(f.chart.candle_plot()).size();
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_P"}}));
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_P"}}));
    // Panels stack downwards from row 10, one row for each record.
    EXPECT_EQ(*f.state(0).panel_row, 10);
    EXPECT_EQ(*f.state(1).panel_row, 11);
    EXPECT_EQ(f.manager().items[0]->panel->maximumHeight(), 105);
    EXPECT_TRUE(f.manager().items[0]->panel->isAxisShown("right"));
    EXPECT_FALSE(f.manager().items[0]->panel->isAxisShown("left"));
    EXPECT_TRUE(f.manager().items[0]->label_item->_color_dot->styleSheet().contains("#00ff00"));
    // The candle colours sit on the candle plot and leave with their record.
    EXPECT_EQ(items_of<plot::BarItem>(f.chart.candle_plot()).size(), own_bars + 2);
    // Frees row 10 while row 11 stays in use, which sets up the row check below.
    f.manager().remove_indicator(f.manager().items[0]->indicator_id);
    EXPECT_EQ(items_of<plot::BarItem>(f.chart.candle_plot()).size(), own_bars + 1);
    // Rows freed below the largest are not reused.
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_P"}}));
    // One more than the largest row in use, 11, although row 10 is free.
    EXPECT_EQ(*f.manager().items.back()->external_state->panel_row, 12);

    // A height given as text is accepted when it reads as a whole number; "8.5" further down does
    // not, and the add fails.
    f.source().metas["USER_P"].values.insert("panel_height", "80");
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_P"}}));
    EXPECT_EQ(f.manager().items.back()->panel->maximumHeight(), 80);
    // Taken before the failing add: afterwards the layout and the list must be as they were, with
    // no empty panel left behind.
    const int layout_count = f.chart.plot_widget()->gridLayout()->count();
    const size_t count = f.manager().items.size();
    f.source().metas["USER_P"].values.insert("panel_height", "8.5");
    EXPECT_FALSE(f.manager().add_indicator({{"name", "USER_P"}}));
    EXPECT_EQ(f.manager().items.size(), count);
    EXPECT_EQ(f.chart.plot_widget()->gridLayout()->count(), layout_count);
    ASSERT_EQ(f.host.popups.size(), 1u);
    EXPECT_TRUE(f.host.popups[0].startsWith("Chỉ báo p lỗi: "));
}

TEST(PluginAdd, NotReadyMarkupAndIds) {
    PluginChart f;
    f.source().metas["USER_M"] = make_meta("USER_M", "overlay", {{"line", spec({})}});
    f.source().metas["USER_M"].name = "<b>bold</b>";
    f.returns([](long long) -> PluginResult { throw Error("<i>bad</i>"); });
    EXPECT_FALSE(f.manager().add_indicator({{"name", "USER_M"}}));
    ASSERT_EQ(f.host.popups.size(), 1u);
    // The popup text has its markup escaped, both in the plug-in's name and in the error, so
    // neither can format the message. The label needs no escaping because it shows plain text, as
    // checked below.
    EXPECT_EQ(f.host.popups[0], "Chỉ báo &lt;b&gt;bold&lt;/b&gt; lỗi: &lt;i&gt;bad&lt;/i&gt;");

    f.returns([](long long n) { return constant({"line"}, n); });
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_M"}, {"indicator_id", "keep-me"}}));
    // An empty identifier counts as missing and a new one is made, while a given one is kept.
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_M"}, {"indicator_id", ""}}));
    EXPECT_EQ(f.manager().items[0]->indicator_id, "keep-me");
    EXPECT_EQ(f.manager().items[1]->indicator_id.size(), 36);
    EXPECT_EQ(f.manager().items[0]->label_item->_label_widget->text(), "<b>bold</b>");
    EXPECT_EQ(f.manager().items[0]->label_item->_label_widget->textFormat(), Qt::PlainText);

    f.chart.set_plot_data(f.chart.bars()->slice(0, 0));
    // With an empty window there is nothing to draw yet: the add is refused without a popup, so
    // the single popup is still the one from the failure above.
    EXPECT_FALSE(f.manager().add_indicator({{"name", "USER_M"}}));
    EXPECT_EQ(f.host.popups.size(), 1u);
    EXPECT_EQ(f.manager().items.size(), 2u);
}

TEST(PluginAdd, LaterFailuresGoToTheLabelOnly) {
    PluginChart f;
    f.source().metas["USER_M"] = make_meta("USER_M", "overlay", {{"line", spec({})}});
    f.returns([](long long n) { return constant({"line"}, n); });
    ASSERT_TRUE(f.manager().add_indicator({{"name", "USER_M"}}));
    // Swapped after a successful add, so the failure comes from a redraw. redraw_all catches it
    // and counts it on the record, and the record stays on the chart.
    f.returns([](long long) -> PluginResult { throw Error("later"); });
    f.manager().redraw_all();
    EXPECT_TRUE(f.host.popups.empty());
    EXPECT_EQ(f.state().error_count, 1);
    EXPECT_TRUE(f.manager().items[0]->label_item->_label_widget->text().endsWith(" · later"));
    // One good redraw is enough to reset the count and bring back the plain label.
    f.returns([](long long n) { return constant({"line"}, n); });
    f.manager().redraw_all();
    EXPECT_EQ(f.state().error_count, 0);
    EXPECT_EQ(f.manager().items[0]->label_item->_label_widget->text(), "m");
}

// First values that come from the event loop, as the registry's worker gives them: the add joins
// the chart only with them (saved meanwhile), a failure then takes its plot objects off with the
// popup, and the callers keep what the trader had: a restore keeps the entry for the next save,
// an edit puts the old settings back.
TEST(PluginAdd, AnAddWhoseValuesComeLaterJoinsWithThemAndItsCallersKeepWhatTheTraderHad) {
    PluginChart f;
    f.source().metas["USER_A"] = make_meta("USER_A", "panel", {{"line", spec({})}});
    f.source().answers_later = true;
    // Parameter p = 2 fails.
    f.source().result = [](const frame::FramePtr& bars, const QVariantMap& params) {
        // Thrown inside the calculation, so with late answers it reaches the manager through the
        // event loop, after add_indicator has already returned true.
        if (params.value("p").toInt() == 2) throw Error("boom");
        return std::make_shared<const PluginResult>(constant({"line"}, bars->height()));
    };
    PluginIndicatorManager& m = f.manager();
    // Runs the event loop more than once because an answer can start another calculation: in the
    // edit below, the failure of the new settings adds the old ones, which wait for an answer of
    // their own.
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    };
    const int layout_count = f.chart.plot_widget()->gridLayout()->count();

    ASSERT_TRUE(m.add_indicator({{"name", "USER_A"}, {"params", QVariantMap{{"p", 1}}}}));
    // Accepted but not yet on the chart. The configurations to save already include it, so a save
    // made in between does not lose the indicator.
    EXPECT_TRUE(m.items.empty());
    ASSERT_EQ(m.get_serializable_configs().size(), 1u);
    EXPECT_EQ(m.get_serializable_configs()[0].value("name").toString(), "USER_A");
    settle();
    ASSERT_EQ(m.items.size(), 1u);
    ASSERT_NE(m.items[0]->label_item, nullptr);
    // Still one: the entry must not be saved both as a waiting add and as a record.
    EXPECT_EQ(m.get_serializable_configs().size(), 1u);
    const QString first_id = m.items[0]->indicator_id;

    // A failing add: nothing of it stays, the popup tells it.
    ASSERT_TRUE(m.add_indicator({{"name", "USER_A"}, {"params", QVariantMap{{"p", 2}}}}));
    settle();
    EXPECT_EQ(m.items.size(), 1u);
    // The one extra entry is the panel of the first add; the panel of the failed add is gone.
    EXPECT_EQ(f.chart.plot_widget()->gridLayout()->count(), layout_count + 1);
    EXPECT_EQ(f.host.popups, std::vector<QString>{"Chỉ báo a lỗi: boom"});
    EXPECT_EQ(m.get_serializable_configs().size(), 1u);

    // A restored entry that fails later is kept for the next save.
    std::vector<OrderedConfig> saved{OrderedConfig{{"name", "USER_A"}, {"indicator_id", "r-1"}, {"params", QVariantMap{{"p", 2}}}}};
    m.load_and_add_indicators(saved);
    settle();
    ASSERT_EQ(m.deferred_external_configs.size(), 1u);
    EXPECT_EQ(m.deferred_external_configs[0].value("indicator_id").toString(), "r-1");
    // Emptied so that the restored entry plays no part in the edit that follows.
    m.deferred_external_configs.clear();

    // An edit whose new settings fail later puts the old ones back and says so.
    f.host.popups.clear();
    // Takes the identifier, then the new settings, then the old ones to fall back on. It returns
    // true because the new add was accepted, although its values fail later; the old record has
    // already left the chart by then.
    EXPECT_TRUE(m._replace_indicator(first_id, {{"name", "USER_A"}, {"indicator_id", first_id}, {"params", QVariantMap{{"p", 2}}}},
                                     {{"name", "USER_A"}, {"indicator_id", first_id}, {"params", QVariantMap{{"p", 1}}}}));
    EXPECT_TRUE(m.items.empty());
    settle();
    ASSERT_EQ(m.items.size(), 1u);
    // Back under the same identifier and with p = 1, so whatever refers to the indicator by its
    // identifier still finds it.
    EXPECT_EQ(m.items[0]->indicator_id, first_id);
    EXPECT_EQ(m.items[0]->external_state->params.value("p").toInt(), 1);
    EXPECT_EQ(f.host.popups, std::vector<QString>{"Chỉ báo a lỗi: boom"});
    QStringList told;
    // The note about the kept settings is a popup widget on the chart itself, apart from the
    // host's popups, which hold just the plug-in's error.
    for (CustomPopup* popup : f.chart.findChildren<CustomPopup*>()) told << popup->findChild<QLabel*>("msg")->text();
    EXPECT_EQ(told, QStringList{QString::fromUtf8("Không thể áp dụng thiết lập mới; chỉ báo giữ thiết lập cũ.")});
}

}  // namespace
}  // namespace tessaro::indicators::test
