// The crosshair of a chart: its lines, axis tags and measuring items, the motion hub that every
// pointer move over the scene reaches first, the follower crosshair that marks the master's
// time, and the Shift-drag input of the live measurement.

#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/chart_widget_p.h"
#include "chart/constants.h"
#include "chart/crosshair_p.h"
#include "data/bars.h"
#include "platform/base/error.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessaro {

namespace {

const QColor CROSSHAIR_COLOR("gray");
const QColor TAG_RISING(34, 139, 34, 200);
const QColor TAG_FALLING(178, 34, 34, 200);
const QColor TAG_TEXT("white");
const QColor MEASURE_COLOR("#1E90FF");
const QColor MEASURE_TEXT_COLOR("#A0A0A0");
inline constexpr int MEASURE_BG_ALPHA = 30;
inline constexpr double MEASURE_LINE_WIDTH = 2.5;
inline constexpr double MEASURE_BG_WIDTH = 2;
inline constexpr double MEASURE_BG_Z = 100;
inline constexpr double MEASURE_LABEL_Z = 101;
inline constexpr int MEASURE_FONT_POINTS = 10;
inline constexpr int CROSSHAIR_PRICE_DECIMALS = 5;
// Tag geometry in scene pixels: text padding inside the box, box offset from the data area.
inline constexpr double TAG_PAD_X = chart_constants::CROSS_TAG_PAD_X_PX;
inline constexpr double TAG_PAD_Y = 2;
inline constexpr double TAG_GAP = 3;
inline constexpr double PRICE_TAG_GAP = chart_constants::CROSS_PRICE_TAG_GAP_PX;

// Each item is hidden only when it exists.
void hide_lines_and_tags(ChartWidget& c) {
    if (c.v_line()) c.v_line()->hide();
    if (c.h_line()) c.h_line()->hide();
    if (c.time_axis()) {
        if (c.time_axis()->cross_time_label) c.time_axis()->cross_time_label->hide();
        if (c.time_axis()->cross_time_bg) c.time_axis()->cross_time_bg->hide();
    }
    if (c.price_axis()) {
        if (c.price_axis()->cross_price_label) c.price_axis()->cross_price_label->hide();
        if (c.price_axis()->cross_price_bg) c.price_axis()->cross_price_bg->hide();
    }
}

void hide_measure_items(ChartWidget& c) {
    if (c.measure_bg()) c.measure_bg()->hide();
    if (c.measure_line()) c.measure_line()->hide();
    if (c.measure_label()) c.measure_label()->hide();
}

// The live measurement's press and release on the candle view and the Shift release on the
// canvas. Installed after the chart's own filter, so it sees the events first.
class MeasureInputFilter : public QObject {
public:
    explicit MeasureInputFilter(ChartWidget* chart) : QObject(chart), _chart(chart) {}

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Only these kinds are read, and only they read the chart: the chart sends other events
        // while it is destroyed, when it is no longer a chart.
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonRelease && type != QEvent::KeyRelease)
            return false;
        ChartWidget& c = *_chart;
        if (!c.plot_widget() || !c.candle_plot()) return false;
        const bool on_viewport = watched == c.plot_widget()->viewport();
        switch (type) {
        case QEvent::MouseButtonPress:
            return on_viewport && _press(static_cast<QMouseEvent*>(event));
        case QEvent::MouseButtonRelease:
            return on_viewport && _release(static_cast<QMouseEvent*>(event));
        case QEvent::KeyRelease:
            if (watched == c.plot_widget() && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Shift) {
                _shift_released();
                return true;
            }
            return false;
        default:
            return false;
        }
    }

private:
    bool _press(QMouseEvent* ev) {
        ChartWidget& c = *_chart;
        if (ev->button() != Qt::LeftButton || !c.crosshair_forced()) return false;
        const Qt::KeyboardModifiers modifiers = QGuiApplication::keyboardModifiers() | ev->modifiers();
        if (!(modifiers & Qt::ShiftModifier)) return false;
        plot::ViewBox* box = c.candle_plot()->getViewBox();
        const QPointF scene_pos = c.plot_widget()->mapToScene(ev->position().toPoint());
        if (!box->sceneBoundingRect().contains(scene_pos)) return false;
        c.begin_measuring(box->mapSceneToView(scene_pos));
        hide_measure_items(c);
        ev->accept();
        return true;
    }

    bool _release(QMouseEvent* ev) {
        ChartWidget& c = *_chart;
        if (ev->button() != Qt::LeftButton || !c.is_measuring()) return false;
        c.end_measuring();
        hide_measure_items(c);
        ev->accept();
        return true;
    }

    // The items go, the measurement stays: with the button still held the next move shows it again.
    void _shift_released() {
        hide_lines_and_tags(*_chart);
        _chart->clear_measure_points();
        hide_measure_items(*_chart);
    }

    ChartWidget* _chart;
};

