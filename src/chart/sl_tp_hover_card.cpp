// The hover card of a stop-loss or take-profit level: a small rich-text frame over the plot next
// to the pointer with the level's price, the profit or loss there, the reward-to-risk, the share
// of equity at risk and an optional warning. It never takes mouse input. Also the search for the
// level line nearest the pointer.

#include "chart/chart_counters.h"
#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"
#include "trading/trading_system.h"

#include <QCursor>
#include <QFrame>
#include <QPainter>
#include <QVBoxLayout>

#include <charconv>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {

const QString EM_DASH = QStringLiteral("—");

constexpr double HOVER_CARD_RADIUS_PX = 9.0;
const QColor HOVER_CARD_FILL{QStringLiteral("#111c2c")};
const QColor HOVER_CARD_BORDER{QStringLiteral("#50627a")};

// The card paints its own rounded box: a style-sheet radius on a child frame leaves the corners
// outside the curve to the frame's opaque background, so the card showed square. Its background
// is translucent and the corners show the chart.
class SlTpHoverFrame final : public QFrame {
public:
    // The translucent background leaves the area outside the rounded corners unpainted.
    explicit SlTpHoverFrame(QWidget* parent) : QFrame(parent) { setAttribute(Qt::WA_TranslucentBackground, true); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(HOVER_CARD_BORDER, 1));
        painter.setBrush(HOVER_CARD_FILL);
        // A one-pixel pen is centred on its path, so half of it would fall outside the widget; the
        // half-pixel inset keeps the whole border visible.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), HOVER_CARD_RADIUS_PX, HOVER_CARD_RADIUS_PX);
    }
};

// Folds NaN and infinities into "no value", so callers have a single case to test for.
std::optional<double> finite_number(std::optional<double> value) {
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

}  // namespace

namespace detail {

// Works character by character in one pass, so the ampersands of the entities it writes are not
// escaped a second time.
QString html_escape(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&#x27;"); break;
        default: out += c;
        }
    }
    return out;
}

// Gives the number of decimals a tick size needs, by reading its shortest decimal text as digits
// times a power of ten. A tick that is zero, negative or not finite gets the fallback count.
int hover_price_decimals(double tick_size) {
    if (!std::isfinite(tick_size) || tick_size <= 0) return cc::HOVER_FALLBACK_PRICE_DECIMALS;
    // The shortest text that reads back as the tick, never its binary expansion.
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, tick_size);
    if (ec != std::errc()) return cc::HOVER_FALLBACK_PRICE_DECIMALS;
    const std::string text(buf, end);
    // The shortest text may be in scientific form: 0.00001 comes out as 1e-05, so the mantissa is
    // "1" and the exponent -5, which makes five decimals before the cap.
    const size_t e_at = text.find('e');
    const std::string mantissa = text.substr(0, e_at);
    int exponent = e_at == std::string::npos ? 0 : std::stoi(text.substr(e_at + 1));
    const size_t point = mantissa.find('.');
    std::string whole = mantissa.substr(0, point);
    std::string fraction = point == std::string::npos ? std::string() : mantissa.substr(point + 1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    // Only a whole number reaches the inner loop. Its trailing zeros move into the exponent: 10
    // becomes 1 with exponent 1, and the result is later held at 0 decimals. One digit is always
    // kept.
    if (fraction.empty())
        while (whole.size() > 1 && whole.back() == '0') {
            whole.pop_back();
            ++exponent;
        }
    // Treats the digits as an integer: 0.25 has two fraction digits, so the exponent becomes -2
    // and two decimals are needed.
    exponent -= int(fraction.size());
    return std::max(0, std::min(cc::HOVER_MAX_PRICE_DECIMALS, -exponent));
}

