// The strategy builder opened from the real window: numbers typed key by key in its lot, money
// and minute fields (and in the trading bar's lot) read "." and "," alike as the decimal mark and
// refuse a text with two marks; rules of two sides added through "Thêm Rule" trade apart.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "strategy_window_fixtures.h"
#include "typed_fields.h"

#include "orders/order_dialog.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_editor_dialog.h"
#include "strategy/builder/strategy_builder_prompts.h"
#include "indicators/calc_series.h"
#include "support/ui_text.h"
#include "widgets/decimal_field.h"
#include "widgets/refusal_line.h"

#include <QComboBox>
#include <QFile>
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

// What a form told about `field` since the boxes were last taken: its boxes, then the refusal
// its line holds over that field (the line may still hold an earlier field's).
QStringList told_by(RecordingPrompts& prompts, const RefusalLine* line, const QWidget* field) {
    QStringList told = std::exchange(prompts.boxes, {});
    if (line && line->refused_field() == field && !line->text().isEmpty()) told << line->text();
    return told;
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
        const QStringList messages = field.take_messages();
        if (c.value) {
            EXPECT_FALSE(field.widget->hasFocus()) << "Tab leaves the field";
            EXPECT_NEAR(field.value(), *c.value, 1e-9);
            EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
        } else {
            // The keyboard, once the field's window has it again (a popup that told it may have it).
            EXPECT_EQ(field.widget->window()->focusWidget(), field.widget) << "the refused field has not the keyboard back";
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
            auto told_of = [&](QWidget* field) {
                return [&, field] { return told_by(*prompts, builder.refusal_line, field); };
            };
            expect_typed_cases({"Lot Size", builder.lot_size_input, [&] { return builder.lot_size_input->value(); },
                                told_of(builder.lot_size_input)},
                               language);
            expect_typed_cases({"Stop Loss", builder.sl_input, [&] { return builder.get_usd_sl(); },
                                told_of(builder.sl_input)},
                               language);
            expect_typed_cases({"Số phút tối thiểu", builder.min_minutes_input,
                                [&] { return builder.min_minutes_input->value(); }, told_of(builder.min_minutes_input)},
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
// typed is finished before BUY reads it: the order form opens on the typed lot; a lot the box
// refuses opens no form proposing the lot the refusal put back, and the refusal names the field.
TEST_F(TradingBarLotTest, BuyClickedWhileALotIsTypedOpensTheOrderOnTheFinishedLot) {
    const struct {
        const char* typed;
        const char* form_lot;  // none: no form
        bool refused;
    } cases[] = {{"0,25", "0.25", false}, {"1.000,5", nullptr, true}};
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
        settle();
        const QStringList popups = take_shown_popups();
        const QList<OrderDialog*> forms = w.findChildren<OrderDialog*>();
        if (c.refused) {
            EXPECT_TRUE(forms.isEmpty()) << "a form opened on the lot the refusal put back";
            EXPECT_DOUBLE_EQ(w.lot_size_box()->value(), 0.1);
            ASSERT_EQ(popups.size(), 1);
            EXPECT_TRUE(popups.front().startsWith(u("Lot: \"1.000,5\""))) << popups.front().toStdString();
        } else {
            EXPECT_TRUE(popups.isEmpty()) << popups.join("; ").toStdString();
            ASSERT_EQ(forms.size(), 1);
            EXPECT_EQ(forms.front()->lot_input->text(), u(c.form_lot));
            forms.front()->reject();
        }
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

// ---- counts, the confirm and the money fields' looks ----

// The saved strategy named `name`, as the library file holds it.
json::Document saved_strategy(const QString& library, const QString& name) {
    QFile file(library);
    if (!file.open(QIODevice::ReadOnly)) return {};
    json::Document root = json::parse(file.readAll().toStdString());
    json::Document out;
    const json::Value* strategies = root.IsObject() ? json::find(root, "strategies") : nullptr;
    const json::Value* strategy = strategies ? json::find(*strategies, name.toStdString()) : nullptr;
    const json::Value* config = strategy ? json::find(*strategy, "config") : nullptr;
    if (config) out.CopyFrom(*config, out.GetAllocator());
    return out;
}

struct CountCase {
    const char* typed;
    std::optional<int> value;  // none: refused, the value before stays
};

// Every case typed into the count `field` (the refusal naming it `name`) and left with Tab: the
// value it then holds, or for a refused text the value before and one message naming the field
// and the text.
void expect_count_cases(QSpinBox* field, const char* name, const std::vector<CountCase>& cases,
                        const std::function<QStringList()>& take_messages) {
    for (const CountCase& c : cases) {
        SCOPED_TRACE(std::string(name) + " \"" + c.typed + "\"");
        const int before = field->value();
        const QString typed = type_then_tab(field, u(c.typed));
        const QStringList messages = take_messages();
        if (c.value) {
            EXPECT_EQ(field->value(), *c.value);
            EXPECT_TRUE(messages.isEmpty()) << messages.join("; ").toStdString();
        } else {
            EXPECT_EQ(field->value(), before) << "a refused text keeps the value before it, never the nearest end";
            ASSERT_EQ(messages.size(), 1);
            // A parameter's name ("period") begins the message with a capital.
            EXPECT_TRUE(messages.front().contains(ui_text(u(name)) + ": \"" + typed + "\"", Qt::CaseInsensitive) ||
                        messages.front().contains(ui_text(u(name)) + ": " + typed + " ", Qt::CaseInsensitive))
                << messages.front().toStdString();
        }
    }
}

// The most positions at once and a rule's period are counts: "1.5" is refused by name and never
// read as fifteen, a number outside the field's range is refused by name and never brought to the
// nearest end, and the whole numbers in range are what the saved strategy holds; in both languages.
TEST_F(BuilderNumberFieldsTest, CountsAreWholeNumbersInTheirRangeAndTheRestIsRefusedByName) {
    set_strategy_builder_prompts(prompts);
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QString::fromLatin1(language)));
        RecordingWindow& w = make_window();
        w.resize(1366, 768);
        ASSERT_TRUE(shown_active(w));
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        dialogs->name = QStringLiteral("Counts ") + QString::fromLatin1(language);
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            if (!shown_active(builder)) return std::nullopt;
            expect_count_cases(builder.max_positions_input, "Số lệnh (tối đa mở 1 lần)",
                               {{"1.5", {}}, {"1,5", {}}, {"60", {}}, {"0", {}}, {"7", 7}},
                               [&] { return told_by(*prompts, builder.refusal_line, builder.max_positions_input); });
            prompts->on_exec = [&](QDialog& dialog) {
                auto& editor = static_cast<RuleEditorDialog&>(dialog);
                if (!shown_active(editor)) return;
                ASSERT_EQ(editor.ind0->currentText(), QStringLiteral("RSI"));
                ASSERT_EQ(editor.p0_inps.size(), 1);
                auto* period = qobject_cast<QSpinBox*>(editor.p0_inps.front());
                ASSERT_NE(period, nullptr);
                expect_count_cases(period, "period", {{"1.5", {}}, {"6000", {}}, {"21", 21}},
                                   [&] { return told_by(*prompts, editor.refusal_line, period); });
                QTest::mouseClick(editor.ok_btn, Qt::LeftButton);
            };
            QTest::mouseClick(builder.add_rule_btn, Qt::LeftButton);
            QTest::mouseClick(builder.ok_button, Qt::LeftButton);
            if (builder.result() != QDialog::Accepted) return std::nullopt;
            return StrategyLibraryDialogs::BuilderResult{builder.get_config(), builder.get_realtime_ui_update()};
        };
        ASSERT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
        const json::Document saved = saved_strategy(working() + "/user/strategies.json", dialogs->name);
        ASSERT_TRUE(saved.IsObject());
        EXPECT_EQ(json::get_number(saved, "max_positions"), std::optional<double>(7));
        const json::Value* rules = json::find(saved, "rules");
        ASSERT_TRUE(rules && rules->IsArray() && rules->Size() == 1);
        EXPECT_EQ(json::write(*json::find((*rules)[0], "params")), "[21]");
        prompts->on_exec = nullptr;
        take_shown_popups();
        window.reset();
    }
}

