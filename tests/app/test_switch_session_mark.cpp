// What the next start tells after a kill that follows a switch of data file, through the real
// window: the switch saves the old file's account and empties the desk for the new file, which is
// no booking of the trader's, so a kill after it lost nothing and is told only as a close that was
// not orderly. A booking on the new file that had not reached the disk at the kill is told lost.

#include "data_loading_fixtures.h"

#include "common/desk_seam.h"
#include "common/window_save_seam.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QFileInfo>

namespace tessaro::test {
namespace {

const char* const SETTINGS =
    "[User]\nsurvey_completed = True\n\n[Settings]\nhas_shown_guide = True\nlevel_based_training = False\n";

const QString TOLD_NOT_ORDERLY =
    QString::fromUtf8("Lần trước chương trình đóng không đúng cách; lệnh và tài khoản được giữ như lần lưu cuối.");
const QString TOLD_ORDERS_LOST = QString::fromUtf8(
    "Lần trước chương trình đóng khi chưa lưu được lệnh và tài khoản; những thay đổi sau lần lưu cuối đã mất.");

class SwitchSessionMarkTest : public ReplayingTest {
protected:
    QString mark() const { return working() + "/user/session.open"; }

    static bool loaded(VavororeZiz& w, const QString& file) {
        return wait_until([&] {
            return w.processor()->data() && !w.loading_session()->loader() && w.processor()->current_file() &&
                   QFileInfo(*w.processor()->current_file()) == QFileInfo(file) && !w.restore_runs().under_way() &&
                   !w.restoring_at_startup();
        });
    }

    // The pick of `name` in the data selector, answered Yes.
    static void pick(VavororeZiz& w, const QString& name) {
        const int index = w.data_selector()->findText(name);
        ASSERT_GE(index, 0) << name.toStdString();
        w.data_selector()->setCurrentIndex(index);
    }

    // What a start on the working folder tells of the last session's close.
    QStringList told_at_next_start() {
        ReplayingWindow& w = make_replaying();
        if (!wait_until([&] { return w.post_startup_started(); })) ADD_FAILURE() << "the start never ended";
        QStringList told;
        for (const QString& text : take_popups(w))
            if (text.startsWith(QString::fromUtf8("Lần trước chương trình đóng"))) told << text;
        return told;
    }
};

TEST_F(SwitchSessionMarkTest, AKillAfterASwitchIsToldLostOnlyForABookingNotYetOnDisk) {
    const struct {
        const char* name;
        bool booked_on_new_file;
        QString told;
    } rows[] = {
        {"killed after the switch", false, TOLD_NOT_ORDERLY},
        {"killed after a deposit on the new file not yet saved", true, TOLD_ORDERS_LOST},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row on its own per-user state and settings, with no last session to tell of.
        const QTemporaryDir state_root;
        const ScopedEnv own_root("LOCALAPPDATA", state_root.path());
        write_settings(SETTINGS);
        QFile::remove(mark());
        const QString first = write_tick_file(
            data_dir() + "/XAUUSD_demo.parquet",
            ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 5), 5));
        const QString second = write_tick_file(
            data_dir() + "/EURUSD_demo.parquet",
            ticks_between(DateTime::from_fields(2024, 3, 1), DateTime::from_fields(2024, 3, 5), 5));

        ReplayingWindow& w = make_replaying();
        ASSERT_TRUE(wait_until([&] { return w.startup_ready_announced(); }));
        ASSERT_NO_FATAL_FAILURE(pick(w, QStringLiteral("XAUUSD_demo")));
        ASSERT_TRUE(loaded(w, first));
        ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
        take_shown_popups();
        // A buy and a deposit on the first file, on disk.
        ASSERT_TRUE(w.trading_desk()->add_funds(5.0, DateTime::from_fields(2024, 3, 2)).ok);
        ASSERT_TRUE(w.chart_list().front()->place_order(QStringLiteral("buy"), std::nullopt, std::nullopt, {}, QVariant(0.01)).ok);
        const std::string buy = engine_of(*w.trading_desk()).positions().front().trade_id.value_or(QString()).toStdString();
        const QString first_state = *w._symbol_state_path_for_file(first);
        ASSERT_TRUE(booked_saves_written(w));
        ASSERT_TRUE(wait_until([&] { return read_file(mark()).find("\nsaved ") != std::string::npos; }));

        ASSERT_NO_FATAL_FAILURE(pick(w, QStringLiteral("EURUSD_demo")));
        ASSERT_TRUE(loaded(w, second));
        ASSERT_TRUE(booked_saves_written(w));
        take_shown_popups();
        if (row.booked_on_new_file) {
            ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
            ASSERT_TRUE(booked_saves_written(w));
            take_shown_popups();
            ASSERT_TRUE(w.trading_desk()->add_funds(5.0, DateTime::from_fields(2024, 3, 2)).ok);
        }
        // Dropped as a kill leaves it: what waited for its save is never written.
        replaying.reset();
        EXPECT_EQ(told_at_next_start(), QStringList{row.told});
        EXPECT_NE(read_file(first_state).find(buy), std::string::npos) << "the first file's account is on disk";
        ASSERT_TRUE(replaying->close());
        replaying.reset();
    }
}

}  // namespace
}  // namespace tessaro::test
