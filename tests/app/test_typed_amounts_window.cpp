// Every number the trader types, key by key, into the window's own boxes is the number booked or
// saved, in either language: the deposit and the withdrawal, the exchange rate, a pending
// order's trailing distance, lot and price, the practice centre's challenge and behaviour
// fields. A text whose mark may be a thousands mark, or that the field cannot hold, is refused
// by the field's name with the text quoted; nothing is booked and the box stays open.

#include "chart_window_fixtures.h"
#include "common/desk_seam.h"

#include "app/funding/amount_dialog.h"
#include "app/training_hub/training_manager_dialog.h"
#include "chart/pending_order_dialog.h"
#include "settings/settings_dialog.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"
#include "widgets/prompt_service.h"
#include "widgets/refusal_line.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>

namespace tessaro::test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The warnings the settings screens and the practice centre give, recorded and answered at once.
struct RecordingPrompts : PromptService {
    QStringList warnings;
    void warning(QWidget*, const QString&, const QString& text) override { warnings << text; }
    PromptAnswer question(QWidget*, QMessageBox::Icon, const QString&, const QString&, PromptAnswer) override {
        return PromptAnswer::Yes;
    }
};

// Replaces what the field holds with `text`, typed key by key.
void type_into(QWidget* field, const QString& text) {
    ASSERT_TRUE(field);
    field->setFocus(Qt::TabFocusReason);
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
        spin->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClicks(field, text);
}

// The texts of every label of `dialog`, as the trader reads them.
QString label_texts(const QDialog& dialog) {
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>()) texts << label->text();
    return texts.join('\n');
}

// The button of the dialog's button box that confirms it (OK, "Áp dụng").
QPushButton* ok_button(QDialog& dialog) {
    auto* box = dialog.findChild<QDialogButtonBox*>();
    if (!box) return nullptr;
    for (QAbstractButton* button : box->buttons())
        if (box->buttonRole(button) == QDialogButtonBox::AcceptRole) return qobject_cast<QPushButton*>(button);
    return nullptr;
}

// Runs `open`, which shows a modal dialog, and `act` on that dialog once it is active; `act`
// says whether the dialog is left to close by itself (false: it is cancelled if still open).
void while_modal(const std::function<void()>& open, const std::function<bool(QDialog&)>& act) {
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        seen = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(dialog));
        if (!act(*dialog) && dialog->isVisible()) dialog->reject();
    });
    open();
    EXPECT_TRUE(seen) << "no dialog opened";
}

// What a box did with a typed text: the amount booked (in the display currency; none when
// nothing was), whether it stayed open, and what it told the trader meanwhile.
struct Outcome {
    std::optional<double> booked;
    bool stayed_open = false;
    QString told;
};

class TypedAmountsTest : public PromptedChartWindowTest<RecordingPrompts> {
protected:

    // A shown window in `language` showing money in `currency`, with a master chart quoting
    // 2000.00 / 2000.30 and 100 000 $ on the account, deposits free of the funding control.
    ChartsWindow& window_in(const char* language, const char* currency) {
        // The window before goes first, with the saves it still writes, which would write over
        // the settings of the next; closed as the program closes, it leaves no session mark for
        // the next window's start to tell.
        end_window();
        write_settings(QStringLiteral("[Settings]\nui_language = %1\ndisplay_currency = %2\n")
                           .arg(QLatin1String(language), QLatin1String(currency)));
        ChartsWindow& w = make_charts_window();
        w.resize(1366, 768);
        w.show();
        add_master_chart(w, 2000.0, 2000.3);
        TradingSystem& engine = engine_of(*w.trading_desk());
        engine.account_balance = 100000.0;
        engine.lock_funding_enabled = false;
        w.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
        w.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
        return w;
    }

    static double shown(ChartsWindow& w, double usd) { return w.currency_converter()->to_display(usd); }

