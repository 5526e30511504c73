/*
 * Draws an equity history together with its level lines and tags. Both constructors turn their
 * input into points and end in _finish, which filters them, makes sure of at least two points and
 * a final equity, and takes the balance from the last one. At paint time _scale derives the
 * money-to-height mapping from the present size, and paintEvent and tags both work from it, so
 * lines and tags agree. No layout is kept between paints, and without a scale nothing is drawn.
 */
#include "app/fund_challenge/equity_chart_widget.h"

#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/variant_number.h"
#include "widgets/readable_colour.h"
#include "widgets/tag_column.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

// The side margins leave room for the tags, titles at the left and money values at the right; the
// curve runs between them.
constexpr int MARGIN_LEFT = 120;
constexpr int MARGIN_RIGHT = 120;
constexpr int MARGIN_TOP = 30;
constexpr int MARGIN_BOTTOM = 30;
// The floor given to a bare number: a capital of 100,000 gets 95,000.
constexpr double DAILY_FLOOR_SHARE = 0.95;
constexpr double FLAT_SPAN_SHARE = 0.1;
constexpr double PADDING_SHARE = 0.08;
constexpr int TAG_HEIGHT = 20;
constexpr int ARROW_SIZE = 8;
constexpr int TITLE_X = 12;
constexpr double TAG_GAP = 1.0;

QFont tag_font() { return QFont(QStringLiteral("Segoe UI"), 8, QFont::Bold); }

// Absence passes here; only a value that is present and is NaN or infinite rules a point out.
bool finite_or_absent(const std::optional<double>& value) { return !value || std::isfinite(*value); }

// Invalid, null and unreadable values all come back as absent. The caller decides what that means:
// an error for an equity, a missing level for a daily floor.
std::optional<double> number_of(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok) return std::nullopt;
    return number;
}

// A number, a boolean or a text: what reads as an equity on its own.
bool is_number_kind(const QVariant& value) {
    return variant_is_number(value) || value.typeId() == QMetaType::Bool || value.typeId() == QMetaType::QString;
}

// "5,000.00": two decimals, commas between thousands, a minus for negatives.
QString plain_money(double value) {
    const QString digits = grouped_fixed_point_text(std::abs(value), 2);
    return value < 0.0 ? QStringLiteral("-") + digits : digits;
}

}  // namespace

EquityChartWidget::EquityChartWidget(const QVariantList& data, double initial, double target, double max_dd,
                                     QWidget* parent, MoneyFormatter money_formatter)
    : QWidget(parent), _money_formatter(std::move(money_formatter)) {
    initial_capital = initial;
    std::vector<EquityChartPoint> safe_data;
    for (const QVariant& entry : data) {
        EquityChartPoint point;
        if (entry.typeId() == QMetaType::QVariantMap || entry.typeId() == QMetaType::QVariantHash) {
            const QVariantMap record = entry.toMap();
            // A record without the key is accepted with its equity absent, while a key whose value
            // cannot be read is an error.
            if (record.contains(QStringLiteral("equity"))) {
                point.equity = number_of(record.value(QStringLiteral("equity")));
                if (!point.equity) throw Error(QStringLiteral("Điểm equity không hợp lệ: ") + record.value("equity").toString());
            }
            if (record.contains(QStringLiteral("daily_floor"))) point.daily_floor = number_of(record.value("daily_floor"));
        } else {
            // The kind is tested before the conversion, so an entry of another kind fails even if
            // QVariant could turn it into a number. With a capital of 10,000, the text 9800
            // becomes an equity of 9,800 with a floor of 9,500.
            const std::optional<double> number = is_number_kind(entry) ? number_of(entry) : std::nullopt;
            if (!number) throw Error(QStringLiteral("Điểm equity không hợp lệ: ") + entry.toString());
            point.equity = number;
            point.daily_floor = DAILY_FLOOR_SHARE * initial;
        }
        safe_data.push_back(point);
    }
    profit_target = target;
    max_dd_limit_val = max_dd;
    _finish(std::move(safe_data));
}

