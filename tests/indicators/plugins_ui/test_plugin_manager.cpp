// The plug-in manager: its table, the switch, the rescan, the folder and the author guide.
#include "plugin_fixtures.h"

#include "common/test_support.h"
#include "platform/base/core_log.h"
#include "indicators/plugins/ui/plugin_manager_dialog.h"
#include "support/folders.h"
#include "support/ui_language.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>

#include <algorithm>
#include <utility>

namespace tessaro::test {
namespace {

using indicators::ExternalIndicatorManagerDialog;

// The window's side: a rescan that replaces the registry (at once, or when the test hands the
// list over), and fixed usage counts.
class FakeHost final : public indicators::NullPluginManagerHost {
public:
    // Counts the call at once but puts the scan and the callback into arrive, so reloads rises
    // even while the list is held back. The dialog has to ask for a silent reload; a true
    // show_message fails the test.
    void reload_external_indicators(bool show_message, std::function<void()> done) override {
        ++reloads;
        EXPECT_FALSE(show_message);
        // The registry is replaced before done runs, because the callback is what redraws the
        // table and it has to find the new scan.
        arrive = [this, done = std::move(done)] {
            registry = indicators::load_external_indicators();
            if (done) done();
        };
        // The exchange empties arrive before the closure runs, so a callback that starts another
        // reload can store its own closure without destroying the one still running.
        if (!held) std::exchange(arrive, {})();
    }
    // Keyed by indicator id, not by file name: fill_folder() gives USER_USED a count of 2, and the
    // b_used.py row then reads "2 chart".
    std::map<QString, int> get_custom_indicator_usage_counts() override { return counts; }
    bool held = false;  // the list waits for arrive()
    std::function<void()> arrive;
    int reloads = 0;
    // Unset until fill_folder() or a reload assigns it; the folder and guide tests open the dialog
    // without either.
    indicators::PluginRegistryPtr registry;
    std::map<QString, int> counts;
};

// What a message box showed, copied while the dialog was at hand. The kind is the word the dialog
// code hands to the runner, such as "warning".
struct Box {
    QString kind, title, text;
};

class PluginManager : public PluginFolder {
protected:
    void SetUp() override {
        PluginFolder::SetUp();
        // The runner only records and never calls exec(), so no test stops at a modal window. It
        // captures the fixture, which is why TearDown() has to take it out again.
        indicators::set_manager_dialog_runner([this](const QString& kind, QDialog* dialog) {
            // The cast gives null for the guide viewer, so only real message boxes are counted in
            // boxes.
            if (auto* box = qobject_cast<QMessageBox*>(dialog)) boxes.push_back({kind, box->windowTitle(), box->text()});
            if (kind == "viewer") {
                viewer_size = dialog->size();
                viewer_text = dialog->findChild<QTextBrowser*>()->toPlainText();
            }
        });
    }
    // The runner and the folder opener hold references to the fixture and to a test's locals, so
    // both are cleared before those go. The language returns to Vietnamese because some tests
    // leave it on English while others expect Vietnamese text without setting it.
    void TearDown() override {
        indicators::set_manager_dialog_runner({});
        indicators::set_folder_opener({});
        QFile::remove(guide_path());
        set_ui_language("vi");
        PluginFolder::TearDown();
    }
    static QString guide_path() { return QDir(get_app_dir()).filePath(indicators::PLUGIN_GUIDE_FILE); }
    // Reads every column, so the row needs an item in each cell. The waiting row is therefore
    // checked through item(0, 0) and not through this.
    static QStringList row(const QTableWidget& table, int r) {
        QStringList out;
        for (int c = 0; c < table.columnCount(); ++c) out << table.item(r, c)->text();
        return out;
    }
    // Six candidates that give five rows: c_dup.py repeats the id of a_ok.py and is left out.
    // Apart from a_ok.py the loadable ones declare no name, version or API, so their rows show the
    // id, 1.0.0 and 1.
    void fill_folder() {
        write("a_ok.py", "INDICATOR = {'id': 'USER_OK', 'name': 'Ok', 'version': '1.2', 'api_version': 2, 'outputs': {'a': '#fff'}}\n"
                         "def calculate(d, p):\n    return {}\n");
        write("b_used.py", "INDICATOR = {'id': 'USER_USED', 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
        write("c_dup.py", "INDICATOR = {'id': 'USER_OK', 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
        write("d_broken.py", "raise ValueError('broken at import')\n");
        write("e_off.py", "INDICATOR = {'id': 'USER_OFF', 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
        // A folder holding indicator.py is one candidate, listed under the folder's name, "pkg".
        write("pkg/indicator.py", "INDICATOR = {'id': 'USER_PKG', 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
        // Saved before the scan, which otherwise would load e_off.py as an ordinary plug-in.
        // Entries are source names, not ids.
        ASSERT_TRUE(indicators::save_external_disabled_plugins({"e_off.py"}));
        host.registry = scan();
        host.counts = {{"USER_USED", 2}};
    }
    FakeHost host;
    std::vector<Box> boxes;
    QSize viewer_size;
    QString viewer_text;
};

TEST_F(PluginManager, TheTableShowsEveryCandidateButTheDuplicates) {
    fill_folder();
    for (const char* language : {"vi", "en"}) {
        set_ui_language(language);
        // Built anew in each pass, after the language is set, so title, headers and rows are all
        // checked in that language.
        ExternalIndicatorManagerDialog dialog(&host);
        SCOPED_TRACE(language);
        const bool en = QString(language) == "en";
        EXPECT_EQ(dialog.windowTitle(), en ? "Manage Custom Indicators" : QString::fromUtf8("Quản lý chỉ báo tự thêm"));
        EXPECT_EQ(dialog.size(), QSize(930, 450));
        QStringList headers;
        for (int c = 0; c < 7; ++c) headers << dialog.table->horizontalHeaderItem(c)->text();
        const QStringList english{"Status", "ID", "Name", "Version", "API", "Source", "Note"};
        const QStringList vietnamese{QString::fromUtf8("Trạng thái"), "ID", QString::fromUtf8("Tên"), "Version", "API",
                                     QString::fromUtf8("Nguồn"), QString::fromUtf8("Ghi chú")};
        EXPECT_EQ(headers, en ? english : vietnamese);
        EXPECT_EQ(dialog.table->editTriggers(), QAbstractItemView::NoEditTriggers);
        ASSERT_EQ(dialog.table->rowCount(), 5);
        const std::vector<QStringList> expected = {
            {en ? QString::fromUtf8("○ Available") : QString::fromUtf8("○ Sẵn sàng"), "USER_OK", "Ok", "1.2", "2", "a_ok.py", ""},
            {en ? QString::fromUtf8("● In use · 2 chart") : QString::fromUtf8("● Đang dùng · 2 chart"), "USER_USED", "USER_USED",
             "1.0.0", "1", "b_used.py", ""},
            {en ? QString::fromUtf8("⚠ Error") : QString::fromUtf8("⚠ Lỗi"), "", "", "", "", "d_broken.py", "broken at import"},
            {en ? QString::fromUtf8("○ Disabled") : QString::fromUtf8("○ Vô hiệu hóa"), "", "", "", "", "e_off.py",
             en ? "Disabled by the user" : QString::fromUtf8("Đã tắt bởi người dùng")},
            {en ? QString::fromUtf8("○ Available") : QString::fromUtf8("○ Sẵn sàng"), "USER_PKG", "USER_PKG", "1.0.0", "1", "pkg", ""},
        };
        for (int r = 0; r < 5; ++r) {
            EXPECT_EQ(row(*dialog.table, r), expected[size_t(r)]) << r;
            // The first cell carries the source as user data. Broken and disabled rows have an
            // empty ID, so the source is the one value that identifies every row.
            EXPECT_EQ(dialog.table->item(r, 0)->data(Qt::UserRole).toString(), expected[size_t(r)][5]);
        }
    }
}

TEST_F(PluginManager, TheSwitchWritesTheListAndReloadsOnlyAfterASave) {
    fill_folder();
    ExternalIndicatorManagerDialog dialog(&host);
    dialog.toggle_selected();  // no row selected
    EXPECT_EQ(host.reloads, 0);
    dialog.table->setCurrentCell(0, 0);
    dialog.toggle_selected();
    EXPECT_EQ(host.reloads, 1);
    // The new entry joins e_off.py, which has to survive the save.
    EXPECT_EQ(indicators::load_external_disabled_plugins(), (QSet<QString>{"a_ok.py", "e_off.py"}));
    // The duplicate id now loads in its place, and shows.
    EXPECT_EQ(row(*dialog.table, 0)[0], QString::fromUtf8("○ Vô hiệu hóa"));
    // a_ok.py keeps row 0 as disabled and b_used.py row 1, so c_dup.py enters at row 2 and the
    // table grows to six. Enabling a_ok.py again hides the duplicate and brings it back to five.
    EXPECT_EQ(row(*dialog.table, 2)[1], "USER_OK");
    EXPECT_EQ(row(*dialog.table, 2)[5], "c_dup.py");
    dialog.table->setCurrentCell(0, 0);
    dialog.toggle_selected();
    EXPECT_EQ(indicators::load_external_disabled_plugins(), (QSet<QString>{"e_off.py"}));
    EXPECT_EQ(dialog.table->rowCount(), 5);
    // A list that cannot be written: no reload, the row still shows the stored state, and the
    // failure is said once however often the trader tries.
    QFile::remove(indicators::external_disabled_path());
    // A directory at the list's path makes both reading and writing the file fail.
    QDir().mkpath(indicators::external_disabled_path());
    const QStringList stored = row(*dialog.table, 1);
    // Failures are logged once each, so the memory of earlier ones is cleared first; otherwise the
    // expected lines could be missing.
    forget_logged_failures();
    testing::internal::CaptureStderr();
    for (int attempt = 0; attempt < 2; ++attempt) {
        dialog.table->setCurrentCell(1, 0);
        dialog.toggle_selected();
    }
    const std::string log = testing::internal::GetCapturedStderr();
    // Still the two reloads from the successful switches; neither failed attempt added one.
    EXPECT_EQ(host.reloads, 2);
    EXPECT_EQ(row(*dialog.table, 1), stored);
    // One line for the list that cannot be read back, one for the save.
    EXPECT_NE(log.find(std::string(CORE_LOG_PREFIX) + "reading the list of disabled plug-ins (nothing is switched off) failed: "),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(std::string(CORE_LOG_PREFIX) + "saving the list of disabled plug-ins failed: "), std::string::npos)
        << log;
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 2) << log;
    QDir(indicators::external_disabled_path()).removeRecursively();
    EXPECT_TRUE(boxes.empty());
}

// While the host's list is on its way the table holds one waiting row and the button is off; the
// list's arrival draws the table from the new scan and gives the button back, and a list that
// arrives after the dialog has closed touches nothing.
TEST_F(PluginManager, TheReloadWaitsForItsListWithAWaitingRowAndTheButtonOff) {
    fill_folder();
    host.held = true;
    for (const char* language : {"vi", "en"}) {
        set_ui_language(language);
        SCOPED_TRACE(language);
        ExternalIndicatorManagerDialog dialog(&host);
        write("f_new.py", "INDICATOR = {'id': 'USER_NEW', 'outputs': {'a': '#fff'}}\ndef calculate(d, p):\n    return {}\n");
        dialog.reload_btn->click();
        ASSERT_TRUE(host.arrive);
        ASSERT_EQ(dialog.table->rowCount(), 1);
        EXPECT_EQ(dialog.table->item(0, 0)->text(), QString(language) == "en" ? "Scanning..." : QString::fromUtf8("Đang quét..."));
        // The single cell is stretched over all seven columns. The span has to be back to 1 after
        // the redraw, or the first plug-in's other cells would stay covered.
        EXPECT_EQ(dialog.table->columnSpan(0, 0), 7);
        EXPECT_FALSE(dialog.reload_btn->isEnabled());
        dialog.table->setCurrentCell(0, 0);
        dialog.toggle_selected();  // the waiting row switches nothing
        // The host is shared by both passes, so the count is 1 after Vietnamese and 2 after
        // English. A switch on the waiting row would add one more.
        EXPECT_EQ(host.reloads, QString(language) == "en" ? 2 : 1);

        // Leaves arrive empty, so the next pass's check that it is set proves a new request.
        std::exchange(host.arrive, {})();
        EXPECT_TRUE(dialog.reload_btn->isEnabled());
        // The five rows of fill_folder() plus f_new.py.
        ASSERT_EQ(dialog.table->rowCount(), 6);
        EXPECT_EQ(dialog.table->columnSpan(0, 0), 1);
        QStringList sources;
        for (int r = 0; r < dialog.table->rowCount(); ++r) sources << row(*dialog.table, r)[5];
        EXPECT_TRUE(sources.contains("f_new.py")) << sources.join(", ").toStdString();
        QFile::remove(indicators::get_indicators_dir() + "/f_new.py");
    }
    {
        // The inner scope destroys the dialog while its request is still pending in the host,
        // which lives on in the fixture.
        ExternalIndicatorManagerDialog dialog(&host);
        dialog.reload_plugins();
    }
    std::exchange(host.arrive, {})();  // the dialog is gone: nothing to draw
    EXPECT_TRUE(boxes.empty());
}

TEST_F(PluginManager, OpeningTheFolderMakesItAndShowsItsPathWhenItCannotBeOpened) {
    QStringList opened;
    indicators::set_folder_opener([&](const QString& folder) {
        opened << folder;
        // False reports that the folder could not be opened, which leads to the box with the path.
        return false;
    });
    ExternalIndicatorManagerDialog dialog(&host);
    // Removed after the dialog is built, so it must be open_folder() that makes it again.
    QDir(indicators()).removeRecursively();
    dialog.open_folder();
    EXPECT_TRUE(QFileInfo(indicators()).isDir());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QDir::toNativeSeparators(indicators()));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, QString::fromUtf8("Thông báo"));
    EXPECT_EQ(boxes[0].text, opened[0]);
}

TEST_F(PluginManager, TheGuideIsReadShownAndCopiedBehindTheRequest) {
    ExternalIndicatorManagerDialog dialog(&host);
    struct Case {
        // No value means no guide file at all, as opposed to a file with nothing but white space.
        std::optional<QByteArray> bytes;
        QString fault;  // the warning's last line; empty: the guide reads
    };
    const Case cases[] = {
        {std::nullopt, "No such file or directory"},
        {QByteArray(" \r\n\t\n"), QString::fromUtf8("File hướng dẫn trống.")},
        {QByteArray("\xff\xfe bad"), "'utf-8' codec can't decode the file"},
    };
    for (const Case& c : cases) {
        QFile::remove(guide_path());
        if (c.bytes) write_file(guide_path(), c.bytes->toStdString());
        boxes.clear();
        dialog.open_indicator_guide();
        dialog.copy_indicator_guide();
        // One warning from opening and one from copying; both have to report the same fault.
        ASSERT_EQ(boxes.size(), 2u);
        for (const Box& box : boxes) {
            EXPECT_EQ(box.kind, "warning");
            EXPECT_EQ(box.title, QString::fromUtf8("Hướng dẫn chỉ báo"));
            EXPECT_TRUE(box.text.startsWith(QString::fromUtf8("Không đọc được hướng dẫn.")));
            EXPECT_TRUE(box.text.endsWith("\n\n" + QDir::toNativeSeparators(guide_path()) + "\n" + c.fault)) << box.text.toStdString();
        }
    }
    // A byte order mark, two leading spaces, a CRLF and a lone CR. The copy below drops the mark
    // and turns both line ends into \n, but keeps the spaces.
    write_file(guide_path(), "\xEF\xBB\xBF  # Guide\r\nline two\rthree\n");
    boxes.clear();
    // Cleared so that text left from before cannot pass for the copied guide.
    QApplication::clipboard()->clear();
    dialog.open_indicator_guide();
    EXPECT_EQ(viewer_size, QSize(850, 650));
    // The heading's # is gone, so the viewer shows rendered Markdown and not the raw text.
    EXPECT_TRUE(viewer_text.startsWith("Guide"));
    // Switched while the dialog is open: the request text follows the language at the time of the
    // copy.
    set_ui_language("en");
    dialog.copy_indicator_guide();
    EXPECT_EQ(QApplication::clipboard()->text(),
              "Write a Python indicator for Tessaro following the API document below. Return complete .py code, use a "
              "Polars DataFrame and return series of data.height length; do not use future data. Ask if requirements "
              "are incomplete.\n\nMY INDICATOR REQUIREMENTS: [Enter the name, formula, parameters, display and "
              "signals]\n\nAPI DOCUMENT:\n\n  # Guide\nline two\nthree\n");
    // The viewer is no message box, so the one entry comes from the copy.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].title, "Copied");
}

}  // namespace
}  // namespace tessaro::test