    // The amount box of a deposit or a withdrawal, `typed` into the field it opens with and OK
    // clicked.
    Outcome fund(ChartsWindow& w, bool deposit, const QString& typed) {
        Outcome out;
        const std::vector<FundingRecord>& history = engine_of(*w.trading_desk()).funding_history();
        const size_t before = history.size();
        while_modal([&] { deposit ? w.handle_add_funds() : w.withdraw_funds(); },
                    [&](QDialog& dialog) {
                        auto* box = qobject_cast<AmountDialog*>(&dialog);
                        EXPECT_TRUE(box) << "the amount box";
                        if (!box) return false;
                        type_into(box->amount_input, typed);
                        QPushButton* ok = ok_button(dialog);
                        EXPECT_TRUE(ok);
                        if (!ok) return false;
                        QTest::mouseClick(ok, Qt::LeftButton);
                        settle();
                        out.stayed_open = dialog.isVisible();
                        out.told = label_texts(dialog);
                        return false;
                    });
        take_shown_popups();
        if (history.size() > before) out.booked = shown(w, std::fabs(history.back().amount.value_or(0.0)));
        return out;
    }

    // A buy limit at 1990 from the chart's menu with a trailing stop of `typed` in the display
    // currency.
    Outcome trail(ChartsWindow& w, const QString& typed) {
        return pending(w, [&](PendingOrderDialog& d) {
            QTest::mouseClick(d.trailing_enabled_cb, Qt::LeftButton, {}, QPoint(5, d.trailing_enabled_cb->height() / 2));
            EXPECT_TRUE(d.trailing_enabled_cb->isChecked());
            type_into(d.trailing_distance_input, typed);
        }, [&](const PendingOrder& order) { return shown(w, order.trailing_distance.value_or(-1.0)); });
    }

    // A buy limit at 1990 from the chart's menu, `fill` typing into its fields; what `booked`
    // reads of the order it placed.
    Outcome pending(ChartsWindow& w, const std::function<void(PendingOrderDialog&)>& fill,
                    const std::function<double(const PendingOrder&)>& booked) {
        Outcome out;
        ChartWidget* chart = w.chart_list().front();
        const size_t before = chart->pending_orders().size();
        while_modal([&] { chart->show_order_dialog(QStringLiteral("buy_limit"), 1990.0); },
                    [&](QDialog& dialog) {
                        auto& d = static_cast<PendingOrderDialog&>(dialog);
                        fill(d);
                        QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
                        settle();
                        out.stayed_open = d.isVisible();
                        // Told in the dialog, beside its fields.
                        out.told = d.refusal_line->text();
                        return false;
                    });
        take_shown_popups();
        if (chart->pending_orders().size() > before) out.booked = booked(chart->pending_orders().back());
        return out;
    }

    // The rate of the display currency VND typed on the trading tab of Settings and OK clicked;
    // the rate in force afterwards when OK saved one.
    Outcome rate(ChartsWindow& w, const QString& typed) {
        // A rate of its own before each typing, stored as the dialog reads it.
        w.settings()->set("Settings", "usd_to_vnd", "20000.0");
        w.currency_converter()->rates["VND"] = 20000.0;
        w.save_config();
        prompts->warnings.clear();
        Outcome out;
        while_modal([&] { w.open_settings_dialog(); },
                    [&](QDialog& dialog) {
                        auto& d = static_cast<SettingsDialog&>(dialog);
                        auto* tabs = d.findChild<QTabWidget*>();
                        for (int i = 0; tabs && i < tabs->count(); ++i)
                            if (tabs->widget(i)->isAncestorOf(d.rate_input)) tabs->setCurrentIndex(i);
                        EXPECT_EQ(d.currency_combo->currentText(), "VND");
                        type_into(d.rate_input, typed);
                        QPushButton* ok = ok_button(d);
                        EXPECT_TRUE(ok);
                        if (!ok) return false;
                        QTest::mouseClick(ok, Qt::LeftButton);
                        settle();
                        out.stayed_open = !d.commit_pending() && d.isVisible();
                        // Told in the dialog's own line, beside the tabs, never in a box.
                        out.told = d.refusal_line->text();
                        EXPECT_TRUE(prompts->warnings.isEmpty()) << prompts->warnings.join('\n').toStdString();
                        return !out.stayed_open;
                    });
        w.set_settings_dialog(nullptr);
        const double now = w.currency_converter()->rate_for("VND");
        if (now != 20000.0) out.booked = now;
        return out;
    }

