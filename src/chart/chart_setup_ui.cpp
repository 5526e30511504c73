// Plot assembly: the canvas, the axes, the view box and plot item, the mouse wiring, the
// floating widgets, the drawing manager, the crosshair, the last-candle label and the first draw.

#include "chart/chart_layout_widget.h"
#include "chart/chart_view_box.h"
#include "chart/right_edge_handle.h"
#include "chart/chart_counters.h"
#include "chart/chart_widget.h"
#include "chart/faded_label.h"
#include "chart/chart_widget_p.h"
#include "chart/chart_lines_p.h"
#include "chart/constants.h"
#include "platform/base/core_log.h"
#include "platform/desktop/desktop_paths.h"
#include "support/ui_text.h"
#include "trading/trading_system.h"

#include <QDir>
#include <QGraphicsSimpleTextItem>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace cc = chart_constants;

namespace {
const QString LOGO_FILE = QStringLiteral("logo1.ico");
const QString TRANSPARENT_STYLE = QStringLiteral("background: transparent; border: none;");

// The price axis holds its widest tags, a bid or ask tag and the crosshair's price readout of a
// four-digit price with five decimals, so that neither is cut at the chart's right edge; never
// narrower than the plotting layer's strip.
double price_axis_width(const PriceAxis& axis) {
    const QString text = QString::fromLatin1(cc::WIDEST_TAG_PRICE_TEXT);
    RoundedPriceLabel tag(text);
    tag.setFont(detail::tag_font(cc::BID_ASK_TAG_POINT_SIZE));
    const double tag_right = cc::AXIS_TAG_X_PX + tag.boundingRect().width();
    QGraphicsSimpleTextItem readout(text);
    if (axis.cross_price_label) readout.setFont(axis.cross_price_label->font());
    const double readout_right =
        cc::CROSS_PRICE_TAG_GAP_PX + readout.boundingRect().width() + 2 * cc::CROSS_TAG_PAD_X_PX;
    return std::ceil(std::max({axis.stripSize(), tag_right, readout_right}));
}
}  // namespace