void hide_tag(QGraphicsRectItem* bg, QGraphicsSimpleTextItem* label) {
    if (bg) bg->hide();
    if (label) label->hide();
}

// Where a tag's box and text go, from the text's width and height.
struct Placement {
    QRectF box;
    QPointF text;
};

// Shown only when the axis carries the text item and there is a text; the box keeps its colour
// while hidden and takes the new one before it shows.
void show_tag(QGraphicsRectItem* bg, QGraphicsSimpleTextItem* label, const QString& text, const QColor& box_color,
              const std::function<Placement(double, double)>& place) {
    if (!label || text.isEmpty()) {
        hide_tag(bg, label);
        return;
    }
    label->setText(ui_text(text));
    label->setBrush(TAG_TEXT);
    const QRectF size = label->boundingRect();
    const Placement at = place(size.width(), size.height());
    if (bg) {
        bg->setRect(at.box);
        bg->setBrush(box_color);
    }
    label->setPos(at.text);
    if (bg) bg->show();
    label->show();
}

bool fund_challenge_on(ChartHost* host) { return host && host->fund_challenge_enabled(); }

// The time text of bar `idx`: empty outside the bars, without a time and in the fund challenge.
QString bar_time_text(const frame::FramePtr& bars, long long idx, ChartHost* host) {
    if (!bars || bars->is_empty() || idx < 0 || idx >= bars->height() || fund_challenge_on(host)) return {};
    const std::optional<DateTime> time = detail::bar_datetime(*bars, idx);
    return time ? detail::crosshair_time_text(*time) : QString();
}

}  // namespace

// ---- helpers ----

