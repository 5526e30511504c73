// Removal, the saved indicator list, its restore, the current configuration and editing.

#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/list_fixtures.h"
#include "indicators/ui/saved_indicator_json.h"
#include "widgets/decimal_field.h"
#include "widgets/readable_colour.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace tessaro::indicators::test {
namespace {

// Runs the queued refreshes and then the pending deleteLater() calls. The second step is needed
// because processEvents() does not carry out deferred deletions when no event loop is running, as
// in these tests.
void run_deferred() {
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST(IndicatorRemoval, MatchesByIdBeforeNameAndNothingWithoutEither) {
    ListChart c;
    ASSERT_TRUE(c.add(named("RSI")));
    ASSERT_TRUE(c.add(named("SMA")));
    ASSERT_TRUE(c.add(named("rsi")));
    ListManager& m = c.manager();
    // An id that matches nothing does not fall back to the name, so the two RSIs stay. Null and
    // empty arguments match nothing either, and none of these three calls schedules a refresh.
    m.remove_indicator(QStringLiteral("no-such-id"), QStringLiteral("RSI"));
    m.remove_indicator(std::nullopt, std::nullopt);
    m.remove_indicator(QString(), QString());
    EXPECT_EQ(m.items.size(), 3u);
    run_deferred();
    EXPECT_EQ(c.host.slot_refreshes, 0);

    // With no id, every item of that name goes, whatever the case it was added in: both RSIs are
    // removed. The panel has then lost its last user, and its slot is cleared.
    m.remove_indicator(std::nullopt, QStringLiteral("rsi"));
    EXPECT_EQ(c.names(), std::vector<QString>{"SMA"});
    EXPECT_EQ(m.rsi_plot, nullptr);
    run_deferred();
    EXPECT_EQ(c.host.slot_refreshes, 1);

    ASSERT_TRUE(c.add(named("RSI")));  // a fresh panel in the emptied slot
    ASSERT_NE(m.rsi_plot, nullptr);
    // Being in the same scene as the price plot shows that the new panel was really laid out in
    // the chart, not just created.
    EXPECT_EQ(m.rsi_plot->scene(), c.chart->candle_plot()->scene());
}

TEST(IndicatorRemoval, KeepsASharedPanelAndRestacksItsLabels) {
    ListChart c;
    ASSERT_TRUE(c.add(named("RSI")));
    const QString first = c.last().indicator_id;
    // A QPointer turns null when its widget is deleted, so it shows when the label really goes
    // without touching freed memory.
    QPointer<QWidget> first_label = c.last().label_item->_label_widget;
    ASSERT_TRUE(c.add(named("RSI", {{"period", 7}})));
    // The list holds shared pointers, so this reference stays valid when the first item is erased
    // and the vector shifts.
    IndicatorItem& second = c.last();
    // In a shared panel the second label stands to the right of the first. Once the first is
    // removed, it has to move back to the starting place at x = 10.
    EXPECT_GT(second.label_item->pos().x(), 10);
    plot::PlotItem* panel = c.manager().rsi_plot;

    c.manager().remove_indicator(first);
    EXPECT_EQ(c.manager().rsi_plot, panel);
    EXPECT_EQ(second.panel, panel);
    EXPECT_DOUBLE_EQ(second.label_item->pos().x(), 10);
    EXPECT_TRUE(c.manager().panel_label_offsets.empty());
    EXPECT_FALSE(first_label.isNull());  // the click that removes it may still be running
    run_deferred();
    EXPECT_TRUE(first_label.isNull());
}

TEST(SavedIndicatorList, WritesEachTypeWithItsKeysAndDefaults) {
    // Three days of minute bars with the window on the third give the pivot a whole previous day
    // to work from.
    ListChart c(make_bars(3 * 1440), 2 * 1440, 200);
    ASSERT_TRUE(c.add(named("SMA", {{"period", 50}, {"color", QColor(Qt::red)}})));
    ASSERT_TRUE(c.add(named("WILLIAMS_R")));
    ASSERT_TRUE(c.add(named("PIVOT")));
    ASSERT_TRUE(c.add(named("ICHIMOKU")));
    ListManager& m = c.manager();
    IndicatorItem& wr = *m.items[1];
    // The fields are emptied after creation so that the writer has to supply its own defaults,
    // which the checks below then see.
    wr.upper.reset(), wr.lower.reset(), wr.upper_color.reset(), wr.lower_color.reset();
    IndicatorItem& pivot = *m.items[2];
    pivot.timeframe.reset(), pivot.pp_color.reset(), pivot.r1s1_color.reset();
    m.items[3]->cloud_opacity.reset();

    const std::vector<OrderedConfig> saved = m.get_serializable_configs();
    ASSERT_EQ(saved.size(), 4u);
    // Colours are written with alpha first: opaque red is "#ffff0000". The period is stored as a
    // whole 64-bit number, not as a double.
    EXPECT_EQ(saved[0], (OrderedConfig{{"name", "SMA"},
                                       {"indicator_id", m.items[0]->indicator_id},
                                       {"period", qlonglong(50)},
                                       {"color", "#ffff0000"}}));
    EXPECT_EQ(saved[1].keys(), (QStringList{"name", "indicator_id", "period", "upper", "lower", "color", "upper_color",
                                            "lower_color"}));
    EXPECT_EQ(saved[1].value("upper"), -20);
    EXPECT_EQ(saved[1].value("lower"), -80);
    EXPECT_EQ(saved[1].value("upper_color"), "#ffff4444");
    EXPECT_EQ(saved[1].value("lower_color"), "#ff44aa44");
    EXPECT_EQ(saved[2].value("timeframe"), "Daily");
    EXPECT_EQ(saved[2].value("pp_color"), "#ffffff00");
    EXPECT_EQ(saved[2].value("r1s1_color"), "#ff008000");
    EXPECT_EQ(saved[3].value("cloud_opacity"), 0.3);
    // A colour the record took at creation: the built-in green as it comes, not the shade the
    // white chart draws it in.
    EXPECT_EQ(saved[3].value("span_a_color"), "#ff00ff00");

    m.items[0]->color = QColor(0, 0, 255, 128);
    // An alpha of 128 is 80 in hexadecimal, so half-transparent blue becomes "#800000ff".
    EXPECT_EQ(m.get_serializable_configs()[0].value("color"), "#800000ff");
}

TEST(SavedIndicatorList, WritesPlugInEntriesWithTheirDefaultsAndFailsWholeOnAMissingKey) {
    ListChart c;
    ListManager& m = c.manager();
    // The record is built by hand with only a name and params. The writer must upper-case the
    // name, write a null id, and fill in empty version and hash texts and an api_version of 1.
    auto plugin = std::make_shared<IndicatorItem>();
    plugin->name = "my_plugin";
    plugin->kind = "external";
    plugin->external.insert("params", QVariantMap{{"length", 5}});
    m.items.push_back(plugin);
    const std::vector<OrderedConfig> saved = m.get_serializable_configs();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (OrderedConfig{{"name", "MY_PLUGIN"},
                                       {"indicator_id", QVariant()},
                                       {"params", QVariantMap{{"length", 5}}},
                                       {"plugin_version", ""},
                                       {"plugin_hash", ""},
                                       {"api_version", 1}}));

    ASSERT_TRUE(c.add(named("RSI")));
    // One missing value makes the whole call throw, although the plug-in entry before it could be
    // written. The caller gets a complete list or an error, never a shortened list.
    c.last().rsi_upper.reset();
    try {
        (void)m.get_serializable_configs();
        FAIL() << "a record without rsi_upper was written";
    } catch (const Error& error) {
        EXPECT_STREQ(error.what(), "Thiếu khóa: rsi_upper");
    }
}

TEST(IndicatorRestore, ParsesColoursFillsIdsAndSkipsUnknownNames) {
    ListChart c;
    c.host.plugins.insert("MY_PLUGIN");
    c.manager().external_result = true;
    std::vector<OrderedConfig> list = {
        {{"name", "rsi"}, {"rsi_upper_color", "#FF4444"}, {"color", "not a colour"}},
        {{"name", "SMA"}, {"indicator_id", ""}},
        {{"name", "SMA"}, {"indicator_id", "kept-id"}, {"opacity", 0.5}},
        {{"name", "NO_SUCH_TYPE"}},
        {{"name", "MY_PLUGIN"}, {"params", QVariantMap{{"length", 5}}}, {"plugin_color", "#FF0000"}},
    };
    // The list is changed in place: colour texts become colour values and a missing id is filled
    // in. Of the five entries only the two SMAs reach the items: the RSI is refused for its
    // colour, the unknown name is skipped and the plug-in goes to the recording override.
    c.manager().load_and_add_indicators(list);
    EXPECT_EQ(list[0].value("rsi_upper_color").value<QColor>(), QColor(255, 68, 68));
    EXPECT_FALSE(list[0].value("color").value<QColor>().isValid());  // not readable: invalid, no error
    EXPECT_EQ(list[0].value("indicator_id").toString().size(), 36);
    // Only a missing key is filled in here. An empty id stays empty in the list, and the manager
    // makes a new one when it creates the indicator.
    EXPECT_EQ(list[1].value("indicator_id"), "");
    EXPECT_EQ(list[2].value("indicator_id"), "kept-id");
    EXPECT_EQ(list[2].value("opacity"), 0.5);
    EXPECT_EQ(list[4].value("plugin_color"), "#FF0000");  // the plug-in got a copy
    EXPECT_EQ(c.manager().external_adds.size(), 1u);
    // The RSI's line colour could not be read, so creation refused it.
    EXPECT_EQ(c.names(), (std::vector<QString>{"SMA", "SMA"}));
    EXPECT_EQ(c.manager().items[1]->indicator_id, "kept-id");

    // Loading appends and does not replace, so 2 + 2 = 4 items. The second pass also shows that
    // entries already holding converted values are accepted.
    c.manager().load_and_add_indicators(list);
    EXPECT_EQ(c.names().size(), 4u);
}

TEST(IndicatorRestore, KeepsAPlugInEntryThatAddsNothingAndWritesItBackUnchanged) {
    ListChart c;
    ASSERT_TRUE(c.add(named("SMA")));
    const OrderedConfig entry{{"name", "GONE_PLUGIN"},
                              {"indicator_id", "p-1"},
                              {"params", QVariantMap{{"length", 5}}},
                              {"plugin_version", "1.0.0"},
                              {"plugin_hash", "abc"},
                              {"api_version", 2}};
    std::vector<OrderedConfig> list = {entry};
    // No plug-in of this name is registered, so nothing can be created from the entry.
    c.manager().load_and_add_indicators(list);
    const std::vector<OrderedConfig> saved = c.manager().get_serializable_configs();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].value("name"), "SMA");
    // The whole record has to come back equal. Its api_version of 2, for one, must not be replaced
    // by the writer's default of 1.
    EXPECT_EQ(saved[1], entry);
}