// Writes a price with commas between thousands, as in 1,234,567.50. NaN and infinities come back
// as formatted, without grouping.
QString grouped_price_text(double price, int decimals) {
    const QString fixed = QString::fromStdString(format_fixed(price, decimals));
    if (!std::isfinite(price)) return fixed;
    // The sign is set aside before grouping. Counted as a digit, it would turn -123456 into
    // "-,123,456".
    const bool negative = fixed.startsWith(QLatin1Char('-'));
    const QString digits = negative ? fixed.mid(1) : fixed;
    const qsizetype point = digits.indexOf(QLatin1Char('.'));
    const QString whole = point < 0 ? digits : digits.left(point);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        // A comma goes in where the digits still to come are a multiple of three: for 1234 that is
        // before the 2, with three left.
        if (i > 0 && (whole.size() - i) % 3 == 0) grouped += QLatin1Char(',');
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + (point < 0 ? QString() : digits.mid(point));
}

// Builds the table row for the loss as a share of equity: a loss of 50 on an equity of 2000 gives
// 2.50%. The row is empty for a profit, for zero, and where equity is absent or not positive,
// which also rules out a division by zero. The negated comparisons reject NaN as well.
QString equity_at_risk_row(std::optional<double> pl_usd, std::optional<double> equity) {
    if (!pl_usd || !(*pl_usd < 0) || !equity || !(*equity > 0)) return {};
    const double loss_pct = std::abs(*pl_usd) / *equity * 100;
    return QStringLiteral("<tr><td style=\"color:#94a3b8\">") + ui_choice("Rủi ro trên vốn", "Equity at risk") +
           QStringLiteral("</td><td align=\"right\" style=\"color:#fb7185\"><b>") +
           QString::fromStdString(format_fixed(loss_pct, 2)) + QStringLiteral("%</b></td></tr>");
}

// A ratio of 2.5 reads "2.50:1"; a missing or non-finite one reads as a dash.
QString reward_risk_text(std::optional<double> ratio) {
    if (!finite_number(ratio)) return EM_DASH;
    return QString::fromStdString(format_fixed(*ratio, 2)) + QStringLiteral(":1");
}

// Assembles the card's rich text from parts that are already formatted. The accent is red for a
// stop, green for a target and blue for a level of unknown kind. The risk row goes in as ready
// markup, so an empty one simply leaves the row out.
QString sl_tp_card_html(const SlTpCardParts& p) {
    const QString accent = p.kind == QLatin1String("SL")   ? QStringLiteral("#fb7185")
                           : p.kind == QLatin1String("TP") ? QStringLiteral("#34d399")
                                                           : QStringLiteral("#93c5fd");
    QString warning_html;
    // Escaping has to come before the newlines are replaced, or the inserted line breaks would be
    // escaped too and show as text.
    if (!p.warning.isEmpty())
        warning_html = QStringLiteral("<div style=\"color:#fca5a5;margin-top:8px\">") +
                       html_escape(p.warning).replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                       QStringLiteral("</div>");
    return QStringLiteral("<div style=\"color:#e2e8f0;font-family:Segoe UI,Arial;font-size:10pt\"><div style=\"color:") +
           accent + QStringLiteral(";font-size:11pt\"><b>") + p.kind + QStringLiteral(" · ") + p.price_text +
           QStringLiteral("</b></div><table cellpadding=\"2\" cellspacing=\"0\" width=\"180\"><tr><td "
                          "style=\"color:#94a3b8\">P/L</td><td align=\"right\" style=\"color:") +
           p.pnl_color + QStringLiteral("\"><b>") + html_escape(p.pl_text) + QStringLiteral("</b></td></tr>") +
           p.risk_row + QStringLiteral("<tr><td style=\"color:#94a3b8\">R:R</td><td align=\"right\"><b>") + p.rr_text +
           QStringLiteral("</b></td></tr></table>") + warning_html + QStringLiteral("</div>");
}

