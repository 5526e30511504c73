// The dialog's frame and its first two tabs: what a fresh dialog shows, how stored values select
// the controls, the level rule of the hide-labels box and the reads that fall back.

#include "settings/dialog_fixtures.h"

#include "widgets/readable_colour.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QVBoxLayout>

namespace tessaro::test {
namespace {

QTabWidget* tabs_of(SettingsDialog& d) { return d.findChild<QTabWidget*>(); }

QStringList visible_tab_titles(SettingsDialog& d) {
    QStringList titles;
    QTabWidget* tabs = tabs_of(d);
    for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i) && tabs->isTabEnabled(i)) titles << tabs->tabText(i).replace("&&", "&");
    return titles;
}

using DialogFrame = DialogTest;

TEST_F(DialogFrame, ThreeReachableTabsAndTheButtonRow) {
    SettingsDialog& d = make();
    EXPECT_EQ(d.windowTitle(), QString::fromUtf8("Cài đặt & Công cụ hệ thống"));
    EXPECT_EQ(d.minimumSize(), QSize(550, 680));
    EXPECT_EQ(visible_tab_titles(d), QStringList({"Hiển thị", "Cấu hình Giao dịch", "Công cụ & Dữ liệu"}));
    QTabWidget* tabs = tabs_of(d);
    ASSERT_EQ(tabs->count(), 4);
    EXPECT_EQ(tabs->widget(3), d.tab_fund);
    EXPECT_EQ(tabs->tabText(3), QString::fromUtf8("Luyện Thi Quỹ"));
    EXPECT_EQ(tabs->currentIndex(), 0);

    auto* box = d.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QStringList buttons;
    for (QAbstractButton* b : box->buttons()) buttons << b->text() + "/" + QString::number(box->buttonRole(b));
    buttons.sort();
    EXPECT_EQ(buttons, QStringList({"Hủy bỏ/1", "Preview/3", "Áp dụng/0"}));
    const QList<QAbstractButton*> all = box->buttons();
    auto* apply = qobject_cast<QPushButton*>(*std::find_if(
        all.begin(), all.end(), [&](QAbstractButton* b) { return box->buttonRole(b) == QDialogButtonBox::AcceptRole; }));
    EXPECT_TRUE(apply->isDefault());
    // Its fill is the theme's confirm look, which every dialog's confirming button takes.
    EXPECT_EQ(apply->styleSheet(), "font-weight: bold;");
    EXPECT_EQ(d.preview_btn->text(), "Preview");
    // Shown, Apply stays the button Enter presses (and so keeps the confirm look).
    d.show();
    QApplication::processEvents();
    EXPECT_TRUE(apply->isDefault());
    EXPECT_FALSE(d.candle_up_button->isDefault());

    d.preview_btn->click();
    apply->click();
    // The commit closes the dialog from the event loop, after its per-chart step.
    EXPECT_EQ(d.result(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return d.result() == QDialog::Accepted; }, 2000));
}

TEST_F(DialogFrame, EnglishTranslatesEverythingButPreview) {
    set_ui_language("en");
    SettingsDialog& d = make();
    EXPECT_EQ(d.windowTitle(), "System Settings & Tools");
    EXPECT_EQ(visible_tab_titles(d), QStringList({"Display", "Trading Settings", "Tools & Data"}));
    EXPECT_EQ(d.preview_btn->text(), "Preview");
    EXPECT_EQ(d.language_combo->itemText(0), "Vietnamese");
    QStringList durations;
    for (int i = 0; i < d.training_duration_combo->count(); ++i)
        durations << d.training_duration_combo->itemText(i) + "=" + d.training_duration_combo->itemData(i).toString();
    EXPECT_EQ(durations.front(), QString::fromUtf8("10 min=10 phút"));
    EXPECT_EQ(durations.back(), QString::fromUtf8("60 min=60 phút"));
    EXPECT_EQ(d.training_duration_combo->currentIndex(), 4);
}

