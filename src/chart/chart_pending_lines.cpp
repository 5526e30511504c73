// The price lines of pending orders: one thin dotted (or, for a stop-limit order waiting for its
// stop, dashed) line per line key, coloured by type and labelled like the entry lines.

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "platform/base/core_log.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"

#include <set>

namespace tessaro {

namespace {

constexpr double PENDING_LINE_WIDTH = 0.75;
const std::vector<QPointF> LABEL_ANCHORS{{1.0, 1.0}, {1.0, 0.0}};

// Off the plot and deleted: the plot hands ownership back on removal. A line whose plot was
// replaced by a reset is already gone.
void drop_line(plot::PlotItem* plot, const QPointer<plot::InfiniteLine>& line) {
    if (!line) return;
    try {
        if (plot) plot->removeItem(line.data());
    } catch (const std::exception&) {
        // Deleted all the same.
        log_caught_failure("removing a pending order's line");
    }
    delete line.data();
}

QString lot_text(ChartHost* host, double lot) {
    if (host) {
        try {
            if (std::optional<QString> text = host->format_lot_size(lot)) return *text;
        } catch (const std::exception&) {
            // The plain form below.
            log_caught_failure("a pending order line's lot text");
        }
    }
    return pending::plain_lot_text(lot);
}

}  // namespace

QColor detail::pending_line_colour(const QString& type, const QColor& ground) {
    return thin_line_on(ground, pending::line_color(type), PENDING_LINE_WIDTH);
}

QColor detail::pending_label_colour(const QColor& line, const QColor& ground) {
    QColor opaque = line;
    opaque.setAlpha(255);
    return readable_on(ground, opaque, READABLE_TEXT);
}

void ChartWidget::draw_single_pending_line(const PendingOrder& order) {
    const std::optional<pending::LineKey> key = pending::line_key(order);
    if (!key) return;
    if (_pending_line_map) {
        if (QPointer<plot::InfiniteLine>* old = _pending_line_map->find(*key)) {
            drop_line(_candle_plot, *old);
            _pending_line_map->erase(*key);
        }
    }
    const QColor colour = detail::pending_line_colour(order.type.value_or(QString()), ground_colour());
    const QString label = pending::line_label(order, lot_text(_backtest_app, order.lot_size.value_or(0.0)));
    const QPen pen =
        plot::makePen(colour, PENDING_LINE_WIDTH, pending::line_dashed(order) ? Qt::DashLine : Qt::DotLine);
    plot::InfiniteLine::LabelOpts opts;
    opts.position = _position_line_label_fraction();
    opts.color = detail::pending_label_colour(colour, ground_colour());
    opts.anchors = LABEL_ANCHORS;
    auto* line = new plot::InfiniteLine(std::get<0>(*key), 0, pen, std::nullopt, false, label, opts);
    if (_candle_plot) _candle_plot->addItem(line);
    if (!_pending_line_map) _pending_line_map.emplace();
    _pending_line_map->insert_or_assign(*key, line);
    _sync_position_line_label_positions();
}

void ChartWidget::remove_pending_line(const PendingOrder& order) {
    const std::optional<pending::LineKey> key = pending::line_key(order);
    if (!key || !_pending_line_map) return;
    // Another listed order with the same key keeps the shared line, so it never goes unseen.
    for (const PendingOrder& other : _listed_pending_orders())
        if (other.identity != order.identity && pending::line_key(other) == key) return;
    if (QPointer<plot::InfiniteLine>* line = _pending_line_map->find(*key)) {
        const QPointer<plot::InfiniteLine> taken = *line;
        _pending_line_map->erase(*key);
        drop_line(_candle_plot, taken);
    }
}

void ChartWidget::draw_pending_orders() {
    if (!_pending_line_map) return;
    std::set<pending::LineKey> listed;
    for (const PendingOrder& order : _listed_pending_orders())
        if (std::optional<pending::LineKey> key = pending::line_key(order)) listed.insert(*key);
    std::vector<std::pair<pending::LineKey, QPointer<plot::InfiniteLine>>> stale;
    for (const auto& [key, line] : *_pending_line_map)
        if (!listed.count(key)) stale.emplace_back(key, line);
    for (const auto& [key, line] : stale) {
        _pending_line_map->erase(key);
        drop_line(_candle_plot, line);
    }
}

}  // namespace tessaro
