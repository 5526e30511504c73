// The catalogue as built: later groups win, the orders of the pattern tables, the term and
// letter expressions, the review merges, and the well-formedness of every row.
#include "common/qt_printers.h"
#include "support/ui_catalogue.h"
#include "ui_test_language.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <algorithm>
#include <span>

namespace tessaro::detail {
namespace {

using test::S;

// The first call in the process builds the catalogue; later calls return the same object.
const UiCatalogue& cat() { return ui_catalogue(); }

// A process that has not asked for a text yet has not built the catalogue: nothing of it runs
// before main(). Run in a child of this test program, so that no earlier test has asked.
TEST(UiCatalogue, IsBuiltOnFirstUseNotAtStart) {
    // The variable decides which role this process plays. The child takes this branch and returns
    // before the code that starts a process, otherwise each child would start another one.
    if (qEnvironmentVariableIsSet("TESSARO_CATALOGUE_PROBE")) {
        // Has to come before the call on the next line, which builds the catalogue and would make
        // the check meaningless.
        ASSERT_FALSE(ui_catalogue_built());
        const UiCatalogue& first = ui_catalogue();
        EXPECT_TRUE(ui_catalogue_built());
        EXPECT_EQ(&first, &ui_catalogue());
        EXPECT_TRUE(first.UI_TERM_RE.isValid());
        return;
    }
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Set only in the environment handed to the child, so this process and its later tests do not
    // see it.
    env.insert(QStringLiteral("TESSARO_CATALOGUE_PROBE"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    // The filter keeps the child to this one test; another test running first could already have
    // built the catalogue.
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=UiCatalogue.IsBuiltOnFirstUseNotAtStart")});
    // Fatal, as the exit status and code below mean something only once the child has ended.
    ASSERT_TRUE(child.waitForFinished(60'000));
    // Checked apart from the exit code, which is not valid after a crash. The child's output is
    // added to the message below because the failed expectation itself is reported there.
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
}

TEST(UiCatalogue, LaterGroupsWin) {
    // value() gives an empty string for a missing key, so these comparisons fail for a lost row as
    // well as for a wrong text.
    EXPECT_EQ(cat().UI_EXACT_EN.value(S(u"Khối lượng (Lot):")), u"Volume (lots):");
    EXPECT_EQ(cat().UI_EXACT_EN.value(S(u"Chưa có dữ liệu")), u"No data");
    EXPECT_EQ(cat().UI_EXACT_EN.value(S(u"Cay cú")), u"Frustrated");
    EXPECT_TRUE(cat().UI_EXACT_EN.value(S(u"<p style='line-height:1.5;'><b>Thay đổi múi giờ hiển thị</b><br>"
                                    u"Ứng dụng cần khởi động lại để áp dụng múi giờ mới. Khởi động lại ngay?</p>"))
                    .contains(u"requires"));
    // The review row wins over group 7.
    EXPECT_EQ(cat().UI_EXACT_EN.value(S(u"Lỗi vẽ Equity Curve:")), u"Error drawing Equity Curve:");
    // Keys are exact: the trailing space counts.
    EXPECT_EQ(cat().UI_EXACT_EN.value(S(u"Số dư: ")), u"Balance: ");
    EXPECT_FALSE(cat().UI_EXACT_EN.contains(S(u"Số dư:")));
}

TEST(UiCatalogue, DynamicPatternsLongestPrefixFirstStableEmptyLast) {
    const auto& patterns = cat().UI_DYNAMIC_PATTERNS;
    // Fatal, since back() is called on the table further down.
    ASSERT_FALSE(patterns.empty());
    for (size_t i = 1; i < patterns.size(); ++i)
        EXPECT_GE(patterns[i - 1].prefix.size(), patterns[i].prefix.size()) << i;
    // Position of the first row with this prefix, or -1, which the fatal checks below rule out
    // before the two positions are compared.
    auto index_of = [&](const QString& prefix) {
        for (size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i].prefix == prefix) return static_cast<int>(i);
        return -1;
    };
    const int trailing = index_of(S(u"Thiết lập Trailing SL - Vị thế "));
    const int generic = index_of(S(u"Thiết lập "));
    ASSERT_GE(trailing, 0);
    ASSERT_GE(generic, 0);
    // The generic row also matches the longer wording. If it were tried first, "Thiết lập Trailing
    // SL - Vị thế 5" would become "Configure Trailing SL - Vị thế 5", with half of the text left
    // untranslated.
    EXPECT_LT(trailing, generic);
    EXPECT_TRUE(patterns.back().prefix.isEmpty());
    // Equal prefix lengths keep their data order: the weekday rows come in weekday order.
    QStringList empty_prefixed;
    for (const auto& p : patterns)
        if (p.prefix.isEmpty()) empty_prefixed << p.source;
    // This source starts with a capture, so no fixed text stands before it and its prefix is
    // empty.
    EXPECT_EQ(empty_prefixed.first(), S(u"^(.*?)\\ đã\\ tồn\\ tại\\.\\ Ghi\\ đè\\?$"));
    EXPECT_EQ(empty_prefixed.at(1), S(u"^(.*?)\\ \\(Thứ\\ Hai\\)$"));
}

TEST(UiCatalogue, DynamicSourcesFollowTheEscapeRule) {
    struct Row {
        const char16_t* source;
        const char16_t* replacement;
        const char16_t* prefix;
    };
    // The source escapes blanks, hyphens, bars, brackets, dots and line breaks, but not colons,
    // slashes, percent signs or tags. The prefix is the plain, unescaped text before the first
    // capture; a row without a capture, such as "Số % vốn (Equity):", has its whole text as
    // prefix. The captures are numbered from {0} in order of appearance.
    const Row rows[] = {
        {u"^Thiết\\ lập\\ (.*?)$", u"Configure {0}", u"Thiết lập "},
        {u"^Thiết\\ lập\\ Trailing\\ SL\\ \\-\\ Vị\\ thế\\ (.*?)$", u"Configure trailing stop – Position {0}",
         u"Thiết lập Trailing SL - Vị thế "},
        {u"^Thư\\ mục\\ dữ\\ liệu:\\ <b>(.*?)</b>$", u"Data folder: <b>{0}</b>", u"Thư mục dữ liệu: <b>"},
        {u"^Tổng\\ lệnh\\ đã\\ mở:\\ (.*?)\\ \\|\\ đã\\ đóng:\\ (.*?)$", u"Total orders opened: {0} | closed: {1}",
         u"Tổng lệnh đã mở: "},
        {u"^Số\\ %\\ vốn\\ \\(Equity\\):$", u"% of equity:", u"Số % vốn (Equity):"},
        {u"^Đang\\ tải\\ (.*?)\\ ·\\ (.*?)/(.*?)\\ MB$", u"Downloading {0} · {1}/{2} MB", u"Đang tải "},
        {u"^Thực\\ tế:\\ (.*?)%\\ \\|\\ (.*?)(.*?)$", u"Actual: {0}% | {1}{2}", u"Thực tế: "},
        {u"^Tài\\ khoản:\\ (.*?)\\\n(.*?)\\\nBấm\\ để\\ xem\\ chi\\ tiết$", u"Account: {0}\n{1}\nClick for details",
         u"Tài khoản: "},
    };
    for (const Row& row : rows) {
        bool found = false;
        for (const auto& p : cat().UI_DYNAMIC_PATTERNS) {
            // The loop does not stop at a match, so if a source occurs twice both rows must agree
            // with the expected one.
            if (p.source != S(row.source)) continue;
            found = true;
            EXPECT_EQ(p.replacement, S(row.replacement));
            EXPECT_EQ(p.prefix, S(row.prefix));
        }
        // Without this a source missing from the table would pass unnoticed, as the inner checks
        // would never run.
        EXPECT_TRUE(found) << QString::fromUtf16(row.source).toStdString();
    }
}

TEST(UiCatalogue, HintWords) {
    // Hints are the words of the fixed text that carry a Vietnamese letter.
    EXPECT_EQ(cat().UI_PATTERN_HINTS.value(S(u"^Đặt\\ lệnh\\ (.*?)$")), (QStringList{S(u"Đặt"), S(u"lệnh")}));
    // A "|" anywhere, a "[" anywhere, or an optional group: no hints.
    EXPECT_TRUE(cat().UI_PATTERN_HINTS.contains(S(u"^Tổng\\ lệnh\\ đã\\ mở:\\ (.*?)\\ \\|\\ đã\\ đóng:\\ (.*?)$")));
    // An absent key would give an empty list too, which is why the line above first asks whether
    // the key is there.
    EXPECT_TRUE(cat().UI_PATTERN_HINTS.value(S(u"^Tổng\\ lệnh\\ đã\\ mở:\\ (.*?)\\ \\|\\ đã\\ đóng:\\ (.*?)$")).isEmpty());
    EXPECT_TRUE(cat().UI_PATTERN_HINTS.value(S(u"^\\[TimeUtils\\]\\ Không\\ hỗ\\ trợ\\ kiểu\\ (.*?)$")).isEmpty());
    EXPECT_TRUE(cat().UI_PATTERN_HINTS.contains(S(u"Lệnh lỗ lớn nhất chiếm (.+)% tổng lỗ( đã đóng)?\\.?")));
    EXPECT_TRUE(cat().UI_PATTERN_HINTS.value(S(u"Lệnh lỗ lớn nhất chiếm (.+)% tổng lỗ( đã đóng)?\\.?")).isEmpty());
    // Words of unaccented letters are no hints.
    EXPECT_EQ(cat().UI_PATTERN_HINTS.value(S(u"Phân tích theo dữ liệu giao dịch · (.+)")),
              (QStringList{S(u"Phân"), S(u"tích"), S(u"dữ"), S(u"liệu"), S(u"dịch")}));
    // Each dynamic and each report pattern has an entry of its own, even if the list is empty. Two
    // patterns with the same source would share one entry and make this count too small.
    EXPECT_EQ(cat().UI_PATTERN_HINTS.size(),
              static_cast<qsizetype>(cat().UI_DYNAMIC_PATTERNS.size() + cat().UI_REPORT_PATTERNS_EN.size()));
}

TEST(UiCatalogue, TermExpressionLongestFirstWithWordBoundaries) {
    EXPECT_EQ(cat().UI_TERMS_EN.size(), 122);
    // The expression matches in any letter case while the keys are compared exactly, so a found
    // "BÁO CÁO" can be looked up only after lowering it, and only if the keys are in lower case.
    for (auto it = cat().UI_TERMS_EN.cbegin(); it != cat().UI_TERMS_EN.cend(); ++it) EXPECT_EQ(it.key(), it.key().toLower());
    EXPECT_TRUE(cat().UI_TERM_RE.patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
    // Without this option \w covers ASCII letters only, and an accented letter beside a term would
    // count as a word boundary.
    EXPECT_TRUE(cat().UI_TERM_RE.patternOptions().testFlag(QRegularExpression::UseUnicodePropertiesOption));
    // Splitting at the bar counts the alternatives correctly only while no term contains a bar
    // itself.
    const QStringList alternatives = cat().UI_TERM_RE.pattern().split(u'|');
    EXPECT_EQ(alternatives.size(), 122);
    // Alternatives are tried from left to right and the first that fits wins, so the longest has
    // to come first: with "lãi" ahead of "lãi/lỗ" the longer term would never be found.
    EXPECT_EQ(alternatives.first(), S(u"(?<!\\w)thời\\ gian\\ giao\\ dịch(?!\\w)"));
    struct Find {
        const char16_t* text;
        const char16_t* first_match;
    };
    const Find finds[] = {
        {u"Tổng lãi/lỗ", u"Tổng"},      // at the start "tổng" (no longer term begins there)
        {u"lãi/lỗ tổng", u"lãi/lỗ"},    // the longer term before "lãi"
        {u"BÁO CÁO", u"BÁO CÁO"},       // any letter case
        {u"lỗi", u"lỗi"},               // "lỗ" does not match inside "lỗi"
        {u"Tổng vốn gốc", u"Tổng vốn"},
    };
    for (const Find& f : finds)
        EXPECT_EQ(cat().UI_TERM_RE.match(S(f.text)).captured(), S(f.first_match)) << QString::fromUtf16(f.text).toStdString();
    // Letters and the underscore are both word characters, so a term that touches either one is
    // not taken as a word.
    EXPECT_FALSE(cat().UI_TERM_RE.match(S(u"xlỗ")).hasMatch());
    EXPECT_FALSE(cat().UI_TERM_RE.match(S(u"lỗ_")).hasMatch());
}

TEST(UiCatalogue, VietnameseLettersAreExactlyTheListedCodePoints) {
    // Inclusive ranges, with capital and small letters listed separately.
    const std::pair<char16_t, char16_t> ranges[] = {
        {0xC0, 0xC3}, {0xC8, 0xCA}, {0xCC, 0xCD}, {0xD2, 0xD5}, {0xD9, 0xDA}, {0xDD, 0xDD}, {0xE0, 0xE3},
        {0xE8, 0xEA}, {0xEC, 0xED}, {0xF2, 0xF5}, {0xF9, 0xFA}, {0xFD, 0xFD}, {0x102, 0x103}, {0x110, 0x111},
        {0x128, 0x129}, {0x168, 0x169}, {0x1A0, 0x1A1}, {0x1AF, 0x1B0}, {0x1EA0, 0x1EF9}};
    int count = 0;
    // The counter is wider than 16 bits on purpose: a char16_t would wrap from 0xFFFF to 0 and the
    // loop would never end.
    for (char32_t u = 0; u <= 0xFFFF; ++u) {
        // Surrogates are halves of a pair and no characters on their own.
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        bool listed = false;
        for (const auto& [a, b] : ranges) listed = listed || (u >= a && u <= b);
        const QString text(QChar(static_cast<char16_t>(u)));
        const bool by_expression = cat().UI_VI_RE.match(text).hasMatch();
        // Fatal, so that a wrong range stops at its first code point instead of reporting
        // thousands. The expression and the hand-written function are both held to the same list
        // and so cannot drift apart.
        ASSERT_EQ(by_expression, listed) << std::hex << static_cast<unsigned>(u);
        ASSERT_EQ(has_vietnamese_letter(text), listed) << std::hex << static_cast<unsigned>(u);
        count += listed;
    }
    // The ranges below 0x100 give 32, those from 0x102 to 0x1B0 give 12, and the last one gives
    // 90.
    EXPECT_EQ(count, 134);
    // Both letter cases are in the ranges, so the expression needs no case folding, which could
    // also let in letters outside the list.
    EXPECT_FALSE(cat().UI_VI_RE.patternOptions().testFlag(QRegularExpression::CaseInsensitiveOption));
    EXPECT_TRUE(has_vietnamese_letter(S(u"Lưu")));
    EXPECT_FALSE(has_vietnamese_letter(S(u"Luu")));
    EXPECT_FALSE(has_vietnamese_letter(S(u"OK")));
    EXPECT_FALSE(has_vietnamese_letter(S(u"12:30")));
    EXPECT_FALSE(has_vietnamese_letter(S(u"Lu\u031Bu")));  // a combining mark is no letter
}

TEST(UiCatalogue, ReviewPatternsSortedByPrefixThenSourceLength) {
    const auto& patterns = cat().UI_REVIEW_PATTERNS_EN;
    // Each template yields one pattern; none is dropped or merged on the way.
    ASSERT_EQ(patterns.size(), cat().UI_REVIEW_TEMPLATES_EN.size());
    for (size_t i = 1; i < patterns.size(); ++i) {
        const auto& a = patterns[i - 1];
        const auto& b = patterns[i];
        // Longer prefixes come first, and among equal prefix lengths the longer source. Rows equal
        // in both may stand in either order.
        EXPECT_TRUE(a.prefix.size() > b.prefix.size() ||
                    (a.prefix.size() == b.prefix.size() && a.source.size() >= b.source.size()))
            << i;
    }
    int empty = 0;
    for (const auto& p : patterns) empty += p.prefix.isEmpty();
    EXPECT_EQ(empty, 14);
    // Together with the count above, this shows that the 14 rows without a prefix are exactly the
    // tail of the table.
    for (size_t i = patterns.size() - 14; i < patterns.size(); ++i) EXPECT_TRUE(patterns[i].prefix.isEmpty());
    // The broadest row comes last: it fits almost any wording that ends in " lệnh" and would hide
    // the more specific ones.
    EXPECT_EQ(patterns.back().source, S(u"(.*?)\\ lệnh"));

    auto position = [&](const char16_t* source) {
        for (size_t i = 0; i < patterns.size(); ++i)
            if (patterns[i].source == S(source)) return static_cast<int>(i);
        return -1;
    };
    EXPECT_EQ(position(u"Mở\\ (.*?)\\ (.*?)\\ lot\\ @\\ (.*?)") >= 0, true);
    EXPECT_LT(position(u"Đạt\\ giới\\ hạn\\ (.*?)\\ lệnh"), position(u"(.*?)\\ lệnh"));
    // Both have the prefix "mốc ", so the source length decides. In the other order "mốc 5 × 10%"
    // would be swallowed whole by the single capture of the shorter row.
    EXPECT_LT(position(u"mốc\\ (.*?)\\ ×\\ (.*?)%"), position(u"mốc\\ (.*?)"));
    // The two sources differ only at the end, where the fixed words take 16 characters and the
    // capture with its unit takes 13, so the fixed wording is tried first.
    EXPECT_LT(position(u"Margin\\ Call\\ lần\\ (.*?)\\ trong\\ ngày:\\ khóa\\ nạp\\ vốn\\ và\\ mở\\ lệnh\\ mới\\ đến\\ ngày\\ mai\\."),
              position(u"Margin\\ Call\\ lần\\ (.*?)\\ trong\\ ngày:\\ khóa\\ nạp\\ vốn\\ và\\ mở\\ lệnh\\ mới\\ (.*?)\\ phút\\."));
}

TEST(UiCatalogue, ReviewRowsMergedEverywhere) {
    // Review rows are merged into both exact tables and must win there, so every key has to give
    // the review text in each of them.
    for (auto it = cat().UI_REVIEW_EXACT_EN.cbegin(); it != cat().UI_REVIEW_EXACT_EN.cend(); ++it) {
        EXPECT_EQ(cat().UI_EXACT_EN.value(it.key()), it.value());
        EXPECT_EQ(cat().UI_REPORT_EXACT_EN.value(it.key()), it.value());
    }
    EXPECT_EQ(cat().UI_REPORT_EXACT_EN.value(S(u"Chỉ so tỷ lệ khi mỗi hướng có đủ lệnh")),
              u"Compare ratios only when each direction has enough trades");
    EXPECT_EQ(cat().UI_SYSTEM_NOTE_EN.size(), 11);
    EXPECT_EQ(cat().UI_SYSTEM_NOTE_EN.value(S(u"Đóng trước khi bắt đầu Challenge")), u"Closed before the Challenge started");
    EXPECT_EQ(cat().UI_SYSTEM_NOTE_EN.value(S(u"Thanh lý do vi phạm")), u"Liquidated due to a violation");
    EXPECT_EQ(cat().UI_SYSTEM_NOTE_EN.value(S(u"Đóng lệnh nhanh (thủ công)")), u"Quick close (manual)");
    EXPECT_EQ(cat().UI_SYSTEM_NOTE_EN.value(S(u"từ Sell Stop-Limit")), u"from Sell Stop-Limit");
}

TEST(UiCatalogue, ReportTables) {
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN.size(), 92u);
    // Rows are addressed by position from here on, so inserting or moving a row in the data shifts
    // these numbers. The first block is written as expressions with plain blanks, whereas the rows
    // from the second block checked below have theirs escaped.
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[2].source, S(u"Lãi gộp (.+); lỗ gộp (.+); Profit Factor (.+)\\."));
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[22].replacement, u"The largest loss accounts for {0}% of total losses.");
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[33].source, S(u"Tổng\\ lệnh\\ sau\\ lọc:\\ (.*?)"));
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[45].source,
              S(u"(.*?)\\ \\|\\ (.*?)\\ lệnh\\ \\((.*?)%\\)\\ \\|\\ (.*?)\\ \\|\\ \\[(.*?)\\]"));
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[55].source, S(u"\\(lỗ\\ lớn\\ nhất\\ gấp\\ (.*?)x\\ lãi\\ lớn\\ nhất\\)"));
    // The gross-loss comparison of the second block, its dollar signs escaped by the wording rule.
    const auto block_2 = std::span(cat().UI_REPORT_PATTERNS_EN).subspan(32, 24);
    EXPECT_TRUE(std::any_of(block_2.begin(), block_2.end(), [](const UiPattern& p) {
        // An unescaped dollar sign would mean the end of the text, and the row could then never
        // match.
        return p.source == S(u"Lỗ\\ gộp\\ (.*?)\\ \\$\\ so\\ với\\ lãi\\ gộp\\ (.*?)\\ \\$") &&
               p.replacement == u"Gross loss {0} $ versus gross profit {1} $";
    }));
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[56].replacement, u"{0} trades ({1}%) → {2} wins ({3}%) | {4} losses");
    EXPECT_EQ(cat().UI_REPORT_PATTERNS_EN[59].replacement, u"{0} {1}");
    for (size_t i = 0; i < cat().UI_REPORT_PATTERNS_EN.size(); ++i) {
        const bool dotall = cat().UI_REPORT_PATTERNS_EN[i].pattern.patternOptions().testFlag(
            QRegularExpression::DotMatchesEverythingOption);
        // In rows 0 to 58 the dot also matches a line break, so a capture may run over several
        // lines; from row 59 on it stops at the end of a line. The message counts from 1, the
        // index from 0.
        EXPECT_EQ(dotall, i < 59) << "row " << i + 1;
    }
    EXPECT_EQ(cat().UI_STATS_DIRECTION_EN.size(), 9);
    // Fatal because the rows below are read by index, up to 22.
    ASSERT_EQ(cat().UI_REPORT_JS_EN.size(), 24u);
    EXPECT_EQ(cat().UI_REPORT_JS_EN[8].first, S(u"'Số lệnh'"));   // the updated key keeps its place
    EXPECT_EQ(cat().UI_REPORT_JS_EN[15].first, S(u"`Lệnh thứ $"));
    EXPECT_EQ(cat().UI_REPORT_JS_EN[22].second, u"'Average value (__CURRENCY__)'");
}

TEST(UiCatalogue, EveryPatternCompilesAndEveryKeyIsNfc) {
    // An expression that does not compile raises no error when used, it just never matches, so its
    // texts would silently stay untranslated.
    for (const auto* table : {&cat().UI_DYNAMIC_PATTERNS, &cat().UI_REPORT_PATTERNS_EN, &cat().UI_REVIEW_PATTERNS_EN})
        for (const auto& p : *table) EXPECT_TRUE(p.pattern.isValid()) << p.source.toStdString();
    EXPECT_TRUE(cat().UI_TERM_RE.isValid());
    EXPECT_TRUE(cat().UI_VI_RE.isValid());
    // Lookups compare code units. A key with "ư" stored as "u" plus a combining horn looks the
    // same on screen but is never found by a text in composed form.
    for (const auto* table : {&cat().UI_EXACT_EN, &cat().UI_REPORT_EXACT_EN, &cat().UI_REVIEW_EXACT_EN, &cat().UI_TERMS_EN})
        for (auto it = table->cbegin(); it != table->cend(); ++it)
            EXPECT_EQ(it.key(), it.key().normalized(QString::NormalizationForm_C)) << it.key().toStdString();
}

}  // namespace
}  // namespace tessaro::detail
