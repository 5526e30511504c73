// Theme colours of a chart and its watermark (logo and "symbol · timeframe" behind the candles).

#include "chart/chart_counters.h"
#include "chart/chart_lines_p.h"
#include "chart/chart_widget.h"
#include "chart/constants.h"
#include "chart/faded_label.h"
#include "platform/plot/layout_widget.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"
#include "widgets/readable_colour.h"

#include <QGraphicsGridLayout>

#include <algorithm>

namespace tessaro {

namespace cc = chart_constants;

namespace {

// Colours a chart from a theme and lays out its watermark. A theme change goes through
// apply_chart_theme, which records the theme and then recolours the background, watermark, grid,
// scales, pending orders and price lines in turn. Helpers that get no theme argument look it up
// through watermark_theme: the chart's current one, else the backtest app's, else none, in which
// case they use fixed fallback colours. The watermark's text, colours and place are set by
// separate methods, and free functions in detail work out the text and the rectangles.
const Theme* watermark_theme(const ChartWidget& chart) {
    if (chart.current_theme()) return chart.current_theme();
    return chart.backtest_app() ? chart.backtest_app()->theme() : nullptr;
}

}  // namespace

QColor ChartWidget::ground_colour() const {
    const Theme* theme = watermark_theme(*this);
    return QColor(theme ? theme->colour("chart_bg") : QStringLiteral("#FFFFFF"));
}

// The ground comes from the same theme lookup as the text colour, so readable_on compares two
// colours of one theme. A side without an axis is skipped.
void ChartWidget::apply_scale_look(plot::PlotItem* plot) const {
    if (!plot) return;
    const Theme* theme = watermark_theme(*this);
    const QColor words = readable_on(ground_colour(), QColor(theme ? theme->colour("text") : QStringLiteral("#000000")),
                                     READABLE_TEXT);
    for (const char* side : {"bottom", "right", "left", "top"}) {
        plot::AxisItem* axis = plot->getAxis(QString::fromLatin1(side));
        if (!axis) continue;
        axis->setTextPen(QPen(words));
        axis->setPen(QPen(words));
    }
}

void ChartWidget::apply_chart_theme(const Theme& theme) {
    // Only the address is kept, so the theme object must outlive its time as the current theme. It
    // is stored before the plot check, so a chart without a plot widget still records it.
    _current_theme = &theme;
    if (!_plot_widget) return;
    _plot_widget->setBackground(theme.colour("chart_bg"));
    if (_watermark_container) _apply_chart_watermark_theme();
    const QColor text_color(theme.colour("text"));
    QColor grid_color(theme.colour("grid"));
    const int alpha = _show_grid ? cc::GRID_DEFAULT_ALPHA : 0;
    grid_color.setAlpha(alpha);
    if (_fixed_grid) {
        _fixed_grid->set_grid_params(std::nullopt, grid_color, alpha);
        _fixed_grid->setVisible(_show_grid);
    }
    for (const char* side : {"bottom", "right"})
        if (plot::AxisItem* axis = _candle_plot ? _candle_plot->getAxis(QString::fromLatin1(side)) : nullptr)
            axis->setGrid(0);
    // The candles' scales and those of the indicator panels below them.
    if (QGraphicsGridLayout* grid = _plot_widget->gridLayout())
        for (int i = 0; i < grid->count(); ++i)
            if (auto* plot = dynamic_cast<plot::PlotItem*>(grid->itemAt(i))) apply_scale_look(plot);
    if (_last_candle_label) _last_candle_label->setColor(text_color);
    // The pending orders' lines and labels read on the new ground.
    if (_pending_line_map) {
        const QColor ground(theme.colour("chart_bg"));
        for (const auto& [key, line] : *_pending_line_map) {
            if (!line) continue;
            QPen pen = line->pen();
            // The colour is derived from the order key and the ground, not from the pen's present
            // colour, so repeated theme changes do not build on each other. The label is coloured
            // from the pen's new colour, so the pen has to be done first.
            pen.setColor(detail::pending_line_colour(std::get<1>(key), ground));
            line->setPen(pen);
            if (line->label()) line->label()->setColor(detail::pending_label_colour(pen.color(), ground));
        }
    }
    // The bid and ask lines read on the new ground; their tags keep their fills.
    const auto recolour = [&](plot::InfiniteLine* line, const char* colour) {
        if (!line) return;
        QPen pen = line->pen();
        pen.setColor(detail::price_line_colour(QString::fromLatin1(colour), QColor(theme.colour("chart_bg"))));
        line->setPen(pen);
    };
    recolour(_bid_line, cc::BID_COLOR);
    recolour(_ask_line, cc::ASK_COLOR);
    if (_v_line) {
        const QPen pen = plot::makePen(text_color, 1, Qt::DashLine);
        _v_line->setPen(pen);
        if (_h_line) _h_line->setPen(pen);
    }
    if (_indicator_manager) _indicator_manager->apply_chart_theme();
    if (_candle_plot) _candle_plot->update();
}

void ChartWidget::_apply_chart_watermark_theme() {
    const Theme* theme = watermark_theme(*this);
    const QColor bg(theme ? theme->colour("chart_bg") : QStringLiteral("#FFFFFF"));
    // White has a lightness of 1.0 and counts as light, which also covers a chart with no theme.
    const bool darkish = bg.lightnessF() < 0.5;
    const QString primary =
        QColor(theme ? theme->colour("text") : (darkish ? QStringLiteral("#EAF2FB") : QStringLiteral("#263549"))).name();
    _watermark_symbol->setStyleSheet(
        QStringLiteral("background: transparent; border: none; color: %1; font-family: 'Segoe UI'; font-size: 24px; "
                       "font-weight: 800;")
            .arg(primary));
    _watermark_logo->set_opacity(darkish ? cc::WATERMARK_LOGO_OPACITY_DARK : cc::WATERMARK_LOGO_OPACITY_LIGHT);
    _watermark_symbol->set_opacity(darkish ? cc::WATERMARK_TEXT_OPACITY_DARK : cc::WATERMARK_TEXT_OPACITY_LIGHT);
}

void ChartWidget::_update_chart_watermark_text() {
    QString symbol = _trading_system ? _trading_system->symbol() : QString();
    if (symbol.isEmpty()) symbol = _asset.value_or(QString());
    _watermark_symbol->setText(ui_text(detail::watermark_text(symbol, _timeframe)));
}

void ChartWidget::_position_chart_watermark() {
    if (!_watermark_container || !_candle_plot || !_plot_widget) return;
    const QRectF scene_rect = _candle_plot->getViewBox()->sceneBoundingRect();
    // The exact pixel cover of the box: a collapsed box stays empty (a mapped polygon's integer
    // bounds would count one pixel).
    const QRect bounds =
        _plot_widget->viewportTransform().mapRect(scene_rect).toAlignedRect().intersected(_plot_widget->viewport()->rect());
    const auto layout = detail::watermark_layout(bounds);
    if (!layout) return;
    _watermark_container->setGeometry(layout->container);
    _watermark_logo->setGeometry(layout->logo);
    // The logo pixmap is rendered again only when its side length changes; a move, or a resize
    // that leaves logo_size alone, reuses the one already set.
    if (_watermark_logo_size != layout->logo_size) {
        _watermark_logo_size = layout->logo_size;
        ++detail::chart_counters().logo_renders;
        _watermark_logo->setPixmap(_watermark_icon.pixmap(layout->logo_size, layout->logo_size));
    }
    _watermark_symbol->setGeometry(layout->text);
    // The logo goes under the text, the container comes to the front, and then the two controls
    // are raised over it; raising them earlier would leave them covered.
    _watermark_logo->lower();
    _watermark_symbol->raise();
    _watermark_container->raise();
    if (_btn_auto_y) _btn_auto_y->raise();
    if (_tv_right_handle) _tv_right_handle->raise();
}

namespace detail {

// An empty box gives no layout, and the caller then leaves the watermark where it was. The
// container is in the coordinates of bounds, while logo and text are relative to the container's
// own corner: in a 300 by 80 container, a logo of 60 sits at (120, 10).
std::optional<WatermarkLayout> watermark_layout(const QRect& bounds) {
    if (bounds.width() <= 0 || bounds.height() <= 0) return std::nullopt;
    const int w = std::min(cc::WATERMARK_MAX_WIDTH, bounds.width());
    const int h = std::min(cc::WATERMARK_MAX_HEIGHT, bounds.height());
    const QPoint center = bounds.center();
    WatermarkLayout out;
    out.container = QRect(center.x() - w / 2, center.y() - h / 2, w, h);
    out.logo_size = std::max(1, std::min({cc::WATERMARK_MAX_LOGO, w, h}));
    out.logo = QRect((w - out.logo_size) / 2, (h - out.logo_size) / 2, out.logo_size, out.logo_size);
    const int text_height = std::min(cc::WATERMARK_MAX_TEXT_HEIGHT, h);
    out.text = QRect(0, (h - text_height) / 2, w, text_height);
    return out;
}

// Spaces and dots are cut from both ends after joining, so a missing part leaves no dangling dot:
// an empty symbol with M5 gives "M5", and two empty parts give an empty string.
QString watermark_text(const QString& symbol, const QString& timeframe) {
    QString text = symbol + QStringLiteral(" \u00B7 ") + timeframe;
    const auto trim = [](QChar c) { return c == QLatin1Char(' ') || c == QChar(0x00B7); };
    qsizetype begin = 0, end = text.size();
    while (begin < end && trim(text[begin])) ++begin;
    while (end > begin && trim(text[end - 1])) --end;
    return text.mid(begin, end - begin);
}

}  // namespace detail

}  // namespace tessaro
