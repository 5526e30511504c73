// The forms that tell a refusal in their own line, opened by the window's roads and left the ways a
// trader leaves a refused text, in both languages: OK clicked and Enter book nothing, tell the
// refusal beside the field and give the keyboard back to it, so the next key types over its text;
// the same press again holds back over the value the refusal put back, but in the Settings dialog,
// which applies every value it shows, it applies the dialog with that value. Cancel clicked and
// Esc close at the first press and book nothing. The practice centre, an
// indicator's settings, the strategy builder and its rule editor (which has no Cancel), the
// Settings dialog's rate and a note's font size.
#include "chart_window_fixtures.h"
#include "strategy_window_fixtures.h"
#include "typed_fields.h"

#include "app/training_hub/training_manager_dialog.h"
#include "drawing/chart_drawing_manager.h"
#include "drawing/object_properties_dialog.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"
#include "settings/settings_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>

#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

enum class WayOut { Ok, Enter, Cancel, Escape };

const char* way_name(WayOut way) {
    switch (way) {
    case WayOut::Ok: return "OK clicked";
    case WayOut::Enter: return "Enter";
    case WayOut::Cancel: return "Cancel clicked";
    case WayOut::Escape: return "Esc";
    }
    return "";
}

// A form opened and shown: its refused field, its buttons and its refusal line.
struct OpenForm {
    QDialog* dialog = nullptr;
    QWidget* field = nullptr;
    QAbstractButton* confirm = nullptr;
    QAbstractButton* cancel = nullptr;  // none: the form has none
    RefusalLine* line = nullptr;
};

// What one way out did: whether the form closed, what its line told, whether the same press
// again closed it, and whether the key typed after that landed in the field over its text.
struct Left {
    bool closed = false;
    bool closed_at_second = false;
    QString told;
    bool next_key_in_field = false;
};

// `refused` typed into the form's field key by key, then `way`; after OK or Enter, the same press
// once more and the key "7".
Left leave(const OpenForm& form, const QString& refused, WayOut way) {
    Left out;
    type_keys(form.field, refused);
    switch (way) {
    case WayOut::Ok:
        QTest::mouseClick(form.confirm, Qt::LeftButton);
        break;
    case WayOut::Enter:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        break;
    case WayOut::Cancel:
        QTest::mouseClick(form.cancel, Qt::LeftButton);
        break;
    case WayOut::Escape:
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        break;
    }
    // A refusal is told once the press has ended.
    settle();
    out.closed = !form.dialog->isVisible();
    out.told = form.line->text();
    if (out.closed) return out;
    // The same press again, over the value the refusal brought back.
    if (way == WayOut::Ok) QTest::mouseClick(form.confirm, Qt::LeftButton);
    if (way == WayOut::Enter) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    out.closed_at_second = !form.dialog->isVisible();
    if (out.closed_at_second) return out;
    if (QWidget* keys = QApplication::focusWidget()) QTest::keyClicks(keys, QStringLiteral("7"));
    out.next_key_in_field = shown_text(form.field) == QLatin1String("7");
    return out;
}

// Every way out over one form: `open` opens it by the window's road and hands it to `drive`, which
// must be called once; `booked` says whether the form booked anything since it opened.
struct FormRow {
    const char* name;
    const char* refused;
    const char* field_name;  // as its refusal names it, before translation
    std::function<void(WayOut, const std::function<void(const OpenForm&)>&)> open;
    std::function<bool()> booked;
    // The second press applies the form as it stands, the value put back with it: a form that
    // applies every value it shows. Otherwise the value put back, which the trader never typed,
    // holds the press back.
    bool second_press_applies = false;
};

void expect_ways_out(const FormRow& row) {
    for (const WayOut way : {WayOut::Ok, WayOut::Enter, WayOut::Cancel, WayOut::Escape}) {
        SCOPED_TRACE(std::string(row.name) + ", " + way_name(way));
        bool driven = false;
        bool no_cancel = false;
        Left left;
        row.open(way, [&](const OpenForm& form) {
            driven = true;
            ASSERT_TRUE(form.dialog && form.field && form.confirm && form.line);
            no_cancel = way == WayOut::Cancel && !form.cancel;
            if (no_cancel) return;  // nothing to click: Esc is its way out
            left = leave(form, u(row.refused), way);
        });
        ASSERT_TRUE(driven) << "the form did not open";
        if (no_cancel) continue;
        EXPECT_FALSE(row.booked()) << "booked what the trader did not type";
        if (way == WayOut::Cancel || way == WayOut::Escape) {
            EXPECT_TRUE(left.closed) << "one press closes the form";
            continue;
        }
        EXPECT_FALSE(left.closed);
        EXPECT_TRUE(left.told.startsWith(ui_text(u(row.field_name)) + QStringLiteral(": "))) << left.told.toStdString();
        EXPECT_TRUE(left.told.contains(u(row.refused))) << left.told.toStdString();
        if (row.second_press_applies) {
            EXPECT_TRUE(left.closed_at_second) << "the second press did not apply the form as it stands";
            continue;
        }
        EXPECT_FALSE(left.closed_at_second) << "the value put back was confirmed";
        EXPECT_TRUE(left.next_key_in_field) << "the next key went elsewhere";
    }
}

