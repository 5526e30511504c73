// The order dialog: sizing from risk and stop-loss, the 95 % rule, reward-to-risk, the checks at
// OK and the placement through a chart stand-in that forwards to a real engine.

#include "common/qt_printers.h"
#include "orders/order_dialog.h"
#include "common/desk_seam.h"
#include "support/clock.h"
#include "support/random.h"
#include "trading/currency_converter.h"
#include "trading/order_fixtures.h"
#include "widgets/refusal_line.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>

#include <gtest/gtest.h>

#include <functional>

namespace tessaro {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

const DateTime NOW = DateTime::from_fields(2024, 3, 5, 12, 0);
const DateTime REPLAY = DateTime::from_fields(2024, 3, 5, 10, 30);

// The chart's place_order stand-in: scripted results, or the engine's own answer.
class FakeDialogHost final : public NullOrderDialogHost {
public:
    TradingSystem* engine = nullptr;
    std::optional<ActionResult> scripted;
    bool fund_setting = false;
    bool fund_flag = false;
    std::vector<OrderRequest> requests;
    std::vector<std::pair<QString, QString>> boxes;

    bool fund_challenge_enabled() const override { return fund_flag; }
    bool fund_challenge_setting_enabled() const override { return fund_setting; }
    ActionResult place_order(const OrderRequest& r) override {
        requests.push_back(r);
        if (scripted) return *scripted;
        return engine->place_order(r.side, *engine->latest_bid(), *engine->latest_ask(), REPLAY, r.lot_size, r.stop_loss,
                                   r.take_profit, r.trailing_sl_enabled, r.trailing_distance, r.note, r.initial_risk_usd);
    }
    void warn(QWidget*, const QString& title, const QString& text) override { boxes.emplace_back(title, text); }
    void critical(QWidget*, const QString& title, const QString& text) override { boxes.emplace_back(title, text); }
};

// A dialog on an engine quoting `price` on both sides; `contract_size` 100000 makes the engine's
// USD-quoted symbol behave as an FX pair (0.0001 on 0.01 lot = 0.10 USD).
struct Desk {
    explicit Desk(const char* side = "buy", double price = 1.1, double contract_size = 100000.0,
                  std::function<void(OrderDialogSetup&)> tweak = {}) {
        trading = std::make_unique<TradingDesk>(QStringLiteral("XAUUSD"), nullptr, nullptr);
        engine = &test::engine_of(*trading);
        engine->account_balance = 10000;
        engine->leverage = 100;
        trading->set_quote(price, price);
        engine->_ensure_capital_discipline_day(NOW);
        host.engine = engine;
        OrderDialogSetup setup;
        setup.order_type = QString::fromLatin1(side);
        setup.desk = trading.get();
        setup.ts = engine;
        setup.converter = converter;
        setup.price = price;
        setup.total_equity_usd = 10000;
        setup.contract_size = contract_size;
        setup.leverage = 100;
        setup.avail_margin = 10000;
        if (tweak) tweak(setup);
        dialog = std::make_unique<OrderDialog>(host, std::move(setup));
    }
    // Writes a field without running its handlers.
    static void quietly(QLineEdit* field, const char* text) {
        const QSignalBlocker block(field);
        field->setText(u(text));
    }
    void fill_valid() {
        dialog->sl_input->setText(QStringLiteral("1.09900"));
        dialog->tp_input->setText(QStringLiteral("1.10200"));
        dialog->emotion_combo->setCurrentIndex(3);
        dialog->preset_combo->setCurrentIndex(2);
    }