    // `typed` into the practice centre's field `field` (the challenge switched on first), Apply
    // clicked; the text [FundChallenge] `key` then holds, when Apply wrote it.
    Outcome practice(ChartsWindow& w, const std::function<QLineEdit*(TrainingManagerDialog&)>& field,
                     const QString& typed, const char* key) {
        w.settings()->remove_option("FundChallenge", key);
        prompts->warnings.clear();
        Outcome out;
        while_modal([&] { w.show_training_manager(); },
                    [&](QDialog& dialog) {
                        auto& hub = static_cast<TrainingManagerDialog&>(dialog);
                        if (!hub.fund_checkbox->isChecked()) hub.fund_checkbox->click();
                        QLineEdit* edit = field(hub);
                        EXPECT_TRUE(edit->isEnabled());
                        type_into(edit, typed);
                        QTest::mouseClick(hub.apply_btn, Qt::LeftButton);
                        settle();
                        out.stayed_open = hub.isVisible();
                        // Told under the card's fields, never in a box.
                        out.told = hub.fund_refusal_line->text() + '\n' + hub.behavior_refusal_line->text();
                        return false;
                    });
        flush();
        take_shown_popups();
        EXPECT_TRUE(prompts->warnings.isEmpty()) << prompts->warnings.join('\n').toStdString();
        if (const std::optional<QString> stored = w.settings()->value("FundChallenge", key))
            out.booked = stored->toDouble();
        return out;
    }

};

// `outcome` is `typed` booked at `expected`, or refused by `field` (translated) with the text
// quoted, the box left open.
void expect_outcome(const Outcome& outcome, const std::optional<double>& expected, const QString& field,
                    const QString& typed) {
    if (expected) {
        ASSERT_TRUE(outcome.booked) << "nothing booked; told: " << outcome.told.toStdString();
        EXPECT_NEAR(*outcome.booked, *expected, 1e-6);
        EXPECT_FALSE(outcome.stayed_open);
        return;
    }
    EXPECT_FALSE(outcome.booked) << "booked " << outcome.booked.value_or(0.0);
    EXPECT_TRUE(outcome.stayed_open);
    EXPECT_TRUE(outcome.told.contains(field + ": ") && outcome.told.contains(typed)) << outcome.told.toStdString();
}

// The amount fields share one reading: money of the display currency at its decimals (two for
// the dollar, none for the dong) and the rate at six, where a text of one to three digits, a mark
// and three digits is refused too.
TEST_F(TypedAmountsTest, EveryAmountFieldBooksTheAmountTypedOrRefusesItByName) {
    struct Row {
        const char* typed;
        const char* currency;         // of the money fields
        std::optional<double> money;  // booked by the deposit, the withdrawal and the trail
        std::optional<double> rate;   // saved as the dong's rate
    };
    const Row rows[] = {
        {"1,5", "USD", 1.5, 1.5},          {"1.5", "USD", 1.5, 1.5},
        {"1.000", "USD", {}, {}},          {"1,000", "USD", {}, {}},
        {"25.000", "USD", {}, {}},         {"7.245", "USD", {}, {}},
        {"7.2450", "USD", {}, 7.245},      {"300", "USD", 300.0, 300.0},
        {"50000", "VND", 50000.0, 50000.0}, {"50.000", "VND", {}, {}},
        {"1,5", "VND", {}, 1.5},
    };
    for (const char* language : {"vi", "en"}) {
        const bool en = QLatin1String(language) == QLatin1String("en");
        for (const char* currency : {"USD", "VND"}) {
            ChartsWindow& w = window_in(language, currency);
            for (const Row& row : rows) {
                if (QLatin1String(row.currency) != QLatin1String(currency)) continue;
                const QString typed = u(row.typed);
                SCOPED_TRACE(std::string(language) + " " + currency + " \"" + row.typed + "\"");
                {
                    SCOPED_TRACE("deposit");
                    expect_outcome(fund(w, true, typed), row.money, en ? "Amount" : u("Số tiền"), typed);
                }
                {
                    SCOPED_TRACE("withdrawal");
                    expect_outcome(fund(w, false, typed), row.money, en ? "Amount" : u("Số tiền"), typed);
                }
                {
                    SCOPED_TRACE("trailing distance");
                    expect_outcome(trail(w, typed), row.money, "Trailing Distance", typed);
                }
            }
        }
        ChartsWindow& w = window_in(language, "VND");
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(language) + " rate \"" + row.typed + "\"");
            expect_outcome(rate(w, u(row.typed)), row.rate, en ? "Rate" : u("Tỷ giá"), u(row.typed));
        }
    }
}

