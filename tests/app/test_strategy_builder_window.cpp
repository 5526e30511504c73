// The strategy builder opened from the real window: numbers typed key by key in its lot, money
// and minute fields (and in the trading bar's lot) read "." and "," alike as the decimal mark and
// refuse a text with two marks; rules of two sides added through "Thêm Rule" trade apart.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"
#include "common/table_cell_typing.h"
#include "strategy_window_fixtures.h"
#include "typed_fields.h"

#include "orders/order_dialog.h"
#include "persistence/file_write.h"
#include "strategy/builder/custom_strategy_dialog.h"
#include "strategy/builder/rule_columns.h"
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
#include <QStackedWidget>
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
    // The window in `language` (none: the default), shown and active, its strategy boxes and
    // builder answered by `dialogs`.
    RecordingWindow& shown_window(const char* language = nullptr) {
        if (language) write_settings(QStringLiteral("[Settings]\nui_language = %1\n").arg(QString::fromLatin1(language)));
        RecordingWindow& w = make_window();
        w.resize(1366, 768);
        EXPECT_TRUE(shown_active(w));
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        return w;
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
    // The window on the fall and the rise from 03:00, with a funded account and a second chart,
    // its strategy boxes and builder answered by `dialogs`.
    ChartsWindow& replay_window() {
        set_strategy_builder_prompts(prompts);
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        EXPECT_TRUE(shown_active(w));
        load(w, fall_then_rise());
        w.processor()->set_current_file(dir.path() + "/XAUUSD.parquet");
        w.loading_session()->name_symbol("XAUUSD");
        set_start(w, at(2024, 3, 4, 3, 0));
        fund_account(*w.trading_desk(), 10000.0);
        w.add_new_chart();
        w.set_dialog(&WindowDialogs::strategy_dialogs, dialogs);
        return w;
    }
    // The strategy in force trades the replay to 06:30, well into the rise; whether it got there.
    static bool trade_to_the_rise(ChartsWindow& w) {
        w.auto_trade_button()->setChecked(true);
        ChartWidget* master = w.chart_list().front();
        for (int step = 0; step < 2000 && master->current_time() && *master->current_time() < at(2024, 3, 4, 6, 30); ++step)
            master->advance_backtest();
        return master->current_time() && *master->current_time() >= at(2024, 3, 4, 6, 30);
    }
    std::shared_ptr<ScriptedDialogs> dialogs = std::make_shared<ScriptedDialogs>();
    std::shared_ptr<RecordingPrompts> prompts = std::make_shared<RecordingPrompts>();
};