    FixedClock clock{NOW};
    ScopedClock pin_clock{clock};
    test::NoSlippage no_slippage;
    ScopedRandom pin_random{no_slippage};
    std::shared_ptr<CurrencyConverter> converter = std::make_shared<CurrencyConverter>();
    FakeDialogHost host;
    std::unique_ptr<TradingDesk> trading;
    TradingSystem* engine = nullptr;
    std::unique_ptr<OrderDialog> dialog;
};

TEST(OrderDialogSizing, LotAndRiskPlaceTheStopAndStopAndRiskGiveTheLot) {
    for (const char* side : {"sell", "buy"}) {
        Desk desk(side);
        desk.dialog->risk_currency_input->setText(QStringLiteral("1.5"));
        EXPECT_EQ(desk.dialog->sl_input->text(), QString::fromLatin1(side) == "sell" ? u("1.10150") : u("1.09850"));
        EXPECT_EQ(desk.dialog->lot_input->text(), u("0.01"));
        desk.dialog->risk_currency_input->setText(QStringLiteral("2"));
        EXPECT_EQ(desk.dialog->risk_label->text(), u("Thực tế: 0.02% | 2.00 $"));
    }
    // The money field wins over the percent as soon as it holds text; a percent reads a comma.
    Desk desk;
    desk.dialog->s.total_equity_usd = 2000;
    Desk::quietly(desk.dialog->risk_percent_input, "1,5");
    EXPECT_DOUBLE_EQ(desk.dialog->get_risk_usd_from_inputs(), 30.0);
    Desk::quietly(desk.dialog->risk_currency_input, "abc");
    EXPECT_DOUBLE_EQ(desk.dialog->get_risk_usd_from_inputs(), 0.0);

    // Stop 0.01 away: one lot risks 1000 USD.
    const struct {
        const char* risk;
        bool mini;
        const char* lot;
        bool hint;
    } rows[] = {{"72000", false, "50.00", false}, {"5", false, "0.01", true}, {"0.5", false, "0.01", true}, {"5", true, "0.005", false}};
    for (const auto& row : rows) {
        Desk d("buy", 1.1, 100000.0, [&](OrderDialogSetup& s) {
            s.mini_lot_enabled = row.mini;
            s.min_lot = row.mini ? 0.001 : 0.01;
            s.lot_decimals = row.mini ? 3 : 2;
        });
        Desk::quietly(d.dialog->risk_currency_input, row.risk);
        Desk::quietly(d.dialog->sl_input, "1.09000");
        d.dialog->update_from_risk_and_sl();
        EXPECT_EQ(d.dialog->lot_input->text(), u(row.lot)) << row.risk;
        EXPECT_EQ(!d.dialog->mini_lot_hint->isHidden(), row.hint) << row.risk;
    }
}

TEST(OrderDialogSizing, TypedLotOverTheMarginLimitIsMarkedUntilCorrected) {
    // XAUUSD at 2000, leverage 100: 2000 USD a lot, so 10000 USD carry 5 lots.
    Desk desk("buy", 2000.0, 100.0);
    EXPECT_EQ(desk.dialog->lot_status_label->text(), u("Lot tối đa theo margin: 5.00"));
    desk.dialog->lot_input->setText(QStringLiteral("5.01"));
    EXPECT_FALSE(desk.dialog->lot_warning->isHidden());
    EXPECT_EQ(desk.dialog->lot_status_label->text(), u("Lot lớn hơn giới hạn margin (5.00)"));
    EXPECT_EQ(desk.dialog->lot_input->styleSheet(), u("border: 1px solid #FF9800;"));
    // A tick keeps the border; a corrected lot restores the default look.
    desk.dialog->refresh_dialog_quote();
    EXPECT_EQ(desk.dialog->lot_input->styleSheet(), u("border: 1px solid #FF9800;"));
    for (const char* lot : {"5", "", "."}) {
        desk.dialog->lot_input->setText(u(lot));
        EXPECT_TRUE(desk.dialog->lot_warning->isHidden()) << lot;
        EXPECT_TRUE(desk.dialog->lot_input->styleSheet().isEmpty()) << lot;
    }
}

// A level limit of 5 USD on an account whose equity shows as 0.00 $ is no percentage of it; the
// margin refusal and the lot are shown whole in the dialog's own width.
TEST(OrderDialogSizing, LevelLimitOfAnEmptyAccountAndTheLotRowShowWhole) {
    const struct {
        double equity;
        const char* limit;
    } rows[] = {
        {0.001, "Giới hạn LV: ≤ 0.00% · 5.00 $"},
        {0.0, "Giới hạn LV: ≤ 0.00% · 5.00 $"},
        {0.01, "Giới hạn LV: ≤ 50000.00% · 5.00 $"},
        {250.0, "Giới hạn LV: ≤ 2.00% · 5.00 $"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.equity);
        Desk desk("buy", 2000.0, 100.0, [&](OrderDialogSetup& s) {
            s.total_equity_usd = row.equity;
            s.avail_margin = row.equity;
            s.limits.has_risk_limit = true;
            s.limits.initial_risk_usd = 5.0;
        });
        ASSERT_TRUE(desk.dialog->risk_limit_lbl);
        EXPECT_EQ(desk.dialog->risk_limit_lbl->text(), u(row.limit));
    }

    Desk desk("buy", 2000.0, 100.0);
    desk.dialog->lot_input->setText(QStringLiteral("9999.99"));
    ASSERT_FALSE(desk.dialog->lot_warning->isHidden());
    desk.dialog->show();
    QCoreApplication::processEvents();
    QLineEdit* lot = desk.dialog->lot_input;
    EXPECT_GE(lot->width(), lot->fontMetrics().horizontalAdvance(lot->text()) + 8);
    QLabel* status = desk.dialog->lot_status_label;
    EXPECT_EQ(status->text(), u("Lot lớn hơn giới hạn margin (5.00)"));
    EXPECT_LE(status->heightForWidth(status->width()), status->height());
    EXPECT_GE(status->width(), status->fontMetrics().horizontalAdvance(u("(5.00)")));
}

TEST(OrderDialogSizing, TrailingAmountIsTheRiskInTheDisplayCurrency) {
    Desk desk;
    desk.converter->display_currency = QStringLiteral("VND");
    desk.dialog->rate = desk.converter->rate_for();
    desk.dialog->tsl_check->setChecked(true);
    EXPECT_EQ(desk.dialog->sl_label->text(), u("Tiền Trail:"));
    desk.dialog->max_lot_by_margin = 1.234;
    desk.dialog->risk_percent_input->setText(QStringLiteral("0.5"));
    EXPECT_EQ(desk.dialog->sl_input->text(), u("1317500"));
    EXPECT_DOUBLE_EQ(desk.dialog->get_current_risk_usd(), 50.0);
    EXPECT_EQ(desk.dialog->lot_input->text(), u("1.23"));
}

TEST(OrderDialogRisk, NinetyFivePercentRuleCutsTheLotThenMovesTheStop) {
    // Equity 200 USD, the minimum lot: the stop comes back to a 95 % loss.
    const struct {
        const char* side;
        const char* typed;
        const char* stop;
    } rows[] = {{"buy", "0.80000", "0.91000"}, {"sell", "1.40000", "1.29000"}};
    for (const auto& row : rows) {
        Desk desk(row.side, 1.1, 100000.0, [](OrderDialogSetup& s) { s.total_equity_usd = 200; });
        desk.dialog->sl_input->setText(u(row.typed));
        EXPECT_EQ(desk.dialog->sl_input->text(), u(row.stop));
        EXPECT_TRUE(desk.dialog->high_risk_mode_active);
        EXPECT_FALSE(desk.dialog->warning_sl->isHidden());
    }
    // Above the minimum the lot goes at once to the largest step under 95 % (a stop 0.007 away
    // costs 7 USD a step of 0.01: 0.27 risks 94.5 %) and stays there on every later quote refresh;
    // where even the minimum lot reaches 95 % the lot drops to the minimum and the stop moves.
    const struct {
        const char* lot;
        const char* stop;
        const char* lot_after;
        const char* stop_after;
    } cuts[] = {{"1.00", "1.09300", "0.27", "1.09300"},
                {"0.30", "1.09300", "0.27", "1.09300"},
                {"0.27", "1.09300", "0.27", "1.09300"},
                {"0.05", "0.80000", "0.01", "0.91000"}};
    for (const auto& cut : cuts) {
        Desk desk("buy", 1.1, 100000.0, [](OrderDialogSetup& s) { s.total_equity_usd = 200; });
        Desk::quietly(desk.dialog->lot_input, cut.lot);
        desk.dialog->sl_input->setText(u(cut.stop));
        for (int refresh = 0; refresh < 3; ++refresh) desk.dialog->refresh_dialog_quote();
        EXPECT_EQ(desk.dialog->lot_input->text(), u(cut.lot_after)) << cut.lot;
        EXPECT_EQ(desk.dialog->sl_input->text(), u(cut.stop_after)) << cut.lot;
    }
    // The fund challenge leaves the risk to its own rules.
    Desk fund("buy", 1.1, 100000.0, [](OrderDialogSetup& s) { s.total_equity_usd = 200; });
    fund.host.fund_flag = true;
    fund.dialog->sl_input->setText(QStringLiteral("0.80000"));
    EXPECT_EQ(fund.dialog->sl_input->text(), u("0.80000"));
}

TEST(OrderDialogRisk, RewardToRiskShownWithOneDecimalIsWhatTheMinimumTests) {
    const struct {
        const char* tp;
        const char* rr;
        bool below;
    } rows[] = {{"1.10196", "2.0", false}, {"1.10190", "1.9", true}, {"1.09804", "2.0", false}};
    for (const auto& row : rows) {
        Desk desk("buy", 1.1, 100000.0, [](OrderDialogSetup& s) {
            s.limits.has_min_rr_limit = true;
            s.limits.min_rr_open = 2.0;
        });
        desk.dialog->sl_input->setText(QStringLiteral("1.09900"));  // 1 USD at 0.01 lot
        desk.dialog->tp_input->setText(u(row.tp));
        EXPECT_EQ(desk.dialog->rr_input->text(), u(row.rr)) << row.tp;
        EXPECT_EQ(desk.dialog->rr_input->styleSheet().isEmpty(), !row.below) << row.tp;
    }
    // R:R typed gives the take-profit with the profit it is worth.
    Desk desk;
    desk.dialog->sl_input->setText(QStringLiteral("1.09900"));
    desk.dialog->rr_input->setText(QStringLiteral("2,5"));
    EXPECT_EQ(desk.dialog->tp_input->text(), u("1.10250"));
    EXPECT_EQ(desk.dialog->profit_label->text(), u("Lợi nhuận (2.5R): 2.50 $"));
}

// A training level whose trades need a ratio of at least 1.
void at_level_with_min_rr_1(OrderDialogSetup& s) {
    s.is_training_mode = true;
    s.level = 2;
    s.limits.has_min_rr_limit = true;
    s.limits.min_rr_open = 1.0;
}

// While a text stands in the lot, every line of the form reads it as the field does: a lot the
// field takes ("5,5") is that lot everywhere, one it will refuse ("6,000", "0,123") no lot
// anywhere (the margin line read "6,000" as 6 lots, the risk and the stop-loss worked from the
// risk, the take-profit from the ratio and the ratio shown as 6 lots or 0.123).
TEST(OrderDialogReadings, EveryLineReadsTheLotAsTheFieldDoes) {
    // XAUUSD at 2000 on 100 a lot with leverage 100: 10000 USD carry 5 lots; the stop-loss 10 below
    // costs 1000 USD a lot.
    const struct {
        const char* lot;
        bool over_margin;
        const char* risk;
        bool sized;  // the stop-loss from the risk, the take-profit from the ratio, the ratio shown
    } rows[] = {{"5,5", true, "Thực tế: 55.00% | 5,500.00 $", true},
                {"6,000", false, "Thực tế: 0.00% | 0.00 $", false},
                {"0,123", false, "Thực tế: 0.00% | 0.00 $", false}};
    const auto desk_with = [](const char* lot) {
        auto desk = std::make_unique<Desk>("buy", 2000.0, 100.0);
        Desk::quietly(desk->dialog->sl_input, "1990");
        desk->dialog->lot_input->setText(u(lot));
        return desk;
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.lot);
        auto lines = desk_with(row.lot);
        OrderDialog& d = *lines->dialog;
        EXPECT_EQ(!d.lot_warning->isHidden(), row.over_margin);
        d.refresh_dialog_quote();
        EXPECT_EQ(!d.lot_warning->isHidden(), row.over_margin) << "the quote tick";
        EXPECT_EQ(d.risk_label->text(), u(row.risk));

        auto risk = desk_with(row.lot);
        risk->dialog->risk_percent_input->setText(QStringLiteral("1"));
        EXPECT_EQ(risk->dialog->sl_input->text() != u("1990"), row.sized) << risk->dialog->sl_input->text().toStdString();

        auto ratio = desk_with(row.lot);
        ratio->dialog->rr_input->setText(QStringLiteral("2"));
        EXPECT_EQ(!ratio->dialog->tp_input->text().isEmpty(), row.sized) << ratio->dialog->tp_input->text().toStdString();

        auto shown = desk_with(row.lot);
        shown->dialog->tp_input->setText(QStringLiteral("2010"));
        EXPECT_EQ(shown->dialog->rr_input->text(), row.sized ? u("1.0") : QString());
    }
    // The level's minimum ratio reads the ratio as its field does: "1,000" is no ratio.
    Desk level("buy", 1.1, 100000.0, at_level_with_min_rr_1);
    level.fill_valid();
    level.dialog->note_edit->setPlainText(QStringLiteral("x"));
    Desk::quietly(level.dialog->rr_input, "1,000");
    EXPECT_FALSE(level.dialog->validate_and_place_order());
    ASSERT_EQ(level.host.boxes.size(), 1u);
    EXPECT_EQ(level.host.boxes[0], std::make_pair(u("RR không đạt yêu cầu"), u("Level hiện tại yêu cầu RR tối thiểu là 1.0\nRR bạn nhập: 1,000")));
}

