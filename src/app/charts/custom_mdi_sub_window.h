#pragma once
// The sub-window of the chart area that holds one chart. It draws its title itself, as a centred
// label over the title bar, while the platform title stays empty; on close it has its host take
// the chart out of the window's chart list and chart state, stops the chart's timers and
// releases it.

#include "app/charts/chart_sub_window_host.h"
#include "app/themed_faces.h"
#include "widgets/stored_title_window.h"

#include <QMdiSubWindow>
#include <QPointer>
#include <QString>

#include <memory>

class QLabel;

namespace tessaro {

class ChartWidget;

class CustomMdiSubWindow : public QMdiSubWindow, public TitleStyledWindow, public StoredTitleWindow {
    Q_OBJECT
public:
    // `host` is shared by the window's sub-windows and may outlive the window (its adapter then
    // answers as the null host).
    CustomMdiSubWindow(std::shared_ptr<ChartSubWindowHost> host, ChartWidget* chart);

    // The stored title (any text); the label shows its translation, the platform title stays "".
    // They hide QWidget's; callers holding a plain widget reach them through StoredTitleWindow.
    void setWindowTitle(const QString& title);
    QString windowTitle() const;
    QString stored_title() const override { return windowTitle(); }
    void set_stored_title(const QString& title) override { setWindowTitle(title); }

    // Restyles the label from `theme` (none: the host's theme) and places it again.
    void sync_title_style(const Theme* theme = nullptr);
    void sync_title_style(const Theme& theme) override { sync_title_style(&theme); }
    void _position_title_overlay();

    std::shared_ptr<ChartSubWindowHost> host;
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