// "RSI(14) < 30 → buy" then "RSI(14) > 70 → sell" added through "Thêm Rule": the sell rule is
// offered a group of its own, which the trader takes, so the strategy has two groups and each
// trades on its own condition in the replay: buys in the fall, sells in the rise.
TEST_F(TwoSidesTest, ABuyRuleAndASellRuleAddedThroughTheBuilderTradeApart) {
    ChartsWindow& w = replay_window();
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

    ASSERT_TRUE(trade_to_the_rise(w));

    int buys = 0;
    int sells = 0;
    for (const PositionRecord& position : w.engine()->positions()) {
        const bool buy = position.type == QLatin1String("buy");
        ++(buy ? buys : sells);
        ASSERT_TRUE(position.open_time);
        const std::string opened = position.open_time->isoformat(' ');
        const std::optional<double> rsi = rsi_when_opened(w.chart_list().front()->bars(), *position.open_time);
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

// ---- what the builder keeps ----


// The rules table shown, as "Bảng chi tiết" shows it, the builder having the keyboard again
// (a rule editor may just have closed over it).
void show_rules_table(CustomStrategyDialog& builder) {
    ASSERT_TRUE(shown_active(builder));
    if (builder.rule_view_stack->currentWidget() != builder.rules_table)
        QTest::mouseClick(builder.rule_view_toggle, Qt::LeftButton);
    ASSERT_EQ(builder.rule_view_stack->currentWidget(), builder.rules_table);
}

QString cell(const CustomStrategyDialog& builder, int row, int column) {
    const QTableWidgetItem* item = builder.rules_table->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

StrategyLibraryDialogs::BuilderResult result_of(CustomStrategyDialog& builder) {
    return {builder.get_config(), builder.get_realtime_ui_update()};
}

// The rule `index` of the strategy `name` as strategies.json holds it, written compact.
std::string saved_rule(const QString& library, const QString& name, rapidjson::SizeType index) {
    const json::Document saved = saved_strategy(library, name);
    const json::Value* rules = saved.IsObject() ? json::find(saved, "rules") : nullptr;
    return rules && rules->IsArray() && rules->Size() > index ? json::write((*rules)[index]) : std::string();
}

// RSI's period typed as "1,5" into the rules table is refused there by name, as the rule editor
// refuses "1.5" periods, when the cell is left and again at the confirm, which keeps the builder
// open with the cell's editor on the text; typed over, the strategy is saved with everything
// the trader set; in both languages.
TEST_F(BuilderNumberFieldsTest, APeriodWithDecimalsInTheTableIsRefusedThereAndTheBuilderKeepsTheStrategy) {
    set_strategy_builder_prompts(prompts);
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        const bool english = std::string_view(language) == "en";
        RecordingWindow& w = shown_window(language);
        dialogs->shown.clear();
        dialogs->name = QStringLiteral("Decimals ") + QString::fromLatin1(language);
        QStringList told;
        bool open_after_confirm = false;
        QString editor_text;
        int editor_column = -1;
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            if (!shown_active(builder)) return std::nullopt;
            type_then_tab(builder.lot_size_input, u("0,05"));
            add_rsi_rule(builder, *prompts, '>', "30", 'b');
            show_rules_table(builder);
            type_into_cell(*builder.rules_table, 0, RULE_COL_PER1, u("1,5"));
            told << builder.refusal_line->text();
            QTest::mouseClick(builder.ok_button, Qt::LeftButton);
            settle();
            open_after_confirm = builder.isVisible() && builder.result() != QDialog::Accepted;
            told << builder.refusal_line->text();
            QLineEdit* editor = open_cell_editor(*builder.rules_table);
            if (editor) editor_text = editor->selectedText();
            editor_column = builder.rules_table->currentColumn();
            if (editor) {
                QTest::keyClicks(editor, u("21"));
                QTest::keyClick(editor, Qt::Key_Return);
                EXPECT_TRUE(QTest::qWaitFor([&] { return cell(builder, 0, RULE_COL_PER1) == u("21"); }));
                EXPECT_FALSE(builder.refusal_line->told()) << builder.refusal_line->text().toStdString();
                QTest::mouseClick(builder.ok_button, Qt::LeftButton);
            }
            if (builder.result() != QDialog::Accepted) return std::nullopt;
            return result_of(builder);
        };
        EXPECT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
        const QString refusal = english ? u("Rule 1 · Per 1 · Period: \"1,5\" is not a whole number. This field takes "
                                            "whole numbers only.")
                                        : u("Rule 1 · Per 1 · Period: \"1,5\" không phải là số nguyên. Ô này chỉ nhận "
                                            "số nguyên.");
        EXPECT_EQ(told, (QStringList{refusal, refusal}));
        EXPECT_TRUE(open_after_confirm) << "the confirm closed the builder over a refused period";
        EXPECT_EQ(editor_text, u("1,5")) << "the cell's editor is open on the refused text, selected";
        EXPECT_EQ(editor_column, RULE_COL_PER1);
        EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join("; ").toStdString();
        const json::Document saved = saved_strategy(working() + "/user/strategies.json", dialogs->name);
        ASSERT_TRUE(saved.IsObject());
        EXPECT_EQ(json::get_number(saved, "lot_size"), std::optional<double>(0.05));
        EXPECT_NE(saved_rule(working() + "/user/strategies.json", dialogs->name, 0).find(R"("params":[21])"),
                  std::string::npos);
        take_shown_popups();
        window.reset();
    }
}

// A strategy the program would refuse to put in force is refused at the builder's confirm, in its
// own line: the builder stays open with the rules and the order settings as the trader left them,
// nothing is saved and no box comes; mended, the next confirm saves it; in both languages.
TEST_F(BuilderNumberFieldsTest, AStrategyTheCheckRefusesKeepsTheBuilderOpenWithNothingLost) {
    set_strategy_builder_prompts(prompts);
    const struct {
        const char* name;
        int column;  // -1: no rule is added
        const char* typed;
        const char* mended;
        const char* detail_vi;
        const char* detail_en;
    } cases[] = {
        {"no rule", -1, "", "", "", ""},
        {"an indicator no chart computes", RULE_COL_INFO1, "rsi", "RSI", "Rule số 1: chỉ báo \"rsi\" không có trên biểu đồ",
         "Rule 1: indicator \"rsi\" is not on the chart"},
        {"a timeframe no rule reads", RULE_COL_TF, "H2", "M1", "Rule số 1 không hợp lệ.", "Rule 1 is not valid."},
        {"a comparison the executor does not know", RULE_COL_CONDITION, "=>", ">", "Rule số 1 không hợp lệ.",
         "Rule 1 is not valid."},
    };
    for (const char* language : {"vi", "en"}) {
        const bool english = std::string_view(language) == "en";
        RecordingWindow& w = shown_window(language);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + " " + c.name);
            dialogs->shown.clear();
            dialogs->name = QStringLiteral("Checked ") + QString::fromLatin1(language) + u(" ") + u(c.name);
            QString told;
            bool open_after_confirm = false;
            int rows_after_confirm = -1;
            double lot_after_confirm = 0.0;
            bool written_while_open = true;
            dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
                CustomStrategyDialog builder(&owner);
                if (!shown_active(builder)) return std::nullopt;
                type_then_tab(builder.lot_size_input, u("0,05"));
                if (c.column >= 0) {
                    add_rsi_rule(builder, *prompts, '>', "30", 'b');
                    show_rules_table(builder);
                    type_into_cell(*builder.rules_table, 0, c.column, u(c.typed));
                }
                QTest::mouseClick(builder.ok_button, Qt::LeftButton);
                settle();
                open_after_confirm = builder.isVisible() && builder.result() != QDialog::Accepted;
                told = builder.refusal_line->text();
                rows_after_confirm = builder.rules_table->rowCount();
                lot_after_confirm = builder.lot_size_input->value();
                written_while_open = QFile::exists(working() + "/user/strategies.json") &&
                                     saved_strategy(working() + "/user/strategies.json", dialogs->name).IsObject();
                if (!open_after_confirm) return builder.result() == QDialog::Accepted ? std::optional(result_of(builder)) : std::nullopt;
                if (c.column >= 0)
                    type_into_cell(*builder.rules_table, 0, c.column, u(c.mended));
                else
                    add_rsi_rule(builder, *prompts, '>', "30", 'b');
                EXPECT_FALSE(builder.refusal_line->told()) << "the mended strategy is still refused in the line";
                QTest::mouseClick(builder.ok_button, Qt::LeftButton);
                if (builder.result() != QDialog::Accepted) return std::nullopt;
                return result_of(builder);
            };
            EXPECT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
            EXPECT_TRUE(open_after_confirm) << "the confirm closed the builder over a strategy the check refuses";
            QString expected = english ? u("The strategy configuration is invalid or has no rules.")
                                       : u("Cấu hình chiến lược chưa hợp lệ hoặc chưa có Rule.");
            if (*c.detail_vi) expected += u("\n") + u(english ? c.detail_en : c.detail_vi);
            EXPECT_EQ(told, expected);
            EXPECT_EQ(rows_after_confirm, c.column >= 0 ? 1 : 0);
            EXPECT_DOUBLE_EQ(lot_after_confirm, 0.05);
            EXPECT_FALSE(written_while_open);
            EXPECT_TRUE(dialogs->shown.isEmpty()) << dialogs->shown.join("; ").toStdString();
            const json::Document saved = saved_strategy(working() + "/user/strategies.json", dialogs->name);
            ASSERT_TRUE(saved.IsObject());
            EXPECT_EQ(json::get_number(saved, "lot_size"), std::optional<double>(0.05));
            take_shown_popups();
        }
        window.reset();
    }
}

