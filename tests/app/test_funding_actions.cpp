// The wallet menu's deposit and withdrawal: refusals, the amount dialog's bounds and label in
// the display currency, the booking, the result boxes and the follow-up's order.

#include "data_loading_fixtures.h"
#include "app/funding/amount_dialog.h"
#include "widgets/refusal_line.h"
#include "common/desk_seam.h"
#include "common/window_save_seam.h"
#include "platform/ini/ini_text.h"

#include "support/clock.h"
#include "support/sound_manager.h"
#include "trading/capital_discipline.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace tessaro::test {
namespace {

class RecordingSound final : public SoundManager {
public:
    QStringList* log = nullptr;
    void play(const QString& filename, double volume) override {
        *log << QStringLiteral("sound:%1@%2").arg(filename).arg(volume);
    }
};

class FundingWindow : public VavororeZiz {
public:
    AnsweredOnboardingBoxes _onboarding_boxes{*this};
    explicit FundingWindow(WindowOptions options) : VavororeZiz(std::move(options)) {
        QObject::connect(account_bar_view(), &AccountBar::account_bar_updated, this, [this] { calls << "equity_label"; });
    }
    QStringList calls;
    RecordingSound recorder;
    SoundManager* _account_sound() override {
        recorder.log = &calls;
        return &recorder;
    }
    void save_symbol_state_for_current_file(bool save_current_time) override {
        calls << QStringLiteral("symbol_state:%1").arg(save_current_time);
    }
};

class FundingTest : public WindowTest {
protected:
    FixedClock clock{DateTime::from_fields(2024, 6, 1, 12)};
    std::unique_ptr<ScopedClock> pin;
    std::unique_ptr<FundingWindow> window;
    std::vector<AmountPromptRequest> asked;
    std::optional<double> answer;
    QStringList boxes;

    void TearDown() override {
        window.reset();
        pin.reset();
        WindowTest::TearDown();
    }

    FundingWindow& make(bool protected_mode, const QString& profile = "PRO", long long level = 1) {
        if (!pin) pin = std::make_unique<ScopedClock>(clock);
        window.reset();
        window = std::make_unique<FundingWindow>(options());
        FundingWindow& w = *window;
        w.level_progress().set_profile(profile);
        put_level(w, level);
        TradingSystem& engine = engine_of(*w.trading_desk());
        engine.lock_funding_enabled = protected_mode;
        engine.funding_reference = 1000.0;
        engine.funding_cycle_date = "2024-06-01";
        engine.account_balance = 0.0;
        w.set_dialog(&WindowDialogs::funding_amount_dialog, [this](const AmountPromptRequest& request) {
            asked.push_back(request);
            return answer;
        });
        w.set_dialog(&WindowDialogs::funding_result_box, [this](bool ok, const QString& title, const QString& text) {
            boxes << QString(ok ? "info|" : "warning|") + title + "|" + text;
        });
        return w;
    }

    // Clears the real box's field and types `text` into it key by key, then presses Return.
    static void type_into(AmountDialog& dialog, const QString& text) {
        QLineEdit* field = dialog.amount_input;
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Delete);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, Qt::Key_Return);
    }
    static QString label_of(const AmountDialog& dialog) { return dialog.findChild<QLabel*>()->text(); }

    // A deposit through the real dialog: its label as it opened, and whether it stayed open
    // refusing what `typed` (from the label) gave it, when it was then cancelled.
    struct TypedDeposit {
        QString label;
        bool refused = false;
    };
    static TypedDeposit deposit_typing(FundingWindow& w, const std::function<QString(const QString&)>& typed) {
        TypedDeposit seen;
        // Scoped to this deposit: a dialog that never opens leaves nothing to fire into a later one.
        QTimer answer;
        answer.setSingleShot(true);
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<AmountDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            seen.label = label_of(*dialog);
            type_into(*dialog, typed(seen.label));
            seen.refused = dialog->isVisible();
            if (seen.refused) dialog->reject();
        });
        answer.start(0);
        w.handle_add_funds();
        return seen;
    }
};

