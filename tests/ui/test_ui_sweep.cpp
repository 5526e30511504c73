// Every window of the program, in one theme and one language on one screen (named by the
// environment: TESSARO_UI_THEME, TESSARO_UI_LANGUAGE, and the offscreen screen's size), read as a
// person reads it. A finding the allow-list does not cover fails; each window's picture is kept
// in TESSARO_UI_SHOTS.

#include "demo_scenes.h"
#include "ui_check.h"

#include "app/startup/program.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QPixmap>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

using namespace tessaro;

QString env(const char* name, const char* fallback) {
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

// The main window on the workspace, at the screen's size, shown and settled.
std::unique_ptr<demo::DemoWindow> shown_demo_window(const demo::DemoWorkspace& workspace) {
    auto window = demo::make_demo_window(workspace);
    demo::fill_screen(*window);
    window->show();
    demo::settle();
    return window;
}

QString file_part(QString text) { return text.replace(QLatin1Char(' '), QLatin1Char('_')); }

TEST(UiSweep, EveryWindowReadsRight) {
    const QString theme = env("TESSARO_UI_THEME", "Midnight");
    const QString language = env("TESSARO_UI_LANGUAGE", "vi");
    const QSize screen = QApplication::primaryScreen()->size();
    const QString size = QStringLiteral("%1x%2").arg(screen.width()).arg(screen.height());
    const QString shots = env("TESSARO_UI_SHOTS", "ui-sweep");
    QDir().mkpath(shots);

    QFile allow_file(QStringLiteral(TESSARO_UI_ALLOW_LIST));
    ASSERT_TRUE(allow_file.open(QIODevice::ReadOnly)) << TESSARO_UI_ALLOW_LIST;
    const uicheck::AllowList allow = uicheck::read_allow_list(QString::fromUtf8(allow_file.readAll()));
    EXPECT_TRUE(allow.errors.isEmpty()) << allow.errors.join(QLatin1Char('\n')).toStdString();

    demo::DemoWorkspace workspace(theme, language);
    ASSERT_TRUE(workspace.valid());
    const auto window = shown_demo_window(workspace);

    QStringList failures;
    int allowed = 0;
    int windows = 0;
    const demo::Scene* running = nullptr;
    const demo::Visit visit = [&](QWidget& shown, const QString& name) {
        ++windows;
        // A part of a window (an overlay) is read in its window, and only its own widgets.
        QWidget& window_shown = *shown.window();
        // A fade or slide under way (the replay controls' opacity, a card moving in) is waited
        // out, so the window is read as it rests.
        demo::wait_until(
            [&window_shown] {
                for (const QAbstractAnimation* a : window_shown.findChildren<QAbstractAnimation*>())
                    if (a->state() == QAbstractAnimation::Running && a->totalDuration() >= 0) return false;
                return true;
            },
            10000);
        window_shown.grab().save(QStringLiteral("%1/%2_%3_%4_%5.png").arg(shots, name, file_part(theme), language, size));
        // The scene's own window shows its locked buttons.
        const QStringList locked = running && name == running->name ? running->locked_buttons : QStringList();
        const uicheck::CheckContext context{name, theme, language, size, locked};
        QStringList unallowed;
        for (const uicheck::Finding& finding : uicheck::check_window(window_shown, context, &shown)) {
            if (allow.find(finding)) {
                ++allowed;
                continue;
            }
            unallowed << finding.line();
        }
        // A state that passes in a moment and that the window cannot be asked about (a slide
        // whose animation belongs to no widget, a hover, caught on a busy machine) is not what the
        // window shows: a finding counts when a second look, once the window's events have
        // settled, sees it too.
        if (!unallowed.isEmpty()) {
            demo::settle();
            QStringList again;
            for (const uicheck::Finding& finding : uicheck::check_window(window_shown, context, &shown))
                again << finding.line();
            for (const QString& line : unallowed) {
                if (again.contains(line))
                    failures << line;
                else
                    std::printf("passed on a second look: %s\n", qPrintable(line));
            }
        }
    };
    // TESSARO_UI_SCENES (a comma list) narrows the sweep to those scenes while one is worked on.
    const QStringList only = qEnvironmentVariable("TESSARO_UI_SCENES").split(QLatin1Char(','), Qt::SkipEmptyParts);
    bool loaded = false;
    for (const demo::Scene& scene : demo::scenes()) {
        if (!only.isEmpty() && !only.contains(scene.name)) continue;
        if (!scene.before_load && !loaded) {
            QString error;
            ASSERT_TRUE(demo::load_demo_file(*window, &error)) << error.toStdString();
            demo::add_demo_trades(*window);
            loaded = true;
        }
        const int before = windows;
        running = &scene;
        // A box the scene did not expect is visited too, and closed, rather than waited on.
        demo::on_each_modal(
            [&](QWidget& w, int n) { visit(w, QStringLiteral("%1-unexpected-%2").arg(scene.name).arg(n)); },
            [&] { scene.run(*window, visit); });
        EXPECT_GT(windows, before) << "scene " << scene.name.toStdString() << " showed no window";
    }
    std::printf("%d windows checked, %d findings allowed, %d not\n", windows, allowed, int(failures.size()));
    EXPECT_TRUE(failures.isEmpty()) << failures.size() << " findings:\n"
                                    << failures.join(QLatin1Char('\n')).toStdString();
    window->set_skip_persistence_on_close(true);
    window->close();
}

// The check draws a part of a window again without its text and reads the difference as the
// text's ink: over the charts, that part must come out as it is in the whole picture.
TEST(UiSweep, APartOfTheChartsDrawnAgainMatchesTheWholePicture) {
    demo::DemoWorkspace workspace(env("TESSARO_UI_THEME", "Mint Minimal"), env("TESSARO_UI_LANGUAGE", "vi"));
    ASSERT_TRUE(workspace.valid());
    const auto window = shown_demo_window(workspace);
    QString error;
    ASSERT_TRUE(demo::load_demo_file(*window, &error)) << error.toStdString();
    demo::add_demo_trades(*window);
    demo::settle();
    const QImage whole = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect charts(window->chart_area()->mapTo(window.get(), QPoint(0, 0)), window->chart_area()->size());
    ASSERT_GT(charts.width(), 200);
    // Label-sized parts across the chart area, as the replay controls and chart captions are.
    QStringList differing;
    for (int y = charts.top(); y + 24 <= charts.bottom(); y += 17) {
        for (int x = charts.left(); x + 40 <= charts.right(); x += 41) {
            const QRect part(x, y, 40, 24);
            const QImage again = uicheck::render_part(*window, part);
            for (int py = 0; py < part.height(); ++py) {
                for (int px = 0; px < part.width(); ++px) {
                    const QRgb a = whole.pixel(x + px, y + py);
                    const QRgb b = again.pixel(px, py);
                    if (std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 40)
                        differing << QStringLiteral("(%1, %2): %3 drawn again as %4")
                                         .arg(x + px).arg(y + py).arg(QColor(a).name(), QColor(b).name());
                }
            }
        }
    }
    EXPECT_TRUE(differing.isEmpty()) << differing.size() << " pixels, first "
                                     << differing.mid(0, 5).join(QStringLiteral("; ")).toStdString();
    window->set_skip_persistence_on_close(true);
    window->close();
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The toolkit keeps per-user state (the file dialog's sidebar width among it) in the user's
    // configuration folder, and the sweeps that run side by side each write their own: every
    // sweep starts from the toolkit's defaults in a folder of its own, so what one finds never
    // depends on what another left.
    const QTemporaryDir user_config;
    if (!user_config.isValid()) {
        std::fprintf(stderr, "ui sweep: no scratch configuration folder: %s\n", qPrintable(user_config.errorString()));
        return 1;
    }
    setenv("XDG_CONFIG_HOME", QFile::encodeName(user_config.path()).constData(), 1);
    QApplication app(argc, argv);
    prepare_application(app);
    return RUN_ALL_TESTS();
}
