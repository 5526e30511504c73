// An indicator's settings picked in the window's indicator list, its numbers typed key by key:
// "." and "," both mark the decimals of a decimal field ("2,5" is a K of two and a half in both
// languages), a count takes no mark ("1.5" periods are refused by name, never read as 15), a value
// outside a field's range is refused by name and never brought to the nearest end, and a confirm
// clicked while the field still holds a text it refuses adds no indicator and keeps the dialog
// open with the field selected. A plug-in's parameters follow the same rule, a decimal one with
// its four places.
#include "plugin_window_fixtures.h"
#include "typed_fields.h"

#include "chart/chart_widget.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/plugins/ui/plugin_indicator_manager.h"
#include "indicators/ui/indicator_manager.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>

namespace tessaro::test {
namespace {

using indicators::IndicatorDialog;

QString u(const char* s) { return QString::fromUtf8(s); }

// `w` shown and active at 1366 x 768 with a chart over two days of ticks, added as the trader adds
// one; null when it did not come.
ChartWidget* chart_shown(ChartsWindow& w) {
    const frame::FramePtr ticks = tick_run(at(2024, 3, 4), 2 * 24 * 120, 30.0);
    test::load_ticks_as_loaded(*w.processor(), ticks);
    if (w.engine()) w.trading_desk()->set_tick_data(ticks);
    w.start_date_field()->setDateTime(TimeUtils::to_qdatetime(at(2024, 3, 5, 12)));
    w.resize(1366, 768);
    if (!shown_active(w)) return nullptr;
    w.add_new_chart();
    return w.chart_list().empty() ? nullptr : w.chart_list().back();
}

std::vector<indicators::IndicatorManager::ItemPtr> items_of(ChartWidget& chart) {
    return static_cast<indicators::IndicatorManager*>(chart.indicator_manager())->items;
}

// One text typed into one field of the form, then Tab, then the confirm.
struct FieldCase {
    const char* indicator;
    const char* field;  // the field's name as its refusal gives it, before translation
    const char* typed;
    std::optional<double> booked;  // none: refused, and the confirm that follows books nothing
    double before;                 // what a refused field holds again
};

class IndicatorFieldsTest : public PromptedChartWindowTest<RecordedWarnings> {
protected:
    // The window in `language`, shown and active, with a chart over two days of ticks.
    ChartWidget* window_in(const char* language) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QString::fromLatin1(language)));
        ChartsWindow& w = make_charts_window();
        return chart_shown(w);
    }
};

// The fields the cases type into, by the name their refusals give them: the field in the dialog
// and the parameter of the indicator it books.
struct FieldOf {
    const char* name;
    QWidget* (*field)(IndicatorDialog&);
    std::optional<double> indicators::IndicatorItem::*booked;
};
const FieldOf FIELDS[] = {
    {"K (Std Dev)", [](IndicatorDialog& d) -> QWidget* { return d.k_spin; }, &indicators::IndicatorItem::k},
    {"Chu kỳ", [](IndicatorDialog& d) -> QWidget* { return d.period_spin; }, &indicators::IndicatorItem::period},
    {"RSI trên", [](IndicatorDialog& d) -> QWidget* { return d.rsi_upper_spin; }, &indicators::IndicatorItem::rsi_upper},
    {"Mức dưới (-80)", [](IndicatorDialog& d) -> QWidget* { return d.wr_lower_spin; }, &indicators::IndicatorItem::lower},
    {"Độ mờ mây (0-1)", [](IndicatorDialog& d) -> QWidget* { return d.opacity_spin; },
     &indicators::IndicatorItem::cloud_opacity},
};

const FieldOf* field_named(const char* name) {
    for (const FieldOf& f : FIELDS)
        if (QString::fromUtf8(f.name) == QString::fromUtf8(name)) return &f;
    return nullptr;
}

