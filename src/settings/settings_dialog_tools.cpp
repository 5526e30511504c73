// The third tab, "Công cụ & Dữ liệu": shortcuts into the main window's data tools, the working
// folder, and the reset zone. Every button but the configuration reset also accepts the dialog.

#include "settings/settings_dialog.h"

#include "platform/html/html_entities.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/folders.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QPalette>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// The tab is two framed groups stacked in one column: a grid of data shortcuts with the working
// folder under them, and a column of reset buttons. Clicks go either to the host behind
// `backtest_app`, which may be null and is tested before each use, or to the dialog's own reset
// methods. Most buttons do their work in a first slot and accept in a second. The data centre
// button reverses this, accepting first and opening the centre later, and the configuration reset
// has no accepting slot because its method decides whether to close.
constexpr int GRID_MARGIN = 10;
constexpr int GRID_SPACING = 12;
constexpr int DATA_BUTTON_HEIGHT = 30;
constexpr int EXPORT_BUTTON_HEIGHT = 25;
constexpr int DATA_BUTTON_MIN_WIDTH = 180;
constexpr int RESET_SPACING = 5;

const char* const DOWNLOAD_STYLE =
    "QPushButton { background-color: #1976D2; color: white; border: none; border-radius: 8px; "
    "padding: 3px 8px; font-weight: bold; font-size: 13px; }\n"
    "QPushButton:hover { background-color: #1565C0; }\n"
    "QPushButton:pressed { background-color: #0D47A1; }";
const char* const DATA_CENTER_STYLE =
    "QPushButton { background-color: #00796B; color: white; border: none; border-radius: 8px; "
    "padding: 3px 8px; font-weight: bold; font-size: 13px; }\n"
    "QPushButton:hover { background-color: #00695C; }\n"
    "QPushButton:pressed { background-color: #004D40; }";
const char* const EXPORT_STYLE =
    "QPushButton { background-color: #8e24aa; color: white; border: none; border-radius: 10px; "
    "padding: 1px 2px; font-weight: bold; font-size: 14px; }\n"
    "QPushButton:hover { background-color: #00b140; }\n"
    "QPushButton:pressed { background-color: #009624; }";
const char* const RESET_STYLE =
    "QPushButton { background-color: #d32f2f; color: white; font-weight: bold; border-radius: 6px; padding: 8px; }\n"
    "QPushButton:hover { background-color: #c62828; }\n"
    "QPushButton:pressed { background-color: #b71c1c; }";
const char* const RESET_CONFIG_STYLE =
    "QPushButton { background-color: #b45309; color: white; font-weight: bold; border-radius: 6px; padding: 8px; }\n"
    "QPushButton:hover { background-color: #92400e; }\n"
    "QPushButton:pressed { background-color: #78350f; }";
// The group's frame and title: "%1" the title's red (or its nearest shade that reads on the
// dialog's ground), "%2" the frame.
const char* const RESET_GROUP_STYLE =
    "QGroupBox { border: 1px solid %2; color: %1; font-weight: bold; padding-top: 25px; "
    "padding-bottom: 10px; margin-top: 10px; }";
constexpr const char* RESET_TITLE_RED = "#d32f2f";
constexpr const char* RESET_FRAME_LIGHT = "#ffcccc";
// On a dark ground the light frame glares: the title's red, half blended into the ground.
constexpr double DARK_FRAME_ALPHA = 0.55;

// The button is created without a parent; it gets one when the grid holding it is set on its
// group. The style text is read as Latin-1, so it has to stay plain ASCII, while label and tooltip
// pass through `ui_text` and may hold Vietnamese.
QPushButton* data_button(const char* label, const char* tooltip, int height, const char* style) {
    auto* button = new QPushButton(ui_text(label));
    button->setCursor(Qt::PointingHandCursor);
    button->setToolTip(ui_text(tooltip));
    button->setFixedHeight(height);
    button->setMinimumWidth(DATA_BUTTON_MIN_WIDTH);
    button->setStyleSheet(QString::fromLatin1(style));
    return button;
}

}  // namespace