TEST_F(FundingTest, RefusalsOpenNoDialogAndBookNothing) {
    struct Case {
        const char* name;
        std::function<void(FundingWindow&)> set_up;
        bool deposit;
        QString popup;
    };
    const std::vector<Case> cases{
        {"challenge deposit", [](FundingWindow& w) { w.challenge_session()->start(std::nullopt, false, {}); }, true,
         QString::fromUtf8("Không thể nạp/rút vốn khi đang ở chế độ luyện thi quỹ.")},
        {"challenge withdrawal", [](FundingWindow& w) { w.challenge_session()->start(std::nullopt, false, {}); }, false,
         QString::fromUtf8("Không thể nạp/rút vốn khi đang ở chế độ luyện thi quỹ.")},
        {"lock 90 s ahead",
         [](FundingWindow& w) { engine_of(*w.trading_desk()).deposit_lock_until = DateTime::from_fields(2024, 6, 1, 12, 1, 30); },
         true, QString::fromUtf8("Nạp vốn đang bị khóa. Vui lòng đợi 1.5 phút.")},
        {"nothing left", [](FundingWindow& w) { engine_of(*w.trading_desk()).funding_cycle_used = 1000.0; }, true,
         QString::fromUtf8("Nạp vốn hiện đang bị khóa.")},
        // Half a cent left: the dialog could only offer a cent, which the engine would refuse.
        {"less than a cent", [](FundingWindow& w) { engine_of(*w.trading_desk()).funding_cycle_used = 999.995; }, true,
         QString::fromUtf8("Hạn mức còn lại nhỏ hơn mức nạp tối thiểu 0.01 $.")},
    };
    for (const Case& c : cases) {
        FundingWindow& w = make(true);
        c.set_up(w);
        const double balance = w.engine()->account_balance;
        if (c.deposit)
            w.handle_add_funds();
        else
            w.withdraw_funds();
        EXPECT_EQ(take_popups(w), QStringList{c.popup}) << c.name;
        EXPECT_TRUE(asked.empty()) << c.name;
        EXPECT_EQ(w.engine()->account_balance, balance) << c.name;
        EXPECT_TRUE(w.calls.isEmpty()) << c.name;
        asked.clear();
    }
}

TEST_F(FundingTest, FreeDepositProposesFiftyWithoutBoundAndFollowsUpInOrder) {
    FundingWindow& w = make(false);
    answer = 120.0;
    w.handle_add_funds();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QString::fromUtf8("Nạp Vốn (Tự do)"));
    EXPECT_EQ(asked[0].label, QString::fromUtf8("Nhập số tiền nạp (USD):"));
    EXPECT_DOUBLE_EQ(asked[0].value, 50.0);
    EXPECT_DOUBLE_EQ(asked[0].minimum, 0.01);
    EXPECT_GE(asked[0].maximum, 1e12);
    EXPECT_EQ(asked[0].decimals, 2);
    EXPECT_DOUBLE_EQ(w.engine()->account_balance, 120.0);
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("info|Nạp Vốn Thành Công|Nạp thành công 120.00 $.")});
    // The settings are copied at once and written off the GUI thread; the bar does not wait for them.
    EXPECT_EQ(w.calls, QStringList({"sound:close_order.wav@0.8", "equity_label"}));
    ASSERT_TRUE(saves_written(w));
    const ini::ReadResult stored = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
    EXPECT_EQ(stored.document.value("Funding", "total_deposited").value_or("").toDouble(), 120.0);
    EXPECT_TRUE(take_popups(w).isEmpty());

    // A cancelled dialog ends quietly.
    boxes.clear();
    w.calls.clear();
    answer.reset();
    w.handle_add_funds();
    EXPECT_TRUE(boxes.isEmpty());
    EXPECT_TRUE(w.calls.isEmpty());
    EXPECT_DOUBLE_EQ(w.engine()->account_balance, 120.0);
}

