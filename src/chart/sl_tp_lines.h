#pragma once
// The stop-loss, take-profit and trailing-stop lines of open positions: the keys their items are
// kept under, the trailing group's line, and the pure pieces of the hover card and the removal
// question (texts, placement, number forms), so that they are tested without a shown chart.

#include "platform/plot/events.h"
#include "platform/plot/infinite_line.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QMessageBox;
class QWidget;

namespace tessaro {

// A stop-loss or take-profit line and its tag: (position index, "sl" or "tp"). The index names a
// place in the position list, not a position.
using SlTpLineKey = std::pair<int, QString>;
// A trailing-stop group: (side in lower case, stop rounded to the engine's price decimals).
using TrailingGroupKey = std::pair<QString, double>;

// Asks whether a level is to be removed; true for Yes. The chart's default shows the question box
// modally; tests put an answer in its place.
using SlTpRemovalQuestion = std::function<bool(QWidget* parent, const QString& title, const QString& text)>;

namespace detail {

// The one line of a trailing-stop group. The user may drag it, but nothing reacts: the next
// refresh puts it back on its price.
class TrailingStopLine : public plot::InfiniteLine {
public:
    using plot::InfiniteLine::InfiniteLine;
    TrailingGroupKey key;
    // The group's positions, ascending; replaced by every refresh.
    std::vector<int> indices;
};

// The question box of a removal: rich text, Yes and No, No the default. Not shown.
std::unique_ptr<QMessageBox> make_removal_question_box(QWidget* parent, const QString& title, const QString& text);

// Ampersand, less-than, greater-than and both quotes as character references (Qt's own escape
// leaves the single quote).
QString html_escape(const QString& text);

// The decimals of a tick size read as its shortest decimal text: trailing zeros dropped, then
// the negated exponent, within 0..6; 2 for a tick that is not a positive finite number.
int hover_price_decimals(double tick_size);
// Fixed-point with `decimals` digits (ties to even on the binary value), "," between thousands.
QString grouped_price_text(double price, int decimals);

// The pieces the card HTML is made of, already formatted.
struct SlTpCardParts {
    QString kind;        // "SL", "TP" or "SL/TP"
    QString price_text;  // the level as the hover card writes prices
    QString pl_text;     // the P/L in the display currency, or "—"
    QString pnl_color;
    QString risk_row;    // the equity-at-risk row, or empty
    QString rr_text;     // "1.50:1" or "—"
    QString warning;     // plain text with line breaks, or empty
};
QString sl_tp_card_html(const SlTpCardParts& parts);
// The equity-at-risk row for a loss of `pl_usd` (below 0) on `equity` (above 0), else empty.
QString equity_at_risk_row(std::optional<double> pl_usd, std::optional<double> equity);
// "2.00:1", or "—" without a finite ratio.
QString reward_risk_text(std::optional<double> ratio);

// Where the card's top-left corner goes in a widget of `widget` size for a pointer at `mouse`:
// 18 px right of and below the pointer, flipped left or up near an edge, 8 px from every edge;
// none when the widget is smaller than the card plus 16 px in either direction.
std::optional<QPoint> hover_card_position(QPoint mouse, QSize widget, QSize card);

}  // namespace detail
}  // namespace tessaro
