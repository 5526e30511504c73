// The first tab, "Hiển thị": the appearance group with its candle presets, the time display, the
// data mode and the chart details, with the level rule of the hide-labels box.

#include "settings/settings_dialog.h"

#include "platform/ini/ini_file.h"
#include "settings/settings_dialog_host.h"
#include "settings/settings_dialog_p.h"
#include "support/themes.h"
#include "support/ui_text.h"
#include "widgets/readable_colour.h"
#include "widgets/whole_content_scroll_area.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaro {

namespace {

const QString DEFAULT_PRESET = QStringLiteral("TradingView Classic");
// Below this level of level training the chart's labels and axes are hidden.
constexpr long long HIDE_LABELS_UNTIL_LEVEL = 3;
constexpr int SWATCH_SPACING = 10;
constexpr int BOX_SPACING = 8;

struct PresetRow {
    const char* name;
    const char* up;
    const char* down;
};
constexpr PresetRow CANDLE_PRESETS[] = {
    {"TradingView Classic", "#26a69a", "#ef5350"}, {"Traditional Bright", "#00c853", "#f44336"},
    {"Clean Green/Red", "#4caf50", "#e53935"},     {"Soft Pastel", "#66bb6a", "#ef9a9a"},
    {"High Contrast", "#00e676", "#ff1744"},       {"Blue & Orange", "#2196f3", "#ff9800"},
    {"Black & White", "#ffffff", "#000000"},
};

// A swatch's words read on the colour it shows, whichever colour that is (a preset's, or the one
// the trader picked in a tool): black or white, or, where neither reads, on the colour's nearest
// shade framed by the colour itself.
QString swatch_style(const QString& colour) {
    const SwatchLook look = swatch_look(QColor(colour));
    const QString fill = look.frame ? look.fill.name() : colour;
    const QString border = look.frame ? QStringLiteral("2px solid ") + look.frame->name() : QStringLiteral("1px solid #555");
    return QStringLiteral("background-color: ") + fill + QStringLiteral("; color: ") + look.text.name() +
           QStringLiteral("; font-weight: bold; border: ") + border + QStringLiteral("; padding: 6px;");
}

}  // namespace

void SettingsDialog::on_candle_preset_changed(const QString& preset_name) {
    const auto it = std::find_if(candle_presets.begin(), candle_presets.end(),
                                 [&](const auto& entry) { return entry.first == preset_name; });
    if (it == candle_presets.end()) return;
    _show_candle_colours(it->second.up, it->second.down);
}

void SettingsDialog::_show_candle_colours(const QString& up, const QString& down) {
    candle_up_color = QColor(up);
    candle_down_color = QColor(down);
    candle_up_button->setStyleSheet(swatch_style(up));
    candle_down_button->setStyleSheet(swatch_style(down));
}

