// The data session without the window: a load starts, arrives, is installed and selected under
// its symbol on a real desk; a broken file's result fails with its reason; the reset stops the
// workers, empties the processor and announces the file gone; a stubborn loader holds the next
// start off, and a start requested while another runs its events is refused.

#include "app/data_session/data_session.h"
#include "data_loading_fixtures.h"
#include "held_load.h"

#include "data/data_processor.h"
#include "trading/trading_desk.h"
#include "trading/trading_system.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

namespace tessaro::test {
namespace {

class DataSessionTest : public ::testing::Test {
protected:
    DataSessionTest() : session(std::make_unique<DataProcessor>(), desk) {
        connect_result();
    }
    void connect_result() {
        QObject::connect(&session, &DataSession::result_arrived, &session,
                         [this](const FileLoadResult& result, FileThread* loader) {
                             results.push_back(result);
                             if (result.success) range = session.install(result, loader);
                         });
    }
    QString tick_file(const QString& name) {
        return write_tick_file(dir.filePath(name), ticks_between(DateTime::from_fields(2024, 3, 4, 9, 0),
                                                                 DateTime::from_fields(2024, 3, 8, 18, 0), 60));
    }
    bool wait_for_result(size_t count) {
        return wait_until([&] { return results.size() >= count && session.loader() == nullptr; });
    }

    QTemporaryDir dir;
    TradingDesk desk{QStringLiteral("XAUUSD")};
    DataSession session;
    std::vector<FileLoadResult> results;
    DataRange range;
};

TEST_F(DataSessionTest, AFileStartsArrivesAndIsSelectedUnderItsSymbol) {
    QSignalSpy started(&session, &DataSession::started);
    QSignalSpy loaded(&session, &DataSession::loaded);
    const QString path = tick_file("XAUUSD_week.parquet");
    ASSERT_TRUE(session.open(path).ok);
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.at(0).at(0).toString(), path);
    ASSERT_TRUE(wait_for_result(1));
    ASSERT_TRUE(results.front().success) << results.front().message.toStdString();
    EXPECT_TRUE(session.workers().empty());
    EXPECT_EQ(session.current_file(), path);

    // Installed: the processor holds the ticks and the days they cover.
    ASSERT_TRUE(session.processor()->data());
    ASSERT_TRUE(range.first && range.last);
    EXPECT_EQ(range.first->date(), QDate(2024, 3, 4));
    EXPECT_EQ(range.last->date(), QDate(2024, 3, 8));
    EXPECT_EQ(session.processor()->min_date(), range.first);
    EXPECT_EQ(loaded.count(), 0) << "loaded waits for the symbol";

    // Selected: the engine trades it.
    ASSERT_TRUE(session.select(QStringLiteral("XAUUSD")));
    EXPECT_EQ(session.current_symbol(), "XAUUSD");
    EXPECT_EQ(desk.engine().symbol(), "XAUUSD");
    ASSERT_EQ(loaded.count(), 1);
    EXPECT_EQ(loaded.at(0).at(0).toString(), "XAUUSD");
    EXPECT_EQ(loaded.at(0).at(1).value<DataRange>(), range);

    // A symbol the asset table lacks: the engine keeps the one it had and nothing is announced.
    EXPECT_FALSE(session.select(QStringLiteral("NOPE")));
    EXPECT_EQ(desk.engine().symbol(), "XAUUSD");
    EXPECT_EQ(loaded.count(), 1);
}

TEST_F(DataSessionTest, ABrokenFileFailsWithItsReasonAndAMissingOneNeverStarts) {
    QSignalSpy started(&session, &DataSession::started);
    QSignalSpy failed(&session, &DataSession::failed);
    const QString broken = dir.filePath("XAUUSD_broken.parquet");
    write_file(broken, "not a parquet file at all");
    ASSERT_TRUE(session.open(broken).ok);
    ASSERT_TRUE(wait_for_result(1));
    ASSERT_FALSE(results.front().success);
    EXPECT_FALSE(results.front().message.isEmpty());
    EXPECT_FALSE(session.processor()->data());
    session.fail(broken, results.front().message);
    ASSERT_EQ(failed.count(), 1);
    EXPECT_EQ(failed.at(0).at(0).toString(), broken);
    EXPECT_EQ(failed.at(0).at(1).toString(), results.front().message);

    const ActionResult missing = session.open(dir.filePath("XAUUSD_none.parquet"));
    EXPECT_FALSE(missing.ok);
    EXPECT_EQ(missing.message, QString::fromUtf8("Lỗi: Không thể tải file Parquet"));
    EXPECT_EQ(started.count(), 1);
    EXPECT_EQ(session.loader(), nullptr);
}

TEST_F(DataSessionTest, TheResetStopsTheWorkersEmptiesTheDataAndAnnouncesTheFileGone) {
    const QString path = tick_file("XAUUSD_reset.parquet");
    ASSERT_TRUE(session.open(path).ok);
    ASSERT_TRUE(wait_for_result(1));
    ASSERT_TRUE(session.processor()->data());
    auto* finished = new QThread(&session);  // already ended: removed without a wait
    session.register_worker(finished);
    QSignalSpy gone(&session, &DataSession::gone);

    session.hold_reset(true);  // a reset held off does nothing
    session.reset();
    EXPECT_EQ(gone.count(), 0);
    EXPECT_TRUE(session.processor()->data());
    session.hold_reset(false);

    // The window's own reaction runs inside the reset, which refuses to nest.
    int nested = 0;
    QObject::connect(&session, &DataSession::gone, &session, [&] {
        EXPECT_TRUE(session.is_resetting());
        session.reset();
        ++nested;
    });
    session.reset();
    ASSERT_EQ(gone.count(), 1);
    EXPECT_EQ(nested, 1);
    EXPECT_EQ(gone.at(0).at(0).toString(), path);
    EXPECT_TRUE(session.workers().empty());
    EXPECT_FALSE(session.processor()->data());
    EXPECT_FALSE(session.current_file());
    EXPECT_FALSE(session.is_resetting());
}

TEST_F(DataSessionTest, AStubbornLoaderBlocksTheNextStartAndANestedStartIsRefused) {
    {
        HeldLoad held(session);
        QThread* stubborn = session.loader();
        ASSERT_TRUE(stubborn && stubborn->isRunning());
        const ActionResult second = session.start(session.current_file().value_or(QString()));
        EXPECT_EQ(second, ActionResult::failure(QString::fromUtf8("Lỗi: Không thể dừng thread tải file Parquet")));
        EXPECT_EQ(session.loader(), stubborn);
        EXPECT_TRUE(qobject_cast<FileThread*>(stubborn)->stop_requested());
        held.release();
        ASSERT_TRUE(wait_until([&] { return session.loader() == nullptr; }));
    }
    session.replace_processor(std::make_unique<DataProcessor>());

    // A start requested while another processes its events is refused, never waited for.
    const QString path = tick_file("XAUUSD_nested.parquet");
    std::optional<ActionResult> nested;
    QTimer::singleShot(0, &session, [&] { nested = session.start(path); });
    EXPECT_TRUE(session.start(path).ok);
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->message, QString::fromUtf8("Đang bắt đầu tải một file khác, vui lòng thử lại sau."));
    EXPECT_FALSE(session.is_starting());
    ASSERT_TRUE(wait_for_result(1));
    EXPECT_TRUE(results.back().success);
}

}  // namespace
}  // namespace tessaro::test
