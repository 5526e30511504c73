// The program folder and the working folder with its first-run prompt (through a fake prompt).
#include "common/qt_printers.h"
#include "common/test_support.h"
#include "platform/base/error.h"
#include "platform/desktop/desktop_paths.h"
#include "support/folders.h"
#include "ui_test_language.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tessaro {
namespace {

using test::S;
using test::ScopedEnv;

// One message as FakePrompt recorded it; the kind can also be "retry". The default comparison lets
// a test check a whole list of boxes, in order, at once.
struct Box {
    QString kind;  // "information" or "warning"
    QString title;
    QString text;
    bool operator==(const Box&) const = default;
};

// GoogleTest finds this by argument-dependent lookup and uses it to show boxes in failed
// comparisons, so it has to stay in the namespace of Box.
void PrintTo(const Box& b, std::ostream* os) {
    *os << b.kind.toStdString() << " \"" << b.title.toStdString() << "\": \"" << b.text.toStdString() << '"';
}

// Stands in for the dialogs: it records each call and answers from lists the test fills
// beforehand. With empty lists the chooser is cancelled and the retry box asks for another folder,
// so a test that sets no answers still comes to an end.
class FakePrompt final : public WorkingDirPrompt {
public:
    void information(const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("information"), title, text});
        // Runs while the box would be on the screen, so that a test can look at the disk at that
        // very moment.
        if (on_information) on_information();
    }
    void warning(const QString& title, const QString& text) override {
        boxes.push_back({QStringLiteral("warning"), title, text});
    }
    QString choose_folder(const QString& caption, const QString& start_folder) override {
        captions.push_back(caption);
        starts.push_back(start_folder);
        // The caption was added first, so the count already includes this call. With one answer,
        // the first call finds 1 >= 1 and returns it; the second finds 1 >= 2 false and returns an
        // empty string, which means cancel.
        return answers.size() >= captions.size() ? answers[captions.size() - 1] : QString();
    }
    bool retry(const QString& title, const QString& text, const QString& retry_text, const QString& other_text) override {
        // The button texts are joined to the message with bars, so one comparison covers them as
        // well.
        boxes.push_back({QStringLiteral("retry"), title, text + "|" + retry_text + "|" + other_text});
        ++retries;
        // Called after the count goes up and before the answer is returned: the hook sees 1 on the
        // first retry and can change the folder before the code under test looks at it again.
        if (on_retry) on_retry();
        return retries <= int(retry_answers.size()) && retry_answers[size_t(retries - 1)];
    }
    std::vector<bool> retry_answers;  // the retry box's answers in turn; "another folder" after the last
    int retries = 0;
    std::function<void()> on_retry;

    std::vector<QString> answers;  // the chooser's results in turn; a cancel after the last
    std::vector<Box> boxes;
    std::vector<QString> captions;
    std::vector<QString> starts;
    std::function<void()> on_information;
};

const QString PROMPT_TITLE = S(u"Chọn thư mục lưu dữ liệu");
// The first-run question as expected in Vietnamese, with the suggested folder written with the
// platform's separators.
QString prompt_text(const QString& folder) {
    return S(u"Lần chạy đầu tiên hoặc thư mục cũ không hợp lệ.\n\nVui lòng chọn thư mục lưu/đọc dữ liệu ứng dụng "
             u"(config, data, dữ liệu giá, backup....):\nMặc định gợi ý: ") +
           QDir::toNativeSeparators(folder);
}
const QString CAPTION = S(u"Chọn thư mục lưu dữ liệu TESSARO PRO");

// Keeps the settings folder, the default folder and the chosen folders below one temporary folder.
// Tests prepare files there, call run() and then compare the result, the recorded boxes and the
// settings file.
class WorkingDir : public ::testing::Test {
protected:
    void SetUp() override {
        setup.settings_dir = path("Local/TESSARO PRO");
        setup.default_dir = path("Documents/TESSARO PRO");
        // Folders listed in read_only count as not writable whatever the file system says; the
        // others get the real check. The set is looked up at each call, so a test can change it
        // while run() is under way.
        setup.is_writable = [this](const QString& folder) {
            return !read_only.contains(folder) && desktop::folder_is_writable(folder);
        };
    }