void SettingsDialog::build_appearance_group(QVBoxLayout* visual_layout) {
    auto* group_theme = new QGroupBox(detail::literal_ampersands(ui_text("Giao diện & Màu sắc")));
    auto* form_theme = new QFormLayout;

    theme_combo = new QComboBox;
    for (const ThemeEntry& entry : THEMES)
        theme_combo->addItem(QString::fromUtf8(entry.name.data(), qsizetype(entry.name.size())));
    theme_combo->setCurrentText(read_text(detail::SETTINGS, QStringLiteral("theme"), QStringLiteral("Mint Minimal")));
    form_theme->addRow(ui_text("Chủ đề:"), theme_combo);

    language_combo = new QComboBox;
    language_combo->addItem(ui_text("Tiếng Việt"), QStringLiteral("vi"));
    language_combo->addItem(QStringLiteral("English"), QStringLiteral("en"));
    _initial_ui_language = read_text(detail::SETTINGS, QStringLiteral("ui_language"), QStringLiteral("vi")).toLower();
    language_combo->setCurrentIndex(std::max(0, language_combo->findData(_initial_ui_language)));
    form_theme->addRow(ui_text("Ngôn ngữ giao diện:"), language_combo);

    candle_presets.clear();
    for (const PresetRow& row : CANDLE_PRESETS)
        candle_presets.emplace_back(QString::fromUtf8(row.name), CandlePreset{QString::fromUtf8(row.up), QString::fromUtf8(row.down)});
    candle_preset_combo = new QComboBox;
    for (const auto& entry : candle_presets) candle_preset_combo->addItem(entry.first);

    auto* hbox_candles = new QHBoxLayout;
    hbox_candles->setSpacing(SWATCH_SPACING);
    candle_up_button = new QPushButton(ui_text("Nến Tăng ↑"));
    candle_down_button = new QPushButton(ui_text("Nến Giảm ↓"));
    candle_up_button->setEnabled(false);
    candle_down_button->setEnabled(false);
    hbox_candles->addWidget(candle_up_button);
    hbox_candles->addWidget(candle_down_button);

    connect(candle_preset_combo, &QComboBox::currentTextChanged, this, &SettingsDialog::on_candle_preset_changed);
    QString saved_preset = read_text(detail::SETTINGS, QStringLiteral("candle_preset_name"), DEFAULT_PRESET);
    if (std::none_of(candle_presets.begin(), candle_presets.end(), [&](const auto& e) { return e.first == saved_preset; }))
        saved_preset = DEFAULT_PRESET;
    candle_preset_combo->setCurrentText(saved_preset);
    // Also when the selection did not move, so the swatches and both colours are always set.
    on_candle_preset_changed(saved_preset);
    // The swatches show the colours the candles have (the charts' own when none is stored), which
    // need not be the preset's: until a preset is picked, an Apply, or a tool that applies, with
    // nothing changed changes no candle.
    const QString up = read_text(detail::SETTINGS, QStringLiteral("candle_up_color"), QStringLiteral("green"));
    const QString down = read_text(detail::SETTINGS, QStringLiteral("candle_down_color"), QStringLiteral("red"));
    if (QColor(up).isValid() && QColor(down).isValid()) _show_candle_colours(up, down);
    // Picking the preset the box shows applies it as well: its colours need not be the ones shown.
    connect(candle_preset_combo, &QComboBox::activated, this,
            [this](int index) { on_candle_preset_changed(candle_preset_combo->itemText(index)); });

    form_theme->addRow(ui_text("Bộ màu nến:"), candle_preset_combo);
    form_theme->addRow(ui_text("Xem trước màu:"), hbox_candles);
    group_theme->setLayout(form_theme);
    visual_layout->addWidget(group_theme);
}

