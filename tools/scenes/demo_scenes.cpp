#include "demo_scenes.h"

#include "app/account_bar/account_bar.h"
#include "chart/chart_widget.h"
#include "common/whole_settings.h"
#include "data/data_processor.h"
#include "platform/ini/ini_file.h"
#include "trading/trading_system.h"
#include "widgets/desktop_sound_manager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <cstdlib>

namespace tessaro::demo {

namespace {

// No audio device is needed to look at a window.
class SilentPlayer final : public SoundPlayer {
public:
    void set_source(const QString&) override {}
    void set_volume(double) override {}
    bool is_playing() const override { return false; }
    void stop() override {}
    void start() override {}
};

class SilentPlayers final : public SoundPlayerFactory {
public:
    std::unique_ptr<SoundPlayer> create(QObject*) override { return std::make_unique<SilentPlayer>(); }
};

constexpr int POLL_MS = 10;
constexpr int MODAL_POLL_MS = 20;

// Nobody answers a scene's modal windows: its boxes close unanswered and its mission and exit
// review are accepted.
WindowOptions answered(WindowOptions options) {
    options.dialogs.exec_welcome_box = [](QMessageBox&) {};
    options.dialogs.exec_guide_offer = [](QMessageBox&) {};
    options.dialogs.exec_startup_mission = [](QDialog&) { return int(QDialog::Accepted); };
    options.dialogs.exec_exit_review = [](QDialog&) { return int(QDialog::Accepted); };
    return options;
}

}  // namespace

DemoWorkspace::DemoWorkspace(const QString& theme, const QString& language, const QString& extra_settings) {
    if (!_dir.isValid()) return;
    if (qEnvironmentVariableIsSet("LOCALAPPDATA")) _old_local_app_data = qgetenv("LOCALAPPDATA");
    qputenv("LOCALAPPDATA", local_app_data().toLocal8Bit());
    QDir().mkpath(working() + QStringLiteral("/user"));
    QFile file(working() + QStringLiteral("/user/settings.ini"));
    if (!file.open(QIODevice::WriteOnly)) return;
    // A PRO trader's: its deposit limit takes the wallet's 1 000 USD that the order scenes trade on.
    file.write(test::with_every_section(QStringLiteral("[User]\nprofile = PRO\n\n[Settings]\ntheme = %1\nui_language = %2\n%3")
                                            .arg(theme, language, extra_settings))
                   .toUtf8());
    file.close();
    // The working folder chosen on an earlier start, as the program keeps it.
    QDir().mkpath(local_app_data() + QStringLiteral("/TESSARO PRO"));
    QFile choice(local_app_data() + QStringLiteral("/TESSARO PRO/settings.json"));
    if (!choice.open(QIODevice::WriteOnly)) return;
    choice.write("{\"working_dir\": \"" + working().toUtf8() + "\"}");
    _valid = true;
}

DemoWorkspace::~DemoWorkspace() {
    if (_old_local_app_data)
        qputenv("LOCALAPPDATA", *_old_local_app_data);
    else
        qunsetenv("LOCALAPPDATA");
}

WindowOptions DemoWorkspace::options() const {
    WindowOptions options;
    options.working_dir = [folder = working()] { return folder; };
    options.sound_players = std::make_unique<SilentPlayers>();
    return options;
}

DemoWindow::DemoWindow(WindowOptions options) : VavororeZiz(answered(std::move(options))) {}

QString DemoWindow::_demo_data_dir() const { return QStringLiteral(TESSARO_APP_BUILD_DIR "/datademo"); }

std::unique_ptr<DemoWindow> make_demo_window(const DemoWorkspace& workspace) {
    qApp->setProperty("_tsr_has_intro", false);
    qApp->setProperty("_tsr_intro_revealed", true);
    return std::make_unique<DemoWindow>(workspace.options());
}

void fill_screen(QWidget& window) {
    const QRect area = QApplication::primaryScreen()->availableGeometry();
    window.showNormal();
    QCoreApplication::processEvents();
    // The frame as well as the window within the screen, as a maximised window is.
    const QMargins frame(window.geometry().left() - window.frameGeometry().left(),
                         window.geometry().top() - window.frameGeometry().top(),
                         window.frameGeometry().right() - window.geometry().right(),
                         window.frameGeometry().bottom() - window.geometry().bottom());
    window.setGeometry(area.marginsRemoved(frame));
    // It stands for the maximised window the program opens: a window manager fits its frame into
    // the screen.
    window.setWindowState(window.windowState() | Qt::WindowMaximized);
    QCoreApplication::processEvents();
}

bool wait_until(const std::function<bool()>& done, int bound_ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > bound_ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, POLL_MS);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

void settle(int ms) {
    // A timer due at `ms` fires after every timer due before it, however late the machine runs.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

bool load_demo_file(DemoWindow& window, QString* error) {
    const auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    QComboBox* combo = window.data_selector();
    int row = -1;
    // The selector is filled by a start-up step after the window is built.
    wait_until([&] {
        for (int i = 0; combo && i < combo->count() && row < 0; ++i)
            if (combo->itemData(i).toString().contains(QLatin1String("/datademo/"))) row = i;
        return row >= 0;
    });
    if (row < 0) return fail(QStringLiteral("no sample file in the data selector"));
    window.set_dialog(&WindowDialogs::confirm_switch, [](const QString&, const QString&) { return true; });
    combo->setCurrentIndex(row);
    if (!wait_until([&] { return window.processor() && window.processor()->data() && !window.loading_session()->loader(); }))
        return fail(QStringLiteral("the sample file did not load"));
    settle();
    // The greeting after the load asks the user to apply the start date.
    if (window.chart_list().empty()) window.update_chart_button()->click();
    if (!wait_until([&] { return !window.chart_list().empty() && window.chart_list().front() && window.chart_list().front()->isVisible(); }))
        return fail(QStringLiteral("no chart after the update"));
    settle();
    return true;
}

void add_demo_trades(DemoWindow& window) {
    // The wallet's deposit, answered with 1 000 USD.
    window.set_dialog(&WindowDialogs::funding_amount_dialog,
                      [](const AmountPromptRequest&) { return std::optional<double>(1000.0); });
    window.set_dialog(&WindowDialogs::funding_result_box, [](bool, const QString&, const QString&) {});
    window.handle_add_funds();
    window.set_dialog(&WindowDialogs::funding_amount_dialog, nullptr);
    window.set_dialog(&WindowDialogs::funding_result_box, nullptr);

    ChartWidget* chart = window.chart_list().front();
    const TradingSystem& engine = *chart->trading_system();
    chart->place_order(QStringLiteral("sell"), {}, {}, {}, QVariant(0.05), {}, {}, false, 0.0, QStringLiteral("Range"));
    if (!engine.positions().empty())
        chart->close_position(static_cast<long long>(engine.positions().size()) - 1, QStringLiteral("Take profit"));
    const double bid = chart->last_close_price().value_or(2000.0);
    chart->place_order(QStringLiteral("buy"), {}, {}, {}, QVariant(0.1), QVariant(bid - 5.0), QVariant(bid + 10.0), false,
                       0.0, QStringLiteral("Breakout"));
    chart->add_pending_order_internal(QStringLiteral("buy_limit"), QVariant(bid - 3.0), QVariant(0.1));
    window.refresh_all_tables_and_stats();
    window.account_bar_view()->update_equity_label();
    chart->refresh_overlays(true);
    settle();
}

bool on_each_modal(const std::function<void(QWidget&, int)>& on_shown, const std::function<void()>& trigger) {
    // Watchers nest (a window visited may open the next one); only the innermost one acts.
    static int depth = 0;
    const int mine = ++depth;
    QPointer<QWidget> before = QApplication::activeModalWidget();
    int seen = 0;
    // The windows being visited right now. A window can open on top of one of them while it
    // settles (a delayed notice firing under a loaded machine); it is visited and closed too, or
    // nothing would ever end its event loop and the one below it.
    std::vector<QWidget*> visiting;
    QTimer poll;
    poll.setInterval(MODAL_POLL_MS);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (depth != mine) return;
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == before || !modal->isVisible()) return;
        if (std::find(visiting.begin(), visiting.end(), modal) != visiting.end()) return;
        visiting.push_back(modal);
        QPointer<QWidget> guard(modal);
        settle();
        if (guard) on_shown(*guard, ++seen);
        // Unless the visit answered it, the window ends here.
        if (auto* dialog = qobject_cast<QDialog*>(guard.data()); dialog && dialog->isVisible())
            dialog->done(QDialog::Rejected);
        else if (guard && guard->isVisible())
            guard->close();
        visiting.erase(std::find(visiting.begin(), visiting.end(), modal));
    });
    poll.start();
    trigger();
    // A window the trigger's end lets open (a notice deferred to the next turn of the loop) is
    // visited and closed too: once polling stopped, nothing would end its event loop.
    settle(50);
    poll.stop();
    --depth;
    return seen > 0;
}

void answer_yes(QWidget& window) {
    if (auto* box = qobject_cast<QMessageBox*>(&window)) {
        QAbstractButton* button = box->button(QMessageBox::Yes);
        if (!button) button = box->button(QMessageBox::Ok);
        if (!button && !box->buttons().isEmpty()) button = box->buttons().first();
        if (button) button->click();
    } else if (auto* dialog = qobject_cast<QDialog*>(&window)) {
        dialog->accept();
    }
}

bool on_modal(const std::function<void(QWidget&)>& on_shown, const std::function<void()>& trigger) {
    return on_each_modal(
        [&on_shown](QWidget& w, int n) {
            if (n == 1) on_shown(w);
        },
        trigger);
}

void visit_each_tab(QWidget& dialog, const QString& name, const Visit& visit) {
    auto* tabs = dialog.findChild<QTabWidget*>();
    if (!tabs) {
        visit(dialog, name);
        return;
    }
    int shown = 0;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->isTabVisible(i) || !tabs->isTabEnabled(i)) continue;
        tabs->setCurrentIndex(i);
        settle();
        visit(dialog, QStringLiteral("%1-%2").arg(name).arg(++shown));
    }
}

}  // namespace tessaro::demo