// The warnings, and any colour picker a stray press opened (closed at once, choosing nothing).
struct FormPrompts final : PromptService {
    void warning(QWidget*, const QString& title, const QString& text) override { shown << title + "|" + text; }
    std::optional<QColor> choose_color(QWidget*, const QColor&) override {
        shown << QStringLiteral("colour picker");
        return std::nullopt;
    }
    QStringList take() { return std::exchange(shown, {}); }
    QStringList shown;
};

struct BuilderPrompts final : StrategyBuilderPrompts {
    void information(QWidget*, const QString&, const QString& text) override { boxes << text; }
    void warning(QWidget*, const QString&, const QString& text) override { boxes << text; }
    void critical(QWidget*, const QString&, const QString& text) override { boxes << text; }
    BuilderChoice choice(QWidget*, const QString&, const QString&, const QString&, const QString&) override {
        return BuilderChoice::Second;
    }
    int exec(QDialog& dialog) override {
        if (on_exec) on_exec(dialog);
        return dialog.result();
    }
    QStringList boxes;
    std::function<void(QDialog&)> on_exec;
};

class FormRefusalsTest : public PromptedChartWindowTest<FormPrompts> {
protected:
    void TearDown() override {
        set_strategy_builder_prompts(nullptr);
        PromptedChartWindowTest::TearDown();
    }

    // The window in `language`, shown and active, with a chart over two days of ticks.
    ChartsWindow& window_in(const char* language) {
        charts_window.reset();
        flush();
        return shown_on_two_days(
            QStringLiteral("[Settings]\nui_language = %1\ndisplay_currency = VND\n").arg(QLatin1String(language)));
    }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<BuilderPrompts> builder_prompts = std::make_shared<BuilderPrompts>();
};

