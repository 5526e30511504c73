#pragma once
// The order dialog: one market order prepared on the running replay, with the lot sized from a
// target risk and the free margin, a stop-loss or trailing amount, a take-profit or
// reward-to-risk, an emotion and a written reason; OK checks the level rules, the lot and the
// margin and places the order through its host. The dialog's state is its own members; the
// operations are its public methods, so tests drive them without a main window.

#include "chart/pending_entry_line.h"
#include "orders/order_quotes.h"
#include "support/action_result.h"
#include "trading/level_order_rules.h"
#include "widgets/decimal_field.h"

#include <QDialog>
#include <QPointer>
#include <QString>

#include <array>
#include <memory>
#include <optional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTimer;

namespace tessaro {

class ChartWidget;
class WholeContentScrollArea;
class CurrencyConverter;
class RefusalLine;
class TradingDesk;
class TradingSystem;

// The arguments the dialog hands to the chart's place_order.
struct OrderRequest {
    QString side;
    double lot_size = 0.0;
    std::optional<double> stop_loss;
    std::optional<double> take_profit;
    bool trailing_sl_enabled = false;
    double trailing_distance = 0.0;
    std::optional<QString> note;
    std::optional<double> initial_risk_usd;
};

// The main window's side of the dialog, which the window answers (tests and tools start from
// NullOrderDialogHost).
class OrderDialogHost {
public:
    virtual ~OrderDialogHost() = default;
    // The quote chain's sources (the engine's latest quotes are read by the dialog itself).
    virtual QuotePair master_quotes() = 0;
    virtual std::optional<double> chart_last_close() const = 0;
    virtual std::optional<double> chart_current_ask() const = 0;
    virtual TickArraysPtr tick_arrays() = 0;
    virtual std::optional<DateTime> replay_time() const = 0;
    // The window's fund-challenge flag (the 95 % rule) and whether the order books into the
    // fund-challenge account, as the margin walk counts it (the margin pre-check).
    virtual bool fund_challenge_enabled() const = 0;
    virtual bool fund_challenge_setting_enabled() const = 0;
    virtual ActionResult place_order(const OrderRequest& request) = 0;
    // The chart the pending entry line is drawn on; none draws no line.
    virtual ChartWidget* entry_chart() const = 0;
    // Message boxes. The window keeps these defaults, which are the real modal boxes; tests
    // record them instead. A warning tells a refusal found at OK: its box opens once the click or
    // key that confirmed has ended, and gives the keyboard back to the field the form selected.
    virtual void warn(QWidget* parent, const QString& title, const QString& text);
    virtual void critical(QWidget* parent, const QString& title, const QString& text);
};

// A dialog without a window: no quotes, ticks, replay time or chart, no fund challenge; the
// order itself stays the fake's to answer.
class NullOrderDialogHost : public OrderDialogHost {
public:
    QuotePair master_quotes() override { return {}; }
    std::optional<double> chart_last_close() const override { return std::nullopt; }
    std::optional<double> chart_current_ask() const override { return std::nullopt; }
    TickArraysPtr tick_arrays() override { return nullptr; }
    std::optional<DateTime> replay_time() const override { return std::nullopt; }
    bool fund_challenge_enabled() const override { return false; }
    bool fund_challenge_setting_enabled() const override { return false; }
    ChartWidget* entry_chart() const override { return nullptr; }
};

// What the opener works out before the dialog is built.
struct OrderDialogSetup {
    QString order_type;  // "buy" or "sell"
    // The desk the order goes to, and its engine to read (both null or both set).
    TradingDesk* desk = nullptr;
    const TradingSystem* ts = nullptr;
    std::shared_ptr<CurrencyConverter> converter;
    double price = 0.0;
    bool is_training_mode = false;
    long long level = 1;
    double total_equity_usd = 0.0;
    double contract_size = 100000.0;
    double leverage = 500.0;
    double avail_margin = 0.0;
    bool mini_lot_enabled = false;
    double min_lot = 0.01;
    int lot_decimals = 2;
    double initial_lot = 0.01;
    OrderLevelLimits limits;
};

class OrderDialog : public QDialog {
    Q_OBJECT
public:
    OrderDialog(OrderDialogHost& host, OrderDialogSetup setup, QWidget* parent = nullptr);
    ~OrderDialog() override;

    // ---- shared state ----
    OrderDialogHost& host;
    OrderDialogSetup s;
    double price = 0.0;
    double rate = 1.0;
    double avail_margin = 0.0;
    double raw_max_lot_by_margin = 0.0;
    double max_lot_by_margin = 0.0;
    bool high_risk_mode_active = false;
    bool min_lot_reached_and_still_high_risk = false;
    double lot_step() const { return s.min_lot; }

