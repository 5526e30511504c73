#pragma once
// The three pending-order dialogs of a chart (limit or stop, stop-limit, one-cancels-other
// pair) on one frame, and the hooks through which the order menu and the dialogs run.
// The lot and the trailing distance are typed numbers under the one rule of every typed number
// field; the prices stay point-only. The confirm button refuses by name a field that holds no
// value of it, and hands the chart's writers the lot and the distance as read, the prices as typed.
// A refusal stands in the dialog's own refusal line, beside the fields: the dialog is modal, so a
// popup of the main window would wait behind it, out of reach, while the keys went to the dialog.
// Before anything is placed, each leg's levels meet the quote its own fill will give: a stop-loss
// or take-profit that quote has crossed, or a trailing distance whose stop would stand past it, is
// refused by the leg (the fill itself checks nothing). The order meets the trader's level as BUY
// and SELL do: a level that opens no order refuses the menu's entry with the window's words (and
// Confirm, where such a lock came while the dialog was open); the training levels' stop-loss,
// take-profit, least R:R and risk cap are checked at Confirm, at each leg's own price.

#include "trading/level_order_rules.h"
#include "widgets/decimal_field.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;

namespace tessaro {

class ChartWidget;
class CurrencyConverter;
class RefusalLine;

// How the order menu and the dialogs are run; empty members take the modal defaults
// (`QMenu::exec` at the cursor, `QDialog::exec`).
struct PendingOrderUi {
    std::function<QAction*(QMenu& menu)> exec_menu;
    std::function<void(QDialog& dialog)> exec_dialog;
};

class PendingOrderDialog : public QDialog {
    Q_OBJECT
public:
    enum class Kind { LimitStop, StopLimit, Oco };
    // `order_type` is the type key (unused for a pair); `price` the clicked price.
    PendingOrderDialog(ChartWidget* chart, Kind kind, const QString& order_type, double price);
    ~PendingOrderDialog() override;

    // The trailing distance typed in the display currency, as the field reads it ("1,5" is one and
    // a half; "1,000" may be a thousand and is no value of it), as USD text ("10.0"); "0.0" for an
    // empty field, none for a text the field refuses.
    std::optional<QString> trailing_distance_usd_text() const;
    // The confirm button: each number field's typing finished, then every field read; the first
    // field that holds no value of it is refused by name and selected, and nothing is placed. A field
    // still holding the value a refusal brought back confirms nothing either (the Enter meant to
    // answer the refusal). Otherwise the writer call.
    void confirm();
    // "Buy Limit" -> "buy_limit".
    static QString type_key(const QString& combo_text);

    Kind kind;
    QString order_type;
    QLineEdit* price_input = nullptr;
    QLineEdit* stop_price_input = nullptr;
    QLineEdit* limit_price_input = nullptr;
    QComboBox* type1_combo = nullptr;
    QComboBox* type2_combo = nullptr;
    QLineEdit* price1_input = nullptr;
    QLineEdit* price2_input = nullptr;
    DecimalLineEdit* lot_input = nullptr;
    QLineEdit* sl_input = nullptr;
    QLineEdit* tp_input = nullptr;
    QCheckBox* trailing_enabled_cb = nullptr;
    DecimalLineEdit* trailing_distance_input = nullptr;
    QPushButton* confirm_btn = nullptr;
    // Where the dialog tells its refusals, above the confirm button.
    RefusalLine* refusal_line = nullptr;

private:
    // The first price field, in the order of the rows, whose text is no price, refused by name.
    bool _prices_read();
    // Refuses the text standing in `field`, which no key typed (an emptied lot), by its name.
    void _refuse(DecimalLineEdit* field);
    // The one way the dialog tells a refusal: in its refusal line, `field` (when there is one)
    // framed; the caller gives the field back.
    void _tell_refused(const QString& message, QWidget* field = nullptr);
    // The first leg, in the order of the rows, that the chart's quote has reached already (it would
    // fill, or a stop-limit order wake, at the next step), refused by name with its type, its price
    // and the quote; the prices have been read.
    bool _legs_wait();
    // The first leg, in the order of the rows, whose own fill would find its stop-loss or
    // take-profit crossed, or its trailing stop past its quote after the fill's largest slippage and
    // the next step, refused by name with its type, its price and the quote of its fill (a
    // stop-limit order by its Stop Price, as the stop it is at its wake). The prices, the lot
    // (`lot`) and the trailing distance (`trailing_usd`, USD text) have been read.
    bool _levels_stand_at_fill(double lot, const QString& trailing_usd);
    // The first leg, in the order of the rows, that breaks a rule of the trader's level (`rules`,
    // the window's): no stop-loss (a trailing stop without one counts as the stop, at its
    // distance), no take-profit on the profit side of the leg's own price, an R:R at that price
    // below the level's least, or a risk at the stop above the level's cap; refused with the rule,
    // its figure and the leg's prices. The prices, the lot and the distance have been read.
    bool _meets_level_rules(const LevelOrderRules& rules, double lot, const QString& trailing_usd);
    // The refusals this dialog can tell, at their widest (its price fields' names, every type its
    // legs may take, figures a digit wider than its prices, the top of its lot and distance): the
    // room its refusal line keeps from the opening.
    QStringList _longest_refusals() const;
    // A pair's leg (0 or 1): its type list follows its own price against the reference as the
    // trader types it, and the type the trader picked stays current while the list holds it.
    void _follow_leg_price(int leg);

    ChartWidget* _chart;
    double _oco_reference = 0.0;
    QString _picked_types[2];
    const CurrencyConverter* _converter = nullptr;
    std::unique_ptr<CurrencyConverter> _own_converter;
};

namespace pending {

// The menu entries for a click at `y` against the current bar's close, in menu order: each
// entry's text and the type key it opens ("oco" for the pair).
struct MenuEntry {
    QString text;
    QString type;
};
std::vector<MenuEntry> menu_entries(double y, double current_price);
// The pair dialog's type list for a click at `price` against the reference price.
QStringList oco_types(double price, double reference);
// Decimals of a tick size (0.01 -> 2, 0.00001 -> 5, 1 -> 0) and a price rounded to that
// tick and written with them.
int tick_decimals(double tick_size);
QString tick_price_text(double price, double tick_size);

}  // namespace pending

}  // namespace tessaro
