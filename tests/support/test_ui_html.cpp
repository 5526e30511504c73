// The HTML translator and the report translator.
#include "common/qt_printers.h"
#include "support/ui_html.h"
#include "support/ui_report_text.h"
#include "support/ui_text.h"
#include "ui_test_language.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::EnglishInterface;
using test::S;

// Runs fixed input and expected pairs through ui_html and ui_report_text and compares the whole
// output text. Both tables share this row type, and their loops convert each side with S and
// attach the row's name to a failure. The EnglishInterface fixture sets the process-wide language
// to "en" before a test and back to "vi" after it; the one plain TEST sets "vi" itself. Separate
// tests cover what a table of texts can't show: non-text values, shared string data, deep nesting
// and a whole report page.
struct Case {
    const char* name;
    const char16_t* input;
    // Holds a text in every row, unlike TextCase, where nullptr is allowed. A row that expects no
    // change repeats its input.
    const char16_t* expected;
};

// The second and third rows belong together. Without a Vietnamese letter the text comes back
// exactly as it was, so "</P >" keeps its capital and space. One such letter, even inside an
// attribute, starts the pass over the whole text: "</DIV >" becomes "</div>", "&nbsp;" becomes
// U+00A0 and a bare "&" becomes "&amp;", while the start tag keeps its capitals. A new row without
// a Vietnamese letter therefore tests only that first check.
const Case HTML_CASES[] = {
    {"text nodes piece by piece", u"<p>Thông báo <b>Số dư</b></p>", u"<p>Notice <b>Balance</b></p>"},
    {"no Vietnamese letter: untouched", u"<P>a &amp; b &nbsp; > </P >", u"<P>a &amp; b &nbsp; > </P >"},
    {"normalisations once the pass runs", u"<DIV title='Số dư'>a&nbsp;b > c &copy; &lt;x&gt; & d</DIV >",
     u"<DIV title='Balance'>a\u00a0b &gt; c \u00a9 &lt;x&gt; &amp; d</div>"},
    {"attribute escaping", u"<i placeholder=\"Số dư\" data-title='x \"y\" Thông báo' aria-label = \"Khóa\">",
     u"<i placeholder=\"Balance\" data-title='x &quot;y&quot; Thông báo' aria-label = \"Lock\">"},
    {"capitals and unquoted values untouched", u"<i TITLE=\"Số dư\" title=Khóa>", u"<i TITLE=\"Số dư\" title=Khóa>"},
    {"title inside another attribute", u"<i data-x=\"title='Số dư'\">", u"<i data-x=\"title='Balance'\">"},
    {"multi-line attribute value", u"<i title=\"Số dư\nHoa hồng\">", u"<i title=\"Balance\nCommission\">"},
    {"language mark", u"<html lang='vi' xml:lang=\"vi\"><body>Số dư</body></html>",
     u"<html lang=\"en\" xml:lang=\"en\"><body>Balance</body></html>"},
    {"language mark in mixed quotes", u"<html lang=\"vi' data-x='\">Số dư", u"<html lang=\"en\" data-x='\">Balance"},
    {"language mark not with spaces or capitals", u"<html lang = \"vi\" LANG=\"vi\" lang=\"VI\">Số dư",
     u"<html lang = \"vi\" LANG=\"vi\" lang=\"VI\">Balance"},
    {"lang on another element", u"<p lang=\"vi\">Số dư</p>", u"<p lang=\"vi\">Balance</p>"},
    {"script replacements, no escaping", u"<script>var a = ['Số lệnh', `Lệnh thứ ${i}`, 'Lợi nhuận / Lỗ từng lệnh (sắp xếp tăng dần)'] && b < c;</script>",
     u"<script>var a = ['Trade count', `Trade ${i}`, 'Trade P/L (sorted ascending)'] && b < c;</script>"},
    {"style never changed", u"<style>.a:after{content:'Số dư & <'}</style>Số dư",
     u"<style>.a:after{content:'Số dư & <'}</style>Balance"},
    {"unmatched end tag leaves the counters at 0", u"</script>Số dư", u"</script>Balance"},
    {"self-closing script is empty", u"<script/>Số dư", u"<script/>Balance"},
    {"comments, declarations, instructions, sections kept",
     u"<!DOCTYPE html><!-- Số dư --><?pi x?><![CDATA[Số dư]]>Số dư",
     u"<!DOCTYPE html><!-- Số dư --><?pi x?><![CDATA[Số dư]]>Balance"},
    {"stray <", u"Số dư < Hoa hồng", u"Balance &lt; Commission"},
    {"title element is ordinary text", u"<title>Thông báo</title>", u"<title>Notice</title>"},
    {"a text node only the report translator knows", u"<td>→ TƯƠNG ĐƯƠNG</td>", u"<td>→ SIMILAR PERFORMANCE</td>"},
};