TEST(IndicatorRestore, SaveJsonRestoreKeepsEveryKeyAndColourAlpha) {
    ListChart c(make_bars(3 * 1440), 2 * 1440, 200);
    for (const char* name : {"SMA", "EMA", "RSI", "ATR", "CCI", "ADX", "BOLLINGER", "MACD", "STOCHASTIC", "ICHIMOKU",
                             "VOLUME_PROFILE", "SUPERTREND", "VWAP", "WILLIAMS_R", "OBV", "PIVOT"})
        ASSERT_TRUE(c.add(named(name))) << name;
    // An alpha of 40 is written as "#280a141e"; a text form without alpha would lose it on the way
    // through JSON.
    c.manager().items[0]->color = QColor(10, 20, 30, 40);
    // Item 6 is the Bollinger in the order of the list above. A fractional k shows that the number
    // is not cut to an integer.
    c.manager().items[6]->k = 2.5;
    const std::vector<OrderedConfig> saved = c.manager().get_serializable_configs();
    std::vector<OrderedConfig> read = saved_indicators_from_json(saved_indicators_to_json(saved));
    EXPECT_EQ(read, saved);

    ListChart other(make_bars(3 * 1440), 2 * 1440, 200);
    other.manager().load_and_add_indicators(read);
    // Saving again from a second chart closes the circle. The ids have to match as well, so
    // restoring must keep them and not generate new ones.
    EXPECT_EQ(other.manager().get_serializable_configs(), saved);
}

