// The frame of the main window's layout: the vertical stack with the top strip that scrolls
// sideways when the window is too narrow for it, the chart area with its hook for
// the replay controls overlay, the trading panel with its sideways-scrolling control strip of
// three zones, and the closing steps of the build.

#include "app/main_window/main_window_layout_p.h"
#include "app/main_window/window_panel_hosts.h"
#include "app/main_window/main_window_p.h"
#include "support/ui_text.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace tessaro {

namespace {

inline constexpr int TOOLBAR_HEIGHT_PX = 30;
inline constexpr int CONTROL_STRIP_HEIGHT_PX = 64;
inline constexpr int CONTROL_FRAME_HEIGHT_PX = 58;
inline constexpr int CHART_AREA_START_SIZE = 700;
inline constexpr int TRADING_PANEL_START_SIZE = 320;
// The account cards stand 4 px apart: at a laptop's width the bar keeps room for the lock badge
// and the edit button beside its widest figures.
inline constexpr int ACCOUNT_CARD_SPACING_PX = 4;
// Marks the training bars whose shows, hides and resizes move the drawing palette.
inline constexpr const char* PALETTE_ANCHOR_PROPERTY = "_tsr_palette_anchor";

QWidget* zone(QWidget* parent, QSizePolicy::Policy horizontal, int spacing, QHBoxLayout*& layout) {
    auto* widget = new QWidget(parent);
    widget->setSizePolicy(horizontal, QSizePolicy::Preferred);
    layout = new QHBoxLayout(widget);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return widget;
}

// The control strip's three zones share its width: the centre zone stands in the middle while
// the side zones get what they ask for beside it (the grid's equal stretches); where that would
// squeeze a side zone (a long figure on the account cards), the side zones take what they ask for
// and the centre zone sits between them; only where even that does not fit do the zones narrow
// towards their minimums.
class ZoneBalance final : public QObject {
public:
    ZoneBalance(QGridLayout* grid, QWidget* frame) : QObject(frame), _grid(grid), _frame(frame) {
        frame->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest) balance();
        return false;
    }

private:
    int asks(int column) const {
        QLayoutItem* item = _grid->itemAtPosition(0, column);
        return item && item->widget() ? item->widget()->sizeHint().width() : 0;
    }
    void balance() {
        const QMargins m = _grid->contentsMargins();
        const int room = _frame->width() - m.left() - m.right() - 2 * _grid->horizontalSpacing();
        const int left = asks(0), centre = asks(1), right = asks(2);
        const bool centred = room >= centre + 2 * std::max(left, right);
        const bool as_asked = room >= left + centre + right;
        const int stretch = centred || !as_asked ? 1 : 0;
        if (_grid->columnStretch(0) == stretch && _grid->columnStretch(2) == stretch) return;
        _grid->setColumnStretch(0, stretch);
        _grid->setColumnStretch(2, stretch);
    }

    QGridLayout* _grid;
    QWidget* _frame;
};

}  // namespace

DataFileCombo::DataFileCombo(QWidget* parent) : QComboBox(parent) {
    connect(this, &QComboBox::activated, this, [this](int index) {
        const int before = std::exchange(_index_at_popup, -1);
        if (index >= 0 && index == before) emit repicked(index);
    });
    _watch_entries();
}

void DataFileCombo::_watch_entries() {
    QAbstractItemModel* entries = model();
    const auto changed = [this] {
        if (entries_changed) entries_changed();
    };
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(entries, signal, this, changed);
    connect(entries, &QAbstractItemModel::modelReset, this, changed);
    connect(entries, &QAbstractItemModel::dataChanged, this, changed);
}

void DataFileCombo::set_entries(QAbstractItemModel* entries) {
    setModel(entries);
    _watch_entries();
    if (entries_changed) entries_changed();
}

void DataFileCombo::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
    int room = field.width();
    if (!opt.currentIcon.isNull()) room -= opt.iconSize.width() + 4;
    opt.currentText = fontMetrics().elidedText(opt.currentText, Qt::ElideRight, std::max(0, room));
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void DataFileCombo::showPopup() {
    if (before_popup) before_popup();
    // After the rebuild: the selection it keeps is the one a pick may repeat.
    _index_at_popup = currentIndex();
    QComboBox::showPopup();
}