TEST_F(DialogFrame, DefaultsWithNothingStored) {
    SettingsDialog& d = make();
    EXPECT_EQ(d.theme_combo->currentText(), "Mint Minimal");
    EXPECT_EQ(d.language_combo->currentText(), QString::fromUtf8("Tiếng Việt"));
    EXPECT_EQ(d._initial_ui_language, "vi");
    EXPECT_EQ(d.candle_preset_combo->currentText(), "TradingView Classic");
    // The colours and the sessions shading the charts show while nothing is stored, so that an
    // Apply that changed nothing changes neither.
    EXPECT_EQ(d.candle_up_color, QColor("green"));
    EXPECT_EQ(d.candle_down_color, QColor("red"));
    EXPECT_EQ(d.old_theme, "Mint Minimal");
    EXPECT_TRUE(d.old_vietnam_time);
    for (QCheckBox* box : {d.vietnam_time_checkbox, d.grid_checkbox, d.volume_checkbox, d.ask_line_checkbox,
                           d.close_line_checkbox, d.trade_history_checkbox, d.color_filter_checkbox, d.sound_checkbox})
        EXPECT_TRUE(box->isChecked()) << box->text().toStdString();
    EXPECT_FALSE(d.show_sessions_checkbox->isChecked());
    EXPECT_FALSE(d.hide_labels_axes_checkbox->isChecked());
    EXPECT_EQ(d.data_mode_combo->currentText(), QString::fromUtf8("Tự động (khuyên dùng)"));

    EXPECT_EQ(d.currency_combo->currentText(), "USD");
    EXPECT_EQ(d.rate_input->text(), "1.000000");
    EXPECT_FALSE(d.rate_input->isEnabled());
    EXPECT_EQ(d.leverage_combo->currentText(), "500");
    EXPECT_FALSE(d.mini_lot_checkbox->isChecked());
    EXPECT_FALSE(d.one_click_trading_checkbox->isChecked());
    EXPECT_FALSE(d.tplus2_checkbox->isChecked());
    EXPECT_TRUE(d.lock_funding_checkbox->isChecked());
    EXPECT_FALSE(d.level_training_checkbox->isChecked());
    EXPECT_TRUE(d.training_normal->isChecked());
    EXPECT_FALSE(d.random_jump_checkbox->isChecked());
}

// Each preset's swatches show its colours with their words in black or white, whichever reads
// better on the colour (white on the preset reds read at 3.3 to 4.0:1); a colour on which
// neither reads (a full red would not; a mid grey does) is framed around its nearest readable
// shade.
TEST_F(DialogFrame, CandlePresetSwatches) {
    struct Row {
        const char* preset;
        const char* up_text;
        const char* down_text;
    };
    const Row rows[] = {
        {"TradingView Classic", "#000000", "#000000"}, {"Traditional Bright", "#000000", "#000000"},
        {"Clean Green/Red", "#000000", "#000000"},     {"Soft Pastel", "#000000", "#000000"},
        {"High Contrast", "#000000", "#000000"},       {"Blue & Orange", "#000000", "#000000"},
        {"Black & White", "#000000", "#ffffff"},
    };
    SettingsDialog& d = make();
    ASSERT_EQ(d.candle_preset_combo->count(), 7);
    const auto style = [](const QString& colour, const char* text, const QString& border = "1px solid #555") {
        return "background-color: " + colour + "; color: " + text + "; font-weight: bold; border: " + border +
               "; padding: 6px;";
    };
    for (int i = 0; i < 7; ++i) {
        const Row& row = rows[i];
        EXPECT_EQ(d.candle_preset_combo->itemText(i), row.preset);
        // Picked as the trader picks it, the shown first one included.
        d.candle_preset_combo->setCurrentIndex(i);
        emit d.candle_preset_combo->activated(i);
        const CandlePreset& colours = d.candle_presets[std::size_t(i)].second;
        EXPECT_EQ(d.candle_up_button->styleSheet(), style(colours.up, row.up_text)) << row.preset;
        EXPECT_EQ(d.candle_down_button->styleSheet(), style(colours.down, row.down_text)) << row.preset;
        EXPECT_EQ(d.candle_up_color, QColor(colours.up));
    }
    EXPECT_FALSE(d.candle_up_button->isEnabled());
    EXPECT_TRUE(host.ini.all_sections().empty());  // previewing stores nothing

    // Stored colours (the trader's own, or the charts' red when none is stored) take black words
    // on red (5.25:1; white reads 4.00:1); a mid grey takes its nearest readable shade framed in
    // its own.
    host.ini.clear();
    host.set("Settings", "candle_up_color", QStringLiteral("#ff0000"));
    host.set("Settings", "candle_down_color", QStringLiteral("#777777"));
    SettingsDialog& stored = make();
    EXPECT_EQ(stored.candle_up_button->styleSheet(), style("#ff0000", "#000000"));
    const SwatchLook grey = swatch_look(QColor("#777777"));
    ASSERT_TRUE(grey.frame.has_value());
    EXPECT_EQ(stored.candle_down_button->styleSheet(),
              style(grey.fill.name(), grey.text.name().toLatin1().constData(), "2px solid #777777"));
    EXPECT_GE(contrast_ratio(grey.fill, grey.text), READABLE_TEXT);
}

