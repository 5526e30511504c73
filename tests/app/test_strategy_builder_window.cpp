// The strategy builder opened from the real window: numbers typed key by key in its lot, money
// and minute fields (and in the trading bar's lot) read "." and "," alike as the decimal mark and
// refuse a text with two marks; rules of two sides added through "Thêm Rule" trade apart.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "strategy_window_fixtures.h"

#include "orders/order_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_text.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The builder's boxes, recorded; its rule editor run by `on_exec` and its questions answered by
// `answer` (the first button unless told otherwise).
struct RecordingPrompts final : StrategyBuilderPrompts {
    void information(QWidget*, const QString& title, const QString& text) override { boxes << title + "|" + text; }
    void warning(QWidget*, const QString& title, const QString& text) override { boxes << title + "|" + text; }
    void critical(QWidget*, const QString& title, const QString& text) override { boxes << title + "|" + text; }
    int exec(QDialog& dialog) override {
        if (on_exec) on_exec(dialog);
        return dialog.result();
    }
    QStringList boxes;
    QStringList questions;
    std::function<void(QDialog&)> on_exec;
};

// Shows `widget`'s window and waits until it is the active one: the focus moves only there.
bool shown_active(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &window; });
}

// Keys `text` into `field` over what it held, as the keyboard types them, then leaves it with Tab;
// the number as the field held it at the Tab (a digit past the field's decimals is not taken).
QString type_then_tab(QWidget* field, const QString& text) {
    field->setFocus(Qt::MouseFocusReason);
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(field, text);
    auto* box = qobject_cast<QAbstractSpinBox*>(field);
    const QString typed = box ? box->findChild<QLineEdit*>()->text().remove(qobject_cast<QDoubleSpinBox*>(field)->suffix())
                              : qobject_cast<QLineEdit*>(field)->text();
    QTest::keyClick(field, Qt::Key_Tab);
    return typed;
}

struct TypedCase {
    const char* text;
    std::optional<double> value;  // none: refused, the value before stays
};
// Each case starts from the value the case before it left.
const TypedCase TYPED_CASES[] = {
    {"0.10", 0.10}, {"0,10", 0.10}, {"1.5", 1.50}, {"1,5", 1.50}, {"1.000,5", std::nullopt},
};

struct TypedField {
    const char* name;  // the name the refusal gives, before translation
    QWidget* widget;
    std::function<double()> value;
    std::function<QStringList()> take_messages;
};

// Every case of the table typed into `field`: the value it gives, or for a refused text the value
// before and one message that names the field.
void expect_typed_cases(const TypedField& field, const char* language) {
    for (const TypedCase& c : TYPED_CASES) {
        SCOPED_TRACE(std::string(language) + " " + field.name + " \"" + c.text + "\"");
        const double before = field.value();
        const QString typed = type_then_tab(field.widget, u(c.text));
        EXPECT_FALSE(field.widget->hasFocus()) << "Tab leaves the field";
        const QStringList messages = field.take_messages();
        if (c.value) {
            EXPECT_NEAR(field.value(), *c.value, 1e-9);
            EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
        } else {
            EXPECT_NEAR(field.value(), before, 1e-9) << "a refused text keeps the value before it";
            ASSERT_EQ(messages.size(), 1);
            EXPECT_TRUE(messages.front().contains(ui_text(u(field.name)))) << messages.front().toStdString();
            EXPECT_TRUE(messages.front().contains(QLatin1Char('"') + typed + QLatin1Char('"')))
                << messages.front().toStdString() << " / " << typed.toStdString();
        }
    }
}

class BuilderNumberFieldsTest : public WindowTest {
protected:
    void TearDown() override {
        set_strategy_builder_prompts(nullptr);
        WindowTest::TearDown();
    }
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
};

// "0.10" is a tenth of a lot whichever mark it is typed with and whichever language the
// interface speaks (whose own mark the fields show), in the builder's lot, stop-loss and minute
// fields and in the trading bar's lot; "1.000,5" is no number and is refused by name.
TEST_F(BuilderNumberFieldsTest, PointAndCommaAreBothTheDecimalMarkAndTwoMarksAreRefused) {
    set_strategy_builder_prompts(prompts);
    for (const char* language : {"vi", "en"}) {
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QString::fromLatin1(language)));
        RecordingWindow& w = make_window();
        w.resize(1366, 768);
        ASSERT_TRUE(shown_active(w));
        ASSERT_EQ(QLocale().decimalPoint(), std::string_view(language) == "vi" ? u(",") : u("."));
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        bool built = false;
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            if (!shown_active(builder)) return std::nullopt;
            auto take_boxes = [&] { return std::exchange(prompts->boxes, {}); };
            expect_typed_cases({"Lot Size", builder.lot_size_input, [&] { return builder.lot_size_input->value(); },
                                take_boxes},
                               language);
            expect_typed_cases({"Stop Loss", builder.sl_input, [&] { return builder.get_usd_sl(); }, take_boxes},
                               language);
            expect_typed_cases({"Số phút tối thiểu", builder.min_minutes_input,
                                [&] { return builder.min_minutes_input->value(); }, take_boxes},
                               language);
            built = true;
            return std::nullopt;
        };
        w._create_new_strategy();
        EXPECT_TRUE(built);
        ASSERT_TRUE(shown_active(w));
        take_shown_popups();
        expect_typed_cases({"Lot", w.lot_size_box(), [&] { return w.lot_size_box()->value(); },
                            [] { return take_shown_popups(); }},
                           language);
        window.reset();
    }
}

class TradingBarLotTest : public ChartWindowTest {};

// BUY takes no focus, but the click hands the keyboard to the strip beneath it, so a lot still being
// typed is finished before BUY reads it: the order form opens on the typed lot, or on the lot kept
// after a refusal that names the field.
TEST_F(TradingBarLotTest, BuyClickedWhileALotIsTypedOpensTheOrderOnTheFinishedLot) {
    const struct {
        const char* typed;
        const char* form_lot;
        bool refused;
    } cases[] = {{"0,25", "0.25", false}, {"1.000,5", "0.10", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        ASSERT_TRUE(shown_active(w));
        add_master_chart(w, 2000.0, 2000.3);
        w.lot_size_box()->setValue(0.1);
        w.lot_size_box()->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(w.lot_size_box(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w.lot_size_box(), u(c.typed));
        QTest::mouseClick(w.buy_button(), Qt::LeftButton);
        const QStringList popups = take_shown_popups();
        const QList<OrderDialog*> forms = w.findChildren<OrderDialog*>();
        ASSERT_EQ(forms.size(), 1);
        EXPECT_EQ(forms.front()->lot_input->text(), u(c.form_lot));
        if (c.refused) {
            ASSERT_EQ(popups.size(), 1);
            EXPECT_TRUE(popups.front().startsWith(u("Lot: \"1.00,5\""))) << popups.front().toStdString();
        } else {
            EXPECT_TRUE(popups.isEmpty()) << popups.join("; ").toStdString();
        }
        forms.front()->reject();
        charts_window.reset();
        flush();
    }
}

}  // namespace
}  // namespace tessaro::test
