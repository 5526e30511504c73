// Every form of typed numbers, opened by the window's own road, with a text one of its fields
// refuses, left each way a trader leaves a form: OK clicked, Enter, Cancel clicked (the close
// button where a form has no Cancel), Esc, and another window taking the keyboard and giving it
// back. Clicks and keys go as a window system delivers them: a box that opens while a button is
// still held gets nothing of its release, and boxes are answered with Enter. Whatever tells the
// refusal, nothing is booked that the trader did not type, one press of Cancel or Esc closes the
// form, after a refusal the next key typed replaces the refused field's text, and a focus that
// went to another window ends no typing. The same table runs on xcb (its own CTest entry).

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/engine_desk.h"
#include "common/window_system_input.h"
#include "strategy_window_fixtures.h"
#include "typed_fields.h"

#include "app/funding/amount_dialog.h"
#include "app/positions/sl_tp_dialog.h"
#include "app/positions/trailing_dialog.h"
#include "app/training_hub/training_manager_dialog.h"
#include "chart/pending_order_dialog.h"
#include "indicators/dialog/indicator_dialog.h"
#include "indicators/ui/indicator_manager.h"
#include "orders/order_dialog.h"
#include "settings/settings_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "widgets/decimal_field.h"
#include "widgets/finish_typed_fields.h"
#include "widgets/refusal_line.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableWidget>

#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

enum class Way { OkClick, Enter, CancelClick, Escape, OtherWindow };

const char* way_name(Way way) {
    switch (way) {
    case Way::OkClick: return "OK clicked";
    case Way::Enter: return "Enter";
    case Way::CancelClick: return "Cancel clicked";
    case Way::Escape: return "Esc";
    case Way::OtherWindow: return "another window and back";
    }
    return "";
}

// The button of `role` in the form's button box; none when it has no box.
QWidget* box_button(QDialog& d, QDialogButtonBox::ButtonRole role) {
    for (auto* box : d.findChildren<QDialogButtonBox*>())
        for (QAbstractButton* button : box->buttons())
            if (box->buttonRole(button) == role) return button;
    return nullptr;
}

// The line the trader types in: a spin box's own.
QLineEdit* line_of(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) return line;
    return field->findChild<QLineEdit*>();
}

// The widget that has a form's keyboard when `field` has it.
bool has_keyboard(QDialog& d, QWidget* field) { return d.focusWidget() == field || d.focusWidget() == line_of(field); }

// One form of the table.
struct Form {
    const char* name;
    // Opens the form by the window's road and runs `drive` on it once it is the active window; the
    // form is rejected after, if still open.
    std::function<void(ChartsWindow&, const std::function<void(QDialog&)>&)> open;
    std::function<QWidget*(QDialog&)> field;
    const char* refused;  // a text the field refuses
    const char* half;     // digits on the way to a value, and the rest of them
    const char* rest;
    // What the window holds of what the form books or saves.
    std::function<QString(ChartsWindow&)> booked;
    std::function<QWidget*(QDialog&)> ok;
    std::function<QWidget*(QDialog&)> cancel;  // none: the form's close button
    std::function<void(QDialog&)> prepare;     // what the trader sets first (a check box)
};

// What happened to the form left one way.
struct Left {
    bool opened = false;
    bool accepted = false;
    bool open_after = false;       // still open after the way out
    bool keyboard_back = false;    // the refused field had the keyboard, its text selected
    QString after_key;             // the field's text after one more key (the rest of the digits)
    QString typed_back;            // after another window: the digits the field shows
    int boxes = 0;                 // boxes (or popups) that came and were answered
};

class RefusalWaysOutTest : public ChartWindowTest {
protected:
    void TearDown() override {
        set_strategy_builder_prompts(nullptr);
        ChartWindowTest::TearDown();
    }