void ChartWidget::setup_ui() {
    auto* layout = new QVBoxLayout();
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    _plot_widget = new CustomGraphicsLayoutWidget(this);
    _plot_widget->setBackground("w");
    _plot_widget->setAntialiasing(false);
    _plot_widget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(_plot_widget);
    setLayout(layout);

    const int grid_spacing = _read_grid_spacing();
    _time_axis = new TimeAxis({}, QStringLiteral("bottom"), grid_spacing, this);
    _price_axis = new PriceAxis(QStringLiteral("right"), grid_spacing, this);
    _price_axis->setWidth(price_axis_width(*_price_axis));

    auto* view_box = new CustomViewBox(this);
    view_box->setMouseEnabled(true, true);
    view_box->setAutoVisible(false, false);
    view_box->setDefaultPadding(cc::VIEW_PADDING);
    view_box->setLimits({.xMin = 0.0, .yMin = -cc::VIEW_Y_LIMIT, .yMax = cc::VIEW_Y_LIMIT});
    connect(view_box, &plot::ViewBox::sigRangeChanged, this, [this] { update_price_labels_position(); });
    connect(view_box, &plot::ViewBox::sigResized, this, [this] { _sync_position_line_label_positions(); });
    connect(view_box, &plot::ViewBox::sigYRangeChanged, this, [this] { _sync_session_rect_vertical_range(); });

    _candle_plot = new plot::PlotItem(view_box, {{QStringLiteral("bottom"), _time_axis},
                                                {QStringLiteral("left"), new plot::AxisItem(QStringLiteral("left"))},
                                                {QStringLiteral("right"), _price_axis}});
    _candle_plot->setMenuEnabled(false);
    view_box->setMenuEnabled(false);
    _candle_plot->showGrid(false, false, 0);
    _time_axis->set_viewbox(view_box);
    _price_axis->set_viewbox(view_box);
    _plot_widget->addItem(_candle_plot, 0, 0);
    // The tags are the axis' children, placed in its pixels: when the axes come back or the time
    // axis goes, the price axis changes height while the visible range stays, and the tags must
    // follow their prices then, not at the next replay step.
    connect(_price_axis, &QGraphicsWidget::geometryChanged, this, [this] { update_price_labels_position(); });

    connect(_plot_widget->plotScene(), &plot::GraphicsScene::sigMouseMoved, this,
            [this](QPointF pos) { on_motion_notify(pos); });
    _plot_widget->installEventFilter(this);
    _plot_widget->viewport()->installEventFilter(this);
    _plot_widget->viewport()->setMouseTracking(true);

    _tv_clear_axis_drag();

    _btn_auto_y = new QPushButton(ui_text("A"), _plot_widget);
    _btn_auto_y->setFixedSize(cc::AUTO_Y_BUTTON_PX, cc::AUTO_Y_BUTTON_PX);
    _btn_auto_y->setToolTip(ui_text("Auto Adjust Y\nA = Auto (gọi adjust_axes)\nN = None (giữ zoom thủ công)"));
    _btn_auto_y->setStyleSheet(detail::auto_y_style(detail::auto_y_colour(true)));
    connect(_btn_auto_y, &QPushButton::clicked, this, [this] { toggle_auto_y(); });
    _btn_auto_y->move(_plot_widget->width() - cc::AUTO_Y_BUTTON_INSET_PX,
                     _plot_widget->height() - cc::AUTO_Y_BUTTON_INSET_PX);
    _btn_auto_y->raise();

    _tv_right_handle = new TVRightEdgeHandle(this, _plot_widget->viewport());
    _tv_right_handle->show();
    _tv_right_handle->raise();
    connect(view_box, &plot::ViewBox::sigResized, this, [this] { _position_tv_right_handle(); });
    connect(view_box, &plot::ViewBox::sigRangeChanged, this, [this] { _position_tv_right_handle(); });
    QTimer::singleShot(0, this, [this] { _position_tv_right_handle(); });

    _watermark_container = new QWidget(_plot_widget->viewport());
    _watermark_container->setObjectName(QStringLiteral("chartWatermarkContainer"));
    _watermark_container->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    _watermark_container->setStyleSheet(TRANSPARENT_STYLE);
    _watermark_logo = new detail::FadedLabel(_watermark_container);
    _watermark_logo->setObjectName(QStringLiteral("chartWatermarkLogo"));
    _watermark_logo->setAlignment(Qt::AlignCenter);
    _watermark_logo->setStyleSheet(TRANSPARENT_STYLE);
    // A missing or unreadable file gives a null icon and an empty logo.
    _watermark_icon = QIcon(QDir(desktop::executable_dir()).filePath(LOGO_FILE));
    if (_watermark_icon.availableSizes().isEmpty()) _watermark_icon = QIcon();
    _watermark_logo_size.reset();
    _watermark_symbol = new detail::FadedLabel(_watermark_container);
    _watermark_symbol->setObjectName(QStringLiteral("chartWatermarkSymbol"));
    _watermark_symbol->setAlignment(Qt::AlignCenter);
    _apply_chart_watermark_theme();
    _update_chart_watermark_text();
    connect(view_box, &plot::ViewBox::sigResized, this, [this] { _position_chart_watermark(); });
    _position_chart_watermark();
    _watermark_container->show();

    _drawing_manager = _backtest_app ? _backtest_app->make_drawing_manager(_candle_plot, this)
                                   : new DrawingManager(_candle_plot, this);
    _drawing_manager->connect_mouse_events(_plot_widget->plotScene());
    connect(view_box, &plot::ViewBox::sigRangeChanged, _drawing_manager,
            [manager = _drawing_manager] { manager->schedule_position_view_sync(); });
    // A plot resized under the same range (a panel opened beneath) moves the floating controls
    // over it: the position tools' tags are placed again, clear of them.
    connect(view_box, &QGraphicsWidget::geometryChanged, _drawing_manager,
            [manager = _drawing_manager] { manager->schedule_position_view_sync(); });

    init_crosshair();

    // A child of the box itself (box pixels, not the scaled data group): it keeps its size and
    // its place 2 px from the top-left corner at any zoom.
    _last_candle_label = new plot::TextItem(QString(), "k", QPointF(0, 0), Qt::NoPen, Qt::NoBrush, view_box);
    _last_candle_label->setPos(cc::LAST_CANDLE_LABEL_INSET_PX, cc::LAST_CANDLE_LABEL_INSET_PX);

    _draw_first_candles();
    _schedule_position_overlays();
}

void ChartWidget::_draw_first_candles() {
    _plot_data = bars() ? get_visible_data() : nullptr;
    if (!_plot_data || _plot_data->height() == 0) return;
    _plot_widget->setUpdatesEnabled(false);
    struct Restore {
        plot::GraphicsLayoutWidget* canvas;
        ~Restore() {
            canvas->setUpdatesEnabled(true);
            canvas->viewport()->update();
        }
    } restore{_plot_widget};
    try {
        draw_candlestick(_plot_data, true);
    } catch (const std::exception& e) {
        log_caught_failure("ChartWidget::_draw_first_candles");
        if (!QString::fromUtf8(e.what()).contains(QLatin1String(cc::SURFACE_ERROR_MARK))) return;
        _num_candles = std::max(cc::RETRY_MIN_CANDLES, _num_candles / 2);
        _plot_data = get_visible_data();
        if (_plot_data->height() > 0) draw_candlestick(_plot_data, true);
    }
}

void ChartWidget::_schedule_position_overlays() {
    if (!_trading_system || _trading_system->positions().empty()) return;
    _need_refresh_positions = true;
    _need_refresh_trades = true;
    QTimer::singleShot(cc::OVERLAY_ENTRY_LINES_MS, this, [this] {
        // An unreadable position must not escape into the event loop.
        try {
            update_position_hlines();
        } catch (const std::exception& e) {
            _on_refresh_error(QStringLiteral("update_position_hlines"), e);
        }
    });
    QTimer::singleShot(cc::OVERLAY_SL_TP_MS, this, [this] { update_sl_tp_lines(); });
    QTimer::singleShot(cc::OVERLAY_TRAILING_MS, this, [this] { update_trailing_sl_lines_only(); });
}

}  // namespace tessaro
