// The plug-in manager as the trader opens it from the toolbar of the real window: with no plug-in
// its table says so, and the author guide names the manager's buttons as the Vietnamese and the
// English interfaces show them.
#include "window_fixtures.h"

#include "common/test_support.h"
#include "indicators/plugins/plugin_registry.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"
#include "support/ui_language.h"
#include "widgets/empty_state_table_widget.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace tessaro::test {
namespace {

using indicators::ExternalIndicatorManagerDialog;

// Every scan finds an empty plug-in folder.
class NoPluginWindow : public RecordingWindow {
public:
    using RecordingWindow::RecordingWindow;
    void _scan_external_indicators(std::function<void(indicators::PluginScan)> done) override {
        indicators::PluginScan scan;
        scan.registry = std::make_shared<indicators::PluginRegistry>();
        scan.diagnostics = std::make_shared<const std::vector<indicators::PluginDiagnostic>>();
        done(std::move(scan));
    }
};

// What the trader reads in the manager.
struct ShownManager {
    QString title;
    QStringList buttons;  // the buttons the guide tells of: rescan, switch, folder
    int rows = -1;
    bool ink = false;
    QString empty_text;
};

// Clicks the toolbar's plug-in button and reads the manager once it is shown, then closes it.
ShownManager open_manager_by_click(VavororeZiz& w) {
    ShownManager shown;
    QToolButton* opener = nullptr;
    for (QToolButton* b : w.findChildren<QToolButton*>())
        if (b->toolTip() == QString::fromUtf8("Quản lý / Reload chỉ báo tự thêm") ||
            b->toolTip() == QStringLiteral("Manage / reload custom indicators"))
            opener = b;
    EXPECT_NE(opener, nullptr);
    if (!opener) return shown;
    std::function<void(int)> read = [&](int tries) {
        QTimer::singleShot(0, [&, tries] {
            auto* dialog = dynamic_cast<ExternalIndicatorManagerDialog*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible()) {
                if (tries < 1000) read(tries + 1);
                return;
            }
            shown.title = dialog->windowTitle();
            shown.buttons = {dialog->reload_btn->text(), dialog->toggle_btn->text(), dialog->folder_btn->text()};
            shown.rows = dialog->table->rowCount();
            const QImage image = dialog->table->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            const QRgb ground = image.pixel(2, 2);
            for (int y = image.height() / 4; y < image.height() * 3 / 4 && !shown.ink; ++y)
                for (int x = 0; x < image.width() && !shown.ink; ++x) shown.ink = image.pixel(x, y) != ground;
            if (auto* table = qobject_cast<EmptyStateTableWidget*>(dialog->table)) shown.empty_text = table->empty_text();
            dialog->accept();
        });
    };
    read(0);
    QTest::mouseClick(opener, Qt::LeftButton);
    return shown;
}

class PluginManagerWindowTest : public WindowTest {
protected:
    void TearDown() override {
        set_ui_language("vi");
        window.reset();
        WindowTest::TearDown();
    }
    std::unique_ptr<NoPluginWindow> window;
};

TEST_F(PluginManagerWindowTest, WithNoPluginTheTableSaysSoAndTheGuideNamesEachButtonAsShown) {
    QFile file(data_path("../../docs/EXTERNAL_INDICATOR_API_V2_README.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString guide = QString::fromUtf8(file.readAll());
    struct Case {
        const char* language;
        QString empty_text;
    } cases[] = {
        {"vi", QString::fromUtf8("Chưa có chỉ báo tự thêm nào. Lưu file .py vào thư mục indicators rồi bấm “↻ Quét / Reload”.")},
        {"en", QString::fromUtf8("No custom indicator yet. Save a .py file in the indicators folder, then click “↻ Scan / Reload”.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        window = std::make_unique<NoPluginWindow>(options());
        // After the window has read its settings, which hold the language of a first start.
        set_ui_language(c.language);
        window->resize(1366, 768);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        const ShownManager shown = open_manager_by_click(*window);
        EXPECT_EQ(shown.rows, 0);
        EXPECT_TRUE(shown.ink) << "the empty table says nothing";
        EXPECT_EQ(shown.empty_text, c.empty_text);
        for (const QString& name : QStringList{shown.title} + shown.buttons)
            EXPECT_TRUE(guide.contains(name)) << "the guide does not name " << name.toStdString();
        window.reset();
    }
}

}  // namespace
}  // namespace tessaro::test
