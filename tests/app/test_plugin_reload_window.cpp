// The window's plug-in tools: the combo's custom rows, the usage counts, the reload that keeps
// every indicator, and the debounce of the folder watcher.
#include "window_fixtures.h"

#include "chart/chart_widget.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/ui/indicator_fixtures.h"
#include "../indicators/plugins_ui/plugin_chart_fixtures.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QSignalBlocker>
#include <QStandardItemModel>

namespace tessaro::test {
namespace {

using indicators::PluginMeta;
using indicators::PluginRegistry;
using indicators::test::PluginChart;

// Each meta is filed under its own id. The entry's second field stays null, as these tests need
// only the metas; values drawn on a chart come from the PluginChart's own source.
std::shared_ptr<PluginRegistry> registry_with(const std::vector<PluginMeta>& metas) {
    auto registry = std::make_shared<PluginRegistry>();
    for (const PluginMeta& m : metas) registry->add(m.id, PluginRegistry::Entry{m, nullptr});
    return registry;
}

// One output, "line", on the overlay. The name is overwritten even when none is given, so such a
// plug-in shows up in the combo under its id.
PluginMeta line_meta(const QString& id, const QString& name = {}) {
    PluginMeta m = indicators::test::make_meta(id, "overlay", {{"line", indicators::OrderedConfig{}}});
    m.name = name;
    return m;
}

// The scan answers at once with the registry the test sets.
class PluginWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    // While this is null the base class's scan runs instead, as it does for any scan made before
    // the test sets it.
    std::shared_ptr<PluginRegistry> next;
    int scans = 0;
    void _scan_external_indicators(std::function<void(indicators::PluginScan)> done) override {
        ++scans;
        if (!next) return RecordingWindow::_scan_external_indicators(std::move(done));
        indicators::PluginScan scan;
        scan.registry = next;
        // Called before the scan returns, so a test can check the outcome right after asking for a
        // reload, without turning the event loop.
        done(std::move(scan));
    }
};

class PluginWindowTest : public WindowTest {
protected:
    // A second call builds the new window before it destroys the old one, and a reference from the
    // earlier call is then dead.
    PluginWindow& make() {
        plugin_window = std::make_unique<PluginWindow>(options());
        return *plugin_window;
    }
    void TearDown() override {
        plugin_window.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<PluginWindow> plugin_window;
};

// Collects from the first custom heading, in either language, to the end of the combo. A section
// left behind by an earlier rebuild, or a row placed after the section, would therefore show up in
// the result.
QStringList custom_rows(QComboBox& combo) {
    QStringList rows;
    bool in = false;
    for (int i = 0; i < combo.count(); ++i) {
        in = in || combo.itemText(i).startsWith(QString::fromUtf8("── Chỉ báo tự thêm")) ||
             combo.itemText(i).startsWith("── Custom Indicators");
        if (in) rows << combo.itemText(i);
    }
    return rows;
}

TEST_F(PluginWindowTest, ComboRebuildKeepsOneSectionAtTheEnd) {
    PluginWindow& w = make();
    QComboBox& combo = *w.indicator_selector();
    int selections = 0;
    QObject::connect(&combo, &QComboBox::currentTextChanged, [&](const QString&) { ++selections; });
    w.set_plugin_registry(registry_with({line_meta("USER_B", "Bee"), line_meta("USER_A")}));
    {
        // Keeps the test's own selection out of the count, so that any signal counted later comes
        // from the rebuild.
        const QSignalBlocker quiet(&combo);
        combo.setCurrentIndex(3);
    }
    w._refresh_external_indicator_combo();
    // The second rebuild must replace the section: appending it again would give six custom rows
    // instead of three.
    w._refresh_external_indicator_combo();
    EXPECT_EQ(custom_rows(combo), (QStringList{QString::fromUtf8("── Chỉ báo tự thêm ──"), "Bee", "USER_A"}));
    EXPECT_EQ(combo.currentIndex(), 0);
    EXPECT_EQ(selections, 0);
    EXPECT_FALSE(combo.signalsBlocked());
    auto* model = qobject_cast<QStandardItemModel*>(combo.model());
    // With three custom rows, the last is USER_A, the one before it Bee, and last - 2 the heading,
    // which must not be selectable.
    const int last = combo.count() - 1;
    EXPECT_EQ(combo.itemData(last).toString(), "USER_A");
    EXPECT_EQ(model->item(last)->toolTip(), QString::fromUtf8("USER_A · API 1 · v1.0.0"));
    EXPECT_FALSE(model->item(last - 2)->isEnabled());

    // The rebuild has to recognise the heading written in the other language. If the Vietnamese
    // section stayed, its heading would still be the front row here.
    set_ui_language("en");
    w._refresh_external_indicator_combo();
    EXPECT_EQ(custom_rows(combo).front(), QString::fromUtf8("── Custom Indicators ──"));
    set_ui_language("vi");
    w._refresh_external_indicator_combo();
    EXPECT_EQ(custom_rows(combo).size(), 3);
    // With no plug-in the heading goes too.
    w.set_plugin_registry(registry_with({}));
    w._refresh_external_indicator_combo();
    EXPECT_TRUE(custom_rows(combo).isEmpty());
}

TEST_F(PluginWindowTest, UsageCountsChartsPerPlugin) {
    PluginWindow& w = make();
    w.set_plugin_registry(registry_with({line_meta("USER_A"), line_meta("USER_B")}));
    PluginChart one, two;
    // Records go straight into the list, past add_indicator, so a name keeps its spaces and case
    // and needs no known plug-in.
    auto add_item = [](PluginChart& c, const QString& name, const QString& kind = "external") {
        auto item = std::make_shared<indicators::IndicatorItem>();
        item->name = name;
        item->kind = kind;
        c.manager().items.push_back(item);
    };
    add_item(one, "USER_A");
    add_item(one, " user_a ");
    add_item(two, "USER_A");
    add_item(two, "USER_GONE");
    add_item(two, "USER_B", "overlay");
    w.set_chart_list({&one.chart, &two.chart});
    // Charts are counted, not records: "USER_A" and " user_a " on the first chart make one, the
    // second chart makes two. USER_GONE is not in the registry and the USER_B record is not of
    // kind "external", so neither gets an entry, not even a zero.
    const std::map<QString, int> expected{{"USER_A", 2}};
    EXPECT_EQ(w.get_custom_indicator_usage_counts(), expected);
    // The charts are locals and die before TearDown destroys the window, so the window must let go
    // of them first.
    w.set_chart_list({});
}

// The same whether the plug-ins answer at once or, as the registry's worker does, later: the old
// record leaves only once its replacement's first values came.
TEST_F(PluginWindowTest, ReloadKeepsEveryIndicator) {
    for (const bool later : {false, true}) {
        SCOPED_TRACE(later ? "answers later" : "answers at once");
        PluginWindow& w = make();
        PluginChart c;
        for (const char* id : {"USER_A", "USER_B", "USER_C"}) c.source().metas[id] = line_meta(id);
        c.returns([](long long n) {
            return indicators::PluginResult{{"line", indicators::test::numbers(std::vector<double>(size_t(n), 1.0))}};
        });
        auto& m = c.manager();
        // The parameter p does two jobs: it shows that settings survive the reload, and the later
        // source fails for records without it, which lets USER_A succeed and USER_C fail.
        ASSERT_TRUE(m.add_indicator({{"name", "USER_A"}, {"params", QVariantMap{{"p", 3}}}}));
        // A record that is no plug-in, between the others, so the list starts as USER_A, X,
        // USER_B, USER_C.
        m.items.push_back(std::make_shared<indicators::IndicatorItem>());
        m.items.back()->name = "X";
        m.items.back()->indicator_id = "x-1";
        m.items.back()->kind = "overlay";
        ASSERT_TRUE(m.add_indicator({{"name", "USER_B"}}));
        ASSERT_TRUE(m.add_indicator({{"name", "USER_C"}}));
        const QString a_id = m.items[0]->indicator_id;
        const auto old_a = m.items[0];
        const auto old_b = m.items[2];
        w.set_chart_list({&c.chart});

        // USER_B disappears from the folder; USER_C now fails at its first drawing.
        w.next = registry_with({line_meta("USER_A"), line_meta("USER_C")});
        // The chart takes its metas from its own source, so the plug-in has to vanish there as
        // well as from the window's registry.
        c.source().metas.erase("USER_B");
        c.source().result = [](const frame::FramePtr& bars, const QVariantMap& params) {
            if (!params.contains("p")) throw Error("boom");
            return std::make_shared<const indicators::PluginResult>(indicators::PluginResult{
                {"line", indicators::test::numbers(std::vector<double>(size_t(bars->height()), 1.0))}});
        };
        c.source().answers_later = later;
        w.reload_external_indicators(false);
        if (later) {
            // Nothing has left yet, and the records saved are the old ones.
            EXPECT_EQ(m.items[0], old_a);
            EXPECT_EQ(m.get_serializable_configs().size(), 4u);
            // The delayed answers arrive through the event loop, so it has to turn before the
            // replacement can take over.
            for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        }

        ASSERT_EQ(m.items.size(), 4u);
        QStringList order;
        for (const auto& item : m.items) order << item->name;
        // Only USER_A was replaced: its new record joined at the end and the old one left the
        // front. The other three keep their order.
        EXPECT_EQ(order, (QStringList{"X", "USER_B", "USER_C", "USER_A"}));
        // The replacement is a new object that carries the saved id and parameters of the old one.
        EXPECT_EQ(m.items[3]->indicator_id, a_id);
        EXPECT_NE(m.items[3], old_a);
        EXPECT_EQ(m.items[3]->external_state->params.value("p").toInt(), 3);
        EXPECT_EQ(m.items[1], old_b);
        // Both keep their place with the failure in their labels (later redraws may add their own).
        EXPECT_GE(old_b->external_state->error_count, 1);
        EXPECT_TRUE(old_b->label_item->_label_widget->text().startsWith(QString::fromUtf8("⚠ ")));
        EXPECT_TRUE(m.items[2]->label_item->_label_widget->text().endsWith(" · boom"));
        EXPECT_TRUE(c.host.popups.empty());
        // The kept records are saved with their settings.
        EXPECT_EQ(m.get_serializable_configs().size(), 4u);
        // The chart ends with this pass of the loop while the window lives on.
        w.set_chart_list({});
    }
}

TEST_F(PluginWindowTest, BurstOfChangesSchedulesOneReload) {
    PluginWindow& w = make();
    w.next = registry_with({});
    // Building the window may already have scanned, so only the difference counts.
    const int before = w.scans;
    for (int i = 0; i < 3; ++i) w._schedule_external_indicator_reload();
    EXPECT_TRUE(w.plugin_reload_pending());
    // Called directly rather than waiting for the delay to run out. It clears the pending state,
    // and the three changes end in one scan.
    w._auto_reload_external_indicators();
    EXPECT_FALSE(w.plugin_reload_pending());
    EXPECT_EQ(w.scans, before + 1);
    // A change after the reload must be able to schedule the next one.
    w._schedule_external_indicator_reload();
    EXPECT_TRUE(w.plugin_reload_pending());
}

}  // namespace
}  // namespace tessaro::test