// The pending order's lot takes either decimal mark at the lot's decimals and refuses by name
// what may be a thousand or has a place too many; its price stays point-only, refused by name.
TEST_F(TypedAmountsTest, APendingOrdersLotAndPriceAreTheOnesTypedOrRefusedByName) {
    struct Row {
        bool lot;  // else the entry price
        const char* typed;
        std::optional<double> booked;
    };
    const Row rows[] = {
        {true, "0,1", 0.1},      {true, "0.1", 0.1},       {true, "1,5", 1.5}, {true, "1.000", {}},
        {true, "0,123", {}},     {true, "1,000", {}},      {false, "1990.50", 1990.5},
        {false, "1990,50", {}},  {false, "1,990", {}},
    };
    for (const char* language : {"vi", "en"}) {
        const bool en = QLatin1String(language) == QLatin1String("en");
        ChartsWindow& w = window_in(language, "USD");
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(language) + (row.lot ? " lot \"" : " price \"") + row.typed + "\"");
            const QString typed = u(row.typed);
            const Outcome outcome = pending(
                w, [&](PendingOrderDialog& d) { type_into(row.lot ? d.lot_input : d.price_input, typed); },
                [&](const PendingOrder& order) { return (row.lot ? order.lot_size : order.price).value_or(-1.0); });
            expect_outcome(outcome, row.booked, row.lot ? QString("Lot size") : (en ? QString("Price") : u("Giá")), typed);
        }
    }
}

// The amount box's refusal wraps in its line under the field, by OK or by Enter: the box keeps its
// size and place, OK stays under the pointer, and the field is given back selected, so the amount
// typed next replaces the one the refusal brought back and Enter books it. The refusal rewrote the
// box's label, which widened the box (341 to 633 px) and moved OK away; at Enter it left the caret
// after the amount, so "60" typed next gave "50.0060".
TEST_F(TypedAmountsTest, TheAmountBoxKeepsItsSizeAndGivesTheFieldBackAfterARefusal) {
    ChartsWindow& w = window_in("vi", "USD");
    const std::vector<FundingRecord>& history = engine_of(*w.trading_desk()).funding_history();
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "OK");
        const size_t before = history.size();
        while_modal([&] { w.handle_add_funds(); },
                    [&](QDialog& dialog) {
                        auto* box = qobject_cast<AmountDialog*>(&dialog);
                        QPushButton* ok = ok_button(dialog);
                        EXPECT_TRUE(box && ok);
                        if (!box || !ok) return false;
                        // Measured once the window manager has framed and placed the box.
                        EXPECT_TRUE(window_manager_settled(box));
                        const QRect frame = box->frameGeometry();
                        const QRect ok_at(ok->mapToGlobal(QPoint(0, 0)), ok->size());
                        type_into(box->amount_input, u("1.000"));
                        if (enter) {
                            QTest::keyClick(box->amount_input, Qt::Key_Return);
                        } else {
                            QTest::mouseMove(ok);
                            QTest::mouseClick(ok, Qt::LeftButton);
                        }
                        QCoreApplication::processEvents();
                        EXPECT_TRUE(box->isVisible());
                        EXPECT_TRUE(box->refusal_line->text().contains(u("\"1.000\""))) << box->refusal_line->text().toStdString();
                        EXPECT_EQ(box->frameGeometry(), frame) << "the box grew or moved";
                        EXPECT_EQ(QRect(ok->mapToGlobal(QPoint(0, 0)), ok->size()), ok_at) << "OK left the pointer";
                        EXPECT_EQ(box->focusWidget(), box->amount_input);
                        EXPECT_EQ(box->amount_input->selectedText(), box->amount_input->text()) << "the field is not selected";
                        for (const QChar c : u("60")) QTest::keyClick(box->focusWidget(), c.toLatin1());
                        EXPECT_EQ(box->amount_input->text(), u("60"));
                        QTest::keyClick(box->focusWidget(), Qt::Key_Return);
                        EXPECT_FALSE(box->isVisible()) << "the amount typed is not booked";
                        return false;
                    });
        take_shown_popups();
        ASSERT_EQ(history.size(), before + 1);
        EXPECT_NEAR(history.back().amount.value_or(0.0), 60.0, 1e-9);
    }
}

