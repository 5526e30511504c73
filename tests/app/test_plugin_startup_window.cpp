// The window's plug-in scans run behind it, the first one and each reload's: the window opens and
// answers while a plug-in's import blocks, the blocked plug-in is left out once the time limit
// passes and named once, and the close never waits for it.
#include "chart_window_fixtures.h"
#include "plugin_window_fixtures.h"
#include "window_fixtures.h"

#include "app/main_window/window_plugin_manager_host.h"
#include "chart/chart_widget.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"
#include "support/ui_language.h"

#include "common/test_support.h"
#include "indicators/plugins/plugin_files.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/python_runtime.h"

#include <QComboBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

class PluginStartupTest : public PluginGateTest {
protected:
    void SetUp() override {
        PluginGateTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(install_plugin(QStringLiteral("blocks_at_import.py"), QStringLiteral("blocks.py")));
        write_file(folder + "/fine.py",
                   "INDICATOR = {'id': 'USER_FINE', 'outputs': {'a': '#fff'}}\n"
                   "def calculate(data, params):\n    return {'a': [1.0] * data.height}\n");
        indicators::set_plugin_call_limit_ms(300);
    }
    void TearDown() override {
        set_ui_language("vi");
        window.reset();
        charts_window.reset();
        release_gate();  // the import reads the end and finishes, unheard
        indicators::set_plugin_call_limit_ms(indicators::PLUGIN_CALL_LIMIT_MS);
        PluginGateTest::TearDown();
    }

    // A window whose first scan has left the plug-in behind at the gate (and said so); the gate,
    // not the limit, then decides when a later scan ends.
    RecordingWindow& window_past_its_first_scan() {
        RecordingWindow& w = make_window();
        EXPECT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
        EXPECT_EQ(take_shown_popups().size(), 1);
        indicators::set_plugin_call_limit_ms(600000);
        return w;
    }
    static QStringList outcome() {
        QStringList lines;
        for (const indicators::PluginDiagnostic& r : *indicators::external_indicator_diagnostics())
            lines << r.entry + ": " + r.status + (r.error.isEmpty() ? QString() : ": " + r.error);
        return lines;
    }
    static QStringList rows(const QTableWidget& table) {
        QStringList out;
        for (int r = 0; r < table.rowCount(); ++r) {
            const QTableWidgetItem* source = table.item(r, 5);  // none in the waiting row
            out << table.item(r, 0)->text() + " " + (source ? source->text() : QString());
        }
        return out;
    }
};