// A strategy that cannot be stored once the builder has closed (the disk full) is told, and the
// builder opens again on everything the trader had built; confirmed once the disk takes it, it is
// saved.
TEST_F(BuilderNumberFieldsTest, AStrategyThatCannotBeStoredComesBackInTheBuilder) {
    set_strategy_builder_prompts(prompts);
    RecordingWindow& w = shown_window();
    dialogs->name = QStringLiteral("Kept");
    const QString library = working() + "/user/strategies.json";
    set_write_fault([](const QString& path) { return path.endsWith(QLatin1String("strategies.json")) ? ENOSPC : 0; });
    int runs = 0;
    QStringList told_before_reopening;
    QString reopened_rule;
    double reopened_lot = 0.0;
    dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
        ++runs;
        if (runs > 2) return std::nullopt;
        CustomStrategyDialog builder(&owner, dialogs->opened);
        if (!shown_active(builder)) return std::nullopt;
        if (runs == 1) {
            type_then_tab(builder.lot_size_input, u("0,05"));
            add_rsi_rule(builder, *prompts, '>', "30", 'b');
        } else {
            told_before_reopening = dialogs->shown;
            reopened_rule = builder._rule_summary_text(0);
            reopened_lot = builder.lot_size_input->value();
            set_write_fault({});
        }
        QTest::mouseClick(builder.ok_button, Qt::LeftButton);
        if (builder.result() != QDialog::Accepted) return std::nullopt;
        return result_of(builder);
    };
    const bool created = w._create_new_strategy();
    set_write_fault({});
    EXPECT_TRUE(created) << dialogs->shown.join("; ").toStdString();
    EXPECT_EQ(runs, 2) << "the builder did not open again on what could not be stored";
    ASSERT_EQ(told_before_reopening.size(), 1);
    EXPECT_TRUE(told_before_reopening.front().startsWith(u("Lỗi|Không thể lưu chiến lược:")))
        << told_before_reopening.front().toStdString();
    EXPECT_TRUE(reopened_rule.contains(QLatin1String("RSI(14)"))) << reopened_rule.toStdString();
    EXPECT_DOUBLE_EQ(reopened_lot, 0.05);
    const json::Document saved = saved_strategy(library, dialogs->name);
    ASSERT_TRUE(saved.IsObject());
    EXPECT_EQ(json::get_number(saved, "lot_size"), std::optional<double>(0.05));
    EXPECT_EQ(w.strategy_selector()->currentText(), QStringLiteral("Kept"));
}