EquityChartWidget::EquityChartWidget(const std::vector<EquityHistoryPoint>& data, double initial, double target,
                                     double max_dd, QWidget* parent, MoneyFormatter money_formatter)
    : QWidget(parent), _money_formatter(std::move(money_formatter)) {
    initial_capital = initial;
    profit_target = target;
    max_dd_limit_val = max_dd;
    std::vector<EquityChartPoint> safe_data;
    safe_data.reserve(data.size());
    for (const EquityHistoryPoint& p : data) safe_data.push_back({p.equity, p.daily_floor});
    _finish(std::move(safe_data));
}

void EquityChartWidget::_finish(std::vector<EquityChartPoint> safe_data) {
    // A point that is not a finite number has no place on the money axis.
    std::erase_if(safe_data, [](const EquityChartPoint& p) {
        return !finite_or_absent(p.equity) || !finite_or_absent(p.daily_floor);
    });
    // When no point is left the account size stands in for the history, and the chart shows a flat
    // line at the capital.
    if (safe_data.empty()) safe_data.push_back({initial_capital, DAILY_FLOOR_SHARE * initial_capital});
    // The horizontal mapping divides by the number of points less one, so a lone point is doubled
    // and drawn as a flat line over the full width.
    if (safe_data.size() == 1) safe_data.push_back(safe_data.front());
    // Checked after the filtering, because dropping points can change which one is last.
    if (!safe_data.back().equity) throw Error("Điểm equity cuối cùng không có equity");
    chart_data = std::move(safe_data);
    current_balance = *chart_data.back().equity;
    setMinimumHeight(MIN_HEIGHT_PX);
    setMaximumHeight(MAX_HEIGHT_PX);
}

QString EquityChartWidget::money_text(double value) const {
    // An empty std::function tests false; calling it would throw, so a widget built without a
    // formatter uses plain_money.
    return _money_formatter ? _money_formatter(value) : plain_money(value);
}

double EquityChartWidget::Scale::y_of(double value) const {
    // Widget heights grow downwards, so larger values get smaller results. With draw_h 240,
    // min_val 0 and span 100, the value 0 lands at 270, 50 at 150 and 100 at 30.
    return MARGIN_TOP + draw_h - (value - min_val) / span * draw_h;
}

std::optional<EquityChartWidget::Scale> EquityChartWidget::_scale() const {
    Scale scale;
    scale.draw_w = width() - MARGIN_LEFT - MARGIN_RIGHT;
    scale.draw_h = height() - MARGIN_TOP - MARGIN_BOTTOM;
    // The margins take 240 pixels across and 60 down; a widget no larger than that in either
    // direction has no room for the curve.
    if (scale.draw_h <= 0 || scale.draw_w <= 0) return std::nullopt;
    for (const EquityChartPoint& p : chart_data) {
        // One point without equity leaves the whole chart unpainted. This is also what makes the
        // dereferences of equity below and in paintEvent valid.
        if (!p.equity) return std::nullopt;
    }
    // The search starts from the levels, so a profit target far above the curve or a loss limit
    // far below it widens the scale instead of falling off it.
    double highest_val = std::max(profit_target, initial_capital);
    double lowest_val = std::min(max_dd_limit_val, initial_capital);
    for (const EquityChartPoint& p : chart_data) {
        highest_val = std::max(highest_val, *p.equity);
        lowest_val = std::min({lowest_val, *p.equity, p.daily_floor.value_or(max_dd_limit_val)});
    }
    double value_range = highest_val - lowest_val;
    // When all values coincide, a tenth of the capital stands in for the range, so the flat line
    // sits in the middle of a real span.
    if (value_range == 0.0) value_range = FLAT_SPAN_SHARE * initial_capital;
    // With a lowest value of 90,000 and a highest of 110,000 the padding is 1,600, which gives
    // min_val 88,400 and span 23,200.
    const double padding = PADDING_SHARE * value_range;
    scale.min_val = lowest_val - padding;
    scale.span = highest_val + padding - scale.min_val;
    // y_of divides by the span. It is still zero when the capital and all values are 0, and can be
    // infinite or NaN when the constructor's arguments are.
    if (scale.span == 0.0 || !std::isfinite(scale.span)) return std::nullopt;
    return scale;
}