void VavororeZiz::setup_ui() {
    _build_trading_panels();
    // 1-2. Central widget and the top control strip.
    auto* central_widget = new QWidget(this);
    setCentralWidget(central_widget);
    auto* main_layout = new QVBoxLayout(central_widget);
    toolbar = new QFrame(central_widget);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    toolbar->setFixedHeight(TOOLBAR_HEIGHT_PX);
    main_layout->addWidget(toolbar);
    // The strip's fixed sizes add up to more than a narrow window (or a 1366 px screen in level
    // training) is wide: it then scrolls sideways, as the control strip below does, rather than
    // squeezing its buttons into each other. The help and settings buttons at its right end stay
    // outside the scrolling part (build_toolbar_end), in view at every width; while the scroll bar
    // shows, the toolbar grows by its height, so that it covers none of the controls.
    auto* toolbar_frame_layout = new QHBoxLayout(toolbar);
    toolbar_frame_layout->setContentsMargins(0, 0, 0, 0);
    toolbar_frame_layout->setSpacing(0);
    auto* toolbar_scroll = new QScrollArea(toolbar);
    toolbar_scroll->setObjectName(QStringLiteral("topStripScroll"));
    toolbar_scroll->setWidgetResizable(true);
    toolbar_scroll->setFrameShape(QFrame::NoFrame);
    toolbar_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    toolbar_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    toolbar_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#topStripScroll { border: none; background: transparent; }"
        "QScrollArea#topStripScroll QScrollBar:horizontal { height: 6px; }"));
    auto* toolbar_strip = new QWidget(toolbar_scroll);
    toolbar_strip->setObjectName(QStringLiteral("topStrip"));
    auto* toolbar_layout = new QHBoxLayout(toolbar_strip);
    toolbar_layout->setContentsMargins(1, 1, 1, 1);
    toolbar_layout->setSpacing(3);
    toolbar_scroll->setWidget(toolbar_strip);
    // The strip shows the toolbar's own ground.
    toolbar_strip->setAutoFillBackground(false);
    toolbar_scroll->viewport()->setAutoFillBackground(false);
    toolbar_frame_layout->addWidget(toolbar_scroll, 1);
    QScrollBar* toolbar_bar = toolbar_scroll->horizontalScrollBar();
    connect(toolbar_bar, &QScrollBar::rangeChanged, toolbar, [this, toolbar_bar](int, int maximum) {
        toolbar->setFixedHeight(TOOLBAR_HEIGHT_PX + (maximum > 0 ? toolbar_bar->sizeHint().height() : 0));
    });

    // 3. The training status bars.
    auto* level_bar = new LevelTrainingStatusBar(std::make_unique<WindowLevelStatusHost>(*this), this);
    level_status_bar = level_bar;
    main_layout->addWidget(level_bar);
    auto* fund_bar = new FundChallengeStatusBar(std::make_unique<WindowFundChallengeHost>(*this), this);
    fund_challenge_status_bar = fund_bar;
    main_layout->addWidget(fund_bar);
    // The drawing palette moves below a bar that shows, hides or changes height. The bars are
    // marked rather than compared with the window's pointers, which dangle while the window's
    // children are deleted one after the other.
    for (QWidget* bar : {static_cast<QWidget*>(level_bar), static_cast<QWidget*>(fund_bar)}) {
        bar->setProperty(PALETTE_ANCHOR_PROPERTY, true);
        bar->installEventFilter(this);
    }
    _sync_training_status_bars();

    // 4-5. The splitter and the chart area.
    main_splitter = new QSplitter(Qt::Vertical, central_widget);
    main_layout->addWidget(main_splitter);
    mdi_area = new QMdiArea(main_splitter);
    connect(mdi_area, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) { on_subwindow_activated(w); });
    connect(mdi_area, &QMdiArea::subWindowActivated, this, [this] { _schedule_replay_overlay_position(); });
    mdi_area->viewport()->installEventFilter(this);
    mdi_area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    main_splitter->addWidget(mdi_area);

    // 6. The trading panel.
    trading_panel = new QFrame(main_splitter);
    trading_panel->setObjectName(QStringLiteral("trading_panel"));
    auto* trading_layout = new QVBoxLayout(trading_panel);
    trading_layout->setContentsMargins(1, 1, 1, 1);
    trading_layout->setSpacing(2);
    main_splitter->addWidget(trading_panel);

    // 7-9. The control strip: one grid row of three zones that scrolls sideways.
    auto* control_frame = new QFrame();
    auto* control_layout = new QGridLayout(control_frame);
    control_layout->setContentsMargins(6, 4, 6, 4);
    control_layout->setSpacing(3);
    control_layout->setSizeConstraint(QLayout::SetMinimumSize);
    control_frame->setFixedHeight(CONTROL_FRAME_HEIGHT_PX);
    control_layout->setColumnStretch(0, 1);
    control_layout->setColumnStretch(1, 0);
    control_layout->setColumnStretch(2, 1);
    QHBoxLayout* left_controls = nullptr;
    trade_left_zone = zone(control_frame, QSizePolicy::Expanding, 5, left_controls);
    control_layout->addWidget(trade_left_zone, 0, 0);

    trade_control_scroll = new QScrollArea(trading_panel);
    trade_control_scroll->setObjectName(QStringLiteral("compactTradeControls"));
    trade_control_scroll->setWidgetResizable(true);
    trade_control_scroll->setFrameShape(QFrame::NoFrame);
    trade_control_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    trade_control_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    trade_control_scroll->setAlignment(Qt::AlignVCenter);
    trade_control_scroll->setFixedHeight(CONTROL_STRIP_HEIGHT_PX);
    trade_control_scroll->setStyleSheet(QStringLiteral(
        "QScrollArea#compactTradeControls { border: none; background: transparent; }"
        "QScrollArea#compactTradeControls QScrollBar:horizontal { height: 8px; }"));
    trade_control_scroll->setWidget(control_frame);
    trading_layout->addWidget(trade_control_scroll);

    // 10. The top strip, then the strategy row and the replay controls.
    build_data_controls(toolbar_layout);
    build_chart_controls(toolbar_layout);
    build_indicator_controls(toolbar_layout);
    build_toolbar_end(toolbar_layout);
    build_strategy_and_replay(left_controls);
    build_strategy_refusal_line(trading_layout);

    // 11-12. The order strip in the centre zone, the account cards in the right zone.
    QHBoxLayout* center_order_layout = nullptr;
    // As wide as BUY, the lot box and SELL ask where the bar has room; narrower on a laptop's screen.
    trade_center_zone = zone(control_frame, QSizePolicy::Preferred, 8, center_order_layout);
    build_order_strip(left_controls, center_order_layout);
    control_layout->addWidget(trade_center_zone, 0, 1, Qt::AlignHCenter | Qt::AlignVCenter);
    QHBoxLayout* right_status_layout = nullptr;
    trade_right_zone = zone(control_frame, QSizePolicy::Expanding, ACCOUNT_CARD_SPACING_PX, right_status_layout);
    build_account_cards(right_status_layout);
    control_layout->addWidget(trade_right_zone, 0, 2);
    new ZoneBalance(control_layout, control_frame);

    // 13. The tabs.
    build_tabs(trading_layout);

    // 14-15. Starting sizes and the loader's results.
    main_splitter->setSizes({CHART_AREA_START_SIZE, TRADING_PANEL_START_SIZE});
    connect(this, &VavororeZiz::file_load_result, this,
            [this](const FileLoadResult& result) { handle_file_load_result(result, nullptr); });
    connect(this, &VavororeZiz::filter_result, this,
            qOverload<const QVariant&, const QString&>(&VavororeZiz::handle_filter_result));

    // 16. The saved timeframe's button, by exact text; a value no button has checks none.
    const QString initial_tf = detail::read_text(*config, "Settings", "timeframe", QStringLiteral("M1"));
    for (QAbstractButton* button : tf_button_group->buttons()) {
        if (button->text() == initial_tf) {
            button->setChecked(true);
            break;
        }
    }
}