TEST_F(FundingTest, ProtectedDepositIsBoundedByWhatTheEngineAccepts) {
    FundingWindow& w = make(true);
    engine_of(*w.trading_desk()).funding_cycle_used = 970.0;
    answer = 30.0;  // the whole maximum
    w.handle_add_funds();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, QString::fromUtf8("Nạp Vốn (Bảo vệ)"));
    EXPECT_DOUBLE_EQ(asked[0].value, 30.0);
    EXPECT_DOUBLE_EQ(asked[0].maximum, 30.0);
    EXPECT_EQ(asked[0].label, QString::fromUtf8("Nhập số tiền nạp (USD):\n"
                                                "- PRO · Level 1 · Chu kỳ 1/4\n"
                                                "- Hạn mức chu kỳ: 1,000.00 $ (mốc 1,000.00 $)\n"
                                                "- Đã nạp chu kỳ: 970.00 $\n"
                                                "► CÒN CÓ THỂ NẠP: 30.00 $"));
    EXPECT_DOUBLE_EQ(w.engine()->account_balance, 30.0);
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("info|Nạp Vốn Thành Công|Nạp thành công 30.00 $.\n\nChu kỳ ")))
        << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("/4 · Còn vốn mới: "))) << boxes[0].toStdString();
}

TEST_F(FundingTest, ProtectedLabelShowsTheLevelPercentageAndTheWithdrawalCredit) {
    FundingWindow& w = make(true, "FOUNDATION", 4);  // multiplier 1.1
    engine_of(*w.trading_desk()).funding_withdrawal_credit = 20.0;
    answer.reset();
    w.handle_add_funds();
    ASSERT_EQ(asked.size(), 1u);
    const QStringList lines = asked[0].label.split('\n');
    ASSERT_EQ(lines.size(), 6) << asked[0].label.toStdString();
    EXPECT_EQ(lines[1], QString::fromUtf8("- FOUNDATION · Level 4 · Chu kỳ 1/4"));
    EXPECT_TRUE(lines[2].endsWith(QString::fromUtf8("(mốc 1,000.00 $ × 110%)"))) << lines[2].toStdString();
    EXPECT_EQ(lines[4], QString::fromUtf8("- Hoàn lại do đã rút vốn: +20.00 $"));

    // In English the whole label is one translated text, with both its variants.
    set_ui_language("en");
    for (const double credit : {20.0, 0.0}) {
        engine_of(*w.trading_desk()).funding_withdrawal_credit = credit;
        asked.clear();
        w.handle_add_funds();
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].title, "Deposit (Protected)");
        EXPECT_TRUE(asked[0].label.startsWith("Enter the deposit amount (USD):\n- FOUNDATION · Level 4 · Cycle 1/4\n"))
            << asked[0].label.toStdString();
        EXPECT_TRUE(asked[0].label.contains(QString::fromUtf8("(base 1,000.00 $ × 110%)"))) << asked[0].label.toStdString();
        EXPECT_EQ(asked[0].label.contains("Credit from withdrawals"), credit > 0) << asked[0].label.toStdString();
    }
}

TEST_F(FundingTest, DepositDialogUsesTheDisplayCurrency) {
    FundingWindow& w = make(false);
    ASSERT_TRUE(w.currency_converter());
    w.currency_converter()->display_currency = "VND";
    answer.reset();
    w.handle_add_funds();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].decimals, 0);
    EXPECT_EQ(asked[0].label, QString::fromUtf8("Nhập số tiền nạp (VND):"));
    EXPECT_DOUBLE_EQ(asked[0].value, std::round(w.currency_converter()->to_display(50.0, "VND")));
    EXPECT_GE(asked[0].minimum, 1.0);  // a cent of a dollar, rounded up to whole dong
}