// A rule's note as the rule editor wrote it follows every condition cell the trader changes in
// the table, as the editor would write it for the new cells, Note and Preview alike; once the
// trader has written a note of their own, it stays, and Preview still follows the cells (it kept
// "> 40.0" while the rule said 50). A stored rule whose note is the editor's follows as well. In
// both languages (the notes are the rules' own words in both).
TEST_F(BuilderNumberFieldsTest, ARulesNoteFollowsItsCellsUntilTheTraderWritesOne) {
    set_strategy_builder_prompts(prompts);
    struct CellEdit {
        int column;
        const char* typed;
        const char* preview;  // Preview after the edit, and Note while it is the editor's
    };
    const CellEdit edits[] = {
        {RULE_COL_INFO2, "40,5", "BUY → RSI(14) > 40.5 (M1)"},
        {RULE_COL_TF, "M5", "BUY → RSI(14) > 40.5 (M5)"},
        {RULE_COL_CONDITION, "<", "BUY → RSI(14) < 40.5 (M5)"},
        {RULE_COL_ACTION, "sell", "SELL → RSI(14) < 40.5 (M5)"},
        {RULE_COL_PER1, "21", "SELL → RSI(21) < 40.5 (M5)"},
        {RULE_COL_INFO1, "MACD", "SELL → MACD(21) < 40.5 (M5)"},
        {RULE_COL_PER1, "12,26,9", "SELL → MACD(12,26,9) < 40.5 (M5)"},
        {RULE_COL_INFO2, "EMA", "SELL → MACD(12,26,9) < EMA() (M5)"},
        {RULE_COL_PER2, "50", "SELL → MACD(12,26,9) < EMA(50) (M5)"},
    };
    // After the trader's own note.
    const CellEdit after_note[] = {
        {RULE_COL_INFO2, "20", "SELL → MACD(12,26,9) < 20.0 (M5)"},
        {RULE_COL_CONDITION, ">", "SELL → MACD(12,26,9) > 20.0 (M5)"},
        {RULE_COL_TF, "H1", "SELL → MACD(12,26,9) > 20.0 (H1)"},
        {RULE_COL_TF, "M5", "SELL → MACD(12,26,9) > 20.0 (M5)"},
        {RULE_COL_CONDITION, "<", "SELL → MACD(12,26,9) < 20.0 (M5)"},
    };
    for (const char* language : {"vi", "en"}) {
        SCOPED_TRACE(language);
        RecordingWindow& w = shown_window(language);
        dialogs->name = QStringLiteral("Notes ") + QString::fromLatin1(language);
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            if (!shown_active(builder)) return std::nullopt;
            add_rsi_rule(builder, *prompts, '>', "30,5", 'b');
            show_rules_table(builder);
            EXPECT_EQ(cell(builder, 0, RULE_COL_NOTE), u("BUY → RSI(14) > 30.5 (M1)"));
            // Each edit in turn; the Note reads as Preview does, or `own_note` where the trader wrote it.
            const auto edit_in_turn = [&](const auto& list, const char* own_note) {
                for (const CellEdit& e : list) {
                    SCOPED_TRACE(std::string("column ") + std::to_string(e.column) + " \"" + e.typed + "\"");
                    type_into_cell(*builder.rules_table, 0, e.column, u(e.typed));
                    EXPECT_EQ(cell(builder, 0, RULE_COL_NOTE), u(own_note ? own_note : e.preview));
                    EXPECT_EQ(cell(builder, 0, RULE_COL_PREVIEW), u(e.preview));
                }
            };
            edit_in_turn(edits, nullptr);
            // The trader's own words stay whatever cell changes after them; Preview follows the cells.
            type_into_cell(*builder.rules_table, 0, RULE_COL_NOTE, u("Bán khi MACD yếu"));
            EXPECT_EQ(cell(builder, 0, RULE_COL_PREVIEW), u("SELL → MACD(12,26,9) < EMA(50) (M5)"));
            edit_in_turn(after_note, "Bán khi MACD yếu");
            // Back to what the editor wrote, the note follows again.
            type_into_cell(*builder.rules_table, 0, RULE_COL_NOTE, u("SELL → MACD(12,26,9) < 20.0 (M5)"));
            type_into_cell(*builder.rules_table, 0, RULE_COL_INFO2, u("25"));
            EXPECT_EQ(cell(builder, 0, RULE_COL_NOTE), u("SELL → MACD(12,26,9) < 25.0 (M5)"));
            QTest::mouseClick(builder.ok_button, Qt::LeftButton);
            if (builder.result() != QDialog::Accepted) return std::nullopt;
            return result_of(builder);
        };
        ASSERT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
        const QString library = working() + "/user/strategies.json";
        EXPECT_NE(saved_rule(library, dialogs->name, 0).find(R"j("note":"SELL → MACD(12,26,9) < 25.0 (M5)")j"),
                  std::string::npos)
            << saved_rule(library, dialogs->name, 0);

        // Opened again, the stored rule's note is the editor's, and it follows the cells.
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner, dialogs->opened);
            if (!shown_active(builder)) return std::nullopt;
            show_rules_table(builder);
            type_into_cell(*builder.rules_table, 0, RULE_COL_INFO2, u("30"));
            EXPECT_EQ(cell(builder, 0, RULE_COL_NOTE), u("SELL → MACD(12,26,9) < 30.0 (M5)"));
            EXPECT_EQ(cell(builder, 0, RULE_COL_PREVIEW), u("SELL → MACD(12,26,9) < 30.0 (M5)"));
            return std::nullopt;
        };
        w.edit_current_strategy();
        ASSERT_NE(dialogs->opened, nullptr);
        take_shown_popups();
        window.reset();
    }
}