// A confirm clicked while a count still holds a text it refuses confirms nothing: the rule editor
// adds no rule and the builder saves nothing; each stays open with the field selected.
TEST_F(BuilderNumberFieldsTest, AConfirmOverARefusedCountConfirmsNothingAndSelectsTheField) {
    set_strategy_builder_prompts(prompts);
    RecordingWindow& w = make_window();
    w.resize(1366, 768);
    ASSERT_TRUE(shown_active(w));
    w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
    bool editor_open = false, editor_selected = false, builder_open = false, builder_selected = false;
    int rules_after_refusal = -1;
    QStringList told;
    const auto selected = [](QSpinBox* field, const QString& text) {
        return field->hasFocus() && field->findChild<QLineEdit*>()->selectedText() == text;
    };
    dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
        CustomStrategyDialog builder(&owner);
        if (!shown_active(builder)) return std::nullopt;
        prompts->on_exec = [&](QDialog& dialog) {
            auto& editor = static_cast<RuleEditorDialog&>(dialog);
            if (!shown_active(editor)) return;
            auto* period = qobject_cast<QSpinBox*>(editor.p0_inps.value(0));
            ASSERT_NE(period, nullptr);
            type_keys(period, QStringLiteral("1.5"));
            QTest::mouseClick(editor.ok_btn, Qt::LeftButton);
            settle();
            told << told_by(*prompts, editor.refusal_line, period);
            editor_open = editor.isVisible() && editor.result() != QDialog::Accepted;
            editor_selected = selected(period, QStringLiteral("14"));
        };
        QTest::mouseClick(builder.add_rule_btn, Qt::LeftButton);
        rules_after_refusal = builder.rules_table->rowCount();
        if (!shown_active(builder)) return std::nullopt;
        type_keys(builder.max_positions_input, QStringLiteral("1.5"));
        QTest::mouseClick(builder.ok_button, Qt::LeftButton);
        settle();
        told << told_by(*prompts, builder.refusal_line, builder.max_positions_input);
        builder_open = builder.isVisible() && builder.result() != QDialog::Accepted;
        builder_selected = selected(builder.max_positions_input, QStringLiteral("5"));
        if (builder.result() != QDialog::Accepted) return std::nullopt;
        return StrategyLibraryDialogs::BuilderResult{builder.get_config(), builder.get_realtime_ui_update()};
    };
    EXPECT_FALSE(w._create_new_strategy());
    EXPECT_TRUE(editor_open);
    EXPECT_TRUE(editor_selected);
    EXPECT_EQ(rules_after_refusal, 0);
    EXPECT_TRUE(builder_open);
    EXPECT_TRUE(builder_selected);
    ASSERT_EQ(told.size(), 2) << told.join("; ").toStdString();
    EXPECT_TRUE(told[0].contains(u("period: \"1.5\""), Qt::CaseInsensitive)) << told[0].toStdString();
    EXPECT_TRUE(told[1].contains(ui_text(u("Số lệnh (tối đa mở 1 lần)")) + u(": \"1.5\""))) << told[1].toStdString();
    EXPECT_FALSE(QFile::exists(working() + "/user/strategies.json"));
}

