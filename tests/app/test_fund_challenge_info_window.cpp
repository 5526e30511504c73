// The main window's two openers of the fund-challenge info dialog: the enabled check after a
// re-read of the settings, the full dialog with the engine's figures, and the history-only
// dialog whatever the challenge's state.

#include "support/clock.h"
#include "window_fixtures.h"

#include "app/fund_challenge_info/fund_challenge_info_dialog.h"
#include "support/ui_text.h"

#include <QLabel>
#include <QTabWidget>
#include <QMessageBox>
#include <QTableWidget>

namespace tessaro::test {
namespace {

struct Box {
    QString kind, title, text;
};

// Both dialog hooks of the window are replaced by recorders, so nothing modal opens and a test can
// tell from the two lists which opener was used: boxes for plain notices, runs for the info dialog
// itself.
class FundInfoWindowTest : public WindowTest {
protected:
    // Call this before anything that may open a dialog. The hooks capture the fixture and the
    // window by reference, so both must outlive every call made through them.
    RecordingWindow& open() {
        RecordingWindow& w = make_window();
        w.set_dialog(&WindowDialogs::fund_info_message_box,
                     [this](const QString& kind, const QString& title, const QString& text) {
                         boxes.push_back({kind, title, text});
                     });
        // The cast is unchecked and holds because this hook is handed nothing but the info dialog.
        // Its state is copied out as plain values here, so no test keeps a pointer to a dialog
        // that may be gone once the opener returns.
        w.set_dialog(&WindowDialogs::fund_info_dialog_runner, [this, &w](QDialog& dialog) {
            auto& info = static_cast<FundChallengeInfoDialog&>(dialog);
            runs.push_back({info.windowTitle(), info.tabs != nullptr, info.parentWidget() == &w,
                            info.history_table ? info.history_table->rowCount() : -1,
                            info.current_status.enabled});
        });
        return w;
    }

    struct Run {
        QString title;
        bool has_tabs = false;
        bool parented = false;
        // -1 means the dialog had no history table, which keeps that case apart from a table with
        // 0 rows.
        int history_rows = -1;
        bool status_enabled = false;
    };
    std::vector<Box> boxes;
    std::vector<Run> runs;
};

TEST_F(FundInfoWindowTest, WithTheChallengeOffOnlyTheNoticeShows) {
    RecordingWindow& w = open();
    w.show_fund_challenge_info();
    EXPECT_TRUE(runs.empty());
    // An assertion rather than an expectation, because the lines below index the first box.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].kind, "information");
    EXPECT_EQ(boxes[0].title, "Luyện Thi Quỹ");
    EXPECT_EQ(boxes[0].text, "Chế độ luyện thi quỹ chưa được bật.");
}

TEST_F(FundInfoWindowTest, TheSettingsAreReadAgainBeforeTheCheck) {
    RecordingWindow& w = open();
    // The flag is off while the window is built, and the keys are written straight into the
    // settings afterwards. Only a re-read inside the opener can turn it on.
    ASSERT_FALSE(w.fund_challenge_on());
    w.settings()->add_section("FundChallenge");
    w.settings()->set("FundChallenge", "enabled", "True");
    w.settings()->set("FundChallenge", "package", "10,000 USD");
    w.settings()->set("FundChallenge", "created_time", "2024-01-01T00:00:00");
    w.show_fund_challenge_info();
    EXPECT_TRUE(w.fund_challenge_on());
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].title, "Thông Tin Luyện Thi Quỹ");
    EXPECT_TRUE(runs[0].has_tabs);
    EXPECT_TRUE(runs[0].parented);
    EXPECT_TRUE(runs[0].status_enabled);
}

TEST_F(FundInfoWindowTest, TheHistoryOpensWithoutAnyCheck) {
    RecordingWindow& w = open();
    w.settings()->add_section("FundChallengeHistory");
    // One key is one session, its fields split by "|", so a single entry must give a single table
    // row.
    w.settings()->set("FundChallengeHistory", "session_1", "2025-03-01T09:00:00|2025-03-05T10:00:00|PASSED|4|12.50|66.7|ok");
    QWidget owner;
    w.show_fund_challenge_history(&owner);
    EXPECT_TRUE(boxes.empty());
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].title, "Lịch sử kết quả thi quỹ");
    EXPECT_FALSE(runs[0].has_tabs);
    // The parent compared here is the window, even though another widget was passed as the owner.
    EXPECT_TRUE(runs[0].parented);
    EXPECT_EQ(runs[0].history_rows, 1);
    // No FundChallenge section was written, so the history opened with the challenge still off,
    // and opening it did not switch it on.
    EXPECT_FALSE(w.fund_challenge_on());
}

TEST_F(FundInfoWindowTest, AResultTheFlowSavedIsListed) {
    RecordingWindow& w = open();
    w.settings()->add_section("FundChallenge");
    w.settings()->set("FundChallenge", "created_time", "2025-03-01T09:00:00");
    // The pinned time becomes the end of the saved session, shown below as 05/03/2025 10:00, while
    // the start comes from created_time.
    FixedClock clock{DateTime::from_fields(2025, 3, 5, 10)};
    ScopedClock pin{clock};
    w.challenge_session()->start(std::nullopt, false, {});
    // Answers the outcome box at once with no button chosen, so handling the failure does not wait
    // for a user.
    w.set_dialog(&WindowDialogs::exec_fund_outcome_box, [](QMessageBox&) -> QAbstractButton* { return nullptr; });
    w._handle_fund_failure("Max Loss (10.5% > 10%)");
    FundChallengeInfoInputs inputs;
    inputs.config = w.settings();
    inputs.history_only = true;
    // Built directly on the same settings instead of through the window's opener, so the table can
    // be read cell by cell while the dialog is alive.
    FundChallengeInfoDialog dialog(&w, nullptr, std::move(inputs));
    QTableWidget* table = dialog.history_table;
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), "01/03/2025 09:00");
    EXPECT_EQ(table->item(0, 1)->text(), "05/03/2025 10:00");
    EXPECT_EQ(table->item(0, 2)->text(), "FAILED");
    // Each percent sign of the reason is stored as "pct"; the rest of the text is unchanged.
    EXPECT_EQ(table->item(0, 6)->text(), "Max Loss (10.5pct > 10pct)");
}

TEST_F(FundInfoWindowTest, TheLoadErrorReadsInEnglish) {
    set_ui_language("en");
    // The leading sentence is translated, while the error detail after the line break passes
    // through as it is.
    EXPECT_EQ(ui_text("Không thể lấy dữ liệu:\nNot a boolean: maybe"), "Could not load data:\nNot a boolean: maybe");
    EXPECT_EQ(ui_text("Chế độ luyện thi quỹ chưa được bật."), "Funded challenge mode is not enabled.");
}

}  // namespace
}  // namespace tessaro::test
