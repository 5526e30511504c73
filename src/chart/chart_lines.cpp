// The bid and ask lines with their tags, and the placement of every price tag on the price axis.

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"
#include "widgets/tag_column.h"

#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <vector>

namespace tessaro {

namespace cc = chart_constants;

namespace detail {

// Multiplies the tick by ten until it is a whole number within tolerance, and the number of steps
// is the answer. For 0.25 the values tried are 0.25, 2.5 and 25, so the loop returns 2. The finite
// check comes first because NaN and infinity would never pass the test in the loop.
int tick_size_decimals(double tick_size) {
    if (!std::isfinite(tick_size) || tick_size <= 0) return cc::FALLBACK_PRICE_DECIMALS;
    double scaled = tick_size;
    for (int decimals = 0; decimals <= cc::MAX_TICK_DECIMALS; ++decimals, scaled *= 10) {
        // The tolerance absorbs the binary error of ticks such as 0.1 or 0.00001.
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, scaled)) return decimals;
    }
    // A tick that needs more digits than the cap gets the cap, so its price texts are rounded.
    return cc::MAX_TICK_DECIMALS;
}

int symbol_price_decimals(const TradingSystem* engine) {
    if (!engine || !engine->config()) return cc::FALLBACK_PRICE_DECIMALS;
    return tick_size_decimals(engine->config()->tick_size);
}

// The tick is checked here as well because tick_size_decimals answers a bad tick with
// FALLBACK_PRICE_DECIMALS, which would then compete in the max below instead of leaving
// LAST_CANDLE_DECIMALS.
int last_candle_decimals(const TradingSystem* engine) {
    if (!engine || !engine->config()) return cc::LAST_CANDLE_DECIMALS;
    const double tick = engine->config()->tick_size;
    if (!std::isfinite(tick) || tick <= 0) return cc::LAST_CANDLE_DECIMALS;
    return std::max(cc::LAST_CANDLE_DECIMALS, tick_size_decimals(tick));
}

QString fixed_price_text(double price, int decimals) { return QString::fromStdString(format_fixed(price, decimals)); }

QColor price_line_colour(const QString& colour, const QColor& ground) {
    return solid_line_on_light(ground, QColor(colour));
}

QFont tag_font(int point_size) { return QFont(QString::fromLatin1(cc::TAG_FONT), point_size, QFont::Bold); }

bool is_position_index(const TradingSystem* engine, long long idx) {
    return engine && idx >= 0 && idx < static_cast<long long>(engine->positions().size());
}

}  // namespace detail

namespace {

// Takes an item out of its scene and deletes it; the attribute becomes absent either way.
template <class T>
void discard(QPointer<T>& item) {
    // The QPointer reads null once its object has been destroyed elsewhere, so an item is not
    // deleted twice.
    if (item) {
        if (QGraphicsScene* scene = item->scene()) scene->removeItem(item);
        delete item.data();
    }
    item = nullptr;
}

// One shown tag on the price axis and the height its price asks for.
struct AxisTagSlot {
    // Borrowed for one placement pass; the slot does not own the label.
    RoundedPriceLabel* label;
    double wanted_y;
    double height;
};

// Tags of nearby prices would cover each other's text: they stand apart in price order, each as
// near its price as the others let it. The axis does not clamp them.
void spread_axis_tags(const std::vector<AxisTagSlot>& tags) {
    if (tags.size() < 2) return;
    std::vector<TagSlot> wanted;
    wanted.reserve(tags.size());
    for (const AxisTagSlot& tag : tags) wanted.push_back({tag.wanted_y, tag.height});
    // The centres are read back by index, so centres[i] must belong to tags[i].
    const std::vector<double> centres = spread_tag_centres(wanted, cc::AXIS_TAG_GAP_PX);
    for (size_t i = 0; i < tags.size(); ++i)
        if (centres[i] != tags[i].wanted_y) tags[i].label->setPos(cc::AXIS_TAG_X_PX, centres[i]);
}

}  // namespace

// Turns NaN, infinity, zero and negative prices into "no price", so callers can chain fallbacks
// with a plain test for absence.
std::optional<double> ChartWidget::_finite_price(std::optional<double> value) {
    if (!value || !std::isfinite(*value) || *value <= 0) return std::nullopt;
    return value;
}

