// The plug-in parameter form of the settings dialog: one input per parameter, reading and
// setting values, and malformed metadata.
#include "plugin_fixtures.h"

#include "indicators/dialog/indicator_dialog.h"
#include "indicators/plugins/ui/plugin_form.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

namespace tessaro::test {
namespace {

using indicators::IndicatorDialog;

// Scans plug-in files into a registry that the dialog finds through its parent widget. A test
// writes or copies its files, assigns the scan to registry, and then opens a dialog with window as
// the parent.
class PluginForm : public PluginFolder {
protected:
    void SetUp() override {
        PluginFolder::SetUp();
        indicators::install_plugin_form();
        // Answers for this window alone; a dialog with another parent gets no registry. The member
        // is read at each lookup, so a test may scan again between dialogs.
        indicators::set_plugin_registry_lookup([this](QWidget* parent) {
            return parent == &window ? registry : nullptr;
        });
    }
    void TearDown() override {
        // The lookup holds a pointer to this fixture and would dangle after the test, and the
        // interface language is shared by the whole process, so both are put back here.
        indicators::set_plugin_registry_lookup({});
        set_ui_language("vi");
        PluginFolder::TearDown();
    }
    // The reference points into the dialog's own inputs and is good while the dialog lives. A
    // missing name throws, which ends the test with that name in the message instead of a null
    // pointer later on.
    const IndicatorDialog::ExternalInputEntry& input(IndicatorDialog& dialog, const QString& name) {
        for (const auto& [key, entry] : *dialog._external_inputs)
            if (key == name) return entry;
        throw std::runtime_error("no input " + name.toStdString());
    }
    QWidget window;
    indicators::PluginRegistryPtr registry;
};

TEST_F(PluginForm, EachTypeGetsItsInputWithTheDeclaredDefaults) {
    copy_fixture("all_inputs.py");
    registry = scan();
    set_ui_language("en");
    IndicatorDialog dialog("user_form", &window);
    ASSERT_TRUE(dialog._external_inputs) << dialog.build_error.toStdString();
    QStringList names;
    for (const auto& [name, entry] : *dialog._external_inputs) names << name;
    // The list holds a name once even when it is declared twice, as "mult" is.
    EXPECT_EQ(names, (QStringList{"period", "mult", "show", "mode", "tf", "src", "color", "note"}));

    auto* period = qobject_cast<QSpinBox*>(input(dialog, "period").widget);
    ASSERT_NE(period, nullptr);
    EXPECT_EQ(period->value(), 14);
    EXPECT_EQ(period->minimum(), 2);
    EXPECT_EQ(period->toolTip(), ui_text(QString::fromUtf8("Số nến")));  // labels and tooltips are translated
    // The later "mult" (an int) replaces the float in the inputs; both rows stay in the form.
    EXPECT_NE(qobject_cast<QSpinBox*>(input(dialog, "mult").widget), nullptr);
    EXPECT_EQ(dialog.findChildren<QDoubleSpinBox*>().size(), 1);
    EXPECT_TRUE(qobject_cast<QCheckBox*>(input(dialog, "show").widget)->isChecked());  // "false" is a true text
    // Adds the current text with a leading "=" to the choices, so one comparison checks both the
    // list and the selection: choices 1, 2, 3 with 2 selected give 1, 2, 3, =2.
    const auto items = [](QWidget* w) {
        auto* combo = qobject_cast<QComboBox*>(w);
        QStringList out;
        for (int i = 0; i < combo->count(); ++i) out << combo->itemText(i);
        return out + QStringList{"=" + combo->currentText()};
    };
    EXPECT_EQ(items(input(dialog, "mode").widget), (QStringList{"1", "2", "3", "=2"}));
    EXPECT_EQ(items(input(dialog, "tf").widget), (QStringList{"M1", "M5", "M15", "M30", "H1", "H4", "D1", "=M1"}));
    EXPECT_EQ(items(input(dialog, "src").widget), (QStringList{"close", "open", "high", "low", "volume", "None", "=None"}));
    // The key carries the upper-case id although the dialog was opened with "user_form".
    EXPECT_EQ(input(dialog, "color").color_key, QString("external::USER_FORM::color"));
    // A text value is the plug-in's data: not translated in English mode.
    EXPECT_EQ(qobject_cast<QLineEdit*>(input(dialog, "note").widget)->text(), QString::fromUtf8("Đóng"));
    // The description, trimmed, above the form; the standard OK and Cancel.
    EXPECT_EQ(dialog.findChildren<QLabel*>().front()->text(), QString::fromUtf8("Đường trung bình có dải."));
    EXPECT_TRUE(dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok));