TEST_F(FundingTest, EngineRefusalIsAWarningAndNothingIsSaved) {
    FundingWindow& w = make(false);
    answer = -5.0;  // converts to nothing above 0: a silent end
    w.handle_add_funds();
    EXPECT_TRUE(boxes.isEmpty());
    // A deposit lock that began while the dialog was open: the engine refuses at booking.
    answer = 10.0;
    w.set_dialog(&WindowDialogs::funding_amount_dialog, [&](const AmountPromptRequest&) -> std::optional<double> {
        engine_of(*w.trading_desk()).lock_funding_enabled = false;
        engine_of(*w.trading_desk()).register_margin_call(DateTime::from_fields(2024, 6, 1, 12));
        return 10.0;
    });
    w.handle_add_funds();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(QString::fromUtf8("warning|Nạp Vốn Thất Bại|"))) << boxes[0].toStdString();
    EXPECT_DOUBLE_EQ(w.engine()->account_balance, 0.0);
    EXPECT_TRUE(w.calls.isEmpty());
}

TEST_F(FundingTest, WithdrawalAsksThroughTheEngineAndFollowsUp) {
    FundingWindow& w = make(false);
    engine_of(*w.trading_desk()).account_balance = 500.0;
    answer.reset();
    w.withdraw_funds();
    EXPECT_EQ(take_popups(w), QStringList{QString::fromUtf8("Hủy rút vốn.")});
    EXPECT_TRUE(w.calls.isEmpty());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_DOUBLE_EQ(asked[0].maximum, 500.0);

    answer = 800.0;
    w.withdraw_funds();
    EXPECT_EQ(take_popups(w).size(), 1);  // "Số dư không đủ: …"
    EXPECT_TRUE(w.calls.isEmpty());

    answer = 200.0;
    w.withdraw_funds();
    EXPECT_TRUE(take_popups(w).isEmpty());
    // The engine refreshes the bar itself after booking; the follow-up refreshes it again.
    ASSERT_FALSE(w.calls.isEmpty());
    if (w.calls.front() == "equity_label") w.calls.removeFirst();
    EXPECT_DOUBLE_EQ(w.engine()->account_balance, 300.0);
    EXPECT_EQ(w.calls, QStringList({"sound:close_all.wav@0.8", "equity_label"}));
    ASSERT_TRUE(saves_written(w));
    const ini::ReadResult stored = ini::read_ini_file(settings_path(), ini::Dialect::settings_ini());
    EXPECT_EQ(stored.document.value("Funding", "total_withdrawn").value_or("").toDouble(), 200.0);
}