// The refusal a pending order's confirm tells stands in its dialog, beside the refused field: the
// click on "Xác nhận" that leaves the field books nothing, the Enter a trader presses next (to
// answer the refusal) confirms nothing either, since the field holds the value the refusal brought
// back, which the trader never typed; the keys after it type over that value, and the value typed
// is booked. The popup that told it stood behind the modal dialog, out of reach, and the Enter
// booked the lot box's 0.30 (and a trailing distance of 0). One dialog serves the three kinds.
TEST_F(TypedAmountsTest, APendingOrdersRefusalStandsInItsDialogAndTheNextEnterBooksNothing) {
    struct Row {
        const char* language;
        const char* currency;
        bool trailing;  // else the lot
        const char* typed;
        const char* retyped;
        double booked;  // the retyped value, in the display currency for a distance
    };
    const Row rows[] = {
        {"vi", "USD", false, "1.000", "0,5", 0.5},
        {"en", "USD", false, "1,000", "0.5", 0.5},
        {"vi", "VND", true, "50.000", "50000", 50000.0},
    };
    using Kind = PendingOrderDialog::Kind;
    for (const Row& row : rows) {
        ChartsWindow& w = window_in(row.language, row.currency);
        w.lot_size_box()->setValue(0.3);
        ChartWidget* chart = w.chart_list().front();
        for (const Kind kind : {Kind::LimitStop, Kind::StopLimit, Kind::Oco}) {
            SCOPED_TRACE(std::string(row.language) + " \"" + row.typed + "\" kind " + std::to_string(int(kind)));
            const size_t before = chart->pending_orders().size();
            while_modal(
                [&] {
                    if (kind == Kind::LimitStop) chart->show_order_dialog(QStringLiteral("buy_limit"), 1990.0);
                    // A buy stop above the ask, which a stop below it would reach at once.
                    if (kind == Kind::StopLimit) chart->show_stop_limit_dialog(QStringLiteral("buy_stop_limit"), 2010.0);
                    // Its second leg 10 away, across the bid of 2000, where neither fills at once.
                    if (kind == Kind::Oco) chart->show_oco_dialog(1995.0);
                },
                [&](QDialog& dialog) {
                    auto& d = static_cast<PendingOrderDialog&>(dialog);
                    QLineEdit* field = row.trailing ? static_cast<QLineEdit*>(d.trailing_distance_input) : d.lot_input;
                    if (row.trailing)
                        QTest::mouseClick(d.trailing_enabled_cb, Qt::LeftButton, {}, QPoint(5, d.trailing_enabled_cb->height() / 2));
                    QTest::mouseClick(field, Qt::LeftButton);
                    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
                    QTest::keyClicks(field, u(row.typed));
                    QTest::mouseClick(d.confirm_btn, Qt::LeftButton);
                    // A refusal is told once the click has ended.
                    settle();
                    EXPECT_EQ(chart->pending_orders().size(), before) << "booked at the click";
                    EXPECT_TRUE(d.isVisible());
                    const auto* line = d.findChild<RefusalLine*>();
                    EXPECT_TRUE(line && line->isVisible() && line->text().contains(u(row.typed)))
                        << "the refusal is not told in the dialog: "
                        << (line ? line->text().toStdString() : std::string("no line"));
                    EXPECT_TRUE(is_marked_refused(*field));
                    EXPECT_TRUE(shown_popups().empty()) << "told in a popup the dialog blocks";

                    // A trader's click and the key after it are apart: the event loop turns between them.
                    QCoreApplication::processEvents();
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    EXPECT_EQ(chart->pending_orders().size(), before) << "the Enter booked the value put back";
                    if (!d.isVisible()) return false;
                    EXPECT_EQ(QApplication::focusWidget(), field) << "the keyboard is not back in the field";
                    EXPECT_EQ(field->selectedText(), field->text());

                    for (const QChar c : u(row.retyped)) QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
                    EXPECT_EQ(field->text(), u(row.retyped));
                    EXPECT_FALSE(line && line->told()) << "the refusal stays over the value typed since";
                    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
                    EXPECT_FALSE(d.isVisible()) << "the value typed is not confirmed: "
                                                 << (line ? line->text().toStdString() : std::string());
                    return false;
                });
            take_shown_popups();
            ASSERT_EQ(chart->pending_orders().size(), before + (kind == Kind::Oco ? 2 : 1));
            const PendingOrder& order = chart->pending_orders().back();
            if (row.trailing)
                EXPECT_NEAR(shown(w, order.trailing_distance.value_or(-1.0)), row.booked, 1e-6);
            else
                EXPECT_NEAR(order.lot_size.value_or(-1.0), row.booked, 1e-9);
        }
    }
}