TEST_F(FormRefusalsTest, ARefusedTextIsNeverBookedAndOnePressLeavesTheForm) {
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        ChartsWindow& w = window_in(language);
        ASSERT_FALSE(w.chart_list().empty());
        ChartWidget* chart = w.chart_list().back();
        const auto indicators_on_chart = [chart] {
            return static_cast<indicators::IndicatorManager*>(chart->indicator_manager())->items.size();
        };

        const FormRow hub{
            "the practice centre", "abc", "PROFIT TARGET",
            [&](WayOut, const std::function<void(const OpenForm&)>& drive) {
                w.settings()->remove_option("FundChallenge", "profit_target");
                drive_modal<TrainingManagerDialog>([&] { w.show_training_manager(); }, [&](TrainingManagerDialog& d) {
                    if (!d.fund_checkbox->isChecked()) d.fund_checkbox->click();
                    drive({&d, d.profit_target_edit, d.apply_btn, d.cancel_btn, d.fund_refusal_line});
                });
            },
            [&] { return w.settings()->value("FundChallenge", "profit_target").has_value(); }};

        const FormRow indicator{
            "the indicator settings", "1.5", "Chu kỳ",
            [&](WayOut, const std::function<void(const OpenForm&)>& drive) {
                drive_modal<indicators::IndicatorDialog>(
                    [&] { w.indicator_selector()->setCurrentText(QStringLiteral("BOLLINGER")); },
                    [&](indicators::IndicatorDialog& d) {
                        drive({&d, d.period_spin, d.confirm_button, d.cancel_button, d.refusal_line});
                    });
            },
            [&] { return indicators_on_chart() > 0; }};

        const FormRow rate{
            "the settings' rate", "26.350", "Tỷ giá",
            [&](WayOut, const std::function<void(const OpenForm&)>& drive) {
                // A rate of its own, stored as the dialog reads it, before each way out.
                w.settings()->set("Settings", "usd_to_vnd", "20000.0");
                w.currency_converter()->rates["VND"] = 20000.0;
                w.save_config();
                drive_modal<SettingsDialog>([&] { w.open_settings_dialog(); }, [&](SettingsDialog& d) {
                    auto* tabs = d.findChild<QTabWidget*>();
                    for (int i = 0; tabs && i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(d.rate_input)) tabs->setCurrentIndex(i);
                    auto* box = d.findChild<QDialogButtonBox*>();
                    QAbstractButton *ok = nullptr, *cancel = nullptr;
                    for (QAbstractButton* b : box->buttons()) {
                        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) ok = b;
                        if (box->buttonRole(b) == QDialogButtonBox::RejectRole) cancel = b;
                    }
                    drive({&d, d.rate_input, ok, cancel, d.refusal_line});
                });
                w.set_settings_dialog(nullptr);
            },
            [&] { return w.currency_converter()->rate_for("VND") != 20000.0; }, true};

        // The builder and its rule editor, as "Tạo chiến lược" and "Thêm Rule" open them.
        set_strategy_builder_prompts(builder_prompts);
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        bool builder_accepted = false;
        int rules_added = 0;
        const auto open_builder = [&](const std::function<void(CustomStrategyDialog&)>& in_builder) {
            builder_accepted = false;
            dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
                CustomStrategyDialog builder(&owner);
                if (!shown_active(builder)) return std::nullopt;
                in_builder(builder);
                builder_accepted = builder.result() == QDialog::Accepted;
                return std::nullopt;
            };
            w._create_new_strategy();
            ASSERT_TRUE(shown_active(w));
        };
        const FormRow builder{
            "the strategy builder", "1.000", "Lot Size",
            [&](WayOut, const std::function<void(const OpenForm&)>& drive) {
                open_builder([&](CustomStrategyDialog& b) {
                    drive({&b, b.lot_size_input, b.ok_button, b.cancel_button, b.refusal_line});
                });
            },
            [&] { return builder_accepted; }};
        const FormRow editor{
            "the rule editor", "30,125", "Giá trị",
            [&](WayOut, const std::function<void(const OpenForm&)>& drive) {
                open_builder([&](CustomStrategyDialog& b) {
                    builder_prompts->on_exec = [&](QDialog& dialog) {
                        auto& e = static_cast<RuleEditorDialog&>(dialog);
                        if (!shown_active(e)) return;
                        drive({&e, e.val0, e.ok_btn, nullptr, e.refusal_line});
                        if (e.isVisible()) e.reject();
                    };
                    QTest::mouseClick(b.add_rule_btn, Qt::LeftButton);
                    rules_added = b.rules_table->rowCount();
                    builder_prompts->on_exec = nullptr;
                    b.reject();
                });
            },
            [&] { return rules_added > 0; }};

        auto* drawings = dynamic_cast<drawing::ChartDrawingManager*>(chart->drawing_manager());
        ASSERT_NE(drawings, nullptr);
        const drawing::DrawingObjectPtr note =
            drawings->add_object(QStringLiteral("note"), {QVariant(QPointF(20, 2000.0))}, std::nullopt, std::nullopt,
                                 {{QStringLiteral("content"), QStringLiteral("Vùng mua")}});
        ASSERT_NE(note, nullptr);
        const QVariant note_size = note->properties.value(QStringLiteral("font_size"));
        const FormRow font{
            "a note's font size", "12,5", "Cỡ chữ",
            [&](WayOut, const std::function<void(const OpenForm&)>& drive) {
                drive_modal<drawing::ObjectPropertiesDialog>(
                    [&] { drawings->edit_object_properties(note); },
                    [&](drawing::ObjectPropertiesDialog& d) {
                        QAbstractButton *ok = nullptr, *cancel = nullptr;
                        for (QPushButton* b : d.findChildren<QPushButton*>()) {
                            if (b->text() == ui_text(QStringLiteral("OK"))) ok = b;
                            if (b->text() == ui_text(u("Hủy"))) cancel = b;
                        }
                        drive({&d, d.font_size_spin, ok, cancel, d.font_refusal_line});
                    });
            },
            [&] { return note->properties.value(QStringLiteral("font_size")) != note_size; }};

        for (const FormRow* row : {&hub, &indicator, &rate, &builder, &editor, &font}) {
            expect_ways_out(*row);
            EXPECT_TRUE(prompts->shown.isEmpty())
                << row->name << ": a box opened: " << prompts->take().join("; ").toStdString();
        }
        EXPECT_TRUE(builder_prompts->boxes.isEmpty()) << builder_prompts->boxes.join("; ").toStdString();
    }
}

// Enter in a field of an indicator's settings confirms what it holds: the dialog had no default
// button, so Enter went to the colour swatch after the field and opened the colour picker.
TEST_F(FormRefusalsTest, EnterInAnIndicatorsPeriodConfirmsTheTypedPeriod) {
    ChartsWindow& w = window_in("vi");
    ASSERT_FALSE(w.chart_list().empty());
    auto* indicators = static_cast<indicators::IndicatorManager*>(w.chart_list().back()->indicator_manager());
    bool closed = false;
    ASSERT_TRUE(drive_modal<indicators::IndicatorDialog>(
        [&] { w.indicator_selector()->setCurrentText(QStringLiteral("BOLLINGER")); },
        [&](indicators::IndicatorDialog& d) {
            type_keys(d.period_spin, QStringLiteral("25"));
            QTest::keyClick(d.period_spin, Qt::Key_Return);
            closed = !d.isVisible();
        }));
    EXPECT_TRUE(closed);
    EXPECT_TRUE(prompts->take().isEmpty());
    ASSERT_EQ(indicators->items.size(), 1u);
    EXPECT_EQ(indicators->items.front()->period, 25.0);
}

}  // namespace
}  // namespace tessaro::test
