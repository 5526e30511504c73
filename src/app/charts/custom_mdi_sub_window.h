#pragma once
// The sub-window of the chart area that holds one chart. It draws its title itself, as a centred
// label over the title bar, while the platform title stays empty; on close it takes its chart out
// of the main window's chart list and chart state, stops the chart's timers and releases it.

#include "app/main_window.h"
#include "widgets/stored_title_window.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

class QLabel;

namespace tessaro {

class ChartWidget;

class CustomMdiSubWindow : public QMdiSubWindow, public TitleStyledWindow, public StoredTitleWindow {
    Q_OBJECT
public:
    CustomMdiSubWindow(VavororeZiz* backtest_app, ChartWidget* chart);

    // The stored title (any text); the label shows its translation, the platform title stays "".
    // They hide QWidget's; callers holding a plain widget reach them through StoredTitleWindow.
    void setWindowTitle(const QString& title);
    QString windowTitle() const;
    QString stored_title() const override { return windowTitle(); }
    void set_stored_title(const QString& title) override { setWindowTitle(title); }

    // Restyles the label from `theme` (none: the main window's theme) and places it again.
    void sync_title_style(const Theme* theme = nullptr);
    void sync_title_style(const Theme& theme) override { sync_title_style(&theme); }
    void _position_title_overlay();

    QPointer<VavororeZiz> backtest_app;
    QPointer<ChartWidget> chart;
    QString _display_title;
    QLabel* _title_overlay = nullptr;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // A title set through QWidget (a caller holding a plain widget) becomes the stored title.
    bool event(QEvent* event) override;

private:
    void _place_and_raise();
};

}  // namespace tessaro