TEST_F(EnglishInterface, HtmlTable) {
    // EXPECT rather than ASSERT, so one wrong row doesn't hide the rows after it.
    for (const Case& c : HTML_CASES) EXPECT_EQ(ui_html(S(c.input)), S(c.expected)) << c.name;
}

TEST_F(EnglishInterface, HtmlGateAndNesting) {
    EXPECT_EQ(ui_html(QVariant(5)), QVariant(5));
    const QString no_letter = S(u"<b>OK</b>");
    // Stricter than comparing the texts: the result must share its data with the argument, so a
    // rebuilt but equal string would fail here.
    EXPECT_TRUE(ui_html(no_letter).isSharedWith(no_letter));
    // A text node that decodes to markup is translated by a further pass.
    EXPECT_EQ(ui_html(S(u"<p>&lt;b&gt;Số dư&lt;/b&gt;</p>")), S(u"<p>&lt;b&gt;Balance&lt;/b&gt;</p>"));
    // No input can nest passes without end: deep entity nesting stops at the depth limit.
    QString deep = S(u"Số dư");
    // Each round escapes the text so far and wraps it in a new <b>, so one pass can uncover only
    // one more level. "&" has to be replaced first; done last, it would turn a fresh "&lt;" into
    // "&amp;lt;". Two rounds give "<b>&lt;b&gt;Số dư&lt;/b&gt;</b>".
    for (int i = 0; i < 40; ++i) deep = QStringLiteral("<b>") + QString(deep).replace(u'&', QStringLiteral("&amp;"))
                                                                            .replace(u'<', QStringLiteral("&lt;"))
                                                                            .replace(u'>', QStringLiteral("&gt;")) +
                                        QStringLiteral("</b>");
    const QString out = ui_html(deep);
    // Checks only that the call returns and the outer tag survives. The level at which translation
    // stops is not pinned, so changing the limit doesn't break this line.
    EXPECT_TRUE(out.startsWith(u"<b>"));
    // A stray "<" is a text token of its own, so the text after it never goes round again.
    EXPECT_EQ(ui_text(S(u"< Lỗi >")), S(u"&lt; error &gt;"));
    // The first two "<" are stray and get escaped. The third opens "<Lỗi>", which counts as a tag,
    // so its name is not translated; the two ">" left over are text and get escaped.
    EXPECT_EQ(ui_text(S(u"<<<Lỗi>>>")), S(u"&lt;&lt;<Lỗi>&gt;&gt;"));
}

TEST(UiHtmlVietnamese, Untouched) {
    set_ui_language(QStringLiteral("vi"));
    // In English this input would change in two places, "Số dư" and "</P >". Getting it back as it
    // was shows that Vietnamese skips the normalisations too, not just the wording.
    const QString input = S(u"<P>Số dư &amp; </P >");
    EXPECT_EQ(ui_html(input), input);
    EXPECT_EQ(ui_report_text(S(u"Rút vốn")), S(u"Rút vốn"));
}