TEST_F(IndicatorFieldsTest, EachTypedNumberIsBookedAsTypedOrRefusedByNameNeverClamped) {
    const FieldCase cases[] = {
        {"BOLLINGER", "K (Std Dev)", "2,5", 2.5, 2.0},
        {"BOLLINGER", "K (Std Dev)", "2.5", 2.5, 2.0},
        {"BOLLINGER", "K (Std Dev)", "11", std::nullopt, 2.0},
        {"BOLLINGER", "K (Std Dev)", "2,55", std::nullopt, 2.0},
        {"BOLLINGER", "Chu kỳ", "1.5", std::nullopt, 14.0},
        {"BOLLINGER", "Chu kỳ", "1,5", std::nullopt, 14.0},
        {"BOLLINGER", "Chu kỳ", "20000", std::nullopt, 14.0},
        {"BOLLINGER", "Chu kỳ", "21", 21.0, 14.0},
        {"RSI", "RSI trên", "150", std::nullopt, 70.0},
        {"WILLIAMS_R", "Mức dưới (-80)", "-120", std::nullopt, -80.0},
        {"WILLIAMS_R", "Mức dưới (-80)", "-75", -75.0, -80.0},
        {"ICHIMOKU", "Độ mờ mây (0-1)", "0,45", 0.45, 0.3},
    };
    for (const char* language : {"vi", "en"}) {
        for (const FieldCase& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.indicator + " " + c.field + " \"" + c.typed + "\"");
            const FieldOf* field = field_named(c.field);
            ASSERT_NE(field, nullptr);
            ChartWidget* chart = window_in(language);
            ASSERT_NE(chart, nullptr);
            QString typed;
            QString told;
            bool framed = false;
            bool stayed_open = false;
            const bool opened = drive_modal<IndicatorDialog>(
                [&] { charts_window->indicator_selector()->setCurrentText(u(c.indicator)); },
                [&](IndicatorDialog& dialog) {
                    QWidget* box = field->field(dialog);
                    ASSERT_NE(box, nullptr);
                    typed = type_then_tab(box, u(c.typed));
                    told = dialog.refusal_line->text();
                    framed = dialog.refusal_line->refused_field() == box;
                    QTest::mouseClick(dialog.confirm_button, Qt::LeftButton);
                    stayed_open = dialog.isVisible();
                });
            ASSERT_TRUE(opened);
            // Told in the form's own line beside the field, never in a box.
            EXPECT_TRUE(prompts->take().isEmpty());
            const auto items = items_of(*chart);
            if (c.booked) {
                ASSERT_EQ(items.size(), 1u);
                EXPECT_NEAR((items.front().get()->*(field->booked)).value_or(-1e9), *c.booked, 1e-9);
                EXPECT_TRUE(told.isEmpty()) << told.toStdString();
            } else {
                // The confirm over the value the refusal brought back adds nothing.
                EXPECT_TRUE(items.empty());
                EXPECT_TRUE(stayed_open);
                EXPECT_TRUE(framed);
                EXPECT_TRUE(told.contains(ui_text(u(c.field)) + ": ")) << told.toStdString();
                EXPECT_TRUE(told.contains(typed)) << told.toStdString();
            }
            charts_window.reset();
            flush();
        }
    }
}

// The confirm clicked with "1.5" still in the period: the refusal is told once, no indicator is
// added, and the dialog stays open with the period selected; a second confirm over the period the
// refusal brought back adds nothing either, and the period typed after it is the one added.
TEST_F(IndicatorFieldsTest, AConfirmOverARefusedTextAddsNothingAndSelectsTheField) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        ChartWidget* chart = window_in(language);
        ASSERT_NE(chart, nullptr);
        bool stayed_open = false;
        bool selected = false;
        QString told;
        std::size_t added_at_refusal = 99;
        std::size_t added_at_second = 99;
        ASSERT_TRUE(drive_modal<IndicatorDialog>(
            [&] { charts_window->indicator_selector()->setCurrentText(QStringLiteral("BOLLINGER")); },
            [&](IndicatorDialog& dialog) {
                type_keys(dialog.period_spin, QStringLiteral("1.5"));
                QTest::mouseClick(dialog.confirm_button, Qt::LeftButton);
                settle();
                told = dialog.refusal_line->text();
                added_at_refusal = items_of(*chart).size();
                stayed_open = dialog.isVisible();
                selected = dialog.period_spin->hasFocus() &&
                           dialog.period_spin->findChild<QLineEdit*>()->selectedText() == QStringLiteral("14");
                // The next click only follows the refusal: the 14 it put back is no period the
                // trader typed, so nothing is added.
                QTest::mouseClick(dialog.confirm_button, Qt::LeftButton);
                settle();
                added_at_second = items_of(*chart).size();
                // The next keys type over the period, given back selected.
                QTest::keyClicks(dialog.period_spin, QStringLiteral("20"));
                QTest::mouseClick(dialog.confirm_button, Qt::LeftButton);
            }));
        EXPECT_EQ(added_at_refusal, 0u);
        EXPECT_EQ(added_at_second, 0u);
        EXPECT_TRUE(stayed_open);
        EXPECT_TRUE(selected);
        EXPECT_TRUE(prompts->take().isEmpty());
        EXPECT_TRUE(told.contains(QStringLiteral("\"1.5\""))) << told.toStdString();
        const auto items = items_of(*chart);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items.front()->period, 20.0);
        charts_window.reset();
        flush();
    }
}