void SettingsDialog::_open_tessaro_data_center() {
    accept();
    // The data centre opens from the event loop, once this click has been handled.
    SettingsDialogHost* host = backtest_app;
    // The lambda takes the host pointer by value and does not read the dialog's member when it
    // fires. The timer is bound to the dialog, so Qt drops the call if the dialog is destroyed
    // before the event loop runs again.
    QTimer::singleShot(0, this, [host] {
        if (host) host->show_tessaro_data_center();
    });
}

// Meant to run once per dialog, since it fills the three reset button members. The host pointer
// should already be set: it decides below where the folder text comes from.
void SettingsDialog::build_tools_tab(QTabWidget* tabs) {
    auto* tab_tools = new QWidget;
    auto* tools_layout = new QVBoxLayout(tab_tools);
    tools_layout->setSpacing(detail::TAB_SPACING);

    // Qt takes an ampersand in a group title, button or tab label as a shortcut mark, so the texts
    // containing one go through `literal_ampersands`. Those without one, such as the reset group's
    // title, are passed as they are.
    auto* group_data = new QGroupBox(detail::literal_ampersands(ui_text("Dữ liệu & Báo cáo")));
    auto* grid_data = new QGridLayout;
    grid_data->setContentsMargins(GRID_MARGIN, GRID_MARGIN, GRID_MARGIN, GRID_MARGIN);
    grid_data->setSpacing(GRID_SPACING);

    // Slots of one signal run in connection order: the tool returns before the dialog accepts.
    QPushButton* btn_download = data_button(" Thêm File Từ Máy", "Thêm dữ liệu CSV / Parquet có sẵn trên máy",
                                            DATA_BUTTON_HEIGHT, DOWNLOAD_STYLE);
    // Without a host this slot does nothing, and the dialog still accepts through the next
    // connection.
    connect(btn_download, &QPushButton::clicked, this, [this] {
        if (backtest_app) backtest_app->download_file();
    });
    connect(btn_download, &QPushButton::clicked, this, &SettingsDialog::accept);
    QPushButton* btn_tessaro_data =
        data_button(" Tessaro Data", "Mở Data Center để tải / cập nhật dữ liệu trực tiếp từ Tessaro Data",
                    DATA_BUTTON_HEIGHT, DATA_CENTER_STYLE);
    // One connection is enough here, because the method accepts the dialog itself before it
    // schedules the data centre.
    connect(btn_tessaro_data, &QPushButton::clicked, this, [this] { _open_tessaro_data_center(); });
    QPushButton* btn_export = data_button(" Xuất Lịch Sử (Excel)", "Xuất toàn bộ lịch sử lệnh ra file Excel",
                                          EXPORT_BUTTON_HEIGHT, EXPORT_STYLE);
    connect(btn_export, &QPushButton::clicked, this, [this] {
        if (backtest_app) backtest_app->export_history();
    });
    connect(btn_export, &QPushButton::clicked, this, &SettingsDialog::accept);
    grid_data->addWidget(btn_download, 0, 0);
    grid_data->addWidget(btn_tessaro_data, 0, 1);
    // The last two numbers are row and column span: this button fills row 1 across both columns,
    // as the folder label does in row 2.
    grid_data->addWidget(btn_export, 1, 0, 1, 2);

    // The folder is outside text inside rich text: escaped, so "<" or "&" in a name show as written.
    const QString folder = backtest_app ? backtest_app->working_dir() : _load_or_ask_working_dir();
    auto* working_dir_label =
        new QLabel(ui_text(QStringLiteral("Thư mục dữ liệu: <b>") + ui_data(html::escape(folder, false)) + QStringLiteral("</b>")));
    // A long path wraps instead of widening the whole dialog.
    working_dir_label->setWordWrap(true);
    grid_data->addWidget(working_dir_label, 2, 0, 1, 2);
    group_data->setLayout(grid_data);
    tools_layout->addWidget(group_data);

    auto* group_reset = new QGroupBox(ui_text("Vùng dữ liệu (Thao tác thận trọng)"));
    {
        const QColor ground = palette().color(QPalette::Window);
        QColor frame(QString::fromLatin1(RESET_FRAME_LIGHT));
        // Lightness runs from 0 to 1. A window colour of #303030 gives about 0.19 and takes the
        // blended red; #f0f0f0 gives about 0.94 and keeps the light frame.
        if (ground.lightnessF() < 0.5) {
            frame = QColor(QString::fromLatin1(RESET_TITLE_RED));
            frame.setAlphaF(DARK_FRAME_ALPHA);
        }
        // `name()` writes only "#rrggbb" and would lose the transparency, so a see-through frame
        // is spelled out. The light case gives "#ffcccc", the dark one "rgba(211, 47, 47, 0.55)".
        const QString frame_text = frame.alpha() == 255 ? frame.name()
                                                        : QStringLiteral("rgba(%1, %2, %3, %4)")
                                                              .arg(frame.red()).arg(frame.green()).arg(frame.blue())
                                                              .arg(frame.alphaF(), 0, 'f', 2);
        // Both values go into one `arg` call in the order of the placeholders: title colour first,
        // frame second. Swapping them would colour the border as the title and the title as the
        // border.
        group_reset->setStyleSheet(
            QString::fromLatin1(RESET_GROUP_STYLE).arg(readable_on_window(*this, RESET_TITLE_RED), frame_text));
    }
    auto* vbox_reset = new QVBoxLayout;
    vbox_reset->setSpacing(RESET_SPACING);
    vbox_reset->setContentsMargins(10, 0, 10, 10);

    reset_full_btn = new QPushButton(ui_text("⚠ RESET TOÀN BỘ DỮ LIỆU FILE NÀY"));
    reset_full_btn->setToolTip(ui_text("Xóa dữ liệu lịch sử, vốn, thông tin giao dịch"));
    reset_full_btn->setStyleSheet(QString::fromLatin1(RESET_STYLE));
    connect(reset_full_btn, &QPushButton::clicked, this, [this] { reset_current_symbol_completely(); });
    // This runs after the reset method returns, whether the user confirmed, declined or got an
    // error message, so the dialog closes in each case.
    connect(reset_full_btn, &QPushButton::clicked, this, &SettingsDialog::accept);
    vbox_reset->addWidget(reset_full_btn);

    reset_survey_btn = new QPushButton(detail::literal_ampersands(ui_text("⚠ Reset & Trả lời lại Khảo sát")));
    reset_survey_btn->setCursor(Qt::PointingHandCursor);
    reset_survey_btn->setToolTip(ui_text("Xóa profile hiện tại và mở lại bảng khảo sát ban đầu, phân lại nhóm mới"));
    reset_survey_btn->setStyleSheet(QString::fromLatin1(RESET_STYLE));
    connect(reset_survey_btn, &QPushButton::clicked, this, [this] { reset_and_resurvey(); });
    // After a confirmed reset the method has already called `accept()`, and this is the second
    // call. When the user declines, it is the only one.
    connect(reset_survey_btn, &QPushButton::clicked, this, &SettingsDialog::accept);
    vbox_reset->addWidget(reset_survey_btn);

    // One slot only: a confirmed reset closes the dialog itself, backing out keeps it open.
    reset_app_config_btn = new QPushButton(ui_text("🧹 RESET TOÀN BỘ CONFIG ỨNG DỤNG"));
    reset_app_config_btn->setCursor(Qt::PointingHandCursor);
    reset_app_config_btn->setToolTip(ui_text(
        "Đưa toàn bộ cài đặt/trạng thái đã lưu của ứng dụng về mặc định, nhưng giữ nguyên Data, các Setup."));
    reset_app_config_btn->setStyleSheet(QString::fromLatin1(RESET_CONFIG_STYLE));
    // A completed reset ends in `reject()`, not `accept()`. Adding an accepting slot here, as on
    // the buttons above, would also close the dialog when the user backs out.
    connect(reset_app_config_btn, &QPushButton::clicked, this,
            [this] { reset_all_app_config_preserve_data_setup_account(); });
    vbox_reset->addWidget(reset_app_config_btn);

    group_reset->setLayout(vbox_reset);
    tools_layout->addWidget(group_reset);
    // The stretch takes the spare height, so both groups stay at their natural size at the top.
    tools_layout->addStretch();
    // The page had no parent until now; the tab widget takes ownership of it, and with it of
    // everything laid out inside.
    tabs->addTab(tab_tools, detail::literal_ampersands(ui_text("Công cụ & Dữ liệu")));
}

}  // namespace tessaro