// Several rows fix which step wins. "Rút vốn" alone takes the report wording "Withdrawal", but
// with spaces in front it gives the general "Withdraw funds", whereas "Phạm vi:" is found with its
// spaces trimmed. The singular fix-up reaches wins and losses only: "1 win" and "1 loss", yet
// still "1 trades". "Lỗi dữ liệu" stays as it is because this translator doesn't go on word by
// word, as ui_text does when it gives "error data".
const Case REPORT_CASES[] = {
    {"exact", u"Phạm vi:", u"Scope:"},
    {"trimmed exact", u"  Phạm vi:  ", u"  Scope:  "},
    {"report wording", u"Rút vốn", u"Withdrawal"},
    {"general wording inside white space", u"  Rút vốn", u"  Withdraw funds"},
    {"arrow line", u"→ TƯƠNG ĐƯƠNG", u"→ SIMILAR PERFORMANCE"},
    {"row 63", u"Số dư: 1,250.00 $", u"Balance: 1,250.00 $"},
    {"row 60", u"Tỷ lệ thắng SELL", u"Win rate SELL"},
    {"row 60 with each label", u"Rủi ro lớn nhất 1 lệnh BUY", u"Largest single-trade risk BUY"},
    {"singular fix-up", u"1 lệnh (50%) → thắng 1 (100%) | thua 1", u"1 trades (50%) → 1 win (100%) | 1 loss"},
    {"plural stays", u"40 lệnh (50%) → thắng 11 (27.5%) | thua 21", u"40 trades (50%) → 11 wins (27.5%) | 21 losses"},
    {"review template first", u"Kết quả hướng BUY", u"Results for BUY"},
    {"row 23 with đã đóng", u"Lệnh lỗ lớn nhất chiếm 45% tổng lỗ đã đóng.", u"The largest loss accounts for 45% of total losses."},
    {"row 23 without", u"Lệnh lỗ lớn nhất chiếm 45% tổng lỗ", u"The largest loss accounts for 45% of total losses."},
    {"row 9 whole text only", u"Phạm vi: 12 ngày.", u"Scope: 12 ngày."},
    {"row 9 not inside a sentence", u"Xem Phạm vi: 12 ngày.", u"Xem Phạm vi: 12 ngày."},
    {"captured names as written", u"Phân tích theo dữ liệu giao dịch · XAUUSD", u"Analysis based on trade data · XAUUSD"},
    {"row 61 does not cross a line feed", u"Sự kiện a\nb", u"Sự kiện a\nb"},
    {"row 61", u"Sự kiện Nạp vốn", u"Event Nạp vốn"},
    {"row 64", u"Đóng lệnh Sell #12", u"Close Sell trade #12"},
    {"row 67", u"Chỉ có 7 lệnh: các tín hiệu hiện tại dùng để kiểm tra cách giao dịch, chưa đủ để chấm chất lượng chiến lược.",
     u"Only 7 trades: these signals can guide a process review, but cannot establish strategy quality."},
    {"block 2 lazy groups", u"HỆ THỐNG ĐÃ ĐẠT CẢNH GIỚI CAO NHẤT (Composite 91.5)", u"HIGHEST SYSTEM RATING REACHED (Composite 91.5)"},
    {"general patterns last", u"Lỗi xử lý dữ liệu: x", u"Data processing error: x"},
    {"no term fallback", u"Lỗi dữ liệu", u"Lỗi dữ liệu"},
    {"no Vietnamese letter", u"Profit Factor 1.25", u"Profit Factor 1.25"},
    {"markup with the report flag", u" <td>Rút vốn</td>", u" <td>Withdrawal</td>"},
    {"markup only at the start", u"x <td>Rút vốn</td>", u"x <td>Rút vốn</td>"},
};

TEST_F(EnglishInterface, ReportTable) {
    for (const Case& c : REPORT_CASES) EXPECT_EQ(ui_report_text(S(c.input)), S(c.expected)) << c.name;
    // A value that is not a text passes through with its type and content kept.
    EXPECT_EQ(ui_report_text(QVariant(1.5)), QVariant(1.5));
}

TEST_F(EnglishInterface, ReportPageThroughHtml) {
    // Puts the same heading in an attribute and in a text node, and a phrase inside a script
    // string, so that one call has to handle all three places.
    const QString page = S(
        u"<html lang=\"vi\"><head><title>BÁO CÁO GIAO DỊCH TỔNG HỢP</title>"
        u"<script>label('Lợi nhuận / Lỗ');</script></head>"
        u"<body><h1 title=\"TỶ LỆ THẮNG\">TỶ LỆ THẮNG</h1><p>Rút vốn</p><p>Tỷ lệ thắng BUY</p></body></html>");
    // The second argument asks for the report wording, so "Rút vốn" must come out as "Withdrawal",
    // the same as in REPORT_CASES.
    EXPECT_EQ(ui_html(page, true),
              S(u"<html lang=\"en\"><head><title>MASTER TRADING REPORT</title>"
                u"<script>label('Profit / Loss');</script></head>"
                u"<body><h1 title=\"WIN RATE\">WIN RATE</h1><p>Withdrawal</p><p>Win rate BUY</p></body></html>"));
}

}  // namespace
}  // namespace tessaro
