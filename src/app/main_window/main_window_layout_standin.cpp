// A stand-in for the main window's layout until the layout area lands: the controls that the
// core's steps (theme, keyboard, lot size, columns, wallet, settings button) address, under the
// layout's names and object names, in a plain arrangement.

#include "app/constants.h"
#include "app/main_window.h"
#include "support/ui_text.h"
#include "widgets/empty_state_table_widget.h"
#include "widgets/replay_speed_slider.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// Builds the window's central widget in one pass: a toolbar strip on top, and below it a vertical
// splitter with the chart area over the trading panel. The setup stores the controls in the
// window's own members, so code that reads those members must run after it. Only the settings
// button and the speed slider are wired to window methods here. The helper in the unnamed
// namespace frames a control with its caption, and the constants fix the table widths and the
// order of the timeframe buttons.
inline constexpr int POSITIONS_COLUMNS = 12;
inline constexpr int HISTORY_COLUMNS = 18;
inline constexpr int STATS_COLUMNS = 2;
inline constexpr std::array<const char*, 10> TIMEFRAMES{"M1", "M2", "M5", "M15", "M30", "H1", "H4", "H7", "D1", "W"};

// Adding the control to the row reparents it to the group, whatever parent it was created with, so
// the frame then owns both the caption and the control. The caption is read as Latin-1, so
// accented Vietnamese text would come out garbled.
QFrame* control_group(const char* caption, QWidget* control, QWidget* parent) {
    auto* group = new QFrame(parent);
    group->setObjectName(QStringLiteral("topControlGroup"));
    auto* row = new QHBoxLayout(group);
    row->setContentsMargins(6, 2, 6, 2);
    auto* label = new QLabel(QString::fromLatin1(caption), group);
    label->setObjectName(QStringLiteral("topControlCaption"));
    row->addWidget(label);
    row->addWidget(control);
    return group;
}

}  // namespace

// Everything hangs off one central widget that is installed last, and the window owns it from then
// on.
void VavororeZiz::setup_ui() {
    auto* central = new QWidget(this);
    auto* main_layout = new QVBoxLayout(central);
    main_layout->setContentsMargins(4, 4, 4, 4);

    toolbar = new QFrame(central);
    toolbar->setObjectName(QStringLiteral("toolbar"));
    auto* toolbar_layout = new QHBoxLayout(toolbar);
    file_combo = new QComboBox(toolbar);
    file_combo->setObjectName(QStringLiteral("topDataSelector"));
    file_combo->setMinimumWidth(160);
    toolbar_layout->addWidget(control_group("DATA", file_combo, toolbar));
    start_date_edit = new QDateTimeEdit(toolbar);
    start_date_edit->setObjectName(QStringLiteral("topReplayDate"));
    start_date_edit->setCalendarPopup(true);
    toolbar_layout->addWidget(control_group("REPLAY", start_date_edit, toolbar));
    update_chart_btn = new QPushButton(ui_text("Cập nhật"), toolbar);
    update_chart_btn->setObjectName(QStringLiteral("topUpdateButton"));
    toolbar_layout->addWidget(update_chart_btn);
    // Exclusive: checking one timeframe unchecks the one before it. None is checked here.
    tf_button_group = new QButtonGroup(this);
    tf_button_group->setExclusive(true);
    for (const char* code : TIMEFRAMES) {
        auto* button = new QPushButton(ui_text(QString::fromLatin1(code)), toolbar);
        button->setCheckable(true);
        button->setFixedWidth(42);
        tf_button_group->addButton(button);
        toolbar_layout->addWidget(button);
    }
    // Takes the strip's spare width, which pushes the settings button to the right end.
    toolbar_layout->addStretch(1);
    settings_btn = new QPushButton(ui_text("Cài đặt"), toolbar);
    connect(settings_btn, &QPushButton::clicked, this, [this] { open_settings_dialog(); });
    toolbar_layout->addWidget(settings_btn);
    main_layout->addWidget(toolbar);

    auto* splitter = new QSplitter(Qt::Vertical, central);
    mdi_area = new QMdiArea(splitter);
    trading_panel = new QFrame(splitter);
    trading_panel->setObjectName(QStringLiteral("trading_panel"));
    auto* trading_layout = new QVBoxLayout(trading_panel);
    auto* controls = new QHBoxLayout();
    speed_slider = new detail::ReplaySpeedSlider(Qt::Horizontal, trading_panel);
    speed_slider->setRange(1, SPEED_MAX);
    speed_slider->setFixedWidth(160);
    // Connected after the range is set, so a value moved by the new range does not reach
    // update_speed.
    connect(speed_slider, &QSlider::valueChanged, this, [this](int value) { update_speed(value); });
    controls->addWidget(speed_slider);
    lot_size_input = new QDoubleSpinBox(trading_panel);
    const auto [step, decimals] = lot_step_spec();
    // Decimals come before the range and value, because the box rounds both to its current
    // decimals: at the default two, a step of 0.001 would give a minimum of 0.
    lot_size_input->setDecimals(decimals);
    lot_size_input->setSingleStep(step);
    // The minimum is one step, so a zero lot cannot be entered.
    lot_size_input->setRange(step, LOT_MAX);
    // Starts at 0.1 lot, or at one step where that is larger: a step of 0.01 gives 0.1, a step of
    // 1 gives 1.
    lot_size_input->setValue(std::max(step, 0.1));
    lot_size_input->setFixedSize(82, 34);
    lot_size_input->setButtonSymbols(QAbstractSpinBox::NoButtons);
    lot_size_input->setAlignment(Qt::AlignCenter);
    lot_size_input->setSuffix(ui_text(" lot"));
    controls->addWidget(lot_size_input);
    btn_wallet = new QPushButton(QStringLiteral("¤"), trading_panel);
    controls->addWidget(btn_wallet);
    controls->addStretch(1);
    trading_layout->addLayout(controls);

    tab_widget = new QTabWidget(trading_panel);
    positions_table = new EmptyStateTableWidget(tab_widget, 1);
    positions_table->setColumnCount(POSITIONS_COLUMNS);
    history_table = new EmptyStateTableWidget(tab_widget);
    history_table->setColumnCount(HISTORY_COLUMNS);
    stats_table = new QTableWidget(tab_widget);
    stats_table->setColumnCount(STATS_COLUMNS);
    tab_widget->addTab(positions_table, ui_text("Vị thế"));
    tab_widget->addTab(history_table, ui_text("Lịch sử"));
    tab_widget->addTab(stats_table, ui_text("Thống kê"));
    trading_layout->addWidget(tab_widget);

    splitter->addWidget(mdi_area);
    splitter->addWidget(trading_panel);
    // Sizes follow the order in which the widgets were added, charts first. The splitter scales
    // them to its real height, so about 510 px would split into roughly 350 and 160.
    splitter->setSizes({700, 320});
    // The stretch of 1 gives the splitter the window's spare height, while the toolbar has none.
    main_layout->addWidget(splitter, 1);
    setCentralWidget(central);
}

}  // namespace tessaro