TEST(CurrentIndicatorConfig, TakesTheRecordsValuesAndTheTypeDefaults) {
    ListChart c;
    ListManager& m = c.manager();
    IndicatorItem bollinger;
    bollinger.name = "bollinger";
    // The record has only a name, so all the values are defaults. They are not those of an
    // untouched settings form: the period is 20 here and 14 there, and k is an integer here and a
    // double there.
    const OrderedConfig b = m._extract_current_config(bollinger);
    EXPECT_EQ(b.keys(), (QStringList{"name", "period", "k", "sma_color", "upper_color", "lower_color"}));
    EXPECT_EQ(b.value("k").typeId(), QMetaType::Int);
    EXPECT_EQ(b.value("period"), 20);
    EXPECT_EQ(b.value("sma_color").value<QColor>(), QColor("red"));

    IndicatorItem ichimoku;
    ichimoku.name = "ICHIMOKU";
    // Without a colour set the five colour keys are left out altogether, not filled with defaults.
    EXPECT_EQ(m._extract_current_config(ichimoku).keys(), (QStringList{"name", "tenkan", "kijun", "senkou", "cloud_opacity"}));
    ichimoku.colors = IchimokuColors{Qt::red, Qt::blue, Qt::green, Qt::yellow, Qt::white};
    // The five colours are given in the order Tenkan, Kijun, Span A, Span B, Chikou, so yellow,
    // the fourth, must appear as Span B.
    EXPECT_EQ(m._extract_current_config(ichimoku).value("span_b_color").value<QColor>(), QColor(Qt::yellow));

    IndicatorItem sma;
    sma.name = "SMA";
    sma.period = 50;
    sma.color = QColor(Qt::cyan);
    // The configuration carries no indicator_id, so it does not by itself say which item it came
    // from.
    EXPECT_EQ(m._extract_current_config(sma),
              (OrderedConfig{{"name", "SMA"}, {"period", qlonglong(50)}, {"color", QColor(Qt::cyan)}}));
    // A record without a name has no type to take defaults from, so it is an error and not an
    // empty result.
    EXPECT_THROW(m._extract_current_config(IndicatorItem{}), Error);
}