// Places the card below and to the right of the pointer, flipping either axis on its own when that
// side lacks room. Were the margin 10 and the offset 15, a card 200 wide in a widget 400 wide with
// the pointer at 250 would need 265 + 200 + 10 = 475, so it flips to 250 - 200 - 15 = 35.
std::optional<QPoint> hover_card_position(QPoint mouse, QSize widget, QSize card) {
    const int W = widget.width(), H = widget.height(), w = card.width(), h = card.height();
    const int margin = cc::HOVER_CARD_MARGIN_PX, offset = cc::HOVER_CARD_OFFSET_PX;
    // A widget too small for the card and its margins gets no position. Past this test the clamps
    // below have a valid range, since the upper limit is at least the margin.
    if (W < w + 2 * margin || H < h + 2 * margin) return std::nullopt;
    int x = mouse.x() + offset;
    if (x + w + margin > W) x = mouse.x() - w - offset;
    int y = mouse.y() + offset;
    if (y + h + margin > H) y = mouse.y() - h - offset;
    // A flipped card can still start before the margin, so both axes are clamped at the end.
    x = std::max(margin, std::min(x, W - w - margin));
    y = std::max(margin, std::min(y, H - h - margin));
    return QPoint(x, y);
}

}  // namespace detail

QString ChartWidget::_format_sl_tp_hover_price(double price) const {
    // Without a trading system or its configuration a tick of 0.01 is assumed.
    const double tick = _trading_system && _trading_system->config() ? _trading_system->config()->tick_size : 0.01;
    return detail::grouped_price_text(price, detail::hover_price_decimals(tick));
}

void ChartWidget::_hide_sl_tp_hover_card() {
    if (_sl_tp_hover_card) _sl_tp_hover_card->hide();
    // Forgetting the last text makes the next update write and size the card afresh.
    _last_sl_tp_hover_html.reset();
}

// Shows or refreshes the card for a level at price y: it formats the figures, creates the card
// when first needed, rewrites the text only if it changed, then moves the card to the pointer. An
// inactive window, a hidden plot or a non-finite price hides it instead.
void ChartWidget::update_sl_tp_tooltip(double y, double pl_at_cursor, std::optional<double> rr_ratio,
                                       std::optional<QString> warning_msg, std::optional<QString> level_kind) {
    // The hook, when set, replaces the real window's activity test.
    const bool active = _sl_tp_card_window_active ? _sl_tp_card_window_active() : window()->isActiveWindow();
    if (!_plot_widget || !active || !_plot_widget->isVisible() || !std::isfinite(y)) {
        _hide_sl_tp_hover_card();
        return;
    }
    // A non-finite result becomes none here, which below means a dash, a grey colour and no risk
    // row.
    const std::optional<double> pl_usd = finite_number(pl_at_cursor);

    // Declared in this scope so that a converter kept in it lasts until the texts are made.
    std::optional<CurrencyConverter> fallback;
    CurrencyConverter* converter = detail::display_converter(this, fallback);
    // The caller's level comes first, then the level being dragged. Whatever is neither SL nor TP
    // after upper-casing is shown as "SL/TP".
    QString kind = level_kind && !level_kind->isEmpty() ? *level_kind : _dragging.value_or(QString());
    kind = kind.toUpper();
    if (kind != QLatin1String("SL") && kind != QLatin1String("TP")) kind = QStringLiteral("SL/TP");

    std::optional<double> equity;
    // The shared pointer keeps the figures alive while equity is read from them.
    if (const std::shared_ptr<const EquityInfo> figures = _trading_system ? _trading_system->last_equity_info() : nullptr)
        equity = finite_number(figures->equity);

    detail::SlTpCardParts parts;
    parts.kind = kind;
    parts.price_text = _format_sl_tp_hover_price(y);
    parts.pl_text = pl_usd ? converter->format(*pl_usd, {}, true) : EM_DASH;
    // A result of exactly zero is coloured as a profit.
    parts.pnl_color = !pl_usd ? QStringLiteral("#cbd5e1") : *pl_usd >= 0 ? QStringLiteral("#34d399")
                                                                          : QStringLiteral("#fb7185");
    parts.risk_row = detail::equity_at_risk_row(pl_usd, equity);
    parts.rr_text = detail::reward_risk_text(rr_ratio);
    parts.warning = warning_msg.value_or(QString());
    const QString html = detail::sl_tp_card_html(parts);

    // Made once as a child of the plot widget and reused by later calls.
    if (!_sl_tp_hover_card) {
        auto* card = new SlTpHoverFrame(_plot_widget);
        card->setObjectName(QStringLiteral("slTpHoverCard"));
        card->setAttribute(Qt::WA_TransparentForMouseEvents, true);
        card->setStyleSheet(QStringLiteral(
            "QFrame#slTpHoverCard {background:#111c2c;border:1px solid #50627a;border-radius:9px;}"));
        auto* label = new QLabel(card);
        label->setObjectName(QStringLiteral("slTpHoverContent"));
        label->setTextFormat(Qt::RichText);
        // With the width fixed, word wrap alone decides the height, so adjustSize can fit the card
        // to its text.
        label->setFixedWidth(cc::HOVER_CARD_LABEL_WIDTH_PX);
        label->setWordWrap(true);
        label->setStyleSheet(QStringLiteral("QLabel#slTpHoverContent {background:transparent;border:none;}"));
        auto* layout = new QVBoxLayout(card);
        layout->setContentsMargins(9, 8, 9, 8);
        layout->addWidget(label);
        _sl_tp_hover_card = card;
        _sl_tp_hover_content = label;
    }
    // Pointer moves often leave the text unchanged, so layout is repeated only for new text. The
    // new size must be set before the position below is worked out, as that depends on it.
    if (html != _last_sl_tp_hover_html) {
        ++detail::chart_counters().hover_card_texts;
        _sl_tp_hover_content->setText(ui_text(html));
        _sl_tp_hover_card->adjustSize();
        _last_sl_tp_hover_html = html;
    }

    const QPoint mouse = _plot_widget->mapFromGlobal(QCursor::pos());
    const std::optional<QPoint> at = detail::hover_card_position(mouse, _plot_widget->size(), _sl_tp_hover_card->size());
    if (!at) {
        // The remembered text is kept here, unlike in _hide_sl_tp_hover_card, because the label
        // still holds it and can be shown again as it is.
        _sl_tp_hover_card->hide();
        return;
    }
    _sl_tp_hover_card->move(*at);
    _sl_tp_hover_card->raise();
    _sl_tp_hover_card->show();
}

