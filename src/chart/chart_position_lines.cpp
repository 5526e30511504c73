// The entry lines of open positions with their labels and axis tags, their label placement, and
// the close of a position from its entry line.

#include "chart/chart_lines_p.h"
#include "chart/chart_orders_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "support/sound_manager.h"
#include "support/ui_text.h"
#include "trading/trading_desk.h"
#include "trading/trading_host.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"

#include <QBrush>
#include <QDialog>
#include <QGraphicsScene>

#include <algorithm>
#include <cmath>
#include <set>

namespace tessaro {

namespace cc = chart_constants;

namespace {

QString position_lot_text(ChartHost* host, double lot) {
    if (host) {
        try {
            if (std::optional<QString> text = host->format_lot_size(lot)) return *text;
        } catch (const std::exception&) {
            // The chart's own form below.
            log_caught_failure("a position line's lot text");
        }
    }
    return detail::fixed_price_text(lot, lot < 0.01 ? 3 : 2);
}

const std::vector<QPointF> LABEL_ANCHORS{{1.0, 1.0}, {1.0, 0.0}};

}  // namespace

double detail::position_line_label_fraction(std::optional<double> width_px) {
    const double width = width_px && std::isfinite(*width_px) ? *width_px : cc::LABEL_FALLBACK_WIDTH_PX;
    if (width <= 1) return cc::LABEL_FRACTION_NARROW;
    return std::clamp(1 - cc::LABEL_RIGHT_GAP_PX / width, cc::LABEL_FRACTION_MIN, cc::LABEL_FRACTION_MAX);
}

double ChartWidget::_position_line_label_fraction() const {
    std::optional<double> width;
    if (_candle_plot)
        if (plot::ViewBox* box = _candle_plot->getViewBox()) width = box->boundingRect().width();
    return detail::position_line_label_fraction(width);
}

void ChartWidget::_sync_position_line_label_positions() {
    const double fraction = _position_line_label_fraction();
    for (const auto& [price, line] : _pos_hlines) {
        if (!line || !line->label()) continue;
        line->label()->setAnchors(LABEL_ANCHORS);
        line->label()->setPosition(fraction);
    }
    // Pending-order lines share the placement.
    if (_pending_line_map)
        for (const auto& [key, line] : *_pending_line_map) {
            if (!line || !line->label()) continue;
            line->label()->setAnchors(LABEL_ANCHORS);
            line->label()->setPosition(fraction);
        }
}

void ChartWidget::update_position_hlines() {
    if (!_candle_plot) return;
    static const std::vector<PositionRecord> no_positions;
    const std::vector<PositionRecord>& positions = _trading_system ? _trading_system->positions() : no_positions;

    std::set<double> current;
    for (const PositionRecord& pos : positions)
        if (pos.open_price && *pos.open_price != 0) current.insert(*pos.open_price);

    for (const double price : _pos_hlines.keys()) {
        if (current.count(price)) continue;
        if (EntryDragLine* line = _pos_hlines.find(price)->data()) {
            _candle_plot->removeItem(line);
            delete line;
        }
        _pos_hlines.erase(price);
        if (QPointer<RoundedPriceLabel>* tag = _pos_axis_labels.find(price)) {
            if (*tag) {
                if (QGraphicsScene* scene = (*tag)->scene()) scene->removeItem(*tag);
                delete tag->data();
            }
            _pos_axis_labels.erase(price);
        }
    }

    std::set<double> seen;
    for (size_t idx = 0; idx < positions.size(); ++idx) {
        const PositionRecord& pos = positions[idx];
        if (!pos.open_price || *pos.open_price == 0) continue;
        const double price = *pos.open_price;
        if (!pos.type) throw Error(QStringLiteral("'type'"));
        const bool buy = pos.type->toLower() == QLatin1String("buy");
        const QColor color = plot::makeColor(buy ? cc::BUY_LINE_RGBA : cc::SELL_LINE_RGBA);
        const bool first_at_price = seen.insert(price).second;
        const QString label =
            pos.type->toUpper() + QLatin1Char(' ') + position_lot_text(_backtest_app, pos.lot_size.value_or(1.0));

        QPointer<EntryDragLine>* existing = _pos_hlines.find(price);
        // The line shows the first position at its price: another side behind the same price
        // makes a new line (colour, hint tags), another lot or side text a new label.
        if (existing && *existing && first_at_price && (*existing)->is_buy != std::optional(buy)) {
            _candle_plot->removeItem(existing->data());
            delete existing->data();
            _pos_hlines.erase(price);
            existing = nullptr;
        }
        if (!existing || !*existing) {
            plot::InfiniteLine::LabelOpts opts;
            opts.position = _position_line_label_fraction();
            opts.color = color;
            opts.anchors = LABEL_ANCHORS;
            auto* line = new EntryDragLine(int(idx), this, price, 0, plot::makePen(color, cc::POSITION_LINE_HOVER_WIDTH),
                                           label, opts);
            // The lot's label is a filled tag in the line's colour, as the axis tags are: the bid
            // and ask lines and the candles pass behind it, never through its text.
            if (plot::LineLabel* tag_label = line->label()) {
                QColor fill = color;
                fill.setAlpha(255);
                tag_label->fill = QBrush(fill);
                tag_label->setColor(readable_on(fill, QColor(QString::fromLatin1(cc::TAG_TEXT_COLOR)), READABLE_TEXT));
                tag_label->update();
            }
            _candle_plot->addItem(line);
            line->setZValue(cc::POSITION_LINE_Z);
            _pos_hlines.insert_or_assign(price, line);
        } else {
            (*existing)->setValue(price);
            if (first_at_price) {
                (*existing)->pos_idx = int(idx);
                if (plot::LineLabel* text = (*existing)->label(); text && text->toPlainText() != label) text->setText(label);
            }
        }

        const QString tag_text = detail::fixed_price_text(price, cc::POSITION_TAG_DECIMALS);
        QPointer<RoundedPriceLabel>* tag = _pos_axis_labels.find(price);
        if (!tag || !*tag) {
            auto* made = new RoundedPriceLabel(tag_text, cc::TAG_TEXT_COLOR, color, cc::TAG_RADIUS, {0, 0.5});
            made->setFont(detail::tag_font(cc::TAG_POINT_SIZE));
            if (_price_axis)
                made->setParentItem(_price_axis);
            else
                _candle_plot->addItem(made);
            made->setZValue(cc::POSITION_TAG_Z);
            _pos_axis_labels.insert_or_assign(price, made);
        } else {
            (*tag)->setText(ui_text(tag_text));
            if (first_at_price && (*tag)->_bg_color != color) {
                (*tag)->_bg_color = color;
                (*tag)->update();
            }
        }
    }

    update_price_labels_position();
    _sync_position_line_label_positions();
}

void ChartWidget::_handle_entry_double_click(int pos_idx) {
    const TradingSystem* ts = _trading_system;
    if (!detail::is_position_index(ts, pos_idx)) return;
    // The replay goes on behind the modal dialog: a stop or a stop-out may shift the list, so the
    // confirmation acts on the position with this trade id, wherever it then is.
    const std::optional<QString> trade_id = ts->positions()[size_t(pos_idx)].trade_id;

    std::optional<int> old_speed;
    if (_is_backtest_running) {
        old_speed = _speed;
        // A slow-down only: a replay already slower than the dialog's level keeps its pace.
        apply_speed(std::min(_speed, cc::CLOSE_DIALOG_SPEED));
    }
    struct SpeedRestore {
        ChartWidget* chart;
        std::optional<int> speed;
        ~SpeedRestore() {
            if (speed && chart->_is_backtest_running) chart->apply_speed(*speed);
        }
    } restore{this, old_speed};

    std::unique_ptr<CloseOrderDialog> dialog =
        _close_order_dialog_factory ? _close_order_dialog_factory(pos_idx, ts, this, this) : nullptr;
    if (!dialog || dialog->exec() != QDialog::Accepted) return;
    const QString final_note = dialog->get_data();

    long long idx = pos_idx;
    if (trade_id) {
        const auto found = std::find_if(ts->positions().begin(), ts->positions().end(),
                                        [&](const PositionRecord& p) { return p.trade_id == trade_id; });
        if (found == ts->positions().end()) return;  // closed meanwhile: nothing left to close
        idx = found - ts->positions().begin();
    } else if (!detail::is_position_index(ts, idx)) {
        return;
    }
    const PositionRecord& pos = ts->positions()[size_t(idx)];
    const double bid = ts->latest_bid().value_or(pos.open_price.value_or(0.0));
    const double ask = ts->latest_ask().value_or(pos.open_price.value_or(0.0));
    // The trader's close: the desk tells the tables once it is complete.
    const ActionResult result = _desk->close_position(idx, bid, ask, current_time(), final_note);
    if (!result.ok) return;  // the engine tells the user about its own refusals
    if (_backtest_app && ts->app)
        if (SoundManager* sound = ts->app->sound()) sound->play(QStringLiteral("close_order.wav"), cc::CLOSE_SOUND_VOLUME);
    update_position_hlines();
}

}  // namespace tessaro