TEST_F(PluginStartupTest, TheWindowOpensWhileAPluginBlocksAtImportWhichIsLeftOutNamedOnceAndNeverAwaited) {
    // The import cannot finish while the test holds the gate, so everything up to the close
    // happens while it is blocked, and a close that waited for it would never return.
    RecordingWindow& w = make_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    bool answered = false;
    QTimer::singleShot(0, &w, [&] { answered = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
    EXPECT_EQ(outcome(), (QStringList{QString::fromUtf8("blocks.py: error: Plugin nạp quá 5 giây nên đã bị bỏ qua"),
                                    "fine.py: loaded"}));
    EXPECT_GE(w.indicator_selector()->findData(QStringLiteral("USER_FINE")), 0);
    EXPECT_EQ(take_shown_popups(), QStringList{QString::fromUtf8("Plugin blocks.py nạp quá 5 giây nên đã bị bỏ qua")});
    QTest::qWait(0);
    EXPECT_TRUE(take_shown_popups().isEmpty());

    w.close();
    window.reset();
}

// The window's build starts neither the interpreter nor the scan: the first chart paint or the
// start's end does (here a window with no chart, at the start's end), so no import waits at the
// gate until the event loop has turned.
TEST_F(PluginStartupTest, TheFirstScanWaitsForTheStartsEndNotForTheWindowsBuild) {
    RecordingWindow& w = make_window(Started::AsBuilt);
    EXPECT_TRUE(w.plugins_loading());
    EXPECT_FALSE(hold_gate()) << "an import already runs while the window is built";
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
    release_gate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
    EXPECT_GE(w.indicator_selector()->findData(QStringLiteral("USER_FINE")), 0);
    take_shown_popups();
}

// A chart restored before the scan ends keeps its plug-in indicators waiting; when the plug-ins
// arrive, the one whose plug-in loaded is drawn with its saved id, and the one whose plug-in is
// not there is named and kept for the next save.
TEST_F(PluginStartupTest, RestoredPluginIndicatorsAppearWhenTheirPluginArrivesAndAMissingOneIsNamed) {
    indicators::set_plugin_call_limit_ms(600000);  // the gate, not the limit, decides when the scan ends
    ChartsWindow& w = make_charts_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
    load(w, two_days());
    w.loading_session()->name_symbol("XAUUSD");
    set_start(w, at(2024, 3, 4, 12, 7));
    w.add_new_chart();
    ASSERT_EQ(w.chart_list().size(), 1u);
    auto* manager = dynamic_cast<indicators::PluginIndicatorManager*>(w.chart_list().front()->indicator_manager());
    ASSERT_NE(manager, nullptr);
    ASSERT_TRUE(w.plugins_loading());
    const auto saved = [](const char* name, const char* id) {
        return indicators::OrderedConfig{{"name", name}, {"indicator_id", id}, {"params", QVariantMap{}}};
    };
    std::vector<indicators::OrderedConfig> configs{saved("USER_FINE", "fine-1"), saved("USER_GONE", "gone-1")};
    manager->load_and_add_indicators(configs);  // what the session restore does with them
    EXPECT_EQ(manager->deferred_external_configs.size(), 2u);

    release_gate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
    const auto drawn = [&] {
        QStringList out;
        for (const auto& record : manager->items)
            if (record->kind == "external") out << record->name + "/" + record->indicator_id;
        return out;
    };
    // It joins the chart with its first values, from the plug-in's worker.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !drawn().isEmpty(); }, 60000));
    EXPECT_EQ(drawn(), QStringList{"USER_FINE/fine-1"});
    ASSERT_EQ(manager->deferred_external_configs.size(), 1u);
    EXPECT_EQ(manager->deferred_external_configs[0].value("indicator_id").toString(), "gone-1");
    EXPECT_EQ(take_shown_popups(),
              QStringList{QString::fromUtf8("Chỉ báo USER_GONE trên biểu đồ chưa hiện được vì plugin của nó không nạp được")});
}

// The manager's reload while the plug-in blocks at import: the window's loop keeps turning (a
// 50 ms timer keeps firing) while the manager shows its waiting row with the button off; when the
// import ends, the list arrives and the manager draws it.
TEST_F(PluginStartupTest, AReloadFromTheManagerRunsBehindTheWindowAndItsListReachesTheManager) {
    RecordingWindow& w = window_past_its_first_scan();
    WindowPluginManagerHost host(w);
    indicators::ExternalIndicatorManagerDialog dialog(&host, &w);
    EXPECT_EQ(rows(*dialog.table),
              (QStringList{QString::fromUtf8("⚠ Lỗi blocks.py"), QString::fromUtf8("○ Sẵn sàng fine.py")}));

    dialog.reload_btn->click();
    ASSERT_TRUE(w.plugins_loading());
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(50);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ticks >= 5; }, 60000));
    EXPECT_TRUE(w.plugins_loading()) << "the reload ended while its import was still blocked";
    EXPECT_EQ(rows(*dialog.table), QStringList{QString::fromUtf8("Đang quét... ")});
    EXPECT_FALSE(dialog.reload_btn->isEnabled());

    release_gate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
    EXPECT_EQ(outcome(), (QStringList{"blocks.py: loaded", "fine.py: loaded"}));
    EXPECT_GE(w.indicator_selector()->findData(QStringLiteral("USER_BLOCKS")), 0);
    EXPECT_EQ(rows(*dialog.table),
              (QStringList{QString::fromUtf8("○ Sẵn sàng blocks.py"), QString::fromUtf8("○ Sẵn sàng fine.py")}));
    EXPECT_TRUE(dialog.reload_btn->isEnabled());
    EXPECT_TRUE(take_shown_popups().isEmpty());
}

// A reload whose import blocks past the limit: the list arrives with that plug-in failed and the
// other loaded, and the popup names it once, however often the reload finds it stuck again.
TEST_F(PluginStartupTest, AReloadLeavesAPluginThatBlocksAtImportOutAndNamesItOnce) {
    indicators::set_plugin_call_limit_ms(600000);
    RecordingWindow& w = make_window();
    ASSERT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
    release_gate();  // the first scan's import ends: everything loads
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
    ASSERT_EQ(outcome(), (QStringList{"blocks.py: loaded", "fine.py: loaded"}));

    indicators::set_plugin_call_limit_ms(300);
    for (int reload = 0; reload < 2; ++reload) {
        SCOPED_TRACE(reload);
        w.reload_external_indicators(false);
        ASSERT_TRUE(QTest::qWaitFor([&] { return hold_gate(); }, 60000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
        EXPECT_EQ(outcome(), (QStringList{QString::fromUtf8("blocks.py: error: Plugin nạp quá 5 giây nên đã bị bỏ qua"),
                                          "fine.py: loaded"}));
        EXPECT_GE(w.indicator_selector()->findData(QStringLiteral("USER_FINE")), 0);
        EXPECT_LT(w.indicator_selector()->findData(QStringLiteral("USER_BLOCKS")), 0);
        EXPECT_EQ(take_shown_popups(),
                  reload == 0 ? QStringList{QString::fromUtf8("Plugin blocks.py nạp quá 5 giây nên đã bị bỏ qua")}
                              : QStringList{});
    }
}

// A close while a reload waits for a blocked import returns at once (a close that waited would
// never return while the test holds the gate), with the manager showing its waiting row.
TEST_F(PluginStartupTest, ClosingTheWindowDuringAReloadDoesNotWaitForTheBlockedImport) {
    RecordingWindow& w = window_past_its_first_scan();
    set_ui_language("en");
    WindowPluginManagerHost host(w);
    auto* dialog = new indicators::ExternalIndicatorManagerDialog(&host, &w);
    dialog->reload_plugins();
    ASSERT_TRUE(w.plugins_loading());
    EXPECT_EQ(rows(*dialog->table), QStringList{"Scanning... "});
    w.close();
    window.reset();
}

}  // namespace
}  // namespace tessaro::test