// The ratio the form writes from the take-profit stands for itself, also where no typed ratio
// could: 150.0 R far from the entry goes out as the take-profit says, and a level's minimum
// compares the ratio shown. 0.0 R is a take-profit at the entry, which on this spread-less quote
// is the bid a buy's take-profit is tested at: refused as a level the market has crossed.
TEST(OrderDialogReadings, TheRatioTheFormWroteIsReadAsWritten) {
    const struct {
        const char* tp;
        const char* rr;
        bool placed;
        bool placed_at_level;
    } rows[] = {{"1.10000", "0.0", false, false}, {"1.25000", "150.0", true, true}, {"1.10200", "2.0", true, true}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.tp);
        Desk free;
        free.fill_valid();
        free.dialog->tp_input->setText(u(row.tp));
        EXPECT_EQ(free.dialog->rr_input->text(), u(row.rr));
        EXPECT_EQ(free.dialog->validate_and_place_order(), row.placed)
            << (free.host.boxes.empty() ? "" : free.host.boxes[0].second.toStdString());
        if (!row.placed) {
            // Told in the form beside the take-profit.
            EXPECT_TRUE(free.host.boxes.empty());
            EXPECT_EQ(free.dialog->refusal_line->text(), u("Chốt lời của lệnh BUY phải cao hơn giá Bid hiện tại."));
        }

        Desk level("buy", 1.1, 100000.0, at_level_with_min_rr_1);
        level.fill_valid();
        level.dialog->note_edit->setPlainText(QStringLiteral("x"));
        level.dialog->tp_input->setText(u(row.tp));
        EXPECT_EQ(level.dialog->validate_and_place_order(), row.placed_at_level);
    }
}