TEST_F(DialogFrame, StoredValuesSelectTheControls) {
    struct Row {
        const char* key;
        const char* stored;
        std::function<QString(SettingsDialog&)> shown;
        const char* expected;
    };
    const auto language = [](SettingsDialog& d) { return d.language_combo->currentData().toString() + "," + d._initial_ui_language; };
    const auto data_mode = [](SettingsDialog& d) { return d.data_mode_combo->currentData().toString(); };
    const auto theme = [](SettingsDialog& d) { return d.theme_combo->currentText(); };
    const auto preset = [](SettingsDialog& d) { return d.candle_preset_combo->currentText() + "," + d.candle_up_color.name(); };
    const auto leverage = [](SettingsDialog& d) { return d.leverage_combo->currentText(); };
    const auto duration = [](SettingsDialog& d) { return QString::number(d.training_duration_combo->currentIndex()); };
    const Row rows[] = {
        {"ui_language", "EN", language, "en,en"},
        {"ui_language", " en", language, "vi, en"},
        {"ui_language", "", language, "vi,"},
        {"data_mode", "FULL", data_mode, "full"},
        {"data_mode", "Low_Memory", data_mode, "low_memory"},
        {"data_mode", "windowed", data_mode, "auto"},
        {"data_mode", "", data_mode, "auto"},
        {"theme", "Ocean Mist", theme, "Ocean Mist"},
        {"theme", "ocean mist", theme, "Midnight"},
        {"theme", "Neon", theme, "Midnight"},
        // The swatches show the colours stored (the charts' own here), whichever preset is named.
        {"candle_preset_name", "Soft Pastel", preset, "Soft Pastel,#008000"},
        {"candle_preset_name", "Unknown", preset, "TradingView Classic,#008000"},
        {"candle_up_color", "#66bb6a", preset, "TradingView Classic,#66bb6a"},
        {"leverage", "7", leverage, "1"},
        {"leverage", "2000", leverage, "2000"},
        {"training_duration", "45 phút", duration, "5"},
        {"training_duration", "45 min", duration, "0"},
    };
    for (const Row& row : rows) {
        host.ini.clear();
        host.set("Settings", row.key, QString::fromUtf8(row.stored));
        SettingsDialog& d = make();
        EXPECT_EQ(row.shown(d), QString::fromUtf8(row.expected)) << row.key << "=" << row.stored;
    }
}

TEST_F(DialogFrame, HideLabelsFollowsTheLevelRule) {
    struct Row {
        bool stored;
        bool training;
        std::optional<long long> level;
        bool expected;
    };
    const Row rows[] = {
        {false, true, 1, true},  {false, true, 2, true},  {false, true, 3, false}, {false, true, 6, false},
        {false, true, std::nullopt, true}, {false, false, 1, false}, {true, false, 6, true}, {true, true, 4, true},
    };
    for (const Row& row : rows) {
        host.set("Settings", "hide_labels_axes", row.stored ? "True" : "False");
        host.training = row.training;
        host.progress = UserProgress{row.level, 0, 0, 0};
        SettingsDialog& d = make();
        EXPECT_EQ(d.hide_labels_axes_checkbox->isChecked(), row.expected)
            << row.stored << row.training << row.level.value_or(-1);
        EXPECT_TRUE(d.hide_labels_axes_checkbox->isEnabled());
    }
}