    // ---- widgets ----
    QLabel* price_label = nullptr;
    QLabel* live_hint = nullptr;
    DecimalLineEdit* lot_input = nullptr;
    QLabel* lot_warning = nullptr;
    QLabel* lot_status_label = nullptr;
    DecimalLineEdit* risk_percent_input = nullptr;
    DecimalLineEdit* risk_currency_input = nullptr;
    QLabel* mini_lot_hint = nullptr;
    QCheckBox* tsl_check = nullptr;
    QLabel* sl_label = nullptr;
    // A price, point only and read by the form; an amount of money under the rule while
    // `tsl_check` is ticked.
    DecimalLineEdit* sl_input = nullptr;
    QLabel* warning_sl = nullptr;
    QLabel* risk_label = nullptr;
    QLabel* risk_limit_lbl = nullptr;
    QLineEdit* tp_input = nullptr;
    QLabel* warning_tp = nullptr;
    DecimalLineEdit* rr_input = nullptr;
    QLabel* profit_label = nullptr;
    QLabel* rr_limit_lbl = nullptr;
    QComboBox* emotion_combo = nullptr;
    QLabel* warning_emotion = nullptr;
    QComboBox* preset_combo = nullptr;
    QPlainTextEdit* note_edit = nullptr;
    QLabel* warning_note = nullptr;
    // The rows from the price to the note, in `body_area`, which scrolls them where the screen is
    // lower than the form.
    QWidget* body = nullptr;
    WholeContentScrollArea* body_area = nullptr;
    // Where the form tells a field's refusal (a number it refuses, a price that does not read),
    // above its buttons; the boxes are kept for the checks of OK that stop the order as a whole.
    RefusalLine* refusal_line = nullptr;
    QDialogButtonBox* btns = nullptr;
    QTimer* quote_timer = nullptr;
    // The entry line on the chart; none when the chart has no candle plot or drawing it failed.
    QPointer<PendingEntryLine> pending_entry;