TEST(OrderDialogPlacement, PlacesThroughTheEngineWithTheJournalNote) {
    Desk desk;
    desk.fill_valid();
    EXPECT_EQ(desk.dialog->note_edit->toPlainText(), u("- Phá vỡ giả"));
    ASSERT_TRUE(desk.dialog->validate_and_place_order()) << (desk.host.boxes.empty() ? "" : desk.host.boxes[0].second.toStdString());
    EXPECT_EQ(desk.dialog->result(), QDialog::Accepted);
    ASSERT_EQ(desk.host.requests.size(), 1u);
    const OrderRequest& r = desk.host.requests[0];
    EXPECT_EQ(r.side, u("buy"));
    EXPECT_EQ(r.lot_size, 0.01);
    EXPECT_EQ(r.stop_loss, 1.099);
    EXPECT_EQ(r.take_profit, 1.102);
    EXPECT_EQ(r.note, u("[😨 Lo lắng] - Phá vỡ giả"));
    ASSERT_EQ(desk.engine->positions().size(), 1u);
    EXPECT_EQ(desk.engine->positions()[0].note, u("[😨 Lo lắng] - Phá vỡ giả"));

    // No emotion chosen: no tag; trailing sends the amount in USD and no stop price.
    Desk trail;
    trail.converter->display_currency = QStringLiteral("VND");
    trail.dialog->rate = trail.converter->rate_for();
    trail.dialog->tsl_check->setChecked(true);
    Desk::quietly(trail.dialog->sl_input, "263500");
    trail.dialog->note_edit->setPlainText(QStringLiteral(" lý do "));
    ASSERT_TRUE(trail.dialog->validate_and_place_order());
    EXPECT_EQ(trail.host.requests[0].note, u("lý do"));
    EXPECT_FALSE(trail.host.requests[0].stop_loss.has_value());
    EXPECT_TRUE(trail.host.requests[0].trailing_sl_enabled);
    EXPECT_DOUBLE_EQ(trail.host.requests[0].trailing_distance, 10.0);
}