namespace detail {

long long nearest_bar(double x) {
    if (!std::isfinite(x) || std::abs(x) > 1e15) return NO_BAR;
    return static_cast<long long>(std::nearbyint(x));  // the default rounding mode: halves to even
}

std::optional<DateTime> bar_datetime(const frame::Frame& bars, long long row) {
    const frame::Column* column = bars.find("datetime");
    if (!column || !column->type().is_datetime()) return std::nullopt;
    return frame_time_at(*column, row);
}

std::optional<double> bar_value(const frame::Frame& bars, const char* name, long long row) {
    const frame::Column* column = bars.find(name);
    if (!column || row < 0 || row >= column->size()) return std::nullopt;
    return column->as_double(row);
}

long long last_bar_at_or_before(const frame::Frame& bars, DateTime time) {
    const frame::Column* column = bars.find("datetime");
    if (!column || !column->type().is_datetime()) throw Error("bars without a datetime column");
    const std::span<const int64_t> values = column->i64();
    const frame::TimeUnit unit = column->type().unit;
    const auto after = std::upper_bound(values.begin(), values.end(), time.micros(),
                                        [unit](int64_t t, int64_t v) { return t < unit_to_micros(v, unit); });
    return static_cast<long long>(after - values.begin()) - 1;
}

long long first_bar_at(const frame::Frame& bars, DateTime time) {
    const frame::Column* column = bars.find("datetime");
    if (!column || !column->type().is_datetime()) return -1;
    const std::span<const int64_t> values = column->i64();
    const frame::TimeUnit unit = column->type().unit;
    const auto at = [&](size_t i) {
        return !column->is_null(int64_t(i)) && unit_to_micros(values[i], unit) == time.micros();
    };
    const auto found = std::lower_bound(values.begin(), values.end(), time.micros(),
                                        [unit](int64_t v, int64_t t) { return unit_to_micros(v, unit) < t; });
    const size_t guess = size_t(found - values.begin());
    if (guess < values.size() && at(guess) && (guess == 0 || !at(guess - 1))) return (long long)guess;
    for (size_t i = 0; i < values.size(); ++i)
        if (at(i)) return (long long)i;
    return -1;
}

QString crosshair_time_text(DateTime time) { return QString::fromStdString(time.strftime("%Y-%m-%d %H:%M")); }

QString strip_decimal_zeros(QString text) {
    if (!text.contains(QLatin1Char('.'))) return text;
    while (text.endsWith(QLatin1Char('0'))) text.chop(1);
    if (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text;
}

QString crosshair_price_text(double price) {
    return strip_decimal_zeros(fixed_price_text(price, CROSSHAIR_PRICE_DECIMALS));
}

}  // namespace detail

// ---- items and cursor ----

void ChartWidget::init_crosshair() {
    _candle_plot_guard = _candle_plot;
    const QPen pen = plot::makePen(CROSSHAIR_COLOR, 1, Qt::DashLine);
    _v_line = new plot::InfiniteLine(0, 90, pen, std::nullopt, false);
    _h_line = new plot::InfiniteLine(0, 0, pen, std::nullopt, false);
    _candle_plot->addItem(_v_line, true);
    _candle_plot->addItem(_h_line, true);
    _v_line->hide();
    _h_line->hide();

    _measure_color = MEASURE_COLOR;
    _measure_bg_color = QColor(MEASURE_COLOR);
    _measure_bg_color.setAlpha(MEASURE_BG_ALPHA);

    _measure_line = new plot::CurveItem({}, {}, plot::makePen(_measure_color, MEASURE_LINE_WIDTH));
    _candle_plot->addItem(_measure_line, true);
    _measure_line->hide();

    _measure_bg = new QGraphicsRectItem();
    _measure_bg->setPen(plot::makePen(_measure_color, MEASURE_BG_WIDTH));
    _measure_bg->setBrush(_measure_bg_color);
    _measure_bg->setZValue(MEASURE_BG_Z);
    _candle_plot->addItem(_measure_bg, true);
    _measure_bg->hide();

    _measure_label = new plot::TextItem(QString(), MEASURE_TEXT_COLOR, QPointF(0.5, 0.5));
    QFont font(QStringLiteral("Segoe UI"), MEASURE_FONT_POINTS);
    font.setBold(true);
    _measure_label->setFont(font);
    _measure_label->setZValue(MEASURE_LABEL_Z);
    _candle_plot->addItem(_measure_label, true);
    _measure_label->hide();

    QGraphicsScene* scene = _candle_plot->scene();
    for (QGraphicsItem* tag : {static_cast<QGraphicsItem*>(_time_axis->cross_time_bg),
                               static_cast<QGraphicsItem*>(_time_axis->cross_time_label),
                               static_cast<QGraphicsItem*>(_price_axis->cross_price_bg),
                               static_cast<QGraphicsItem*>(_price_axis->cross_price_label)})
        if (scene && tag) scene->addItem(tag);

    auto* input = new MeasureInputFilter(this);
    _plot_widget->installEventFilter(input);
    _plot_widget->viewport()->installEventFilter(input);
}

void ChartWidget::update_crosshair(QPointF pos, Qt::KeyboardModifiers) {
    if (!_candle_plot) return;
    plot::ViewBox* box = _candle_plot->getViewBox();
    if (!box->sceneBoundingRect().contains(pos)) {
        // A measurement keeps its last picture while the pointer is outside.
        if (!_is_measuring) hide_crosshair();
        return;
    }
    const QPointF view = box->mapSceneToView(pos);
    if (!_crosshair_forced && !_is_measuring) {
        hide_crosshair();
        return;
    }
    _v_line->setPos(view.x());
    _v_line->show();
    _h_line->setPos(view.y());
    _h_line->show();
    const QString time_text = bar_time_text(_plot_data, detail::nearest_bar(view.x()), _backtest_app);
    update_crosshair_labels(view.x(), view.y(), time_text, detail::crosshair_price_text(view.y()));
    if (_is_measuring && _measure_start_pos)
        update_measurement_live(_measure_start_pos->x(), _measure_start_pos->y(), view.x(), view.y());
}

void ChartWidget::hide_crosshair() {
    hide_lines_and_tags(*this);
    _is_measuring = false;
    _measure_start_pos.reset();
    hide_measure_items(*this);
}

bool ChartWidget::toggle_crosshair_force() {
    _crosshair_forced = !_crosshair_forced;
    if (!_crosshair_forced) {
        if (_plot_widget) _plot_widget->unsetCursor();
        hide_crosshair();
    } else if (_plot_widget) {
        _plot_widget->setCursor(Qt::CrossCursor);
    }
    return _crosshair_forced;
}

// ---- axis tags ----

void ChartWidget::update_crosshair_labels(double x_data, double y_data, const QString& time_text,
                                          const QString& price_text) {
    plot::ViewBox* box = _candle_plot->getViewBox();
    const QRectF area = box->sceneBoundingRect();

    bool rising = true;
    const long long idx = detail::nearest_bar(x_data);
    if (_plot_data && !_plot_data->is_empty() && idx >= 0 && idx < _plot_data->height()) {
        const std::optional<double> open = detail::bar_value(*_plot_data, "open", idx);
        const std::optional<double> close = detail::bar_value(*_plot_data, "close", idx);
        if (open && close) rising = !(*close < *open);
    }
    const QColor box_color = rising ? TAG_RISING : TAG_FALLING;
    const plot::ViewRange range = box->viewRange();

    // The time tag is centred on the scene x of x_data under the data area; the price tag starts
    // right of the data area, centred on the scene y of y_data.
    QGraphicsRectItem* time_bg = _time_axis ? _time_axis->cross_time_bg : nullptr;
    QGraphicsSimpleTextItem* time_label = _time_axis ? _time_axis->cross_time_label : nullptr;
    if (range.x.max > range.x.min) {
        const double px = area.left() + (x_data - range.x.min) / (range.x.max - range.x.min) * area.width();
        show_tag(time_bg, time_label, time_text, box_color, [&](double w, double h) {
            return Placement{
                QRectF(px - w / 2 - TAG_PAD_X, area.bottom() + TAG_GAP, w + 2 * TAG_PAD_X, h + 2 * TAG_PAD_Y),
                QPointF(px - w / 2, area.bottom() + TAG_GAP + TAG_PAD_Y)};
        });
    } else {
        hide_tag(time_bg, time_label);
    }
    QGraphicsRectItem* price_bg = _price_axis ? _price_axis->cross_price_bg : nullptr;
    QGraphicsSimpleTextItem* price_label = _price_axis ? _price_axis->cross_price_label : nullptr;
    if (range.y.max > range.y.min) {
        const double py = area.top() + (1 - (y_data - range.y.min) / (range.y.max - range.y.min)) * area.height();
        show_tag(price_bg, price_label, price_text, box_color, [&](double w, double h) {
            return Placement{
                QRectF(area.right() + PRICE_TAG_GAP, py - h / 2 - TAG_PAD_Y, w + 2 * TAG_PAD_X, h + 2 * TAG_PAD_Y),
                QPointF(area.right() + PRICE_TAG_GAP + TAG_PAD_X, py - h / 2)};
        });
    } else {
        hide_tag(price_bg, price_label);
    }
}

// ---- motion hub ----

void ChartWidget::on_motion_notify(QPointF scene_pos) {
    if (!_candle_plot) return;
    plot::ViewBox* box = _candle_plot->getViewBox();
    if (!box->sceneBoundingRect().contains(scene_pos)) {
        _hide_sl_tp_hover_card();
        hide_crosshair();
        if (_is_master) emit crosshairTimeChanged(QVariant());
        return;
    }
    const QPointF view = box->mapSceneToView(scene_pos);
    const long long idx = detail::nearest_bar(view.x());
    std::optional<DateTime> current_time;
    if (_plot_data && !_plot_data->is_empty() && idx >= 0 && idx < _plot_data->height())
        current_time = detail::bar_datetime(*_plot_data, idx);

    update_crosshair(scene_pos, QGuiApplication::keyboardModifiers());
    if (_is_master) emit crosshairTimeChanged(current_time ? QVariant::fromValue(*current_time) : QVariant());
    if (_dragging) return;  // the drag keeps its own card up to date

    const auto [index, key] = _sl_tp_hover_target(box, scene_pos, view.x());
    if (!index || !key || !_trading_system || *index < 0 || size_t(*index) >= _trading_system->positions().size()) {
        _hide_sl_tp_hover_card();
        return;
    }
    const PositionRecord& position = _trading_system->positions()[size_t(*index)];
    const bool is_sl = *key == QLatin1String("stop_loss");
    const std::optional<double> level = is_sl ? position.stop_loss : position.take_profit;
    if (!level) {
        _hide_sl_tp_hover_card();
        return;
    }
    const double pl_at_cursor = _pl_at_price(position, *level);
    update_sl_tp_tooltip(*level, pl_at_cursor, detail::reward_to_risk(this, position), std::nullopt,
                         is_sl ? QStringLiteral("sl") : QStringLiteral("tp"));
}

// ---- follower crosshair ----

void ChartWidget::on_crosshair_time_changed(const QVariant& target_time) {
    if (_is_master) return;
    const frame::Column* times = _plot_data ? _plot_data->find("datetime") : nullptr;
    if (!target_time.isValid() || target_time.metaType() != QMetaType::fromType<DateTime>() || !_plot_data ||
        _plot_data->is_empty() || !times || !times->type().is_datetime()) {
        hide_crosshair();
        return;
    }
    const long long n = _plot_data->height();
    const long long idx = std::clamp(detail::last_bar_at_or_before(*_plot_data, target_time.value<DateTime>()), 0LL,
                                     n - 1);
    const std::optional<double> close = detail::bar_value(*_plot_data, "close", idx);
    if (!close) {
        hide_crosshair();
        return;
    }
    const double x_pos = double(idx);
    if (_v_line) {
        _v_line->setPos(x_pos);
        _v_line->show();
    }
    const QString time_text = bar_time_text(_plot_data, idx, _backtest_app);
    update_crosshair_labels(x_pos, *close, time_text, detail::crosshair_price_text(*close));
}

}  // namespace tessaro