// The practice centre's challenge and behaviour fields: each saves the number typed, with either
// decimal mark, or refuses by the field's name a text outside the field's range, a place too many
// or a mark in a count, saving nothing (it was brought into the range or replaced by the default).
TEST_F(TypedAmountsTest, ThePracticeCentresFieldsSaveTheNumberTypedOrRefuseItByName) {
    using Field = std::function<QLineEdit*(TrainingManagerDialog&)>;
    const Field max_loss = [](TrainingManagerDialog& h) -> QLineEdit* { return h.max_dd_edit; };
    const Field daily_loss = [](TrainingManagerDialog& h) -> QLineEdit* { return h.daily_loss_edit; };
    const Field min_days = [](TrainingManagerDialog& h) -> QLineEdit* { return h.min_trading_days_edit; };
    const Field revenge = [](TrainingManagerDialog& h) -> QLineEdit* { return h.revenge_window_edit; };
    const Field risk = [](TrainingManagerDialog& h) -> QLineEdit* { return h.risk_after_loss_edit; };
    const Field most = [](TrainingManagerDialog& h) -> QLineEdit* { return h.overtrade_max_edit; };
    const Field window = [](TrainingManagerDialog& h) -> QLineEdit* { return h.overtrade_window_edit; };
    struct Row {
        Field field;
        const char* key;
        const char* name_vi;
        const char* name_en;
        const char* typed;
        std::optional<double> saved;
    };
    const Row rows[] = {
        {max_loss, "max_drawdown", "MAX LOSS", "MAX LOSS", "12,5", 12.5},
        {max_loss, "max_drawdown", "MAX LOSS", "MAX LOSS", "12.5", 12.5},
        {max_loss, "max_drawdown", "MAX LOSS", "MAX LOSS", "150", {}},
        {daily_loss, "daily_loss", "DAILY LOSS", "DAILY LOSS", "1.000", {}},
        {min_days, "min_trading_days", "NGÀY TỐI THIỂU", "MIN DAYS", "1.5", {}},
        {revenge, "revenge_window_minutes", "SAU LỆNH THUA", "AFTER A LOSS", "1,5", 1.5},
        {revenge, "revenge_window_minutes", "SAU LỆNH THUA", "AFTER A LOSS", "0,05", {}},
        {risk, "risk_after_loss_percent", "TĂNG RỦI RO", "RISK INCREASE", "5000", {}},
        {most, "overtrade_max_trades", "OVERTRADING", "OVERTRADING", "4.5", {}},
        {window, "overtrade_window_minutes", "CỬA SỔ", "WINDOW", "15", 15.0},
    };
    for (const char* language : {"vi", "en"}) {
        const bool en = QLatin1String(language) == QLatin1String("en");
        ChartsWindow& w = window_in(language, "USD");
        // A challenge starts over a loaded data file.
        w.processor()->set_current_file(working() + "/data/XAUUSD_ticks.parquet");
        w.processor()->set_source_range(at(2024, 3, 4), at(2024, 3, 4, 0, 49, 30));
        w.level_progress().restore_training_on(false);
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(language) + " " + row.key + " \"" + row.typed + "\"");
            expect_outcome(practice(w, row.field, u(row.typed), row.key), row.saved, u(en ? row.name_en : row.name_vi),
                           u(row.typed));
        }
    }
}

}  // namespace
}  // namespace tessaro::test