TEST(OrderDialogPlacement, RefusalShowsTheEnginesReasonUnlessItToldTheTraderItself) {
    const struct {
        QString message;
        bool box;
        const char* shown;
    } rows[] = {{QString(), false, ""},
                {u("Quá giới hạn vị thế"), true, "Quá giới hạn vị thế"},
                {QStringLiteral(""), true, "Không xác định"},  // empty, not null: the engine said nothing
                {u("Đang khóa DD"), false, ""},
                {u("Vi phạm lock (giảm level)"), false, ""}};
    for (const auto& row : rows) {
        Desk desk;
        desk.fill_valid();
        desk.host.scripted = ActionResult::failure(row.message);
        EXPECT_FALSE(desk.dialog->validate_and_place_order());
        EXPECT_NE(desk.dialog->result(), QDialog::Accepted);
        ASSERT_EQ(desk.host.boxes.size(), row.box ? 1u : 0u) << row.message.toStdString();
        if (row.box) {
            EXPECT_EQ(desk.host.boxes[0], std::make_pair(u("Lỗi đặt lệnh"), u(row.shown)));
        }
    }
}

TEST(OrderDialogPlacement, UnreadableFieldsAtOkNameTheFieldAndPlaceNothing) {
    const struct {
        std::function<QLineEdit*(OrderDialog&)> field;
        const char* text;
        const char* message;
    } rows[] = {
        {[](OrderDialog& d) -> QLineEdit* { return d.sl_input; }, "1,099", "Không đọc được giá SL (dùng dấu chấm thập phân)"},
        {[](OrderDialog& d) -> QLineEdit* { return d.tp_input; }, "1,102", "Không đọc được giá TP (dùng dấu chấm thập phân)"},
        {[](OrderDialog& d) -> QLineEdit* { return d.rr_input; }, "abc", "Không đọc được R:R"},
        {[](OrderDialog& d) -> QLineEdit* { return d.lot_input; }, "1,000", "Lot phải là số hợp lệ"},
        {[](OrderDialog& d) -> QLineEdit* { return d.risk_percent_input; }, "x", "Không đọc được % rủi ro mục tiêu"},
        {[](OrderDialog& d) -> QLineEdit* { return d.risk_currency_input; }, "1x0", "Không đọc được số tiền rủi ro mục tiêu"},
        {[](OrderDialog& d) -> QLineEdit* { return d.lot_input; }, "0.0a", "Lot phải là số hợp lệ"},
        // Past the field's two decimals: no lot of the field, which refuses it when typed.
        {[](OrderDialog& d) -> QLineEdit* { return d.lot_input; }, "0.005", "Lot phải là số hợp lệ"},
        {[](OrderDialog& d) -> QLineEdit* { return d.risk_percent_input; }, "1e3", "Không đọc được % rủi ro mục tiêu"},
    };
    for (const auto& row : rows) {
        Desk desk;
        desk.fill_valid();
        QLineEdit* field = row.field(*desk.dialog);
        Desk::quietly(field, row.text);
        EXPECT_FALSE(desk.dialog->validate_and_place_order());
        EXPECT_TRUE(desk.host.requests.empty());
        // The lot's is the box of OK's margin stage; every other field's stands in the form beside it.
        if (u(row.message) == u("Lot phải là số hợp lệ")) {
            ASSERT_EQ(desk.host.boxes.size(), 1u) << row.text;
            EXPECT_EQ(desk.host.boxes[0], std::make_pair(u("Lỗi"), u(row.message)));
            continue;
        }
        EXPECT_TRUE(desk.host.boxes.empty()) << row.text;
        EXPECT_EQ(desk.dialog->refusal_line->text(), u(row.message));
        EXPECT_TRUE(is_marked_refused(*field));
        EXPECT_EQ(field->text(), u(row.text)) << "the text stays";
    }
    // A price left in the stop-loss field when the trailing box is ticked is no amount of money:
    // refused by the field's name and the text, which stays (it went out as a 1.099 $ trailing
    // distance).
    for (const char* language : {"vi", "en"}) {
        test::UiLanguage lang(language);
        Desk desk;
        desk.fill_valid();
        desk.dialog->tsl_check->setChecked(true);
        ASSERT_EQ(desk.dialog->sl_input->text(), u("1.09900"));
        EXPECT_FALSE(desk.dialog->validate_and_place_order());
        EXPECT_TRUE(desk.host.requests.empty());
        EXPECT_TRUE(desk.host.boxes.empty());
        EXPECT_EQ(desk.dialog->refusal_line->text(),
                  QString::fromLatin1(language) == "vi"
                      ? u("Tiền Trail: \"1.09900\" có hơn 2 chữ số thập phân.\nGiữ giá trị trước: 1.09900.")
                      : u("Trailing amount: \"1.09900\" has more than 2 decimal places.\nThe value stays 1.09900, as before."));
        EXPECT_EQ(desk.dialog->sl_input->text(), u("1.09900"));
    }
    // Lots below the minimum or not above 0 are told on the status line.
    const struct {
        const char* lot;
        const char* status;
    } lots[] = {{"", "Lot phải > 0"}, {"0", "Lot phải > 0"}};
    for (const auto& row : lots) {
        Desk desk;
        desk.fill_valid();
        Desk::quietly(desk.dialog->lot_input, row.lot);
        EXPECT_FALSE(desk.dialog->validate_and_place_order());
        EXPECT_EQ(desk.dialog->lot_status_label->text(), u(row.status));
        EXPECT_TRUE(desk.host.requests.empty());
    }
}

