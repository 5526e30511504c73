// The settings dialog's Preview, Cancel and OK over a main window with two real chart windows:
// what the trader sees on the charts, and what reaches settings.ini.

#include "chart_window_fixtures.h"

#include "app/main_window/settings_dialog_adapter.h"
#include "persistence/app_config.h"
#include "platform/plot/plot_item.h"
#include "settings/settings_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

namespace tessaro::test {
namespace {

class SettingsOnChartsTest : public ChartWindowTest {
protected:
    ChartsWindow& window_with_two_charts() {
        ChartsWindow& w = make_charts_window();
        load(w, two_days());
        set_start(w, at(2024, 3, 5, 12));
        w.add_new_chart();
        w.add_new_chart();
        flush();
        return w;
    }
    static QByteArray stored(ChartsWindow& w) {
        QFile file(w.app_settings()->config_file());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

TEST_F(SettingsOnChartsTest, PreviewShowsCancelRestoresOkCommits) {
    ChartsWindow& w = window_with_two_charts();
    ASSERT_EQ(w.chart_list().size(), size_t(2));
    w.save_config();
    const QByteArray before = stored(w);
    const auto grids = [&w] {
        std::vector<bool> out;
        for (ChartWidget* chart : w.chart_list()) out.push_back(chart->show_grid());
        return out;
    };
    const auto time_axes = [&w] {
        std::vector<bool> out;
        for (ChartWidget* chart : w.chart_list()) out.push_back(chart->candle_plot()->getAxis("bottom")->isVisible());
        return out;
    };
    ASSERT_EQ(grids(), std::vector<bool>({true, true}));

    std::unique_ptr<SettingsDialogHandle> handle = make_settings_dialog(w, true);
    SettingsDialog* d = handle->dialog();
    d->grid_checkbox->setChecked(false);
    d->hide_labels_axes_checkbox->setChecked(true);
    d->candle_preset_combo->setCurrentText("Blue & Orange");
    d->preview_settings();
    EXPECT_EQ(grids(), std::vector<bool>({false, false}));
    EXPECT_EQ(time_axes(), std::vector<bool>({false, false}));
    EXPECT_EQ(w.chart_list()[1]->candle_up(), "#2196f3");
    // A save while the dialog is open writes the committed values, not the previewed ones.
    w.save_config();
    EXPECT_EQ(stored(w), before);

    d->reject();
    EXPECT_EQ(grids(), std::vector<bool>({true, true}));
    EXPECT_EQ(time_axes(), std::vector<bool>({true, true}));
    EXPECT_EQ(stored(w), before);

    handle = make_settings_dialog(w, true);
    d = handle->dialog();
    d->grid_checkbox->setChecked(false);
    d->accept();
    ASSERT_TRUE(QTest::qWaitFor([&] { return d->result() == QDialog::Accepted; }, 2000));
    EXPECT_EQ(grids(), std::vector<bool>({false, false}));
    EXPECT_TRUE(stored(w).contains("show_grid = False"));
    EXPECT_FALSE(stored(w).contains("training_mode"));
}

// Cancel on the tools tab gives every chart back what it showed when the dialog opened, also
// where settings.ini holds display values that were never in force (another writer put them
// there after the start, on a folder whose display settings this run never saved), and after a
// preview of others.
TEST_F(SettingsOnChartsTest, CancelShowsWhatTheChartsShowedWhenTheDialogOpened) {
    ChartsWindow& w = window_with_two_charts();
    ASSERT_EQ(w.chart_list().size(), size_t(2));
    w.save_config();
    const auto shown = [&w] {
        QStringList out;
        for (ChartWidget* chart : w.chart_list())
            out << QStringLiteral("%1 %2/%3 grid %4").arg(chart->show_sessions()).arg(chart->candle_up(), chart->candle_down()).arg(chart->show_grid());
        return out;
    };
    const QStringList before = shown();
    EXPECT_EQ(before, QStringList({"0 green/red grid 1", "0 green/red grid 1"}));
    {
        QFile file(w.app_settings()->config_file());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QByteArray text = file.readAll();
        file.close();
        text.replace("[Settings]\n", "[Settings]\nshow_sessions = True\ncandle_up_color = #26a69a\ncandle_down_color = #ef5350\n");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }
    for (const bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "after a preview" : "nothing changed");
        std::unique_ptr<SettingsDialogHandle> handle = make_settings_dialog(w, true);
        SettingsDialog* d = handle->dialog();
        auto* tabs = d->findChild<QTabWidget*>();
        ASSERT_TRUE(tabs);
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i) == QString::fromUtf8("Công cụ & Dữ liệu") ||
                tabs->tabText(i) == QString::fromUtf8("Công cụ && Dữ liệu"))
                tabs->setCurrentIndex(i);
        if (preview) {
            d->grid_checkbox->setChecked(false);
            d->candle_preset_combo->setCurrentText("Blue & Orange");
            d->preview_settings();
            ASSERT_NE(shown(), before);
        }
        QPushButton* cancel = nullptr;
        for (QPushButton* button : d->findChildren<QPushButton*>())
            if (button->text() == QString::fromUtf8("Hủy bỏ")) cancel = button;
        ASSERT_TRUE(cancel);
        cancel->click();
        EXPECT_EQ(shown(), before);
    }
}

TEST_F(SettingsOnChartsTest, WithLevelTrainingAPreviewHidesTheTimeAxisOnly) {
    ChartsWindow& w = window_with_two_charts();
    w.level_progress().restore_training_on(true);
    std::unique_ptr<SettingsDialogHandle> handle = make_settings_dialog(w, true);
    SettingsDialog* d = handle->dialog();
    d->hide_labels_axes_checkbox->setChecked(true);
    d->preview_settings();
    for (ChartWidget* chart : w.chart_list()) {
        EXPECT_TRUE(chart->candle_plot()->getAxis("right")->isVisible());
        EXPECT_FALSE(chart->candle_plot()->getAxis("bottom")->isVisible());
        EXPECT_EQ(chart->fixed_grid()->margin_right, 50);
        EXPECT_EQ(chart->fixed_grid()->margin_bottom, 0);
    }
}

}  // namespace
}  // namespace tessaro::test
