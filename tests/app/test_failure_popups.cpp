// A failure the trader must act on is read before any notice, through the real window: with the
// greeting of a newly loaded file left open, an autosave that fails on a full disk shows at once,
// and the greeting comes back once the failure is closed.

#include "data_loading_fixtures.h"

#include "persistence/file_write.h"

#include <cerrno>

namespace tessaro::test {
namespace {

class FailurePopupsTest : public ReplayingTest {};

QStringList texts(const std::vector<CustomPopup*>& popups) {
    QStringList out;
    for (CustomPopup* popup : popups) out << popup_words(*popup);
    return out;
}

TEST_F(FailurePopupsTest, AFailedSaveShowsAtOnceOverTheGreetingWhichComesBackAfterIt) {
    QString file;
    ASSERT_NO_FATAL_FAILURE(load_windowed_file("XAUUSD_full_disk.parquet", file));
    ASSERT_NO_FATAL_FAILURE(show_chart_from_march_2());
    ReplayingWindow& w = *replaying;
    const QString greeting = QString::fromUtf8("Load file thành công!");
    ASSERT_TRUE(run_loop_until([&] { return texts(shown_popups()).join("").contains(greeting); }, 10000));
    ASSERT_EQ(shown_popups().size(), 1u);

    const std::optional<QString> workspace = w._workspace_path_for_file();
    ASSERT_TRUE(workspace);
    // The autosave's tick, as its timer gives it, until it finds the chart settled and saves.
    set_write_fault([&](const QString& path) { return path == *workspace ? ENOSPC : 0; });
    const bool told = run_loop_until(
        [&] {
            w._workspace_autosave_tick();
            return w.findChildren<CustomPopup*>().size() == 2;
        },
        30000);
    set_write_fault({});
    ASSERT_TRUE(told) << texts(shown_popups()).join("|").toStdString();
    const QString failure = QString::fromUtf8(
                                "Không lưu được phiên làm việc của file dữ liệu này (bố cục, biểu đồ, chỉ báo, hình vẽ, "
                                "vị thế, lệnh chờ).\nKhông ghi được %1: No space left on device\nChương trình sẽ thử "
                                "lại ở lần lưu sau.")
                                .arg(*workspace);
    // Shown at once, alone: the greeting steps back without being closed.
    const std::vector<CustomPopup*> shown = shown_popups();
    ASSERT_EQ(texts(shown), QStringList{failure});
    EXPECT_EQ(w.findChildren<CustomPopup*>().size(), 2);

    shown.front()->findChild<QPushButton*>("ok")->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(shown_popups().size(), 1u);
    EXPECT_TRUE(texts(shown_popups()).front().contains(greeting));
    take_shown_popups();
    EXPECT_TRUE(w.findChildren<CustomPopup*>().isEmpty());
}

}  // namespace
}  // namespace tessaro::test