    // ---- operations ----
    QuotePair resolve_order_quotes();
    void refresh_dialog_quote();
    QString fmt_lot(double value) const;
    // The advice the mini-lot hint gives, each from its own check: the margin's holds from the
    // opening, a target risk's (a stop close to a 0.01 lot's entry, an ideal lot below 0.01) while
    // that risk reads. Each check takes back only its own advice; the margin's comes back when a
    // risk's goes.
    enum class MiniLotAdvice { Margin, CloseStop, IdealLot };
    void set_mini_lot_hint(MiniLotAdvice advice, const QString& message);
    void drop_mini_lot_hint(MiniLotAdvice advice);
    std::pair<double, double> margin_lot_limits(double current_price, double available);
    double get_risk_usd_from_inputs() const;
    double get_current_risk_usd() const;
    void update_from_lot_and_risk();
    void update_from_risk_and_sl();
    void on_lot_text_changed(const QString& text);
    void update_ui_from_sl();
    void update_tp_from_rr();
    void update_rr_display();
    void update_rr_ui();
    void on_sl_moved(double value);
    void on_tp_moved(double value);
    // Move the pending stop-loss / take-profit line to the field's price.
    void sync_sl_to_line();
    void sync_tp_to_line();
    // Takes the dialog's own entry line off the chart (and out of the chart's slot when it is
    // still the chart's line).
    void cleanup_pending();
    void append_preset(int index);
    // OK: the checks, then the placement; true when the order was placed (the dialog accepted).
    bool validate_and_place_order();

private:
    void build_form();
    // The form's first size: as tall as its rows take, as far as the screen holds it with its
    // frame; the room kept for the mini-lot hint gives way first.
    void open_within_screen();
    // The form's height at its first width with every row of its body shown whole.
    int height_showing_every_row() const;
    void draw_pending_entry();
    // The value field the trader is typing into (lot, either target risk, stop-loss, R:R), from
    // the first key until the value is finished: Enter, the focus moving to another control, or
    // OK; a text the field refuses is finished by its refusal, once the field has taken back what
    // it held. Until then the figures follow every key but nothing rewrites the typed field (the
    // quote tick writes no ratio being typed), and the 95 % rule waits for the whole lot, risk or
    // stop-loss: a first digit is no stop-loss.
    QPointer<DecimalLineEdit> _typing;
    void finish_typed_value(DecimalLineEdit* field);
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The fields under the typed number rule (the stop-loss while it holds a trailing amount).
    std::array<DecimalLineEdit*, 5> number_fields() const {
        return {lot_input, risk_percent_input, risk_currency_input, sl_input, rr_input};
    }
    // Whether the field will refuse its text when the typing ends (never a price).
    bool refuses_its_text(const DecimalLineEdit* field) const;
    // What the keys of a typing move in the other fields (the stop-loss a target risk sizes and
    // the lot it gives back, the take-profit of a ratio) as it stood when the typing began: a
    // refusal brings it back with the field's own text, so the form stands as before the typing.
    struct BeforeTyping {
        QString lot_text, sl_text, tp_text;
        bool sl_from_line = false, tp_from_line = false;
        std::optional<double> sl_line, tp_line;
    };
    std::optional<BeforeTyping> _before_typing;
    void keep_what_typing_moves();
    void bring_back_what_typing_moved(const DecimalLineEdit* refusing);
    // The one reading of each field, which every line of the form and OK use. The lot: 0 for an
    // empty field, none for a text the field refuses.
    std::optional<double> lot_value() const;
    double lot_or_zero() const { return lot_value().value_or(0.0); }
    // The stop-loss: a price read point only, or the trailing amount by the field's rule.
    std::optional<double> stop_value() const;
    // The ratio: as the form wrote it from the take-profit (`_written_ratio`, also where no typed
    // ratio could stand: 0.0 R at the entry, 150.0 R far from it), else by the field's rule.
    std::optional<double> ratio_value() const;
    QString _written_ratio;
    // The advice the mini-lot hint shows, none while hidden, and the margin's (empty when the
    // margin holds a 0.01 lot).
    std::optional<MiniLotAdvice> _hint_advice;
    QString _margin_hint;
    void drop_risk_hints();
    // The close stop's advice for the lot the form shows with `risk_usd`: told while that lot is
    // the 0.01 one and its stop close to the price, dropped otherwise; the stop's distance.
    double advise_close_stop(double risk_usd, double lot);
    // The form set the lot itself (its own change is heard nowhere): the close stop's advice shown
    // for the lot before is decided again for the one shown now.
    void follow_lot_set(double risk_usd);
    // The closeness of a stop to the entry, as a share of the price, under which a 0.01 lot's
    // target risk is advised mini lots.
    double close_stop_bound() const;
    // The advice's texts, untranslated.
    QString margin_advice(double suggested_lot) const;
    QString close_stop_advice(double risk_usd, double distance, double relative, double mini_distance) const;
    QString ideal_lot_advice(double risk_usd, double ideal_lot) const;
    // Each advice with the largest figures it can show on this form, for the hint's room.
    std::vector<QString> longest_mini_lot_advice() const;
    // The 95 % rule on a trailing amount: the amount that risks 95 % of the equity; true when
    // the field changed.
    bool cap_trailing_amount();
    plot::InfiniteLine* pending_sl_line() const;
    plot::InfiniteLine* pending_tp_line() const;
    // The price a line stands for at placement: the line's while the line is where the field's
    // price came from, the field's once a rule has written the field since.
    bool sl_from_line = false;
    bool tp_from_line = false;
    void wire();
    void refresh_risk_label_later();
    // The lot status line and warning mark for a lot over or within the margin limit.
    void show_lot_status(bool over_margin);
    // The largest multiple of the lot step, at least the minimum lot, whose loss at the stop-loss
    // is under 95 % of the equity; none when even the minimum lot reaches it or the field holds
    // a trailing amount.
    std::optional<double> largest_lot_below_high_risk() const;
    // The risk label's "Thực tế" text (with the level's mark when the risk is `beyond_limit`), and
    // below it what a stop the quote has crossed means; returns the risk in percent of the equity.
    double show_actual_risk(double risk_usd, bool beyond_limit = false);
    // The quotes of the last quote tick, which the risk label reads the stop-loss against.
    QuotePair _tick_quotes;
    // The stop-loss and take-profit prices OK sends: a dragged line's own price unless a rule has
    // written the field since, else the field's; none for an empty field (a stop-loss while
    // trailing is none: the trailing amount places it).
    std::optional<double> stop_loss_to_send() const;
    std::optional<double> take_profit_to_send() const;
    // A stop the quote it is tested at has already crossed at `q` (a buy's at the bid, a sell's at
    // the ask): the position would close at the next tick. The stop is the stop-loss OK sends or,
    // while trailing, the stop its amount leaves after a fill at the slippage's ceiling of this
    // moment and the next step. `editor_text` is the SL/TP editor's (untranslated); `spread_note`
    // (translated, on the risk line too) says, for a stop inside the spread, what risk a stop needs
    // at this lot, and for a trailing stop the distance it needs; `detail` (translated, told at OK)
    // where that trailing stop would stand. None when the stop stands or there is none.
    struct CrossedStop {
        QString editor_text;
        QString spread_note;
        QString detail;
    };
    std::optional<CrossedStop> crossed_stop(const QuotePair& q) const;
    // At OK, at the quotes of that moment: a stop-loss or take-profit already crossed is refused by
    // the editor's text with its field selected; true when both stand.
    bool levels_stand_at_ok();
    // Which of the fields the first levels require hold a valid value now.
    struct LevelFieldsValid {
        bool sl = false;
        bool tp = false;
        bool emotion = false;
        bool note = false;
    };
    LevelFieldsValid level_fields_valid() const;
    // A mark a refusal put beside a field goes once that field's value is made valid; a field made
    // invalid again is marked by the next OK, as the trader has not asked yet.
    void clear_marks_of_valid_fields();
    // At OK, a field holding a text that does not read (`readable` false) is told by `message` in
    // the refusal line and selected; true when it reads or is empty.
    bool field_reads_at_ok(QLineEdit* field, bool readable, const QString& message);
    // At OK, the refusal of what `field` holds, told by `message` in the refusal line, and the field
    // selected.
    void refuse_field_at_ok(QLineEdit* field, const QString& message);
};

}  // namespace tessaro