void SettingsDialog::build_display_tab(QTabWidget* tabs, QWidget* tab_visual, QVBoxLayout* visual_layout) {
    const auto make_box = [this](const char* text, const char* key, bool fallback) {
        auto* box = new QCheckBox(detail::literal_ampersands(ui_text(text)));
        box->setChecked(read_bool(detail::SETTINGS, QString::fromLatin1(key), fallback));
        return box;
    };

    auto* group_time = new QGroupBox(ui_text("Thời gian hiển thị"));
    auto* time_layout = new QVBoxLayout;
    time_layout->setSpacing(BOX_SPACING);
    vietnam_time_checkbox = make_box("Hiển thị dữ liệu theo giờ Việt Nam", "display_vietnam_time", true);
    time_layout->addWidget(vietnam_time_checkbox);
    // Unstored, the box shows what the charts show (no shading): an Apply that changed nothing
    // switches no shading on.
    show_sessions_checkbox = make_box("Hiển thị màu nền các phiên giao dịch (Á, Âu, Mỹ)", "show_sessions", false);
    time_layout->addWidget(show_sessions_checkbox);
    auto* note_label = new QLabel(ui_text("Thay đổi này yêu cầu khởi động lại ứng dụng để có hiệu lực."));
    note_label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 9pt; font-style: italic;").arg(readable_on_window(*this, "#666666")));
    note_label->setWordWrap(true);
    time_layout->addWidget(note_label);
    group_time->setLayout(time_layout);
    visual_layout->addWidget(group_time);

    auto* group_data = new QGroupBox(ui_text("Chế độ dữ liệu"));
    auto* data_form = new QFormLayout;
    data_mode_combo = new QComboBox;
    data_mode_combo->addItem(ui_text("Tự động (khuyên dùng)"), QStringLiteral("auto"));
    data_mode_combo->addItem(ui_text("Toàn bộ dữ liệu trong RAM"), QStringLiteral("full"));
    data_mode_combo->addItem(ui_text("Tiết kiệm RAM / Windowed"), QStringLiteral("low_memory"));
    const QString saved_data_mode = read_text(detail::SETTINGS, QStringLiteral("data_mode"), QStringLiteral("auto")).toLower();
    data_mode_combo->setCurrentIndex(std::max(0, data_mode_combo->findData(saved_data_mode)));
    data_form->addRow(ui_text("Data mode:"), data_mode_combo);
    auto* data_note = new QLabel(ui_text(
        "Auto chỉ tải một cửa sổ tick khi file lớn; Full phù hợp file nhỏ. Thay đổi có hiệu lực ở lần tải file kế tiếp."));
    data_note->setWordWrap(true);
    data_note->setStyleSheet(QStringLiteral("color:%1; font-size:9pt;").arg(readable_on_window(*this, "#666666")));
    data_form->addRow(data_note);
    group_data->setLayout(data_form);
    visual_layout->addWidget(group_data);

    auto* group_display = new QGroupBox(ui_text("Chi tiết biểu đồ"));
    auto* vbox_display = new QVBoxLayout;
    vbox_display->setSpacing(BOX_SPACING);
    grid_checkbox = make_box("Lưới (Grid)", "show_grid", true);
    volume_checkbox = make_box("Volume", "show_volume", true);
    ask_line_checkbox = make_box("Đường Ask (Mua)", "show_ask_line", true);
    close_line_checkbox = make_box("Đường Bid (Bán)", "show_close_line", true);
    trade_history_checkbox = make_box("Lịch sử lệnh trên chart", "show_trade_history", true);
    color_filter_checkbox = make_box("Hiện filter màu SL/TP(của đương lịch sử)", "show_color_filter", true);
    sound_checkbox = make_box("Âm thanh hệ thống (Hiệu ứng & Cảnh báo)", "enable_sound", true);
    hide_labels_axes_checkbox = new QCheckBox(detail::literal_ampersands(ui_text("Ẩn Labels & Axes (OHLC cuối + Trục giá + Trục thời gian)")));
    // The green where it reads on the dialog's ground, else its nearest shade that does.
    hide_labels_axes_checkbox->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold;").arg(readable_on_window(*this, "#2e7d32")));
    bool hide_value = read_bool(detail::SETTINGS, QStringLiteral("hide_labels_axes"), false);
    if (backtest_app && backtest_app->level_based_training() && current_level() < HIDE_LABELS_UNTIL_LEVEL)
        hide_value = true;
    hide_labels_axes_checkbox->setChecked(hide_value);
    for (QCheckBox* cb : {grid_checkbox, volume_checkbox, ask_line_checkbox, close_line_checkbox, trade_history_checkbox,
                          color_filter_checkbox, hide_labels_axes_checkbox, sound_checkbox})
        vbox_display->addWidget(cb);
    group_display->setLayout(vbox_display);
    visual_layout->addWidget(group_display);
    visual_layout->addStretch();
    // The tab is taller than the dialog a 768 px screen leaves: it scrolls there rather than
    // squeezing its last check boxes.
    tabs->addTab(new WholeContentScrollArea(tab_visual), ui_text("Hiển thị"));
}

}  // namespace tessaro