    // The window in `language`: a chart over two days of ticks quoting about 2000, 100 000 $ on
    // the account, one open buy of 0.01 lot at 2000, the display currency VND at 25 000 to the
    // dollar, deposits free of the funding control.
    ChartsWindow& window_in(const char* language) {
        charts_window.reset();
        flush();
        // The window before is gone as a test ends it, with no close: its mark would have the next
        // one tell a lost session in a popup that takes the keyboard mid-row.
        QFile::remove(working() + "/user/session.open");
        write_settings(QStringLiteral("[Settings]\nui_language = %1\ndisplay_currency = VND\nusd_to_vnd = 25000\n")
                           .arg(QLatin1String(language)));
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        EXPECT_TRUE(shown_active(w));
        add_master_chart(w, 2000.0, 2000.3);
        TradingSystem& engine = engine_of(*w.trading_desk());
        fund_account(*w.trading_desk(), 100000.0);
        engine.lock_funding_enabled = false;
        w.loading_session()->name_symbol("XAUUSD");
        w.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        restore_open_position(engine, QStringLiteral("a"));
        w.positions_view()->update_positions_table();
        // A challenge starts over a loaded data file, outside level training.
        w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
        w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 4, 0, 49, 30));
        w.level_progress().restore_training_on(false);
        return w;
    }

    // Runs `open`, which shows a modal form of type T, and `drive` on it once it is active.
    template <typename T>
    static void modal(const std::function<void()>& open, const std::function<void(QDialog&)>& drive) {
        drive_modal<T>(open, [&](T& d) { drive(d); });
    }

    std::vector<Form> forms() {
        using D = QDialog;
        const auto pending_lot = [](D& d) -> QWidget* { return static_cast<PendingOrderDialog&>(d).lot_input; };
        const auto pending_confirm = [](D& d) -> QWidget* { return static_cast<PendingOrderDialog&>(d).confirm_btn; };
        const auto pending_orders = [](ChartsWindow& w) {
            return QString::number(w.chart_list().front()->pending_orders().size());
        };
        const auto none = [](D&) -> QWidget* { return nullptr; };
        const auto accept_role = [](D& d) { return box_button(d, QDialogButtonBox::AcceptRole); };
        const auto reject_role = [](D& d) { return box_button(d, QDialogButtonBox::RejectRole); };
        const auto stop_loss = [](ChartsWindow& w) {
            const PositionRecord& p = w.engine()->positions().front();
            return QStringLiteral("%1 %2 %3")
                .arg(p.stop_loss.value_or(-1))
                .arg(p.trailing_sl_enabled.value_or(false))
                .arg(p.trailing_distance.value_or(-1));
        };
        const auto open_level_editor = [](ChartsWindow& w) {
            QTableWidget* t = w.positions_view()->table();
            t->resize(1400, 400);
            w.positions_view()->update_positions_table();
            QTableWidgetItem* item = t->item(1, 4);
            ASSERT_NE(item, nullptr);
            w.show_sl_tp_context_menu(t->visualItemRect(item).center());
        };
        return {
            {"pending limit",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<PendingOrderDialog>([&] { w.chart_list().front()->show_order_dialog("buy_limit", 1990.0); }, drive);
             },
             pending_lot, "1.000", "0,", "5", pending_orders, pending_confirm, none, {}},
            {"pending stop-limit",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<PendingOrderDialog>(
                     [&] { w.chart_list().front()->show_stop_limit_dialog("buy_stop_limit", 2010.0); }, drive);
             },
             pending_lot, "1,000", "0,", "5", pending_orders, pending_confirm, none, {}},
            {"pending OCO",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<PendingOrderDialog>([&] { w.chart_list().front()->show_oco_dialog(1990.0); }, drive);
             },
             pending_lot, "1.000", "0,", "5", pending_orders, pending_confirm, none, {}},
            {"order form",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 w.handle_buy_click();
                 const QList<OrderDialog*> open = w.findChildren<OrderDialog*>();
                 ASSERT_EQ(open.size(), 1);
                 QPointer<OrderDialog> d = open.front();
                 ASSERT_TRUE(QTest::qWaitForWindowActive(d));
                 drive(*d);
                 if (d && d->isVisible()) d->reject();
                 QApplication::processEvents();
             },
             [](D& d) -> QWidget* { return static_cast<OrderDialog&>(d).lot_input; }, "1,000", "0,", "5",
             [](ChartsWindow& w) { return QString::number(w.engine()->positions().size()); }, accept_role,
             reject_role, {}},
            {"amount box",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<AmountDialog>([&] { w.handle_add_funds(); }, drive);
             },
             [](D& d) -> QWidget* { return static_cast<AmountDialog&>(d).amount_input; }, "25abc", "5", "0000",
             [](ChartsWindow& w) { return QString::number(engine_of(*w.trading_desk()).funding_history().size()); },
             accept_role, reject_role, {}},
            {"SL/TP editor",
             [open_level_editor](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<SlTpDialog>([&] { open_level_editor(w); }, drive);
             },
             [](D& d) -> QWidget* { return static_cast<SlTpDialog&>(d).pct_input; }, "1,000", "1,", "5", stop_loss,
             accept_role, reject_role, {}},
            {"trailing editor",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<TrailingSlDialog>([&] { w.show_trailing_sl_dialog(0); }, drive);
             },
             [](D& d) -> QWidget* { return static_cast<TrailingSlDialog&>(d).trailing_distance_input; }, "50.000",
             "1,", "5", stop_loss, [](D& d) -> QWidget* { return static_cast<TrailingSlDialog&>(d).ok_btn; }, none,
             [](D& d) {
                 QCheckBox* on = static_cast<TrailingSlDialog&>(d).trailing_checkbox;
                 if (!on->isChecked()) window_click(on, QPoint(6, on->height() / 2));
             }},
            {"practice centre",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<TrainingManagerDialog>([&] { w.show_training_manager(); }, drive);
             },
             [](D& d) -> QWidget* { return static_cast<TrainingManagerDialog&>(d).profit_target_edit; }, "abc", "1,",
             "5",
             [](ChartsWindow& w) {
                 return w.settings()->value("FundChallenge", "profit_target").value_or(QStringLiteral("none"));
             },
             [](D& d) -> QWidget* { return static_cast<TrainingManagerDialog&>(d).apply_btn; },
             [](D& d) -> QWidget* { return static_cast<TrainingManagerDialog&>(d).cancel_btn; },
             [](D& d) {
                 auto& hub = static_cast<TrainingManagerDialog&>(d);
                 if (!hub.fund_checkbox->isChecked()) hub.fund_checkbox->click();
             }},
            {"indicator settings",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<indicators::IndicatorDialog>(
                     [&] { w.indicator_selector()->setCurrentText(QStringLiteral("BOLLINGER")); }, drive);
             },
             [](D& d) -> QWidget* { return static_cast<indicators::IndicatorDialog&>(d).period_spin; }, "1.5", "0",
             "5",
             [](ChartsWindow& w) {
                 return QString::number(
                     static_cast<indicators::IndicatorManager*>(w.chart_list().front()->indicator_manager())->items.size());
             },
             [](D& d) -> QWidget* { return static_cast<indicators::IndicatorDialog&>(d).confirm_button; },
             [](D& d) -> QWidget* { return static_cast<indicators::IndicatorDialog&>(d).cancel_button; }, {}},
            {"strategy builder",
             [this](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
                     CustomStrategyDialog builder(&owner);
                     if (!shown_active(builder)) return std::nullopt;
                     QObject::connect(&builder, &QDialog::accepted, [this] { builder_saved = true; });
                     drive(builder);
                     if (builder.isVisible()) builder.reject();
                     return std::nullopt;
                 };
                 w._create_new_strategy();
             },
             [](D& d) -> QWidget* { return static_cast<CustomStrategyDialog&>(d).lot_size_input; }, "1.000", "0,", "5",
             [this](ChartsWindow&) { return QString::number(builder_saved); },
             [](D& d) -> QWidget* { return static_cast<CustomStrategyDialog&>(d).ok_button; },
             [](D& d) -> QWidget* { return static_cast<CustomStrategyDialog&>(d).cancel_button; }, {}},
            {"rule editor",
             [this](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
                     CustomStrategyDialog builder(&owner);
                     if (!shown_active(builder)) return std::nullopt;
                     const int rules = builder.rules_table->rowCount();
                     modal<RuleEditorDialog>([&] { QTest::mouseClick(builder.add_rule_btn, Qt::LeftButton); }, drive);
                     rules_added = builder.rules_table->rowCount() - rules;
                     builder.reject();
                     return std::nullopt;
                 };
                 w._create_new_strategy();
             },
             [](D& d) -> QWidget* { return static_cast<RuleEditorDialog&>(d).val0; }, "1.000,5", "1,", "5",
             [this](ChartsWindow&) { return QString::number(rules_added); },
             [](D& d) -> QWidget* { return static_cast<RuleEditorDialog&>(d).ok_btn; }, none, {}},
            {"settings' rate",
             [](ChartsWindow& w, const std::function<void(D&)>& drive) {
                 modal<SettingsDialog>([&] { w.open_settings_dialog(); }, drive);
                 w.set_settings_dialog(nullptr);
             },
             [](D& d) -> QWidget* {
                 auto& s = static_cast<SettingsDialog&>(d);
                 select_typed_field(*s.rate_input);
                 return s.rate_input;
             },
             "7.245", "2,", "5", [](ChartsWindow& w) { return QString::number(w.currency_converter()->rate_for("VND")); },
             accept_role, reject_role, {}},
        };
    }

    // `form` opened, `refused` (or the half digits) typed into its field key by key, then left `way`.
    static Left leave(ChartsWindow& w, const Form& form, Way way) {
        Left left;
        // The trader opens the form from the window, which has the keyboard then (a row before may
        // have left it with a window of its own that has gone).
        if (QApplication::activeWindow() != &w) {
            EXPECT_TRUE(shown_active(w));
        }
        form.open(w, [&](QDialog& d) {
            // A form that deletes itself once closed (the order form) may be gone by the time the
            // way out has run: the waits on the window system carry out deletions put off.
            const QPointer<QDialog> alive(&d);
            left.opened = true;
            QObject::connect(&d, &QDialog::accepted, [&left] { left.accepted = true; });
            if (form.prepare) form.prepare(d);
            QWidget* field = form.field(d);
            // A field below the fold of a scrolling form is scrolled to, as the trader does.
            for (QWidget* up = field->parentWidget(); up; up = up->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(up)) scroll->ensureWidgetVisible(field);
            window_click(field);
            // The keys go where the window system sends them: the form's, once it has the keyboard.
            EXPECT_TRUE(QTest::qWaitFor([&] { return QGuiApplication::focusWindow() == d.windowHandle(); }))
                << "the form never had the keyboard; it went to "
                << (QGuiApplication::focusWindow() ? QGuiApplication::focusWindow()->objectName().toStdString() + " " +
                                                         QGuiApplication::focusWindow()->title().toStdString()
                                                   : std::string("no window"));
            EXPECT_TRUE(has_keyboard(d, field)) << "the click did not give the field the keyboard";
            line_of(field)->selectAll();
            window_keys(u(way == Way::OtherWindow ? form.half : form.refused));
            switch (way) {
            case Way::OkClick: left.boxes = window_click(form.ok(d)); break;
            case Way::Enter: left.boxes = window_key(&d, Qt::Key_Return); break;
            case Way::CancelClick:
                if (QWidget* cancel = form.cancel(d))
                    left.boxes = window_click(cancel);
                else
                    left.boxes = answering_boxes(&d, [&] {
                        d.close();
                        settle();
                    });
                break;
            case Way::Escape: left.boxes = window_key(&d, Qt::Key_Escape); break;
            case Way::OtherWindow: {
                // A window of this program's own, over the form: the keyboard goes there and back.
                left.boxes = answering_boxes(&d, [&] { another_window_and_back(d); });
                left.typed_back = shown_text(field);
                window_keys(u(form.rest));
                left.after_key = shown_text(field);
                left.boxes += window_key(&d, Qt::Key_Tab);
                break;
            }
            }
            left.open_after = alive && d.isVisible();
            if (!left.open_after || way == Way::OtherWindow) return;
            // A window manager gives the form the keyboard back once the box over it has gone;
            // without one (offscreen, a bare X server) the test does.
            if (QApplication::activeWindow() != &d) shown_active(d);
            settle();
            // An empty field (a percentage that kept none) has nothing to select.
            left.keyboard_back = has_keyboard(d, field) && line_of(field)->selectedText() == shown_text(field);
            window_keys(u("7"));
            left.after_key = shown_text(field);
        });
        settle();
        return left;
    }

    void every_form_left_every_way() {
        for (const char* language : {"vi", "en"}) {
            ChartsWindow& w = window_in(language);
            for (const Form& form : forms()) {
                for (const Way way : {Way::OkClick, Way::Enter, Way::CancelClick, Way::Escape, Way::OtherWindow}) {
                    SCOPED_TRACE(std::string(language) + " " + form.name + ", " + way_name(way));
                    builder_saved = false;
                    rules_added = 0;
                    const QString before = form.booked(w);
                    const Left left = leave(w, form, way);
                    take_shown_popups();
                    ASSERT_TRUE(left.opened) << "the form never opened";
                    EXPECT_FALSE(left.accepted) << "the form was confirmed";
                    EXPECT_EQ(form.booked(w), before) << "booked what the trader never typed";
                    switch (way) {
                    case Way::OkClick:
                    case Way::Enter:
                        EXPECT_TRUE(left.open_after) << "the refusal closed the form";
                        EXPECT_TRUE(left.keyboard_back) << "the refused field did not have the keyboard back, selected";
                        EXPECT_EQ(left.after_key, u("7")) << "the next key did not replace the refused text";
                        break;
                    case Way::CancelClick:
                    case Way::Escape:
                        EXPECT_FALSE(left.open_after) << "one press did not close the form";
                        EXPECT_EQ(left.boxes, 0) << "a refusal was told as the trader left the form";
                        break;
                    case Way::OtherWindow:
                        EXPECT_TRUE(left.open_after);
                        EXPECT_EQ(left.typed_back, u(form.half)) << "the digits went with the keyboard";
                        EXPECT_EQ(left.after_key, u(form.half) + u(form.rest));
                        EXPECT_EQ(left.boxes, 0) << "the digits were refused as the keyboard went";
                        break;
                    }
                }
            }
        }
    }

    // The Settings dialog applies every value it shows: after a rate it refused, the next "Áp dụng"
    // (a click, or Enter in the rate field) applies the dialog as it stands, the rate the refusal
    // put back and the leverage the trader chose. The press that met the refusal writes nothing.
    void settings_apply_after_a_refused_rate() {
        const struct {
            const char* typed;
            bool outside_range;  // told as outside the field's range, else as no number
        } rows[] = {{"abc", false}, {"-5", true}, {"1e300", false}};
        for (const char* language : {"vi", "en"}) {
            ChartsWindow& w = window_in(language);
            for (const auto& row : rows) {
                for (const Way way : {Way::OkClick, Way::Enter}) {
                    SCOPED_TRACE(std::string(language) + " " + row.typed + ", " + way_name(way));
                    w.settings()->set("Settings", "leverage", "100");
                    w.save_config();
                    const auto stored = [&w] {
                        QFile file(w.settings_path());
                        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
                    };
                    const QString before = stored();
                    ASSERT_TRUE(before.contains(u("\nleverage = 100\n"))) << before.toStdString();
                    bool opened = false, open_after_first = false, closed_after_second = false;
                    QString told;
                    if (QApplication::activeWindow() != &w) {
                        EXPECT_TRUE(shown_active(w));
                    }
                    modal<SettingsDialog>([&] { w.open_settings_dialog(); }, [&](QDialog& d) {
                        auto& s = static_cast<SettingsDialog&>(d);
                        const QPointer<QDialog> alive(&d);
                        opened = true;
                        select_typed_field(*s.rate_input);
                        const QString rate_before = s.rate_input->text();
                        // "Đòn bẩy" 100 → 200, by its keys.
                        s.leverage_combo->setFocus(Qt::TabFocusReason);
                        window_keys(u("200"));
                        ASSERT_EQ(s.leverage_combo->currentText(), u("200"));
                        window_click(s.rate_input);
                        line_of(s.rate_input)->selectAll();
                        window_keys(u(row.typed));
                        const auto press = [&] {
                            if (way == Way::OkClick)
                                window_click(box_button(d, QDialogButtonBox::AcceptRole));
                            else
                                window_key(&d, Qt::Key_Return);
                        };
                        press();
                        open_after_first = alive && d.isVisible();
                        if (!open_after_first) return;
                        told = s.refusal_line->text();
                        EXPECT_EQ(stored(), before) << "the refused press wrote the settings";
                        EXPECT_EQ(s.rate_input->text(), rate_before) << "the rate before the typing is put back";
                        if (QApplication::activeWindow() != &d) shown_active(d);
                        settle();
                        press();
                        closed_after_second = QTest::qWaitFor([&] { return !alive || !d.isVisible(); });
                    });
                    w.set_settings_dialog(nullptr);
                    settle();
                    take_shown_popups();
                    ASSERT_TRUE(opened) << "the dialog never opened";
                    EXPECT_TRUE(open_after_first) << "the refused rate was applied";
                    const QString field = ui_text(u("Tỷ giá")) + u(": ");
                    EXPECT_TRUE(told.startsWith(row.outside_range ? field + u(row.typed) + u(" ")
                                                                  : field + u("\"") + u(row.typed) + u("\"")))
                        << told.toStdString();
                    EXPECT_EQ(told.contains(ui_choice("nằm ngoài khoảng", "is outside the range")), row.outside_range)
                        << told.toStdString();
                    EXPECT_TRUE(closed_after_second) << "the second press did not apply the dialog as it stands";
                    const QString after = stored();
                    EXPECT_TRUE(after.contains(u("\nleverage = 200\n"))) << after.toStdString();
                    EXPECT_TRUE(after.contains(u("\nusd_to_vnd = 25000.0\n"))) << after.toStdString();
                    EXPECT_EQ(w.currency_converter()->rate_for("VND"), 25000.0);
                }
            }
        }
    }

    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    bool builder_saved = false;
    int rules_added = 0;
};

TEST_F(RefusalWaysOutTest, EveryFormLeftEveryWayBooksNothingAndLosesNoPress) { every_form_left_every_way(); }

TEST_F(RefusalWaysOutTest, SettingsAppliedAfterARefusedRateKeepTheRatePutBackAndEveryOtherChange) {
    settings_apply_after_a_refused_rate();
}

class RefusalWaysOutOnX11 : public RefusalWaysOutTest {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs an X display";
        RefusalWaysOutTest::SetUp();
    }
};

TEST_F(RefusalWaysOutOnX11, EveryFormLeftEveryWayBooksNothingAndLosesNoPress) { every_form_left_every_way(); }

TEST_F(RefusalWaysOutOnX11, SettingsAppliedAfterARefusedRateKeepTheRatePutBackAndEveryOtherChange) {
    settings_apply_after_a_refused_rate();
}

}  // namespace
}  // namespace tessaro::test