// Finds the stop or target line closest to the pointer and returns its position's index with the
// level's key, or two empty values when none is near enough. The index refers to the current
// positions list, so it holds only while that list is unchanged.
std::pair<std::optional<int>, std::optional<QString>> ChartWidget::_sl_tp_hover_target(plot::ViewBox* view_box,
                                                                                      QPointF scene_pos,
                                                                                      double view_x) {
    std::optional<int> nearest_idx;
    std::optional<QString> nearest_key;
    if (!view_box || !_trading_system) return {nearest_idx, nearest_key};
    // Starting from the reach makes it the limit too: a line exactly that far away is not taken.
    double min_distance_px = cc::HOVER_REACH_PX;
    const std::vector<PositionRecord>& positions = _trading_system->positions();
    for (size_t i = 0; i < positions.size(); ++i) {
        const PositionRecord& pos = positions[i];
        // A position with its trailing stop enabled offers no stop line, so its null entry is
        // skipped below and only its target can be found.
        const std::pair<const char*, const std::optional<double>*> levels[] = {
            {"stop_loss", pos.trailing_sl_enabled.value_or(false) ? nullptr : &pos.stop_loss},
            {"take_profit", &pos.take_profit}};
        for (const auto& [key, field] : levels) {
            if (!field || !finite_number(*field)) continue;
            // Mapping to the scene measures the distance in pixels, so the reach feels the same at
            // every price scale. Only the vertical distance counts.
            const double line_y = view_box->mapViewToScene(QPointF(view_x, **field)).y();
            const double distance_px = std::abs(line_y - scene_pos.y());
            // The strict comparison lets the first of two equally near lines win: the earlier
            // position, and within one position the stop before the target.
            if (distance_px < min_distance_px) {
                min_distance_px = distance_px;
                nearest_idx = int(i);
                nearest_key = QString::fromLatin1(key);
            }
        }
    }
    return {nearest_idx, nearest_key};
}

}  // namespace tessaro