    // Read without touching an input, so these are the defaults as the form hands them on: a whole
    // number stays a number, a choice comes back as text, and a colour comes back in lower case
    // with its alpha first, ff before 2196f3.
    const auto config = dialog.get_config();
    ASSERT_TRUE(config);
    const QVariantMap params = config->value("params").toMap();
    EXPECT_EQ(config->value("name").toString(), "USER_FORM");
    EXPECT_EQ(params.value("period"), QVariant(14));
    EXPECT_EQ(params.value("mode"), QVariant("2"));
    EXPECT_EQ(params.value("color"), QVariant("#ff2196f3"));
    EXPECT_EQ(params.value("note"), QVariant(QString::fromUtf8("Đóng")));
}

TEST_F(PluginForm, SettingValuesKeepsWhatDoesNotFit) {
    copy_fixture("all_inputs.py");
    registry = scan();
    IndicatorDialog dialog("USER_FORM", &window);
    ASSERT_TRUE(dialog._external_inputs);
    struct Case {
        const char* name;
        QVariant value;
        QVariant read;
    };
    // The cases share one dialog and run in order, so a refused value shows up as the one set
    // before it. "abc" leaves the period at 14, 1000 is cut to the maximum of 200, and "not a
    // colour" leaves #80ff0000. For the check box, 0 and a null value clear it and a non-empty
    // text sets it.
    const Case cases[] = {
        {"period", QString("abc"), 14},
        {"period", 50, 50},
        {"period", 1000, 200},
        {"show", 0, false},
        {"show", QString("x"), true},
        {"show", QVariant(), false},
        {"mode", QString("9"), QString("9")},
        {"color", QString("#80FF0000"), QString("#80ff0000")},
        {"color", QString("not a colour"), QString("#80ff0000")},
        {"note", QString::fromUtf8("Đóng"), QString::fromUtf8("Đóng")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto& entry = input(dialog, c.name);
        dialog._set_external_input_value(entry, c.value);
        EXPECT_EQ(dialog._external_input_value(entry), c.read);
    }
    // The button shows the colour without its alpha, so #80ff0000 is painted as #ff0000.
    EXPECT_EQ(input(dialog, "color").widget->styleSheet(), "background-color: #ff0000");
    // Three declared choices and the unknown "9", which was added as a fourth instead of being
    // lost.
    EXPECT_EQ(qobject_cast<QComboBox*>(input(dialog, "mode").widget)->count(), 4);
}

TEST_F(PluginForm, MalformedMetadataShowsTheErrorPanel) {
    struct Case {
        const char* params;
        const char* error;
    };
    // The scan accepts these files; the fault appears when the form converts the values, and the
    // panel shows the words Python itself uses for it.
    const Case cases[] = {
        {R"([{"name": "n", "min": "low"}])", "invalid literal for int() with base 10: 'low'"},
        {R"([{"name": "c", "type": "source", "choices": 5, "default": "close"}])", "'int' object is not iterable"},
        {R"([{"name": "f", "type": "float", "max": None}])",
         "float() argument must be a string or a real number, not 'NoneType'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.params);
        // Emptied for each case, so the registry holds just the file written next.
        QDir(indicators()).removeRecursively();
        write("bad.py", QByteArray("INDICATOR = {'id': 'USER_BAD', 'params': ") + c.params +
                            ", 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
        registry = scan();
        // One entry proves that the scan took the file, so the error checked below comes from
        // building the form.
        ASSERT_EQ(registry->size(), 1) << records->front().error.toStdString();
        IndicatorDialog dialog("USER_BAD", &window);
        EXPECT_EQ(dialog.build_error, QString::fromUtf8("Không thể tạo bảng cấu hình chỉ báo:\n") + c.error);
    }
    // Choices given as a text offer its characters.
    QDir(indicators()).removeRecursively();
    write("chars.py", "INDICATOR = {'id': 'USER_CHARS', 'params': [{'name': 'c', 'type': 'source', 'choices': 'ab'}],"
                      " 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
    registry = scan();
    IndicatorDialog dialog("USER_CHARS", &window);
    ASSERT_TRUE(dialog._external_inputs);
    // The text 'ab' is walked as Python would walk it, giving the choices a and b.
    EXPECT_EQ(qobject_cast<QComboBox*>(input(dialog, "c").widget)->count(), 2);
}

TEST_F(PluginForm, AParentWithoutTheRegistryGetsTheBuiltInForm) {
    copy_fixture("all_inputs.py");
    registry = scan();
    // The lookup knows the fixture's window only, so the plug-in is not found from here although
    // it has been scanned. The dialog then has no plug-in inputs but still returns a configuration
    // with the name.
    QWidget stranger;
    IndicatorDialog dialog("USER_FORM", &stranger);
    EXPECT_FALSE(dialog._external_inputs);
    EXPECT_EQ(dialog.get_config()->value("name").toString(), "USER_FORM");
}

}  // namespace
}  // namespace tessaro::test
