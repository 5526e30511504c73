// The review translator: exact rows, templates with recursive captures, decoration marks and
// multi-line texts.
#include "common/qt_printers.h"
#include "support/ui_review_text.h"
#include "ui_test_language.h"

#include <gtest/gtest.h>

namespace tessaro {
namespace {

using test::EnglishInterface;
using test::S;
using Case = test::TextCase;

// Checks _ui_review_text, which returns an optional: a text when something was translated, and no
// value otherwise, written here as nullptr. A captured part is translated in turn, so "Đóng do
// Thanh lý do vi phạm" needs two templates. A text of several lines counts as translated as soon
// as one line is, and the others stay as written: "Số dư\nkhông rõ" gives "Balance\nkhông rõ", but
// two unknown lines give no value. Later tests cover the nesting limit, the language and non-text
// values.
const Case REVIEW_CASES[] = {
    {u"Số dư", u"Balance"},
    {u"  Số dư  ", u"  Balance  "},
    {u"Khóa:", u"Lock:"},
    {u"12 lệnh", u"12 trades"},
    {u"  12 lệnh", u"  12 trades"},
    {u" (Lý do: Đóng lệnh nhanh (thủ công))", u" (Reason: Quick close (manual))"},
    {u"Đóng do Thanh lý do vi phạm", u"Closed due to Liquidated due to a violation"},
    {u"Lọc OK: Full 1000 ticks (~20 nến M1). Từ 2024-01-01 đến 2024-02-01.",
     u"Filter complete: 1000 ticks (~20 M1 candles). From 2024-01-01 to 2024-02-01."},
    {u"• Tổng hoa hồng", u"• Total commissions"},
    {u"✓ Số dư", u"✓ Balance"},
    {u"→ Số dư", u"→ Balance"},
    {u"Số dư\nHoa hồng", u"Balance\nCommission"},
    {u"Số dư\nkhông rõ", u"Balance\nkhông rõ"},
    {u"không rõ\nchưa rõ", nullptr},
    {u"<b>12</b> lệnh", nullptr},      // a template that begins with a placeholder never takes markup
    {u"<b>Số dư</b>\nHoa hồng", nullptr},  // markup is not split into lines
    {u"Kết quả hướng BUY", u"Results for BUY"},
    {u"Trên=70  Dưới=30", u"Upper=70  Lower=30"},
    {u"Mở BUY 0.10 lot @ 2350.5", u"Open BUY 0.10 lots @ 2350.5"},
    {u"Đạt giới hạn 5 lệnh", u"Limit of 5 trades reached"},
    {u"Margin Call lần 1 trong ngày: khóa nạp vốn và mở lệnh mới 10 phút.",
     u"Margin Call #1 today: deposits and new trades are locked for 10 minutes."},
    {u"Lỗi vị thế: Chỉ số vị thế không tồn tại", u"Position error: Position index does not exist"},
    {u"Cảnh báo\n\nBạn đã bị hạ từ Level 3 xuống Level 2.\nToàn bộ tiến trình của level mới được bắt đầu lại từ 0.",
     u"Warning\n\nYou have been downgraded from Level 3 to Level 2.\nProgress at the new Level starts again from 0."},
    {u"không rõ", nullptr},
};

TEST_F(EnglishInterface, ReviewTable) {
    for (const Case& c : REVIEW_CASES) {
        const auto r = _ui_review_text(S(c.input));
        if (c.expected) {
            EXPECT_EQ(r.value_or(QStringLiteral("<none>")), S(c.expected)) << QString::fromUtf16(c.input).toStdString();
        } else {
            // The streamed part is evaluated only when the check fails, and then r holds a value,
            // so dereferencing it is valid.
            EXPECT_FALSE(r.has_value()) << QString::fromUtf16(c.input).toStdString() << " gave " << r->toStdString();
        }
    }
}

TEST_F(EnglishInterface, NestedCapturesStopAtDepthFour) {
    auto nested = [](int times) {
        QString s = QStringLiteral("xyz");
        // Prepends, so the text is the prefix repeated, with "xyz" innermost; each template match
        // captures everything after the first prefix.
        for (int i = 0; i < times; ++i) s = S(u"Đóng do ") + s;
        return s;
    };
    // Five prefixes are the most that get translated: the outer call and four levels of captures.
    // "xyz" has no translation and is kept.
    EXPECT_EQ(_ui_review_text(nested(5)), QString(QStringLiteral("Closed due to ").repeated(5) + "xyz"));
    // At the limit the captured rest is put in as written, and the call still returns the partly
    // translated text, not an empty optional.
    EXPECT_EQ(_ui_review_text(nested(6)),
              QString(QStringLiteral("Closed due to ").repeated(5) + S(u"Đóng do xyz")));
}

TEST(UiReviewVietnamese, NoneInVietnameseOrForNonTexts) {
    set_ui_language(QStringLiteral("vi"));
    EXPECT_FALSE(_ui_review_text(S(u"Số dư")).has_value());
    // English is needed for the next check; in Vietnamese the language alone would already give no
    // value.
    set_ui_language(QStringLiteral("en"));
    EXPECT_FALSE(_ui_review_text(QVariant(3)).has_value());
    EXPECT_EQ(_ui_review_text(QVariant(S(u"Số dư"))), QString(QStringLiteral("Balance")));
    // A plain TEST has no TearDown to do this, and later tests in the same process would otherwise
    // start in English.
    set_ui_language(QStringLiteral("vi"));
}

}  // namespace
}  // namespace tessaro