// The amount typed into the real dialog, key by key as the trader types it: the label names the
// limit the box applies, an amount within it is booked as typed, and one above it is refused in
// the dialog with the limit named, never shortened to what the box could hold.
TEST_F(FundingTest, ATypedAmountIsBookedAsTypedOrRefusedWithTheLimitNamed) {
    struct Case {
        const char* name;
        bool deposit;
        double limit_usd;         // what is left to deposit, or the balance
        QString typed;            // empty: the limit as the label names it
        QString limit_line;       // the label's line that names the limit
        QString refusal;          // empty: booked at once
        double booked;            // the amount booked in the end (0: nothing)
    };
    const std::vector<Case> cases{
        {"deposit, the label's limit with a part of a cent beyond it", true, 277.036, "",
         QString::fromUtf8("► CÒN CÓ THỂ NẠP: 277.03 $"), "", 277.03},
        {"deposit within a limit with cents", true, 277.03, "123.45", QString::fromUtf8("► CÒN CÓ THỂ NẠP: 277.03 $"), "",
         123.45},
        {"deposit above the limit, then the limit", true, 277.03, "300", QString::fromUtf8("► CÒN CÓ THỂ NẠP: 277.03 $"),
         QString::fromUtf8("Số tiền vượt quá mức tối đa 277.03 $."), 277.03},
        {"withdrawal, the label's limit", false, 277.036, "",
         QString::fromUtf8("Nhập số tiền rút (USD, tối đa 277.03 $):"), "", 277.03},
        {"withdrawal above the balance, then the balance", false, 500.0, "800",
         QString::fromUtf8("Nhập số tiền rút (USD, tối đa 500.00 $):"),
         QString::fromUtf8("Số tiền vượt quá mức tối đa 500.00 $."), 500.0},
    };
    for (const Case& c : cases) {
        FundingWindow& w = make(true);
        TradingSystem& engine = engine_of(*w.trading_desk());
        if (c.deposit)
            engine.funding_cycle_used = 1000.0 - c.limit_usd;
        else
            engine.account_balance = c.limit_usd;
        // A cycle an earlier row used up is saved with its cooldown: each row starts the day.
        engine.funding_cycles_completed = 0;
        engine.deposit_lock_until.reset();
        w.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
        QString label_at_open;
        QString label_after_refusal;
        bool refused = false;
        bool dialog_seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<AmountDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            dialog_seen = true;
            label_at_open = label_of(*dialog);
            QString typed = c.typed;
            if (typed.isEmpty()) {
                // What the label names, as the trader reads it.
                const QString line = label_at_open.split('\n').last();
                typed = line.section(QLatin1Char(' '), -2, -2).remove(QLatin1Char(','));
            }
            type_into(*dialog, typed);
            if (!dialog->isVisible()) return;
            refused = true;
            label_after_refusal = dialog->refusal_line->text();
            // The limit the refusal named, typed in its place.
            type_into(*dialog, QString::number(c.booked, 'f', 2));
            if (dialog->isVisible()) dialog->reject();
        });
        if (c.deposit)
            w.handle_add_funds();
        else
            w.withdraw_funds();
        ASSERT_TRUE(dialog_seen) << c.name;
        EXPECT_TRUE(label_at_open.split('\n').contains(c.limit_line)) << c.name << ": " << label_at_open.toStdString();
        EXPECT_EQ(refused, !c.refusal.isEmpty()) << c.name;
        if (refused) {
            EXPECT_EQ(label_after_refusal, c.refusal) << c.name;
        }
        ASSERT_FALSE(engine.funding_history().empty()) << c.name;
        EXPECT_DOUBLE_EQ(std::fabs(engine.funding_history().back().amount.value_or(0.0)), c.booked) << c.name;
        EXPECT_EQ(engine.funding_history().size(), 1u) << c.name;
        take_popups(w);
        boxes.clear();
    }
}

