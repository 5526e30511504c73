// The settings dialog's Preview, Cancel and OK over a main window with two real chart windows:
// what the trader sees on the charts, and what reaches settings.ini.

#include "chart_window_fixtures.h"

#include "app/data_centre_dialog.h"
#include "app/history/history_panel.h"
#include "app/main_window/settings_dialog_adapter.h"
#include "persistence/app_config.h"
#include "platform/plot/plot_item.h"
#include "platform/plot/view_box.h"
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


// What a chart shows of the display settings and of the replay: its flags, colours and sessions
// shading, and its visible window (the bars and the prices in view).
QStringList charts_as_shown(VavororeZiz& w) {
    QStringList out;
    for (ChartWidget* chart : w.chart_list()) {
        const plot::ViewRange view = chart->candle_plot()->getViewBox()->viewRange();
        out << QStringLiteral("%1 grid %2 bid %3 ask %4 volume %5 trades %6 filter %7 hidden %8 sessions %9")
                   .arg(chart->timeframe())
                   .arg(chart->show_grid())
                   .arg(chart->show_close_line())
                   .arg(chart->show_ask_line())
                   .arg(chart->show_volume())
                   .arg(chart->show_trade_history())
                   .arg(chart->show_color_filter())
                   .arg(chart->hide_labels_axes())
                   .arg(chart->show_sessions()) +
                   QStringLiteral(" candles %1/%2 bars %3+%4 x %5..%6 y %7..%8")
                       .arg(QColor(chart->candle_up()).name(), QColor(chart->candle_down()).name())
                       .arg(chart->start_idx())
                       .arg(chart->num_candles())
                       .arg(view.x.min, 0, 'f', 6)
                       .arg(view.x.max, 0, 'f', 6)
                       .arg(view.y.min, 0, 'f', 6)
                       .arg(view.y.max, 0, 'f', 6);
    }
    return out;
}

// Over a fresh settings file (no display key stored yet, as after a first start) and a replay
// under way on an M1 master and an H1 chart: the dialog opened on each tab, each tool of the
// tools tab that writes no setting used (the export, an import whose file chooser is cancelled,
// the data centre closed again; each applies the dialog as it stands), or a preview, then
// cancelled as the trader may cancel it. The charts are as they were before the dialog opened:
// flags, colours, shading and the visible window.
TEST_F(SettingsOnChartsTest, CancellingOrAToolThatWritesNoSettingLeavesTheChartsAsTheyWere) {
    ChartsWindow& w = make_charts_window();
    w.resize(1366, 768);
    w.show();
    tick_timeframe(w, "M1");
    ChartWidget* master = replay_charts(w, two_days(), at(2024, 3, 5, 12), {"H1"}, 0.0);
    flush();
    for (int step = 0; step < 40; ++step) {
        master->advance_backtest();
        w.sync_backtest();
        if (step == 10) {
            ASSERT_TRUE(master->place_order("buy", std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
        }
    }
    ASSERT_TRUE(w.trading_desk()->close_position(0, *w.trading_desk()->bid(), *w.trading_desk()->ask(),
                                                 TimeValue(*master->current_time())).ok);
    run_events_for(100);

    HistoryPanel* history = w.history_view();
    history->exec_export_dialog = [](QDialog&) { return int(QDialog::Accepted); };
    history->get_export_path = [this](const QString&, const QString&) { return working() + "/history.csv"; };
    QStringList boxes;
    history->message_box = [&boxes](QWidget*, const QString&, const QString& title, const QString&) { boxes << title; };
    w.set_dialog(&WindowDialogs::choose_import_file, [](const QString&, const QString&, const QString&) { return QString(); });
    int centres = 0;
    w.set_dialog(&WindowDialogs::data_centre_shown, [&centres](DataCentreDialog& centre) {
        ++centres;
        centre.reject();
    });

    struct Case {
        const char* tab;
        const char* tool;  // a button of the tab, or none
        const char* cancel;
    };
    const Case cases[] = {
        {"Hiển thị", nullptr, "Hủy bỏ"},
        {"Hiển thị", "Preview", "Escape"},  // of the volume switched off: the preview fits anew
        {"Cấu hình Giao dịch", nullptr, "Escape"},
        {"Công cụ & Dữ liệu", nullptr, "close"},
        {"Công cụ & Dữ liệu", " Xuất Lịch Sử (Excel)", "Hủy bỏ"},
        {"Công cụ & Dữ liệu", " Thêm File Từ Máy", "Escape"},
        {"Công cụ & Dữ liệu", " Tessaro Data", "close"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tab) + " / " + (c.tool ? c.tool : "no tool") + " / " + c.cancel);
        const QStringList before = charts_as_shown(w);
        std::unique_ptr<SettingsDialogHandle> handle = make_settings_dialog(w, true);
        SettingsDialog* d = handle->dialog();
        d->show();
        auto* tabs = d->findChild<QTabWidget*>();
        ASSERT_TRUE(tabs);
        int tab = -1;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")) == QString::fromUtf8(c.tab)) tab = i;
        ASSERT_GE(tab, 0);
        tabs->setCurrentIndex(tab);
        flush();
        if (c.tool && QString::fromUtf8(c.tool) == "Preview") {
            d->volume_checkbox->setChecked(false);
            d->preview_btn->click();
            ASSERT_NE(charts_as_shown(w), before);
        } else if (c.tool) {
            QPushButton* tool = nullptr;
            for (QPushButton* button : tabs->widget(tab)->findChildren<QPushButton*>())
                if (button->text() == QString::fromUtf8(c.tool)) tool = button;
            ASSERT_TRUE(tool);
            tool->click();
            run_events_for(100);
        }
        if (d->isVisible()) {
            if (QString::fromUtf8(c.cancel) == QString::fromUtf8("Hủy bỏ")) {
                for (QPushButton* button : d->findChildren<QPushButton*>())
                    if (button->text() == QString::fromUtf8("Hủy bỏ")) button->click();
            } else if (QString::fromUtf8(c.cancel) == "Escape") {
                QTest::keyClick(d, Qt::Key_Escape);
            } else {
                d->close();
            }
        }
        run_events_for(250);  // the theme put back and the deferred redraws
        EXPECT_FALSE(d->isVisible());
        EXPECT_EQ(charts_as_shown(w), before);
    }
    EXPECT_EQ(boxes, QStringList{QString::fromUtf8("Thành công")}) << "the export wrote its file";
    EXPECT_EQ(centres, 1);
}

}  // namespace
}  // namespace tessaro::test