TEST_F(DialogFrame, ChartDetailsListTheBoxesInOrder) {
    SettingsDialog& d = make();
    auto* layout = qobject_cast<QVBoxLayout*>(d.grid_checkbox->parentWidget()->layout());
    ASSERT_NE(layout, nullptr);
    std::vector<QWidget*> order;
    for (int i = 0; i < layout->count(); ++i) order.push_back(layout->itemAt(i)->widget());
    const std::vector<QWidget*> expected{d.grid_checkbox,          d.volume_checkbox,       d.ask_line_checkbox,
                                         d.close_line_checkbox,    d.trade_history_checkbox, d.color_filter_checkbox,
                                         d.hide_labels_axes_checkbox, d.sound_checkbox};
    EXPECT_EQ(order, expected);
}

TEST_F(DialogFrame, UnreadableStoredValuesFallBackAndAreReportedOnce) {
    host.set("Settings", "display_vietnam_time", "maybe");
    host.set("Settings", "show_grid", "sometimes");
    host.set("Settings", "lock_funding", "");
    host.set("Settings", "display_currency", "VND");
    host.set("Settings", "usd_to_vnd", "lots");
    host.training = true;
    host.progress.reset();
    testing::internal::CaptureStderr();
    SettingsDialog& d = make(false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(d.vietnam_time_checkbox->isChecked());
    EXPECT_TRUE(d.old_vietnam_time);
    EXPECT_TRUE(d.grid_checkbox->isChecked());
    EXPECT_TRUE(d.lock_funding_checkbox->isChecked());
    EXPECT_EQ(d.rate_input->text(), "26350.0");
    EXPECT_TRUE(d.hide_labels_axes_checkbox->isChecked());  // level 1 without progress
    for (const char* what : {"[Settings] display_vietnam_time", "[Settings] show_grid", "[Settings] lock_funding",
                             "[Settings] usd_to_vnd", "user_progress"}) {
        const std::string needle = std::string("không đọc được ") + what + " ";
        const auto first = err.find(needle);
        EXPECT_NE(first, std::string::npos) << what << "\n" << err;
        EXPECT_EQ(err.find(needle, first + 1), std::string::npos) << what << " reported twice";
    }
    // A dialog built only for its restrictions is complete and still applies them.
    EXPECT_TRUE(bool(d.lock_connection(d.hide_labels_axes_checkbox)));
    EXPECT_NE(d.preview_btn, nullptr);
}

using TradingTab = DialogTest;

TEST_F(TradingTab, RateFieldFollowsTheCurrency) {
    struct Row {
        const char* currency;
        const char* stored;  // null: no key
        const char* text;
        bool enabled;
    };
    const Row rows[] = {
        {"USD", "3", "1.000000", false}, {"VND", nullptr, "26350.0", true}, {"VND", "0", "26350.0", true},
        {"VND", "-4", "26350.0", true},  {"VND", "25000.0", "25000.0", true}, {"JPY", nullptr, "150.0", true},
        {"EUR", nullptr, "0.92", true},  {"CNY", nullptr, "7.25", true},
        // Stored as the field reads "7.2450"; shown with the place that makes it a text the field
        // takes, so opening and confirming keeps it.
        {"CNY", "7.245", "7.2450", true}, {"EUR", "0.925", "0.925", true}, {"VND", "25000.5", "25000.5", true},
    };
    for (const Row& row : rows) {
        host.ini.clear();
        host.set("Settings", "display_currency", row.currency);
        if (row.stored) host.set("Settings", "usd_to_" + QByteArray(row.currency).toLower(), row.stored);
        SettingsDialog& d = make();
        EXPECT_EQ(d.currency_combo->currentText(), row.currency);
        EXPECT_EQ(d.rate_input->text(), row.text) << row.currency;
        EXPECT_EQ(d.rate_input->isEnabled(), row.enabled) << row.currency;
    }
}

// A rate typed as its refusal asks ("7.2450") is saved in its shortest form and shown again, at the
// next opening, as a text the field takes: confirmed untouched, it saves the same rate, unrefused.
TEST_F(TradingTab, ARateTypedWithAFourthPlaceOpensAsATextTheFieldTakes) {
    host.set("Settings", "display_currency", "CNY");
    {
        SettingsDialog& d = make();
        d.rate_input->selectAll();
        QTest::keyClicks(d.rate_input, QStringLiteral("7.2450"));
        d.accept();
        EXPECT_EQ(host.ini.get("Settings", "usd_to_cny"), "7.245");
    }
    for (int opening = 0; opening < 2; ++opening) {
        SettingsDialog& d = make();
        EXPECT_EQ(d.rate_input->text(), "7.2450");
        EXPECT_EQ(d.rate_input->number(), 7.245);
        d.accept();
        EXPECT_TRUE(prompts->warnings.isEmpty()) << prompts->warnings.join('\n').toStdString();
        EXPECT_EQ(host.ini.get("Settings", "usd_to_cny"), "7.245");
    }
}

TEST_F(TradingTab, ATypedRateIsLostBySwitchingAwayAndBack) {
    host.set("Settings", "usd_to_vnd", "25500");
    SettingsDialog& d = make();
    d.currency_combo->setCurrentText("VND");
    EXPECT_EQ(d.rate_input->text(), "25500");
    EXPECT_TRUE(d.rate_input->isEnabled());
    d.rate_input->setText("27000");
    d.currency_combo->setCurrentText("EUR");
    d.currency_combo->setCurrentText("VND");
    EXPECT_EQ(d.rate_input->text(), "25500");
    d.currency_combo->setCurrentText("USD");
    EXPECT_EQ(d.rate_input->text(), "1.000000");
    EXPECT_FALSE(d.rate_input->isEnabled());
}

TEST_F(TradingTab, SwitchesActOnClicksOnly) {
    host.training = true;
    host.set("Settings", "level_based_training", "False");
    SettingsDialog& d = make();
    EXPECT_TRUE(d.level_training_checkbox->isChecked());  // the live flag, not the stored one
    EXPECT_TRUE(d.group_level_training->isHidden());
    EXPECT_TRUE(d.group_training->isHidden());
    d.lock_funding_checkbox->setChecked(false);
    d.level_training_checkbox->setChecked(false);
    EXPECT_FALSE(host.ini.has_option("Settings", "lock_funding"));
    // Turning deposit control on asks nothing and stores it; the level switch asks and, declined,
    // puts its box back.
    d.lock_funding_checkbox->click();
    d.level_training_checkbox->click();
    EXPECT_EQ(host.ini.get("Settings", "lock_funding"), "True");
    EXPECT_FALSE(d.level_training_checkbox->isChecked());
}

TEST_F(TradingTab, DifficultyBoxesAreOneExclusiveChoice) {
    host.mode = QString::fromUtf8("Trung bình");
    SettingsDialog& d = make();
    const auto checked = [&] {
        const SettingsDialog& now = *dialog;
        return QString("%1%2%3%4").arg(now.training_normal->isChecked()).arg(now.training_easy->isChecked())
            .arg(now.training_medium->isChecked()).arg(now.training_hard->isChecked());
    };
    EXPECT_EQ(checked(), "0010");
    // The group is hidden; clicks reach the boxes all the same.
    d.training_easy->click();
    EXPECT_EQ(checked(), "0100");
    d.training_easy->click();
    EXPECT_EQ(checked(), "0100");
    d.training_hard->click();
    EXPECT_EQ(checked(), "0001");

    host.mode = "Unknown";
    make();
    EXPECT_EQ(checked(), "0000");
}

}  // namespace
}  // namespace tessaro::test