// The daily floor moves from point to point; the line and the tag show the latest one. _finish has
// made sure that a last point exists.
double EquityChartWidget::_current_floor() const { return chart_data.back().daily_floor.value_or(max_dd_limit_val); }

std::vector<EquityChartTag> EquityChartWidget::tags() const {
    const std::optional<Scale> scale = _scale();
    if (!scale) return {};
    struct Level {
        const char* title;
        double value;
        const char* colour;
    };
    const Level levels[] = {{"Max Loss", max_dd_limit_val, "#ef4444"},
                            {"Account size", initial_capital, "#64748b"},
                            {"Profit Target", profit_target, "#10b981"},
                            {"Daily Loss", _current_floor(), "#f43f5e"},
                            {"Balance", current_balance, "#0d9488"}};
    // Measured with the same font that paintEvent sets, so the boxes fit the painted text.
    const QFontMetrics fm(tag_font(), this);
    std::vector<EquityChartTag> tags;
    std::vector<TagSlot> wanted;
    for (const Level& level : levels) {
        EquityChartTag tag;
        tag.title = QString::fromLatin1(level.title);
        tag.value_text = money_text(level.value);
        tag.colour = QColor(level.colour);
        tag.line_y = static_cast<int>(scale->y_of(level.value));
        wanted.push_back({double(tag.line_y), double(TAG_HEIGHT)});
        tags.push_back(tag);
    }
    // Nearby levels would paint their tags over each other: they stand apart in the order of their
    // lines, inside the widget.
    const std::vector<double> centres =
        spread_tag_centres(wanted, TAG_GAP, TagBand{0.0, static_cast<double>(height())});
    const int w = width();
    // wanted and tags were filled in step, so centre i belongs to tag i.
    for (size_t i = 0; i < tags.size(); ++i) {
        EquityChartTag& tag = tags[i];
        tag.centre_y = static_cast<int>(std::floor(centres[i]));
        const int y_box = tag.centre_y - TAG_HEIGHT / 2;
        tag.title_box = QRect(TITLE_X, y_box, fm.horizontalAdvance(tag.title) + 24, TAG_HEIGHT);
        const int val_w = fm.horizontalAdvance(tag.value_text);
        // The text's width cancels out at the right edge, so all value boxes end 16 pixels inside
        // the widget. With a width of 800 and a text 60 wide, the box starts at 704 and ends at
        // 784, and its arrow reaches left to 696.
        tag.value_box = QRect(w - val_w - 28 - ARROW_SIZE, y_box, val_w + 20, TAG_HEIGHT);
    }
    return tags;
}

