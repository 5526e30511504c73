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
#include "indicators/calc_series.h"
#include "support/ui_text.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QLabel>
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
    BuilderChoice choice(QWidget*, const QString& title, const QString& text, const QString& first,
                         const QString&) override {
        questions << title + "|" + text + "|" + first;
        return answer;
    }
    int exec(QDialog& dialog) override {
        if (on_exec) on_exec(dialog);
        return dialog.result();
    }
    QStringList boxes;
    QStringList questions;
    BuilderChoice answer = BuilderChoice::First;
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
    const QString typed = box ? box->findChild<QLineEdit*>()->text().remove(box->property("suffix").toString())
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
            EXPECT_TRUE(popups.front().startsWith(u("Lot: \"1.000,5\""))) << popups.front().toStdString();
        } else {
            EXPECT_TRUE(popups.isEmpty()) << popups.join("; ").toStdString();
        }
        forms.front()->reject();
        charts_window.reset();
        flush();
    }
}

// ---- two sides ----

// Ticks every 30 s from 2024-03-04 00:00: the bid falls 0.05 a tick for four hours, then rises as
// fast for four more, so the RSI(14) of the M1 closes lies at 0 in the fall and at 100 in the rise.
frame::FramePtr fall_then_rise() {
    std::vector<Tick> ticks;
    constexpr int HALF = 4 * 120;
    for (int i = 0; i < 2 * HALF; ++i) {
        const double bid = i < HALF ? 2000.0 - 0.05 * i : 2000.0 - 0.05 * HALF + 0.05 * (i - HALF);
        ticks.push_back({at(2024, 3, 4).add_seconds(30.0 * i), bid, bid + 0.3, 1.0});
    }
    return make_ticks(ticks);
}

// One rule through the editor "Thêm Rule" opens, as the trader sets it: RSI(14), the comparison
// and the value typed, the action picked by its first letter, then the confirm button.
void add_rsi_rule(CustomStrategyDialog& builder, RecordingPrompts& prompts, char comparison, const char* value,
                  char action) {
    prompts.on_exec = [&](QDialog& dialog) {
        auto& editor = static_cast<RuleEditorDialog&>(dialog);
        if (!shown_active(editor)) return;
        EXPECT_EQ(editor.ind0->currentText(), QStringLiteral("RSI"));
        editor.cond0->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(editor.cond0, comparison);
        type_then_tab(editor.val0, u(value));
        editor.action_cb->setFocus(Qt::MouseFocusReason);
        QTest::keyClick(editor.action_cb, action);
        QTest::mouseClick(editor.ok_btn, Qt::LeftButton);
    };
    QTest::mouseClick(builder.add_rule_btn, Qt::LeftButton);
}

// The RSI(14) of the master's M1 closes at the bar that had just closed when an order opened at
// `time`, the bar the strategy read.
std::optional<double> rsi_when_opened(const frame::FramePtr& bars, DateTime time) {
    const DateTime closed_bar =
        DateTime::from_fields(time.year(), time.month(), time.day(), time.hour(), time.minute()).add_seconds(-60.0);
    const frame::Column& times = bars->column("datetime");
    const indicators::SeriesResult rsi = indicators::calc_series(QStringLiteral("RSI"), {14}, {}, bars);
    if (!rsi || rsi->empty()) return std::nullopt;
    for (int64_t row = 0; row < bars->height(); ++row)
        if (DateTime::from_micros(unit_to_micros(times.i64()[size_t(row)], times.type().unit)) == closed_bar)
            return rsi->front().as_double(row);
    return std::nullopt;
}

class TwoSidesTest : public ChartWindowTest {
protected:
    void TearDown() override {
        set_strategy_builder_prompts(nullptr);
        ChartWindowTest::TearDown();
    }
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
};

