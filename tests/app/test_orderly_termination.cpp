// A request from outside to end the program, SIGTERM raised in the test process, through the real
// window: its close's saves without the exit review, once however many signals come; a request
// during the trader's own close leaves that close to finish, and closes the window after it when
// that close kept it open.

#include "chart_window_fixtures.h"

#include "app/startup/orderly_termination.h"
#include "platform/desktop/termination_watch.h"
#include "support/json.h"

#include <QApplication>
#include <QFileInfo>

#include <csignal>

namespace tessaro::test {
namespace {

// Only a hang reaches this bound.
constexpr int CLOSE_BOUND_MS = 10000;

class OrderlyTermination : public StateFolderTest {
protected:
    ChartsWindow& trading_window() {
        ChartsWindow& w = window_on_file(QStringLiteral("/data/XAUUSD_2024.parquet"));
        w.set_dialog(&WindowDialogs::exec_exit_review, [this](QDialog&) {
            ++reviews;
            return int(QDialog::Accepted);
        });
        return w;
    }
    static std::unique_ptr<desktop::TerminationWatch> watch(ChartsWindow& w) {
        return install_orderly_termination(*static_cast<QApplication*>(QCoreApplication::instance()), w);
    }
    QString mark() const { return working() + "/user/session.open"; }
    static bool clean_shutdown_saved(ChartsWindow& w) {
        const json::Document doc = json::parse(read_file(*w._workspace_path_for_file()), {.allow_nan_inf = true});
        return doc.IsObject() && doc.HasMember("clean_shutdown") && doc["clean_shutdown"].GetBool();
    }

    int reviews = 0;
};

#ifndef Q_OS_WIN
TEST_F(OrderlyTermination, SignalsCloseTheWindowOnceWithItsSaves) {
    ChartsWindow& w = trading_window();
    ASSERT_TRUE(w.isVisible());
    ASSERT_TRUE(QFileInfo::exists(mark()));
    const auto ending = watch(w);
    ASSERT_TRUE(ending->installed());
    std::raise(SIGTERM);
    std::raise(SIGTERM);

    EXPECT_TRUE(run_loop_until([&] { return !w.isVisible(); }, CLOSE_BOUND_MS));
    EXPECT_TRUE(w.closing());
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(clean_shutdown_saved(w));
    EXPECT_FALSE(QFileInfo::exists(mark()));
}

TEST_F(OrderlyTermination, ARequestDuringTheTradersCloseWaitsForIt) {
    ChartsWindow& w = trading_window();
    const auto ending = watch(w);
    w.set_closing(true);  // the trader's close, its question open
    std::raise(SIGTERM);
    EXPECT_FALSE(run_loop_until([&] { return !w.isVisible(); }, 5 * CLOSE_UNDER_WAY_POLL_MS));
    EXPECT_TRUE(QFileInfo::exists(mark()));

    w.set_closing(false);  // that close kept the window
    EXPECT_TRUE(run_loop_until([&] { return !w.isVisible(); }, CLOSE_BOUND_MS));
    EXPECT_EQ(reviews, 0);
    EXPECT_TRUE(clean_shutdown_saved(w));
    EXPECT_FALSE(QFileInfo::exists(mark()));
}
#endif

}  // namespace
}  // namespace tessaro::test