    QString path(const QString& relative) const { return tmp.path() + QLatin1Char('/') + relative; }
    QString settings_file() const { return setup.settings_dir + QStringLiteral("/settings.json"); }
    // The assertion needs a function that returns void, and on failure it leaves only this helper,
    // not the test that called it.
    void write_settings(const std::string& bytes) const {
        ASSERT_TRUE(desktop::make_folder(setup.settings_dir));
        test::write_file(settings_file(), bytes);
    }
    // The path goes into the JSON text without escaping, so it must hold no quotes or backslashes.
    void store(const QString& folder) const {
        write_settings("{\"working_dir\": \"" + folder.toStdString() + "\"}");
    }
    // The cache belongs to the fixture, so a second call in the same test returns the first answer
    // unless the test resets the cache.
    QString run() { return detail::load_or_ask_working_dir(cache, setup, &prompt); }
    // The file a choice of `folder` leaves behind (every path here is ASCII).
    std::string written(const QString& folder) const {
        // One key, an indent of four spaces and no line break at the end; the tests compare these
        // bytes exactly.
        return "{\n    \"working_dir\": \"" + QDir::toNativeSeparators(folder).toStdString() + "\"\n}";
    }

    QTemporaryDir tmp;
    detail::WorkingDirSetup setup;
    QSet<QString> read_only;
    // Empty until a folder is settled. A filled cache stands for a program that is already
    // running, an empty one for a fresh start.
    std::optional<QString> cache;
    FakePrompt prompt;
};

TEST_F(WorkingDir, StoredFolderIsUsedWithoutAPrompt) {
    ASSERT_TRUE(desktop::make_folder(path("work")));
    // The key appears twice and the last one counts: "gone" does not exist, "work" does. The
    // unrelated member does no harm.
    write_settings("{\"other\": [1, 2], \"working_dir\": \"" + path("gone").toStdString() +
                   "\", \"working_dir\": \"" + path("work").toStdString() + "\"}");
    EXPECT_EQ(run(), path("work"));
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_TRUE(prompt.captions.empty());
    // The default folder is created only on the way to the question, so it must not appear when
    // the stored folder is good.
    EXPECT_FALSE(QFileInfo::exists(setup.default_dir));
}

TEST_F(WorkingDir, SecondCallReturnsTheCachedFolderWithoutReadingTheFile) {
    ASSERT_TRUE(desktop::make_folder(path("work")));
    store(path("work"));
    ASSERT_EQ(run(), path("work"));
    // The file becomes unreadable (a folder in its place); the answer stays.
    ASSERT_TRUE(QFile::remove(settings_file()));
    // Reading the settings now would fail and lead to the question, so the same answer can only
    // come from the cache.
    ASSERT_TRUE(desktop::make_folder(settings_file()));
    EXPECT_EQ(run(), path("work"));
    // Even a different settings folder changes nothing, because the cache is consulted before the
    // setup.
    setup.settings_dir = path("elsewhere");
    EXPECT_EQ(run(), path("work"));
    EXPECT_TRUE(prompt.boxes.empty());
    EXPECT_TRUE(prompt.captions.empty());
}