// "RSI(14) < 30 → buy" then "RSI(14) > 70 → sell" added through "Thêm Rule": the sell rule is
// offered a group of its own, which the trader takes, so the strategy has two groups and each
// trades on its own condition in the replay: buys in the fall, sells in the rise.
TEST_F(TwoSidesTest, ABuyRuleAndASellRuleAddedThroughTheBuilderTradeApart) {
    set_strategy_builder_prompts(prompts);
    ChartsWindow& w = make_charts_window();
    w.resize(1366, 768);
    ASSERT_TRUE(shown_active(w));
    load(w, fall_then_rise());
    w.processor()->set_current_file(dir.path() + "/XAUUSD.parquet");
    w.loading_session()->name_symbol("XAUUSD");
    set_start(w, at(2024, 3, 4, 3, 0));
    fund_account(*w.trading_desk(), 10000.0);
    w.add_new_chart();
    w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
    dialogs->name = QStringLiteral("Two sides");

    QStringList map_outputs;
    dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
        CustomStrategyDialog builder(&owner);
        if (!shown_active(builder)) return std::nullopt;
        type_then_tab(builder.max_positions_input, u("20"));
        add_rsi_rule(builder, *prompts, '<', "30", 'b');
        add_rsi_rule(builder, *prompts, '>', "70", 's');
        for (QLabel* label : builder.rule_map_body->findChildren<QLabel*>())
            if (label->text() == QLatin1String("BUY") || label->text() == QLatin1String("SELL")) map_outputs << label->text();
        if (!builder.rule_map_body->findChildren<QLabel*>(QStringLiteral("groupActionNote")).isEmpty())
            map_outputs << QStringLiteral("note");
        QTest::mouseClick(builder.ok_button, Qt::LeftButton);
        if (builder.result() != QDialog::Accepted) return std::nullopt;
        return StrategyLibraryDialogs::BuilderResult{builder.get_config(), builder.get_realtime_ui_update()};
    };
    ASSERT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
    EXPECT_EQ(prompts->questions.size(), 1) << "the sell rule is offered a group of its own";
    if (!prompts->questions.isEmpty()) {
        EXPECT_TRUE(prompts->questions.front().endsWith(u("|Nhóm riêng \"sell\""))) << prompts->questions.front().toStdString();
    }
    EXPECT_EQ(map_outputs, (QStringList{"BUY", "SELL"})) << "two groups on the map, one output each";

    w.auto_trade_button()->setChecked(true);
    ChartWidget* master = w.chart_list().front();
    for (int step = 0; step < 2000 && master->current_time() && *master->current_time() < at(2024, 3, 4, 6, 30); ++step)
        master->advance_backtest();
    ASSERT_TRUE(master->current_time() && *master->current_time() >= at(2024, 3, 4, 6, 30));

    int buys = 0;
    int sells = 0;
    for (const PositionRecord& position : w.engine()->positions()) {
        const bool buy = position.type == QLatin1String("buy");
        ++(buy ? buys : sells);
        ASSERT_TRUE(position.open_time);
        const std::string opened = position.open_time->isoformat(' ');
        const std::optional<double> rsi = rsi_when_opened(master->bars(), *position.open_time);
        ASSERT_TRUE(rsi) << opened;
        const QString note = position.note.value_or(QString());
        if (buy) {
            EXPECT_LT(*rsi, 30.0) << opened;
            EXPECT_TRUE(note.startsWith(u("Entry default: BUY → RSI(14) < 30.0"))) << note.toStdString();
        } else {
            EXPECT_GT(*rsi, 70.0) << opened;
            EXPECT_TRUE(note.startsWith(u("Entry sell: SELL → RSI(14) > 70.0"))) << note.toStdString();
        }
    }
    EXPECT_GT(buys, 0) << "the buy group trades in the fall";
    EXPECT_GT(sells, 0) << "the sell group trades in the rise";
}

// A rule set to RSI(14) in the editor reads RSI(14) once saved: in the success box and on the
// map cards of the saved strategy opened again, as on the cards before saving.
TEST_F(TwoSidesTest, ASavedStrategyReadsItsParametersAsTyped) {
    set_strategy_builder_prompts(prompts);
    ChartsWindow& w = make_charts_window();
    w.resize(1366, 768);
    ASSERT_TRUE(shown_active(w));
    load(w, fall_then_rise());
    w.add_new_chart();
    w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
    dialogs->name = QStringLiteral("Kept");

    // The map cards' words, as the builder shows them.
    const auto card_words = [](CustomStrategyDialog& builder) {
        QStringList words;
        for (int row = 0; row < builder.rules_table->rowCount(); ++row) words << builder._rule_summary_text(row);
        return words.join(QLatin1Char('|'));
    };
    QString before;
    dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
        CustomStrategyDialog builder(&owner, dialogs->opened);
        if (!shown_active(builder)) return std::nullopt;
        add_rsi_rule(builder, *prompts, '<', "30", 'b');
        before = card_words(builder);
        QTest::mouseClick(builder.ok_button, Qt::LeftButton);
        if (builder.result() != QDialog::Accepted) return std::nullopt;
        return StrategyLibraryDialogs::BuilderResult{builder.get_config(), builder.get_realtime_ui_update()};
    };
    ASSERT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
    ASSERT_TRUE(before.contains(QLatin1String("RSI(14)"))) << before.toStdString();
    const QString success = take_shown_popups().join('\n');
    EXPECT_TRUE(success.contains(QLatin1String("RSI(14)"))) << success.toStdString();
    EXPECT_FALSE(success.contains(QLatin1String("RSI(14.0)"))) << success.toStdString();

    QString reopened;
    dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
        CustomStrategyDialog builder(&owner, dialogs->opened);
        if (!shown_active(builder)) return std::nullopt;
        reopened = card_words(builder);
        return std::nullopt;
    };
    w.edit_current_strategy();
    ASSERT_NE(dialogs->opened, nullptr);
    EXPECT_EQ(reopened, before);
}

}  // namespace
}  // namespace tessaro::test