TEST(OrderDialogPlacement, TrainingChecksMarkEveryFieldAndTheMinimumRatio) {
    Desk desk("buy", 1.1, 100000.0, [](OrderDialogSetup& s) {
        s.is_training_mode = true;
        s.level = 2;
        s.limits.has_min_rr_limit = true;
        s.limits.min_rr_open = 2.0;
        s.limits.has_risk_limit = true;
        s.limits.initial_risk_usd = 0.5;
    });
    EXPECT_FALSE(desk.dialog->validate_and_place_order());
    for (QLabel* mark : {desk.dialog->warning_sl, desk.dialog->warning_tp, desk.dialog->warning_emotion, desk.dialog->warning_note})
        EXPECT_FALSE(mark->isHidden());
    ASSERT_EQ(desk.host.boxes.size(), 1u);
    EXPECT_EQ(desk.host.boxes[0], std::make_pair(u("RR không đạt yêu cầu"), u("Level hiện tại yêu cầu RR tối thiểu là 2.0\nBạn chưa nhập RR")));

    // Everything filled, a TP on the losing side: only its mark, no box.
    desk.host.boxes.clear();
    desk.fill_valid();
    desk.dialog->note_edit->setPlainText(QStringLiteral("x"));
    Desk::quietly(desk.dialog->tp_input, "1.09000");
    Desk::quietly(desk.dialog->rr_input, "2");
    EXPECT_FALSE(desk.dialog->validate_and_place_order());
    EXPECT_TRUE(desk.host.boxes.empty());
    EXPECT_FALSE(desk.dialog->warning_tp->isHidden());
    EXPECT_TRUE(desk.dialog->warning_sl->isHidden());

    // A risk of 1 USD over the level's 0.5.
    Desk::quietly(desk.dialog->tp_input, "1.10200");
    EXPECT_FALSE(desk.dialog->validate_and_place_order());
    ASSERT_EQ(desk.host.boxes.size(), 1u);
    EXPECT_EQ(desk.host.boxes[0], std::make_pair(u("Vượt giới hạn"), u("Rủi ro lệnh 1.00 $ > giới hạn level 0.50 $")));
    EXPECT_TRUE(desk.host.requests.empty());
}

