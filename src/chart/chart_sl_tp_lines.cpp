// The stop-loss and take-profit lines of open positions and the trailing-stop group lines, each
// with its price tag on the price axis, kept by key and reused from one refresh to the next.

#include "chart/chart_counters.h"
#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "platform/base/core_log.h"
#include "platform/base/error.h"
#include "platform/base/number_format.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QGraphicsScene>

#include <cmath>
#include <set>

namespace tessaro {

namespace cc = chart_constants;

namespace {

const QString KIND_SL = QStringLiteral("sl");
const QString KIND_TP = QStringLiteral("tp");

const std::vector<PositionRecord>& positions_of(const TradingSystem* engine) {
    static const std::vector<PositionRecord> none;
    return engine ? engine->positions() : none;
}

// The level rounded as the engine rounds prices; a level that is no finite number ends the call.
double level_price(double value, int decimals) {
    if (!std::isfinite(value)) throw Error(QStringLiteral("could not convert level to float: '%1'").arg(value));
    return round_to_places(value, decimals);
}

// Takes a line off the plot and deletes it once nothing can still be inside its handlers: a line
// held by the user goes when its drag finishes (the scene keeps delivering that drag to it), any
// other at the next turn of the event loop (the sweep may run inside the line's own signal).
template <class Line>
void retire_line(plot::PlotItem* plot, Line* line) {
    if (!line) return;
    try {
        if (plot) plot->removeItem(line);
    } catch (const std::exception&) {
        // A line that cannot be taken off goes all the same.
        log_caught_failure("taking an SL/TP line off");
    }
    if (line->isDragging())
        QObject::connect(line, &plot::InfiniteLine::sigPositionChangeFinished, line, &QObject::deleteLater);
    else
        line->deleteLater();
}

void retire_tag(RoundedPriceLabel* tag) {
    if (!tag) return;
    if (QGraphicsScene* scene = tag->scene()) scene->removeItem(tag);
    delete tag;
}

// Takes off every line and tag whose key this refresh did not produce.
template <class Key, class Line>
void sweep(plot::PlotItem* plot, OrderedMap<Key, QPointer<Line>>& lines,
           OrderedMap<Key, QPointer<RoundedPriceLabel>>& tags, const std::set<Key>& alive_keys) {
    for (const Key& key : lines.keys()) {
        if (alive_keys.count(key)) continue;
        retire_line(plot, lines.find(key)->data());
        lines.erase(key);
        if (QPointer<RoundedPriceLabel>* tag = tags.find(key)) {
            retire_tag(tag->data());
            tags.erase(key);
        }
    }
}

// Takes off every line and tag.
template <class Key, class Line>
void clear_all(plot::PlotItem* plot, OrderedMap<Key, QPointer<Line>>& lines,
               OrderedMap<Key, QPointer<RoundedPriceLabel>>& tags) {
    for (auto& [key, line] : lines) retire_line(plot, line.data());
    for (auto& [key, tag] : tags) retire_tag(tag.data());
    lines.clear();
    tags.clear();
}

// Moves a kept line onto its level when it is off by more than the tolerance.
void settle_line(plot::InfiniteLine* line, double price) {
    if (std::abs(line->value() - price) > cc::LINE_MOVE_EPSILON) {
        ++detail::chart_counters().level_line_moves;
        line->setValue(price);
    }
}

// The tag of a key re-texted and re-priced, or made: on the price axis when the chart has one,
// else in the plot.
template <class Key>
void place_tag(ChartWidget* chart, OrderedMap<Key, QPointer<RoundedPriceLabel>>& tags, const Key& key,
               const QString& text, double price, const std::array<int, 4>& rgba, double z) {
    QPointer<RoundedPriceLabel>* kept = tags.find(key);
    if (kept && *kept) {
        (*kept)->setText(ui_text(text));
        (*kept)->target_price = price;
        return;
    }
    ++detail::chart_counters().level_items_made;
    RoundedPriceLabel* tag = detail::make_axis_tag(chart, text, rgba, z);
    tag->target_price = price;
    tags.insert_or_assign(key, tag);
}

}  // namespace

void ChartWidget::update_sl_tp_lines() {
    const std::vector<PositionRecord>& positions = positions_of(_trading_system);
    if (!_candle_plot || positions.empty()) {
        _hide_sl_tp_hover_card();
        clear_all(_candle_plot, _sl_tp_lines, _sl_tp_axis_labels);
        return;
    }
    const int decimals = _trading_system->price_decimals();
    // Tags write the symbol's own decimals; the level itself keeps the engine's rounding.
    const int text_decimals = detail::symbol_price_decimals(_trading_system);
    std::set<SlTpLineKey> alive_keys;

    for (size_t i = 0; i < positions.size(); ++i) {
        const PositionRecord& pos = positions[i];
        const int idx = int(i);
        const bool trailing = pos.trailing_sl_enabled.value_or(false);
        const std::pair<QString, std::optional<double>> levels[] = {
            {KIND_SL, trailing ? std::nullopt : pos.stop_loss}, {KIND_TP, pos.take_profit}};
        for (const auto& [kind, field] : levels) {
            if (!field) continue;
            const double price = level_price(*field, decimals);
            const SlTpLineKey key{idx, kind};
            alive_keys.insert(key);
            const bool is_sl = kind == KIND_SL;

            QPointer<detail::SlowSLTPLine>* kept = _sl_tp_lines.find(key);
            // A line the mouse holds shows the level the trader is choosing, and its tag with it;
            // its position keeps its own until the release.
            if (kept && *kept && (*kept)->isDragging()) continue;
            if (kept && *kept) {
                settle_line(*kept, price);
            } else {
                ++detail::chart_counters().level_items_made;
                auto* line = new detail::SlowSLTPLine(
                    this, price, 0,
                    plot::makePen(QString::fromLatin1(is_sl ? cc::SL_LINE_COLOR : cc::TP_LINE_COLOR), 1,
                                  Qt::DashLine),
                    std::nullopt, true);
                // Only the user's drag steps write the level: a line the program moves (this
                // refresh, a snap-back) leaves the drag state and the level alone.
                connect(line, &plot::InfiniteLine::sigDragged, this, [this, line, key] {
                    const QPointer<detail::SlowSLTPLine>* current = _sl_tp_lines.find(key);
                    if (current && *current == line) drag_sl_tp(key.first, key.second, line->value());
                });
                connect(line, &plot::InfiniteLine::sigPositionChangeFinished, this,
                        [this, key] { end_drag_sl_tp(key.first, key.second); });
                line->idx = idx;
                line->line_type = kind;
                line->setDoubleClickHandler(_make_line_click_handler(line));
                _candle_plot->addItem(line);
                line->setZValue(cc::SL_TP_LINE_Z);
                _sl_tp_lines.insert_or_assign(key, line);
            }

            place_tag(this, _sl_tp_axis_labels, key, detail::fixed_price_text(price, text_decimals), price,
                      is_sl ? cc::SL_TAG_RGBA : cc::TP_TAG_RGBA, cc::SL_TP_TAG_Z);
        }
    }

    sweep(_candle_plot, _sl_tp_lines, _sl_tp_axis_labels, alive_keys);
    update_price_labels_position();
}

void ChartWidget::update_trailing_sl_lines_only() {
    const std::vector<PositionRecord>& positions = positions_of(_trading_system);
    if (!_candle_plot || positions.empty()) {
        clear_all(_candle_plot, _trailing_sl_lines, _tsl_axis_labels);
        return;
    }
    const int decimals = _trading_system->price_decimals();
    const int text_decimals = detail::symbol_price_decimals(_trading_system);

    OrderedMap<TrailingGroupKey, std::vector<int>> trailing_groups;
    for (size_t i = 0; i < positions.size(); ++i) {
        const PositionRecord& pos = positions[i];
        if (!pos.trailing_sl_enabled.value_or(false) || !pos.stop_loss) continue;
        const double price = level_price(*pos.stop_loss, decimals);
        if (!pos.type) throw Error(QStringLiteral("'type'"));
        trailing_groups[TrailingGroupKey{pos.type->toLower(), price}].push_back(int(i));
    }

    std::set<TrailingGroupKey> alive_keys;
    for (const auto& [key, indices] : trailing_groups) {
        alive_keys.insert(key);
        const double price = key.second;
        QPointer<detail::TrailingStopLine>* kept = _trailing_sl_lines.find(key);
        detail::TrailingStopLine* line = kept ? kept->data() : nullptr;
        if (!line) {
            ++detail::chart_counters().level_items_made;
            line = new detail::TrailingStopLine(
                price, 0, plot::makePen(QString::fromLatin1(cc::TRAILING_LINE_COLOR), 1, Qt::DashLine), std::nullopt,
                true);
            line->key = key;
            line->indices = indices;
            line->setDoubleClickHandler([this, line](QGraphicsSceneMouseEvent*) {
                if (drawing_tool_armed()) return false;
                _delete_trailing_group(line);
                return true;
            });
            _candle_plot->addItem(line);
            line->setZValue(cc::TRAILING_LINE_Z);
            _trailing_sl_lines.insert_or_assign(key, line);
        } else {
            line->indices = indices;
        }
        settle_line(line, price);

        place_tag(this, _tsl_axis_labels, key, detail::fixed_price_text(price, text_decimals), price,
                  cc::TRAILING_TAG_RGBA, cc::TRAILING_TAG_Z);
    }

    sweep(_candle_plot, _trailing_sl_lines, _tsl_axis_labels, alive_keys);
    update_price_labels_position();
}

}  // namespace tessaro