// Answers every dialog at once with `answer`, after `change` has had its go at the form.
struct Answer {
    // The runner copies both arguments, since it is called long after this constructor has
    // returned.
    explicit Answer(int answer, std::function<void(IndicatorDialog&)> change = {}) {
        set_dialog_runner([answer, change](IndicatorDialog& dialog) {
            if (change) change(dialog);
            return answer;
        });
    }
    // The runner is global. Clearing it here limits the preset answer to the block in which the
    // object lives.
    ~Answer() { set_dialog_runner({}); }
};

TEST(IndicatorEditing, CancelOrAnUnknownIdChangesNothingAndConfirmMovesItLast) {
    ListChart c;
    for (const char* name : {"SMA", "EMA", "VWAP"}) ASSERT_TRUE(c.add(named(name)));
    ListManager& m = c.manager();
    const QString a = m.items[0]->indicator_id;
    // The raw address is kept so that the check after the cancel compares identity: an equal item
    // that had been rebuilt would fail it.
    IndicatorItem* before = m.items[0].get();
    {
        Answer cancel(QDialog::Rejected);
        m.edit_indicator(a);
        m.edit_indicator(QStringLiteral("unknown"));
    }
    EXPECT_EQ(m.items[0].get(), before);
    {
        Answer confirm(QDialog::Accepted, [](IndicatorDialog& d) { d.period_spin->setValue(33); });
        // A confirmed edit removes the item and adds it anew, which is why it moves to the end of
        // the list. Its id has to be carried over, so that code holding the id still finds it.
        m.edit_indicator(a);
    }
    EXPECT_EQ(c.names(), (std::vector<QString>{"EMA", "VWAP", "SMA"}));
    EXPECT_EQ(c.last().indicator_id, a);
    EXPECT_EQ(c.last().period, 33);
}

TEST(IndicatorEditing, PutsTheOldIndicatorBackWhenTheNewSettingsCannotBeAdded) {
    ListChart c;
    ASSERT_TRUE(c.add(named("SMA", {{"period", 21}})));
    const QString id = c.last().indicator_id;
    {
        // An invalid colour is what creation refuses, so the add fails after the old item has been
        // taken out. The old settings then have to be added again under the same id.
        Answer confirm(QDialog::Accepted, [](IndicatorDialog& d) { d._color_cache["overlay_color"] = QColor(); });
        c.manager().edit_indicator(id);
    }
    ASSERT_EQ(c.manager().items.size(), 1u);
    EXPECT_EQ(c.last().indicator_id, id);
    EXPECT_EQ(c.last().period, 21);
    bool shown = false;
    // The message is looked for in all top-level windows, because the test does not depend on
    // which widget shows it.
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QLabel* label : top->findChildren<QLabel*>())
            shown = shown || label->text() == "Không thể áp dụng thiết lập mới; chỉ báo giữ thiết lập cũ.";
    EXPECT_TRUE(shown);
}

TEST(IndicatorEditing, LeavesAChartDestroyedWhileTheDialogRunsAlone) {
    ListChart c;
    ASSERT_TRUE(c.add(named("SMA")));
    const QString id = c.last().indicator_id;
    // The address is taken while the chart still exists, and the id above is a copy, because both
    // the item and the manager go away with the chart.
    IndicatorManager* manager = &c.manager();
    // The chart is destroyed inside the dialog's run and the answer is still Accepted. The edit
    // must therefore check that its chart is alive before it applies the new settings.
    Answer destroy(QDialog::Accepted, [&](IndicatorDialog&) { c.chart.reset(); });
    manager->edit_indicator(id);  // returns without touching the destroyed chart or manager
    EXPECT_EQ(c.chart, nullptr);
}

}  // namespace
}  // namespace tessaro::indicators::test