// The rules' notes the trader sees in the table are the ones the trades carry: a rule whose value
// was changed in the table trades with the note of its new value, a rule whose note the trader
// wrote trades with that note; strategies.json holds the same.
TEST_F(TwoSidesTest, TheTradesCarryTheNotesTheTableShows) {
    ChartsWindow& w = replay_window();
    dialogs->name = QStringLiteral("Noted");
    dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
        CustomStrategyDialog builder(&owner);
        if (!shown_active(builder)) return std::nullopt;
        type_then_tab(builder.max_positions_input, u("20"));
        add_rsi_rule(builder, *prompts, '<', "30,5", 'b');
        add_rsi_rule(builder, *prompts, '>', "70", 's');
        show_rules_table(builder);
        type_into_cell(*builder.rules_table, 0, RULE_COL_INFO2, u("40,5"));
        type_into_cell(*builder.rules_table, 1, RULE_COL_NOTE, u("Bán khi RSI quá cao"));
        type_into_cell(*builder.rules_table, 1, RULE_COL_INFO2, u("75"));
        QTest::mouseClick(builder.ok_button, Qt::LeftButton);
        if (builder.result() != QDialog::Accepted) return std::nullopt;
        return result_of(builder);
    };
    ASSERT_TRUE(w._create_new_strategy()) << dialogs->shown.join("; ").toStdString();
    const QString library = working() + "/user/strategies.json";
    const std::string buy_rule = saved_rule(library, dialogs->name, 0);
    EXPECT_NE(buy_rule.find(R"j("value":40.5,"action":"buy","note":"BUY → RSI(14) < 40.5 (M1)")j"), std::string::npos)
        << buy_rule;
    const std::string sell_rule = saved_rule(library, dialogs->name, 1);
    EXPECT_NE(sell_rule.find(R"j("value":75.0,"action":"sell","note":"Bán khi RSI quá cao")j"), std::string::npos)
        << sell_rule;

    ASSERT_TRUE(trade_to_the_rise(w));
    int buys = 0;
    int sells = 0;
    for (const PositionRecord& position : w.engine()->positions()) {
        const QString note = position.note.value_or(QString());
        if (position.type == QLatin1String("buy")) {
            ++buys;
            EXPECT_TRUE(note.startsWith(u("Entry default: BUY → RSI(14) < 40.5 (M1)"))) << note.toStdString();
        } else {
            ++sells;
            EXPECT_TRUE(note.startsWith(u("Entry sell: Bán khi RSI quá cao"))) << note.toStdString();
        }
    }
    EXPECT_GT(buys, 0);
    EXPECT_GT(sells, 0);
}