// ---- plug-in parameters ----

class PluginFieldsTest : public PluginGateTest {
protected:
    void SetUp() override {
        PluginGateTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_FATAL_FAILURE(install_plugin(QStringLiteral("typed_params.py"), QStringLiteral("typed_params.py")));
        set_prompt_service(warnings);
    }
    void TearDown() override {
        set_prompt_service(nullptr);
        charts_window.reset();
        release_gate();
        PluginGateTest::TearDown();
    }
    std::shared_ptr<RecordedWarnings> warnings = std::make_shared<RecordedWarnings>();
};

// The plug-in's decimal parameter keeps its four places and reads "," as the decimal mark; its
// whole one refuses a mark and a number outside its range by name; the values booked are the
// indicator's parameters.
TEST_F(PluginFieldsTest, APluginsParametersAreReadByTheRule) {
    const struct {
        const char* width;
        const char* period;
        double booked_width;
        int booked_period;
        int refusals;
    } cases[] = {
        {"0,0125", "30", 0.0125, 30, 0},
        {"0.0125", "1.5", 0.0125, 14, 1},
        {"0,01255", "500", 0.5, 14, 2},
    };
    for (const auto& [language, c] : [&] {
             std::vector<std::pair<const char*, decltype(cases[0])>> runs;
             for (const char* language : {"vi", "en"})
                 for (const auto& c : cases) runs.emplace_back(language, c);
             return runs;
         }()) {
        SCOPED_TRACE(std::string(language) + " " + c.width + " " + c.period);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QString::fromLatin1(language)));
        ChartsWindow& w = make_charts_window();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !w.plugins_loading(); }, 60000));
        ChartWidget* chart = chart_shown(w);
        ASSERT_NE(chart, nullptr);
        QStringList told;
        ASSERT_TRUE(drive_modal<IndicatorDialog>(
            [&] {
                QComboBox& selector = *w.indicator_selector();
                selector.setCurrentIndex(selector.findData(QStringLiteral("USER_TYPED")));
            },
            [&](IndicatorDialog& dialog) {
                ASSERT_TRUE(dialog._external_inputs) << dialog.build_error.toStdString();
                const auto input = [&](const char* key) -> QWidget* {
                    for (const auto& [name, entry] : *dialog._external_inputs)
                        if (name == QLatin1String(key)) return entry.widget;
                    return nullptr;
                };
                QWidget* width = input("width");
                QWidget* period = input("period");
                ASSERT_NE(width, nullptr);
                ASSERT_NE(period, nullptr);
                // Each refusal is told in the form's line as its field is left.
                type_then_tab(width, u(c.width));
                if (dialog.refusal_line->told()) told << dialog.refusal_line->text();
                type_then_tab(period, u(c.period));
                if (dialog.refusal_line->told() && !told.contains(dialog.refusal_line->text()))
                    told << dialog.refusal_line->text();
                auto* box = dialog.findChild<QDialogButtonBox*>();
                ASSERT_NE(box, nullptr);
                QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
                if (!dialog.isVisible()) return;
                // Over a value a refusal brought back OK books nothing; typed again, it books.
                EXPECT_GT(c.refusals, 0);
                type_then_tab(width, QString::number(c.booked_width, 'g', 10));
                type_then_tab(period, QString::number(c.booked_period));
                QTest::mouseClick(box->button(QDialogButtonBox::Ok), Qt::LeftButton);
            }));
        EXPECT_TRUE(warnings->take().isEmpty());
        EXPECT_EQ(told.size(), c.refusals) << told.join("; ").toStdString();
        ASSERT_TRUE(run_loop_until([&] { return !items_of(*chart).empty(); }, 30000));
        const auto items = items_of(*chart);
        const indicators::ExternalState* state = indicators::PluginIndicatorManager::state_of(*items.front());
        ASSERT_NE(state, nullptr);
        EXPECT_NEAR(state->params.value("width").toDouble(), c.booked_width, 1e-12);
        EXPECT_EQ(state->params.value("period").toInt(), c.booked_period);
        charts_window.reset();
        flush();
    }
}

}  // namespace
}  // namespace tessaro::test
