// Editing a plug-in indicator on a chart: the dialog opens with the saved parameters and a
// confirmed edit is removed and added again; when the new settings cannot be added the old
// record comes back instead of being lost.
#include "plugin_fixtures.h"

#include "indicators/dialog/indicator_dialog.h"
#include "indicators/plugins/ui/plugin_form.h"
#include "indicators/ui/list_fixtures.h"
#include "widgets/decimal_field.h"

#include <QSpinBox>

namespace tessaro::test {
namespace {

using indicators::IndicatorDialog;
using indicators::test::ListManager;

class PluginHost final : public indicators::test::ListHost {
public:
    // Compares the exact upper-case id, so a name in another case is not taken for a plug-in.
    bool has_external_indicator(const QString& name) override { return name == "USER_FORM"; }
};

class PluginEdit : public PluginFolder {};

TEST_F(PluginEdit, SavedValuesFillTheFormAndAFailedReAddKeepsTheOldRecord) {
    copy_fixture("all_inputs.py");
    const auto registry = scan();
    indicators::install_plugin_form();
    // The lookup captures the local registry by reference, which is why it is cleared again before
    // the test's checks and before the registry goes out of scope.
    indicators::set_plugin_registry_lookup([&](QWidget*) { return registry; });
    PluginHost host;
    ChartWidget chart(indicators::test::make_bars(50), DateTime::from_fields(2024, 3, 4), "M1", nullptr, &host);
    auto& manager = static_cast<ListManager&>(*chart.indicator_manager());
    // Placed straight into the manager's list, so the recorded adds come from the edit alone. The
    // "gone" value stands for a saved parameter that the plug-in's form has no input for.
    auto item = std::make_shared<indicators::IndicatorItem>();
    item->indicator_id = "ext-1";
    item->name = "USER_FORM";
    item->kind = "external";
    item->external = {{"params", QVariantMap{{"period", 30}, {"gone", 1}}}, {"plugin_hash", "abc"}};
    manager.items.push_back(item);

    int shown_period = 0;
    // Stands in for the trader: it reads the period the form opened with, changes it to 40 and
    // accepts the dialog.
    indicators::set_dialog_runner([&](IndicatorDialog& dialog) {
        for (const auto& [name, entry] : *dialog._external_inputs)
            if (name == "period") {
                shown_period = qobject_cast<QSpinBox*>(entry.widget)->value();
                qobject_cast<QSpinBox*>(entry.widget)->setValue(40);
            }
        return int(QDialog::Accepted);
    });
    manager.edit_indicator("ext-1");
    indicators::set_dialog_runner({});
    indicators::set_plugin_registry_lookup({});

    EXPECT_EQ(shown_period, 30);
    // The first add carries the edited settings and the second brings back the old record.
    ASSERT_EQ(manager.external_adds.size(), 2u);
    const auto& fresh = manager.external_adds[0];
    EXPECT_EQ(fresh.value("name"), QVariant("USER_FORM"));
    EXPECT_FALSE(fresh.contains("indicator_id"));  // a new identifier from creation
    EXPECT_EQ(fresh.value("params").toMap().value("period"), QVariant(40));
    const auto& restored = manager.external_adds[1];
    EXPECT_EQ(restored.value("indicator_id"), QVariant("ext-1"));
    // The whole map is compared, so the restored period must be 30 and not the edited 40, and
    // "gone" must survive although the form does not know it.
    EXPECT_EQ(restored.value("params").toMap(), (QVariantMap{{"period", 30}, {"gone", 1}}));
    EXPECT_EQ(restored.value("plugin_hash"), QVariant("abc"));
}

}  // namespace
}  // namespace tessaro::test