// A cycle whose limit, or what is left of it, has a fraction of the currency's smallest unit:
// every figure the label and the success note name is one the real box takes as typed, so the
// cycle's limit and what is depositable with nothing deposited read alike, and a remainder
// named is a deposit that is booked (or, under the smallest deposit, refused as such).
TEST_F(FundingTest, EveryFundingFigureShownIsWhatTheBoxTakes) {
    struct Case {
        const char* name;
        const char* currency;
        double limit_usd;        // the cycle's limit (a PRO's reference)
        double used_usd;         // new money already in the cycle
        const char* deposited;   // typed into the first box (empty: the depositable figure)
        const char* cycle_limit; // the label's "Hạn mức chu kỳ"
        const char* depositable; // the label's "CÒN CÓ THỂ NẠP"
        const char* left;        // the success note's "Còn vốn mới"
    };
    // All that the box takes of a limit with a part of a cent leaves less than the smallest
    // deposit: the cycle is used up, and its note names the next one.
    const std::vector<Case> cases{
        {"most of a cent beyond the limit, nothing deposited", "USD", 455.408, 0.0, "", "455.40 $", "455.40 $",
         nullptr},
        {"most of a cent beyond what is left", "USD", 325.078, 0.0, "300", "325.07 $", "325.07 $", "25.07 $"},
        // 100 - 74.93 is held a hair below 25.07: still 25.07 whole cents.
        {"a binary residue below whole cents", "USD", 100.0, 74.93, "20", "100.00 $", "25.07 $", "5.07 $"},
        {"half a dong beyond the limit", "VND", 100.00002, 0.0, "2000000", "2.635.000 ₫", "2.635.000 ₫", "635.000 ₫"},
    };
    const auto figure_after = [](const QString& text, const QString& lead) {
        const qsizetype at = text.indexOf(lead);
        if (at < 0) return QString();
        QString rest = text.mid(at + lead.size());
        rest = rest.section(QLatin1Char('\n'), 0, 0);
        return rest.section(QStringLiteral(" ("), 0, 0);
    };
    const auto typed_form = [](const QString& figure, const QString& currency) {
        QString number = figure.section(QLatin1Char(' '), 0, 0);
        return number.remove(currency == QLatin1String("VND") ? QLatin1Char('.') : QLatin1Char(','));
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FundingWindow& w = make(true);
        TradingSystem& engine = engine_of(*w.trading_desk());
        engine.funding_reference = c.limit_usd;
        engine.funding_cycle_used = c.used_usd;
        // A cycle an earlier row completed is saved with its cooldown: each row starts the day.
        engine.funding_cycles_completed = 0;
        engine.deposit_lock_until.reset();
        w.currency_converter()->display_currency = QString::fromLatin1(c.currency);
        w.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);

        // The first box: the label's figures, then a deposit typed in.
        const TypedDeposit first = deposit_typing(w, [&](const QString& label) {
            return *c.deposited ? QString::fromUtf8(c.deposited)
                                : typed_form(figure_after(label, QString::fromUtf8("► CÒN CÓ THỂ NẠP: ")), c.currency);
        });
        EXPECT_EQ(figure_after(first.label, QString::fromUtf8("- Hạn mức chu kỳ: ")), QString::fromUtf8(c.cycle_limit))
            << first.label.toStdString();
        EXPECT_EQ(figure_after(first.label, QString::fromUtf8("► CÒN CÓ THỂ NẠP: ")), QString::fromUtf8(c.depositable))
            << first.label.toStdString();
        EXPECT_FALSE(first.refused) << first.label.toStdString();
        ASSERT_EQ(boxes.size(), 1);
        if (!c.left) {
            EXPECT_TRUE(boxes[0].contains(QString::fromUtf8("Chu kỳ 2/4 · Còn vốn mới: ") + QString::fromUtf8(c.cycle_limit)))
                << boxes[0].toStdString();
            boxes.clear();
            take_popups(w);
            const size_t booked = engine.funding_history().size();
            deposit_typing(w, [&](const QString&) { return typed_form(QString::fromUtf8(c.cycle_limit), c.currency); });
            EXPECT_EQ(take_popups(w), QStringList{QString::fromUtf8("Nạp vốn đang bị khóa. Vui lòng đợi 10.0 phút.")});
            EXPECT_EQ(engine.funding_history().size(), booked);
            boxes.clear();
            continue;
        }
        const QString left = figure_after(boxes[0], QString::fromUtf8("Còn vốn mới: "));
        EXPECT_EQ(left, QString::fromUtf8(c.left)) << boxes[0].toStdString();
        boxes.clear();

        // The second box takes what the note said is left, or is refused when that is nothing.
        const size_t booked_before = engine.funding_history().size();
        take_popups(w);
        const TypedDeposit second = deposit_typing(w, [&](const QString&) { return typed_form(left, c.currency); });
        const QStringList popups = take_popups(w);
        if (left.startsWith(QLatin1String("0.00 "))) {
            EXPECT_EQ(popups, QStringList{QString::fromUtf8("Hạn mức còn lại nhỏ hơn mức nạp tối thiểu 0.01 $.")});
            EXPECT_EQ(engine.funding_history().size(), booked_before);
        } else {
            EXPECT_TRUE(popups.isEmpty()) << popups.join('|').toStdString();
            EXPECT_EQ(figure_after(second.label, QString::fromUtf8("► CÒN CÓ THỂ NẠP: ")), left)
                << second.label.toStdString();
            EXPECT_FALSE(second.refused) << second.label.toStdString();
            EXPECT_EQ(engine.funding_history().size(), booked_before + 1);
        }
        boxes.clear();
    }
}

}  // namespace
}  // namespace tessaro::test