// Each side looks for its price on its own: first the chart's value, then the trading system's
// latest, then the last plotted row. A bid from the chart can therefore be paired with an ask from
// the engine.
void ChartWidget::update_close_price_line() {
    std::optional<double> bid = _finite_price(last_close_price());
    std::optional<double> ask = _finite_price(current_ask_price());
    if (_trading_system) {
        if (!bid) bid = _finite_price(_trading_system->latest_bid());
        if (!ask) ask = _finite_price(_trading_system->latest_ask());
    }
    // With a replay time and index set, the plotted row is not used as a source; a side still
    // missing then ends the update below.
    const bool replay_ready = current_time().has_value() && _backtest_idx.has_value();
    if ((!bid || !ask) && !replay_ready) {
        if (!_plot_data || _plot_data->height() == 0) return;
        if (!_plot_data->has_column("close") || !_plot_data->has_column("ask_close")) return;
        const int64_t last = _plot_data->height() - 1;
        if (!bid) bid = _finite_price(_plot_data->column("close").as_double(last));
        if (!ask) ask = _finite_price(_plot_data->column("ask_close").as_double(last));
    }
    // Both prices are required even when one line is shown; without them the existing lines and
    // tags stay untouched.
    if (!bid || !ask) return;

    if (_show_ask_line) {
        update_line_logic(_ask_line, _ask_label, *ask, QString::fromLatin1(cc::ASK_COLOR), false);
    } else {
        discard(_ask_line);
        discard(_ask_label);
    }
    if (_show_close_line) {
        update_line_logic(_bid_line, _bid_label, *bid, QString::fromLatin1(cc::BID_COLOR), true);
    } else {
        discard(_bid_line);
        discard(_bid_label);
    }
    // Runs last because tags take their height from the line values set above, and a discarded tag
    // frees room for the others.
    update_price_labels_position();
}

// Creates the line and tag on first use or after a discard, storing them through the references;
// later calls change the value, text and stacking but not the colours.
void ChartWidget::update_line_logic(QPointer<plot::InfiniteLine>& line, QPointer<RoundedPriceLabel>& label,
                                    double price, const QString& color, bool is_bid) {
    if (!line) {
        line = new plot::InfiniteLine(price, 0, plot::makePen(detail::price_line_colour(color, ground_colour()), 1));
        _candle_plot->addItem(line);
    } else {
        line->setValue(price);
    }
    const QString text = detail::fixed_price_text(price, cc::BID_ASK_DECIMALS);
    if (!label) {
        label = new RoundedPriceLabel(text, cc::TAG_TEXT_COLOR, color, cc::BID_ASK_TAG_RADIUS, {0, 0.5});
        label->setFont(detail::tag_font(cc::BID_ASK_TAG_POINT_SIZE));
        // As a child of the axis the tag is positioned in axis pixels, which
        // update_price_labels_position relies on; that method does nothing without an axis.
        if (_price_axis)
            label->setParentItem(_price_axis);
        else
            _candle_plot->addItem(label);
    } else {
        label->setText(ui_text(text));
    }
    const double z = is_bid ? cc::BID_Z : cc::ASK_Z;
    label->setZValue(z);
    line->setZValue(z);
}

void ChartWidget::update_price_labels_position() {
    if (!_price_axis) return;
    const plot::Range y = _candle_plot->getViewBox()->viewRange().y;
    // An empty range would make axis_tag_y divide by zero.
    if (y.min == y.max) return;
    const double axis_height = _price_axis->boundingRect().height();
    if (axis_height <= 0) return;
    const QPointF anchor(0, 0.5);
    std::vector<AxisTagSlot> shown;
    // Puts a tag at its exact price and records it for spreading. With a view of 100 to 200 on a
    // 400 pixel axis, 175 lands at y 100 and 210 at y -40, above the axis.
    const auto place = [&](RoundedPriceLabel* label, std::optional<double> price) {
        if (!label || !price) return;
        const double wanted_y = detail::axis_tag_y(*price, y.min, y.max, axis_height);
        label->setPos(cc::AXIS_TAG_X_PX, wanted_y);
        // Re-anchoring lays the text out again; only a tag someone re-anchored needs it.
        if (label->anchor() != anchor) label->setAnchor(anchor);
        // A tag its owner hid takes no room from the others.
        if (label->isVisibleTo(_price_axis)) shown.push_back({label, wanted_y, label->boundingRect().height()});
    };
    if (_bid_label) place(_bid_label, _bid_line ? _bid_line->value() : 0.0);
    if (_ask_label) place(_ask_label, _ask_line ? _ask_line->value() : 0.0);
    for (const auto& [price, label] : _pos_axis_labels) place(label, price);
    // The null test must be here, since target_price is read before place can check the label.
    for (const auto& [key, label] : _sl_tp_axis_labels)
        if (label) place(label, label->target_price);
    for (const auto& [key, label] : _tsl_axis_labels)
        if (label) place(label, label->target_price);
    // Needs the full list, because tags of different kinds can collide with each other.
    spread_axis_tags(shown);
}

}  // namespace tessaro
