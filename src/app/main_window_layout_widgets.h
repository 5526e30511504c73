#pragma once
// The controls the main window's layout builds. The window derives from this struct privately and
// gives others a named reader of each control they use; every pointer is null until setup_ui made it.

#include <QDateTime>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

class QAbstractButton;
class QAction;
class QButtonGroup;
class QComboBox;
class QDateTimeEdit;
class QDoubleSpinBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QMoveEvent;
class QPushButton;
class QResizeEvent;
class QScrollArea;
class QSlider;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace tessaro {

class AccountBar;
class FundChallengeStatusBar;
class HistoryPanel;
class LevelTrainingStatusBar;
class PositionsPanel;
class StatsPanel;
// The drawing palette (the drawing tools' area).
namespace drawing {
class DraggablePopup;
}
using DrawingPalette = drawing::DraggablePopup;
namespace detail {
class LevelStartGuidedButton;
}

// The drawing palette's buttons by mode name, in the palette's order.
using DrawingButtons = std::vector<std::pair<QString, QAbstractButton*>>;

struct LayoutWidgets {
    // Frame.
    QFrame* toolbar = nullptr;
    QFrame* trading_panel = nullptr;
    QSplitter* main_splitter = nullptr;
    QScrollArea* trade_control_scroll = nullptr;
    QWidget* trade_left_zone = nullptr;
    QWidget* trade_center_zone = nullptr;
    QWidget* trade_right_zone = nullptr;
    // The chart windows' area.
    QMdiArea* mdi_area = nullptr;
    // Data and replay-date controls.
    QFrame* data_source_group = nullptr;
    QFrame* replay_date_group = nullptr;
    QToolButton* replay_point_btn = nullptr;
    QDateTimeEdit* start_date_edit = nullptr;
    QPushButton* update_chart_btn = nullptr;
    // Timeframe, chart type and drawing.
    QWidget* tf_container = nullptr;
    QButtonGroup* tf_button_group = nullptr;
    QWidget* chart_type_combo = nullptr;
    QToolButton* btn_candlestick = nullptr;
    QToolButton* btn_line = nullptr;
    QButtonGroup* chart_type_group = nullptr;
    DrawingPalette* drawing_popup = nullptr;
    DrawingButtons* drawing_buttons = nullptr;  // the palette's own list
    // Indicators and chart tools.
    QComboBox* indicator_combo = nullptr;
    QToolButton* indicator_plugin_btn = nullptr;
    QPushButton* add_table_btn = nullptr;
    QLineEdit* offset_input = nullptr;
    // Right end of the top strip.
    QLabel* lock_timer_label = nullptr;
    QTimer* lock_countdown_timer = nullptr;
    QToolButton* help_btn = nullptr;
    QPushButton* settings_btn = nullptr;
    QAction* app_update_action = nullptr;
    QWidget* level_container = nullptr;
    // Strategy row and replay controls.
    QComboBox* strategy_dropdown = nullptr;
    QPushButton* edit_strategy_btn = nullptr;
    QPushButton* btn_auto_trade = nullptr;
    // The strategy row's own line, under it: why an entry that fired was not placed.
    QLabel* strategy_refusal_line = nullptr;
    QPushButton* rewind_btn = nullptr;
    detail::LevelStartGuidedButton* run_pause_btn = nullptr;
    QPushButton* forward_btn = nullptr;
    QLabel* speed_label = nullptr;
    QLabel* speed_value_label = nullptr;
    QSlider* speed_slider = nullptr;
    // The replay controls' overlay over the chart area.
    QWidget* replay_overlay = nullptr;
    // Order strip and wallet.
    detail::LevelStartGuidedButton* btn_buy = nullptr;
    detail::LevelStartGuidedButton* btn_sell = nullptr;
    QPushButton* btn_lot_minus = nullptr;
    QPushButton* btn_lot_plus = nullptr;
    QMenu* wallet_menu = nullptr;
    QLabel* wallet_lock_label = nullptr;
    QDoubleSpinBox* lot_size_input = nullptr;
    QToolButton* btn_wallet = nullptr;
    // Training overlays.
    QWidget* reaction_status_overlay = nullptr;
    QLabel* psycho_timer_label = nullptr;
    QLabel* training_timer_label = nullptr;
    QToolButton* btn_training_manager = nullptr;
    // The bottom tabs and the level and fund-challenge bars above the charts.
    QTabWidget* tab_widget = nullptr;
    LevelTrainingStatusBar* level_status_bar = nullptr;
    FundChallengeStatusBar* fund_challenge_status_bar = nullptr;
    // The panels of the trading area: the account bar, whose cards the layout places in the strip,
    // and the positions table, the history tables and the statistics page, placed as tabs.
    AccountBar* account_bar = nullptr;
    PositionsPanel* positions_panel = nullptr;
    HistoryPanel* history_panel = nullptr;
    StatsPanel* stats_panel = nullptr;

    // The replay controls overlay's placement: one queued at a time; placements done so far.
    bool _replay_position_pending = false;
    long long _replay_overlay_placements = 0;
};

}  // namespace tessaro