bool VavororeZiz::eventFilter(QObject* watched, QEvent* event) {
    if (watched) {
        const QEvent::Type type = event->type();
        if ((type == QEvent::Show || type == QEvent::Hide || type == QEvent::Resize) &&
            watched->property(PALETTE_ANCHOR_PROPERTY).toBool() && drawing_popup && drawing_popup->isVisible())
            QTimer::singleShot(0, this, [this] { update_popup_position(); });
    }
    if (mdi_area && watched == mdi_area->viewport()) {
        const QEvent::Type type = event->type();
        if (type == QEvent::Resize || type == QEvent::Show || type == QEvent::ChildAdded)
            _schedule_replay_overlay_position();
        // Each chart window is watched for its moves, once it is whole.
        if (type == QEvent::ChildPolished)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child())) sub->installEventFilter(this);
    }
    // A chart window moved under the floating replay bar (its size, and so its plot's, kept): the
    // bar's place follows the chart now under it, and the charts' tags keep clear of it.
    if (mdi_area && watched && event->type() == QEvent::Move && watched->parent() == mdi_area->viewport() &&
        qobject_cast<QMdiSubWindow*>(watched)) {
        _schedule_replay_overlay_position();
        _controls_over_charts_moved();
    }
    return QMainWindow::eventFilter(watched, event);
}

void VavororeZiz::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    if (drawing_popup && drawing_popup->isVisible()) update_popup_position();
}

void VavororeZiz::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    if (drawing_popup && drawing_popup->isVisible()) update_popup_position();
    if (reaction_status_overlay) QTimer::singleShot(0, this, [this] { _position_reaction_status_overlay(); });
}

}  // namespace tessaro