TEST_F(WorkingDir, NoUsableStoredFolderLeadsToThePromptWithTheDefaultCreated) {
    // This folder exists and can be written. The rows that name it must therefore fail because of
    // the file's content, such as the byte-order mark or the bad byte, and not because of the
    // folder.
    ASSERT_TRUE(desktop::make_folder(path("unreadable")));
    test::write_file(path("a-file"), "x");
    struct Case {
        const char* name;
        std::optional<std::string> content;  // absent: no settings.json
    };
    const Case cases[] = {
        {"no file", std::nullopt},
        {"not JSON", std::string("working_dir = x")},
        {"truncated", std::string("{\"working_dir\": \"")},
        {"byte-order mark", "\xEF\xBB\xBF{\"working_dir\": \"" + path("unreadable").toStdString() + "\"}"},
        {"not UTF-8", "{\"working_dir\": \"" + path("unreadable").toStdString() + "\", \"note\": \"\xFF\"}"},
        {"an array", std::string("[\"working_dir\"]")},
        {"key missing", std::string("{\"workingdir\": \"/tmp\"}")},
        {"empty", std::string("{\"working_dir\": \"\"}")},
        {"a number", std::string("{\"working_dir\": 5}")},
        {"null", std::string("{\"working_dir\": null}")},
        {"last of a repeated key is no text", "{\"working_dir\": \"" + path("unreadable").toStdString() +
                                                  "\", \"working_dir\": false}"},
        {"gone", "{\"working_dir\": \"" + path("gone").toStdString() + "\"}"},
        {"a file", "{\"working_dir\": \"" + path("a-file").toStdString() + "\"}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row starts as a first run: the previous row left a settings file, a default folder
        // and a filled cache, and any of them would spoil the next result.
        QFile::remove(settings_file());
        QDir(path("Documents")).removeRecursively();
        if (c.content) write_settings(*c.content);
        cache.reset();
        // Assigning a new value keeps the object in place while clearing its records, counts and
        // hooks.
        prompt = FakePrompt{};
        prompt.answers = {path("chosen")};
        bool default_existed = false;
        // The question suggests the default folder, so it must exist by the time the box appears.
        // A check after run() could not tell when it was created.
        prompt.on_information = [&] { default_existed = QFileInfo(setup.default_dir).isDir(); };

        EXPECT_EQ(run(), path("chosen"));
        // A usable choice adds no further box, so the question is the only one.
        EXPECT_EQ(prompt.boxes, (std::vector<Box>{{"information", PROMPT_TITLE, prompt_text(setup.default_dir)}}));
        EXPECT_TRUE(default_existed);
        EXPECT_EQ(prompt.captions, std::vector<QString>{CAPTION});
        EXPECT_EQ(prompt.starts, std::vector<QString>{setup.default_dir});
        // Whatever the file held before, even text that is not JSON, is replaced by the one key.
        EXPECT_EQ(test::read_file(settings_file()), written(path("chosen")));
        EXPECT_EQ(cache, path("chosen"));
    }
}

// A stored folder that is there but cannot be written (a drive mounted read-only, lost rights)
// holds the trader's data: before any first-run question the box names it with the system's
// reason and offers to try again. A retry that finds it writable uses it as stored; only when the
// trader asks for another folder does the first-run choice follow.
TEST_F(WorkingDir, ReadOnlyStoredFolderIsNamedWithItsReasonAndTriedAgain) {
    ASSERT_TRUE(desktop::make_folder(path("work")));
    setup.write_refusal = [](const QString&) { return QStringLiteral("Read-only file system"); };
    // The message, then the two button texts after bars, in the form FakePrompt::retry records
    // them.
    const QString retry_box = S(u"Không ghi được vào thư mục làm việc đã chọn trước đây:\n") +
                              QDir::toNativeSeparators(path("work")) +
                              S(u"\n\nLý do: Read-only file system\n\nNếu thư mục này chỉ tạm thời không ghi được (ổ "
                                u"đĩa chưa sẵn sàng, mất quyền ghi), hãy khắc phục rồi bấm \"Thử lại\". Bấm \"Chọn thư "
                                u"mục khác\" để chọn thư mục làm việc mới.|Thử lại|Chọn thư mục khác");
    const Box retry{"retry", S(u"Thư mục làm việc không ghi được"), retry_box};
    struct Case {
        const char* name;
        std::vector<bool> answers;
        int writable_after;  // the retry after which the folder can be written again; 0: never
        QString result;
        std::vector<Box> boxes;
    };
    // In the second row the folder is still read-only after the first retry, so the box comes
    // back; the second retry clears the set and the stored folder is used. The row that asks for
    // another folder has to stay last: it creates the default folder, and the other rows check
    // that this folder does not exist.
    const Case cases[] = {
        {"fixed, then tried again", {true}, 1, path("work"), {retry}},
        {"tried again twice", {true, true}, 2, path("work"), {retry, retry}},
        {"another folder", {false}, 0, path("chosen"),
         {retry, {"information", PROMPT_TITLE, prompt_text(setup.default_dir)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(path("work"));
        // Kept to show that a successful retry leaves the settings file exactly as it was.
        const std::string stored = test::read_file(settings_file());
        cache.reset();
        read_only = {path("work")};
        prompt = FakePrompt{};
        prompt.answers = {path("chosen")};
        prompt.retry_answers = c.answers;
        // Frees the folder inside the chosen retry, before the answer goes back. The count is at
        // least 1 here, so a row with 0 never frees it.
        prompt.on_retry = [&] {
            if (prompt.retries == c.writable_after) read_only.clear();
        };
        EXPECT_EQ(run(), c.result);
        EXPECT_EQ(prompt.boxes, c.boxes);
        if (c.result == path("work")) {
            EXPECT_TRUE(prompt.captions.empty());
            EXPECT_EQ(test::read_file(settings_file()), stored);
            EXPECT_FALSE(QFileInfo::exists(setup.default_dir));
        }
    }
    // Without a reason from the system the box says so in its own words.
    setup.write_refusal = nullptr;
    store(path("work"));
    cache.reset();
    read_only = {path("work")};
    // With no answers set, the retry box asks for another folder and the chooser is cancelled. The
    // run thus ends with the default folder, and only its first box matters here.
    prompt = FakePrompt{};
    run();
    ASSERT_FALSE(prompt.boxes.empty());
    EXPECT_TRUE(prompt.boxes[0].text.contains(S(u"Lý do: Không có quyền ghi vào thư mục.\n"))) << prompt.boxes[0].text.toStdString();
}

TEST_F(WorkingDir, CancelUsesTheDefaultFolderAndSaysSo) {
    // The file holds a byte-order mark and no folder, so the question comes; no answers are set,
    // which makes the chooser a cancel.
    write_settings("\xEF\xBB\xBF{}");
    EXPECT_EQ(run(), setup.default_dir);
    const std::vector<Box> expected{
        {"information", PROMPT_TITLE, prompt_text(setup.default_dir)},
        {"information", S(u"Thông báo"), S(u"Sử dụng thư mục mặc định:\n") + QDir::toNativeSeparators(setup.default_dir)},
    };
    EXPECT_EQ(prompt.boxes, expected);
    // Rewritten without the byte-order mark.
    EXPECT_EQ(test::read_file(settings_file()), written(setup.default_dir));
}

TEST_F(WorkingDir, ChoiceIsStoredAsOneIndentedKeyWithEscapesAndReadBack) {
    // The name has accented letters and a character beyond the 16-bit range, which JSON escapes
    // can express only as a surrogate pair.
    const QString chosen = path(S(u"Dữ liệu 📈/giá"));
    prompt.answers = {chosen};
    EXPECT_EQ(run(), chosen);
    EXPECT_TRUE(QFileInfo(chosen).isDir());
    const std::string expected = "{\n    \"working_dir\": \"" + QDir::toNativeSeparators(path("")).toStdString() +
                                 "D\\u1eef li\\u1ec7u \\ud83d\\udcc8/gi\\u00e1\"\n}";
    EXPECT_EQ(test::read_file(settings_file()), expected);

    // An empty cache and a new prompt play the next start of the program. The folder can now come
    // only from the file, so this also shows that the escapes are read back correctly.
    std::optional<QString> next_run;
    FakePrompt silent;
    EXPECT_EQ(detail::load_or_ask_working_dir(next_run, setup, &silent), chosen);
    EXPECT_TRUE(silent.boxes.empty());
    EXPECT_TRUE(silent.captions.empty());
}

TEST_F(WorkingDir, UnusableChoiceIsReportedAndTheChooserComesAgain) {
    // A folder cannot be created below a regular file, which makes "a-file/sub" fail at creation,
    // while "read-only" exists and fails the write check.
    test::write_file(path("a-file"), "x");
    ASSERT_TRUE(desktop::make_folder(path("read-only")));
    read_only.insert(path("read-only"));
    prompt.answers = {path("a-file/sub"), path("read-only"), path("good")};

    EXPECT_EQ(run(), path("good"));
    // The question appears once and each refused choice adds a warning: 1 + 2 boxes, against three
    // openings of the chooser.
    ASSERT_EQ(prompt.boxes.size(), 3u);
    EXPECT_EQ(prompt.captions.size(), 3u);
    const QString head = S(u"Không thể dùng thư mục này để lưu dữ liệu:\n");
    const QString tail = S(u"\n\nVui lòng chọn thư mục khác.");
    const Box& not_created = prompt.boxes[1];
    EXPECT_EQ(not_created.kind, "warning");
    EXPECT_EQ(not_created.title, S(u"Cảnh báo"));
    EXPECT_TRUE(not_created.text.startsWith(head + QDir::toNativeSeparators(path("a-file/sub")) + S(u"\n\nLý do: ")))
        << not_created.text.toStdString();
    EXPECT_TRUE(not_created.text.endsWith(tail));
    // The reason for the failed creation can differ between systems, so only its presence is
    // checked: the text must be longer than its fixed parts together.
    EXPECT_GT(not_created.text.size(), (head + path("a-file/sub") + S(u"\n\nLý do: ") + tail).size());
    // Here the reason is the program's own sentence, so the whole box can be compared.
    EXPECT_EQ(prompt.boxes[2], (Box{"warning", S(u"Cảnh báo"),
                                    head + QDir::toNativeSeparators(path("read-only")) +
                                        S(u"\n\nLý do: Không có quyền ghi vào thư mục.") + tail}));
    EXPECT_EQ(test::read_file(settings_file()), written(path("good")));
}

TEST_F(WorkingDir, CancelWithAnUnusableDefaultFailsAndSaysWhy) {
    test::write_file(path("a-file"), "x");
    // The default lies below a regular file and cannot be created, and no answer is set, so the
    // cancel leaves no folder to use.
    setup.default_dir = path("a-file/TESSARO PRO");
    const QString head = S(u"Không thể dùng thư mục mặc định để lưu dữ liệu:\n") +
                         QDir::toNativeSeparators(setup.default_dir) + S(u"\n\nLý do: ");
    // Caught by hand rather than with EXPECT_THROW, because the message is examined and compared
    // with the box.
    try {
        run();
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith(head)) << e.what();
        EXPECT_TRUE(e.message().endsWith(S(u"\n\nỨng dụng sẽ đóng lại."))) << e.what();
        ASSERT_EQ(prompt.boxes.size(), 2u);
        // The trader is shown the same text that the error carries, so the two cannot differ.
        EXPECT_EQ(prompt.boxes[1], (Box{"warning", S(u"Lỗi"), e.message()}));
    }
    // A failure must leave nothing behind: with an empty cache and no settings file, the next call
    // asks again, as it does below.
    EXPECT_EQ(cache, std::nullopt);
    EXPECT_FALSE(QFileInfo::exists(settings_file()));

    // A chosen folder still works when only the default is unusable.
    prompt = FakePrompt{};
    prompt.answers = {path("good")};
    EXPECT_EQ(run(), path("good"));
}

TEST_F(WorkingDir, FailedSaveIsReportedAndTheFolderStillUsed) {
    test::write_file(path("a-file"), "x");
    // The settings folder lies below a regular file, so saving the choice fails although the
    // chosen folder itself is fine.
    setup.settings_dir = path("a-file/TESSARO PRO");
    prompt.answers = {path("good")};
    EXPECT_EQ(run(), path("good"));
    ASSERT_EQ(prompt.boxes.size(), 2u);
    const Box& box = prompt.boxes[1];
    EXPECT_EQ(box.kind, "warning");
    EXPECT_EQ(box.title, S(u"Cảnh báo"));
    EXPECT_TRUE(box.text.startsWith(S(u"Không lưu được lựa chọn thư mục vào ") +
                                    QDir::toNativeSeparators(settings_file()) + QStringLiteral(":\n")))
        << box.text.toStdString();
    EXPECT_TRUE(box.text.endsWith(
        S(u"\n\nThư mục đã chọn vẫn được dùng trong lần chạy này; lần mở sau ứng dụng sẽ hỏi lại.")));
    // The choice is cached although it was not saved, so the rest of this run does not ask again.
    EXPECT_EQ(cache, path("good"));
}

// The same fixture with English as the UI language. TearDown puts Vietnamese back even when an
// assertion ends the test early.
class WorkingDirEnglish : public WorkingDir {
protected:
    void SetUp() override {
        // Must be called here, since this override replaces the base version, which fills in the
        // folders and the write check.
        WorkingDir::SetUp();
        set_ui_language(QStringLiteral("en"));
    }
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
};

TEST_F(WorkingDirEnglish, PromptTextsAreShownInEnglish) {
    ASSERT_TRUE(desktop::make_folder(path("read-only")));
    read_only.insert(path("read-only"));
    prompt.answers = {path("read-only")};  // then a cancel
    EXPECT_EQ(run(), setup.default_dir);
    const QString folder = QDir::toNativeSeparators(setup.default_dir);
    // The order shows the path taken: the question, the refusal of the read-only choice, then the
    // notice after the cancel. The chooser opened twice, hence the two equal captions below.
    const std::vector<Box> expected{
        {"information", "Choose Data Folder",
         "First launch or the previous folder is no longer valid.\n\nPlease choose a folder for app settings, "
         "market data and backups:\nSuggested location: " + folder},
        {"warning", "Warning",
         "This folder cannot hold the app data:\n" + QDir::toNativeSeparators(path("read-only")) +
             "\n\nReason: The folder is not writable.\n\nPlease choose another folder."},
        {"information", "Notice", "Using the default folder:\n" + folder},
    };
    EXPECT_EQ(prompt.boxes, expected);
    EXPECT_EQ(prompt.captions, (std::vector<QString>{"Choose the TESSARO data folder", "Choose the TESSARO data folder"}));

    // The box of a stored folder that cannot be written.
    ASSERT_TRUE(desktop::make_folder(path("work")));
    // The run above saved the default folder and filled the cache, so both are replaced before the
    // retry box can appear.
    store(path("work"));
    cache.reset();
    read_only = {path("work")};
    setup.write_refusal = [](const QString&) { return QStringLiteral("Read-only file system"); };
    prompt = FakePrompt{};
    run();
    ASSERT_FALSE(prompt.boxes.empty());
    EXPECT_EQ(prompt.boxes[0],
              (Box{"retry", "The working folder cannot be written",
                   "The working folder chosen before cannot be written:\n" + QDir::toNativeSeparators(path("work")) +
                       "\n\nReason: Read-only file system\n\nIf this is only for now (a drive not ready, write access "
                       "lost), fix it and press \"Try again\". Press \"Choose another folder\" to choose a new working "
                       "folder.|Try again|Choose another folder"}));
}

// Goes through the public functions, which read the environment and keep one answer for the whole
// process. The expected question appears only if nothing earlier in the same process has already
// settled the working folder.
TEST(WorkingDirProcess, FoldersComeFromTheDesktopAndOneAnswerHoldsForTheRun) {
    QTemporaryDir tmp;
    const ScopedEnv documents_home("HOME", tmp.path());
    // Points the configuration folder at an empty place, so that on systems with XDG folders the
    // user's own setting for Documents cannot change the result.
    const ScopedEnv config("XDG_CONFIG_HOME", tmp.path() + QStringLiteral("/config"));
    const ScopedEnv data_home("XDG_DATA_HOME", tmp.path() + QStringLiteral("/share"));
    {
        // Without LOCALAPPDATA the platform's own data folder is used: AppData/Local below the
        // home folder on Windows, the XDG data folder elsewhere.
        const ScopedEnv local("LOCALAPPDATA", std::nullopt);
#ifdef Q_OS_WIN
        EXPECT_EQ(settings_json_path(), tmp.path() + QStringLiteral("/AppData/Local/TESSARO PRO/settings.json"));
#else
        EXPECT_EQ(settings_json_path(), tmp.path() + QStringLiteral("/share/TESSARO PRO/settings.json"));
#endif
    }
    // When the variable is set it decides the folder on every platform, not only on Windows.
    const ScopedEnv local("LOCALAPPDATA", tmp.path() + QStringLiteral("/Local"));
    EXPECT_EQ(user_settings_dir(), tmp.path() + QStringLiteral("/Local/TESSARO PRO"));
    EXPECT_EQ(settings_json_path(), tmp.path() + QStringLiteral("/Local/TESSARO PRO/settings.json"));
    EXPECT_EQ(default_working_dir(), tmp.path() + QStringLiteral("/Documents/TESSARO PRO"));

    auto prompt = std::make_shared<FakePrompt>();
    prompt->answers = {tmp.path() + QStringLiteral("/work")};
    set_working_dir_prompt(prompt);
    const QString first = get_data_dir();
    EXPECT_EQ(first, tmp.path() + QStringLiteral("/work"));
    EXPECT_EQ(test::read_file(settings_json_path()),
              "{\n    \"working_dir\": \"" + QDir::toNativeSeparators(first).toStdString() + "\"\n}");
    // The settings path now leads to a folder without a settings file. The remembered answer must
    // still hold, and the chooser must have been opened only once.
    const ScopedEnv moved("LOCALAPPDATA", tmp.path() + QStringLiteral("/Moved"));
    EXPECT_EQ(get_user_config_dir(), first);
    EXPECT_EQ(_load_or_ask_working_dir(), first);
    EXPECT_EQ(prompt->captions.size(), 1u);
    // The prompt is kept for the whole process, so it is taken out again before the test ends.
    set_working_dir_prompt(nullptr);
}

TEST(AppDir, StartPathEndingInExeOrTheExecutablesFolder) {
    QTemporaryDir tmp;
    // The temporary folder may itself be reached through a link. The expected paths are built from
    // the resolved form, because the second row gets its links resolved.
    const QString base = QFileInfo(tmp.path()).canonicalFilePath();
    ASSERT_TRUE(desktop::make_folder(base + QStringLiteral("/real/bin")));
    ASSERT_TRUE(QFile::link(base + QStringLiteral("/real"), base + QStringLiteral("/link")));
    const QString exe = desktop::executable_path();
    const QString exe_dir = QFileInfo(exe).path();
    struct Case {
        QString start;
        QString expected;
    };
    // A start path counts only when it ends in ".exe", in capitals or not, with a name before it;
    // otherwise the executable's own folder is the answer. Relative paths start from the base
    // folder, and "sub" need not exist. Links are resolved, so "link/bin" gives "real/bin", and
    // dots are removed: "real/./bin/../tessaro.exe" gives "real".
    const Case cases[] = {
        {QStringLiteral("sub/TESSARO.EXE"), base + QStringLiteral("/sub")},
        {QStringLiteral("link/bin/Tessaro.Exe"), base + QStringLiteral("/real/bin")},
        {base + QStringLiteral("/real/./bin/../tessaro.exe"), base + QStringLiteral("/real")},
        {QStringLiteral("tessaro"), exe_dir},
        {QStringLiteral("tessaro.exe.bak"), exe_dir},
        {QStringLiteral(".exe"), exe_dir},
        {QString(), exe_dir},
    };
    for (const Case& c : cases)
        EXPECT_EQ(detail::app_dir_from(c.start, base, exe), c.expected) << c.start.toStdString();
    // This test program was started without ".exe".
    EXPECT_EQ(get_app_dir(), exe_dir);
}

}  // namespace
}  // namespace tessaro