// The pixels of `rect` in `image` that are `colour`.
int pixels_of(const QImage& image, const QRect& rect, QRgb colour) {
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            count += image.valid(x, y) && (image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF);
    return count;
}

// A cell the builder refuses is framed as a refused field of the forms is, in every theme: the
// cell drawn with a refused field's edge while its refusal stands, and its editor, open at the
// confirm, framed as the field it is.
TEST_F(BuilderNumberFieldsTest, ARefusedCellIsFramedAsARefusedFieldInEveryTheme) {
    set_strategy_builder_prompts(prompts);
    RecordingWindow& w = shown_window();
    for (const ThemeEntry& theme : THEMES) {
        const QString name = QString::fromLatin1(theme.name.data(), int(theme.name.size()));
        SCOPED_TRACE(name.toStdString());
        w.apply_theme(name);
        bool looked = false;
        dialogs->build = [&](StrategyBuilderOwner& owner) -> std::optional<StrategyLibraryDialogs::BuilderResult> {
            CustomStrategyDialog builder(&owner);
            if (!shown_active(builder)) return std::nullopt;
            // The edge of a refused field, as the stop-loss shows it.
            type_then_tab(builder.sl_input, u("1.000,5"));
            EXPECT_TRUE(is_marked_refused(*builder.sl_input));
            const QRgb refused_edge = builder.sl_input->grab().toImage().pixel(0, builder.sl_input->height() / 2);
            add_rsi_rule(builder, *prompts, '>', "30", 'b');
            show_rules_table(builder);
            QTableWidget& table = *builder.rules_table;
            const QRect per1 = table.visualItemRect(table.item(0, RULE_COL_PER1));
            EXPECT_EQ(pixels_of(table.viewport()->grab().toImage(), per1, refused_edge), 0);
            type_into_cell(table, 0, RULE_COL_PER1, u("1,5"));
            EXPECT_TRUE(builder.refusal_line->told());
            settle();
            // Each side of the cell in the edge's colour, but for its rounded corners.
            const QImage framed = table.viewport()->grab().toImage();
            const struct {
                const char* side;
                QRect line;
            } sides[] = {{"left", QRect(per1.left(), per1.top(), 1, per1.height())},
                         {"right", QRect(per1.right(), per1.top(), 1, per1.height())},
                         {"top", QRect(per1.left(), per1.top(), per1.width(), 1)},
                         {"bottom", QRect(per1.left(), per1.bottom(), per1.width(), 1)}};
            for (const auto& side : sides)
                EXPECT_GE(pixels_of(framed, side.line, refused_edge), std::max(side.line.width(), side.line.height()) - 8)
                    << "the refused cell's " << side.side << " side is not framed in "
                    << QColor(refused_edge).name().toStdString();
            // Its neighbour is not.
            EXPECT_EQ(pixels_of(table.viewport()->grab().toImage(),
                                table.visualItemRect(table.item(0, RULE_COL_INFO1)).adjusted(0, 0, -2, 0), refused_edge),
                      0);
            QTest::mouseClick(builder.ok_button, Qt::LeftButton);
            settle();
            QLineEdit* editor = open_cell_editor(table);
            EXPECT_NE(editor, nullptr);
            if (editor) {
                EXPECT_TRUE(is_marked_refused(*editor));
                EXPECT_EQ(QColor(editor->grab().toImage().pixel(0, editor->height() / 2)), QColor(refused_edge));
            }
            looked = true;
            return std::nullopt;
        };
        w._create_new_strategy();
        EXPECT_TRUE(looked);
    }
}

}  // namespace
}  // namespace tessaro::test