TEST(OrderDialogPlacement, MarginShortfallStopsUnlessTheFundChallengeRuns) {
    // XAUUSD at 2000 with leverage 100: 10 lots need 20000 USD of a 10000 USD account.
    for (const bool fund : {false, true}) {
        Desk desk("buy", 2000.0, 100.0);
        desk.host.fund_setting = fund;
        desk.host.scripted = ActionResult::success();
        desk.fill_valid();
        Desk::quietly(desk.dialog->sl_input, "1990");
        Desk::quietly(desk.dialog->tp_input, "2020");
        Desk::quietly(desk.dialog->lot_input, "10");
        EXPECT_EQ(desk.dialog->validate_and_place_order(), fund);
        if (!fund) {
            ASSERT_EQ(desk.host.boxes.size(), 1u);
            EXPECT_EQ(desk.host.boxes[0].first, u("Không đủ margin"));
            EXPECT_TRUE(desk.host.boxes[0].second.startsWith(u("Không đủ Margin!\nCần thêm: 10,000.00 $\n"))) << desk.host.boxes[0].second.toStdString();
        }
    }
}

TEST(OrderDialogJournal, PresetsAppendAParagraphEachInTheInterfaceLanguage) {
    for (const char* language : {"vi", "en"}) {
        test::UiLanguage lang(language);
        Desk desk;
        desk.dialog->preset_combo->setCurrentIndex(1);
        desk.dialog->preset_combo->setCurrentIndex(14);
        desk.dialog->preset_combo->setCurrentIndex(0);
        EXPECT_EQ(desk.dialog->note_edit->toPlainText(),
                  QString::fromLatin1(language) == "vi" ? u("- Phá vỡ (Breakout)\n- Phân kỳ") : u("- Breakout\n- Divergence"));
        EXPECT_EQ(desk.dialog->emotion_combo->itemData(1).toString(), u("😇 Tự tin"));
    }
}

}  // namespace
}  // namespace tessaro