void EquityChartWidget::paintEvent(QPaintEvent* /*event*/) {
    const std::optional<Scale> scale = _scale();
    if (!scale) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const int w = width();
    const int h = height();
    const int draw_w = scale->draw_w;

    const auto n = static_cast<double>(chart_data.size());
    auto get_y = [&](double v) { return scale->y_of(v); };
    // At least two points exist, so the divisor is never zero. Three points over a draw_w of 400
    // land at 120, 320 and 520.
    auto get_x = [&](size_t i) { return MARGIN_LEFT + static_cast<double>(i) / (n - 1.0) * draw_w; };

    const double y_initial = get_y(initial_capital);
    const double y_target = get_y(profit_target);
    const double y_max_dd = get_y(max_dd_limit_val);
    const double y_daily_loss = get_y(_current_floor());
    const int right_edge = w - MARGIN_RIGHT + 5;

    struct Level {
        double y;
        const char* colour;
        double width;
        Qt::PenStyle style;
    };
    // The level lines are painted first, so the shading and the curve lie over them.
    for (const Level& level : {Level{y_target, "#10b981", 1.5, Qt::SolidLine}, Level{y_initial, "#64748b", 1.0, Qt::DashLine},
                               Level{y_max_dd, "#ef4444", 1.5, Qt::SolidLine},
                               Level{y_daily_loss, "#f43f5e", 2.0, Qt::SolidLine}}) {
        QPen pen{QColor(level.colour)};
        pen.setWidthF(level.width);
        pen.setStyle(level.style);
        painter.setPen(pen);
        const int y = static_cast<int>(level.y);
        painter.drawLine(MARGIN_LEFT, y, right_edge, y);
    }

    QPainterPath path;
    // The outline starts and ends on the account-size line, which closes the area between the
    // curve and that line, whether the curve runs above it, below it or across it.
    path.moveTo(get_x(0), y_initial);
    for (size_t i = 0; i < chart_data.size(); ++i) path.lineTo(get_x(i), get_y(*chart_data[i].equity));
    path.lineTo(get_x(chart_data.size() - 1), y_initial);
    path.closeSubpath();
    // Cut to a whole pixel just as the level lines are, so the change of colour falls on the drawn
    // account-size line.
    const int y_split = static_cast<int>(y_initial);
    painter.save();
    // The same path is filled twice under different clips: this pass shows only the part above the
    // account size, the next only the part below. Each save and restore pair keeps its clip from
    // the later drawing.
    painter.setClipRect(0, 0, w, y_split);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(45, 212, 191, 90));
    painter.drawPath(path);
    painter.restore();
    painter.save();
    painter.setClipRect(0, y_split, w, h);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(254, 202, 202, 140));
    painter.drawPath(path);
    painter.restore();

    QPainterPath line_path;
    // The curve needs its own path, since the outline above would also stroke the sides down to
    // the account-size line.
    line_path.moveTo(get_x(0), get_y(*chart_data.front().equity));
    for (size_t i = 1; i < chart_data.size(); ++i) line_path.lineTo(get_x(i), get_y(*chart_data[i].equity));
    painter.setPen(QPen(QColor("#0d9488"), 3));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line_path);

    painter.setFont(tag_font());
    for (const EquityChartTag& tag : tags()) {
        const int y_center = tag.centre_y;
        // drawText takes the text's baseline, which has to lie a little below the centre for the
        // letters to look centred.
        const int text_y = y_center + 4;
        const QRect& title_box = tag.title_box;
        QPainterPath title_tag;
        title_tag.addRoundedRect(QRectF(title_box), 4, 4);
        QPolygonF right_arrow;
        const int title_end = title_box.x() + title_box.width();
        right_arrow << QPointF(title_end, y_center - 4) << QPointF(title_end + ARROW_SIZE, y_center)
                    << QPointF(title_end, y_center + 4);
        title_tag.addPolygon(right_arrow);
        title_tag.closeSubpath();
        painter.fillPath(title_tag, tag.colour);
        // White where it reads on the tag's colour; on the light greens and greys a dark shade.
        const QColor text = readable_on(tag.colour, QColor("#ffffff"), READABLE_TEXT);
        painter.setPen(text);
        painter.drawText(TITLE_X + 10, text_y, tag.title);

        const int x_right = tag.value_box.x();
        QPainterPath value_tag;
        value_tag.addRoundedRect(QRectF(tag.value_box), 4, 4);
        QPolygonF left_arrow;
        left_arrow << QPointF(x_right, y_center - 4) << QPointF(x_right - ARROW_SIZE, y_center)
                   << QPointF(x_right, y_center + 4);
        value_tag.addPolygon(left_arrow);
        value_tag.closeSubpath();
        painter.fillPath(value_tag, tag.colour);
        painter.setPen(text);
        painter.drawText(x_right + 10, text_y, tag.value_text);
    }
}

}  // namespace tessaro