// In a currency of no decimals (VND) the money fields' placeholders show none ("0", and the empty
// trailing distance's 10 USD in dong), and "1,5" is refused as no whole amount; in USD they keep
// their two places in the interface's own mark.
TEST_F(BuilderNumberFieldsTest, MoneyPlaceholdersFollowTheCurrencysDecimals) {
    set_strategy_builder_prompts(prompts);
    const struct {
        const char* language;
        const char* currency;
        const char* zero;
        const char* trailing;
        const char* refusal;  // of "1,5" typed into the stop-loss; empty: taken
    } cases[] = {
        {"vi", "VND", "0", "250000", "Stop Loss: \"1,5\" không phải là số nguyên. Ô này chỉ nhận số nguyên."},
        {"en", "VND", "0", "250000", "Stop Loss: \"1,5\" is not a whole number. This field takes whole numbers only."},
        {"vi", "USD", "0,00", "10,00", ""},
        {"en", "USD", "0.00", "10.00", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.currency);
        write_settings(QStringLiteral("[Settings]\nui_language = %1\ndisplay_currency = %2\nusd_to_vnd = 25000\n")
                           .arg(QString::fromLatin1(c.language), QString::fromLatin1(c.currency)));
        RecordingWindow& w = make_window();
        w.resize(1366, 768);
        ASSERT_TRUE(shown_active(w));
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            if (!shown_active(builder)) return std::nullopt;
            EXPECT_EQ(builder.display_currency, u(c.currency));
            EXPECT_EQ(builder.sl_input->placeholderText(), u(c.zero));
            EXPECT_EQ(builder.tp_input->placeholderText(), u(c.zero));
            EXPECT_EQ(builder.trailing_distance_input->placeholderText(), u(c.trailing));
            type_then_tab(builder.sl_input, QStringLiteral("1,5"));
            const QStringList told = told_by(*prompts, builder.refusal_line, builder.sl_input);
            if (*c.refusal) {
                EXPECT_EQ(told.size(), 1);
                EXPECT_TRUE(told.value(0).startsWith(u(c.refusal)))
                    << told.join("; ").toStdString();
                EXPECT_TRUE(builder.sl_input->text().isEmpty());
            } else {
                EXPECT_TRUE(told.isEmpty()) << told.join("; ").toStdString();
            }
            return std::nullopt;
        };
        w._create_new_strategy();
        window.reset();
    }
}

}  // namespace
}  // namespace tessaro::test
