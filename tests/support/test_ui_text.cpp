// ui_text and its family with the interface language "en" and "vi".
#include "common/qt_printers.h"
#include "support/ui_catalogue.h"
#include "support/ui_html.h"
#include "support/ui_report_text.h"
#include "support/ui_text.h"
#include "ui_test_language.h"

#include <gtest/gtest.h>

#include <QtConcurrent/QtConcurrent>

namespace tessaro {
namespace {

using test::EnglishInterface;
using test::S;
using Case = test::TextCase;

const Case UI_TEXT_CASES[] = {
    {u"Thông báo", u"Notice"},
    {u"STT", u"No."},                      // an exact row without a Vietnamese letter
    {u"OK", u"OK"},                        // stops at the letter test
    {u"", u""},                            // widgets hand many empty texts
    {u"1,250.00", u"1,250.00"},
    {u"  Thông tin  ", u"  Information  "},
    {u"Thiết lập Trailing SL - Vị thế 3", u"Configure trailing stop – Position 3"},
    {u"Thiết lập Màu", u"Configure Màu"},  // captured text is not translated
    {u"Lỗi xử lý dữ liệu: KeyError", u"Data processing error: KeyError"},
    {u"Lỗi dữ liệu", u"error data"},
    {u"LỖI DỮ LIỆU", u"error data"},
    {u"Lỗi bất ngờ", u"Lỗi bất ngờ"},      // a half translation is never shown
    {u"Tổng vốn gốc", u"Tổng vốn gốc"},
    {u"Lỗidữ liệu", u"Lỗidữ liệu"},        // a term inside a longer word is not replaced
    {u"dữ liệu_x", u"dữ liệu_x"},
    {u"Khối lượng (Lot):", u"Volume (lots):"},
    {u"Chưa có dữ liệu", u"No data"},
    {u"Số ngày", u"Days"},                 // word by word it would read "number day"
    {u"Tổng trades", u"Total trades"},     // word by word "total trades", lower case
    {u"Số % vốn (Equity):", u"% of equity:"},
    {u"Số % vốn (Equity): x", u"number % capital (Equity): x"},  // the row without a group does not match
    {u"Thực tế: 12% | abc", u"Actual: 12% | abc"},
    {u"Bảng A đã tồn tại. Ghi đè?", u"Bảng A already exists. Overwrite it?"},
    {u"Tài khoản: 12\nabc\nBấm để xem chi tiết", u"Account: 12\nabc\nClick for details"},
    {u"Đang tải XAUUSD · 1.5/20 MB", u"Downloading XAUUSD · 1.5/20 MB"},
    {u"Sử dụng thư mục mặc định:\nC:/data", u"Using the default folder:\nC:/data"},
    {u"[TimeUtils] Không hỗ trợ kiểu list", u"[TimeUtils] Unsupported type list"},
    // A wording that holds a shorter one of the same prefix is matched whole, not as the shorter
    // one with a part that goes word by word ("entry … have time could not be read").
    {u"mục trade_history[1].close_time có thời gian không đọc được",
     u"entry trade_history[1].close_time holds a time that could not be read"},
    // Texts of the loader and the engine, as the main window shows them.
    {u"File không tồn tại: C:/x.parquet. Vui lòng kiểm tra file và thử lại.",
     u"File không tồn tại: C:/x.parquet. Please check the file and try again."},
    {u"File not found: C:/x.parquet. Vui lòng kiểm tra file và thử lại.",
     u"File not found: C:/x.parquet. Please check the file and try again."},
    {u"Thiếu cột bắt buộc: bid, volume", u"Missing required columns: bid, volume"},
    {u"Lọc dữ liệu thành công: 1200 ticks. · Full Memory", u"Data filtered successfully: 1200 ticks. · Full Memory"},
    {u"Đã đóng toàn bộ vị thế thành công (Lý do: Margin Call / Stop Out)",
     u"All positions closed successfully (Reason: Margin Call / Stop Out)"},
    {u"Thời gian không hợp lệ: Kiểu dữ liệu thời gian không hợp lệ", u"Invalid time: Invalid time data type"},
    {u"Nạp 100.00 $ thành công\nVốn mới tính vào chu kỳ: 100.00 $\nChu kỳ 1/4 còn: 400.00 $ vốn mới",
     u"Deposited 100.00 $ successfully\nNew capital counted in the cycle: 100.00 $\nCycle 1/4 remaining: 400.00 $ in new capital"},
    {u"Margin Call lần 2 trong ngày: khóa nạp vốn và mở lệnh mới 30 phút.",
     u"Margin Call #2 today: deposits and new trades are locked for 30 minutes."},
    {u"Margin Call lần 3 trong ngày: khóa nạp vốn và mở lệnh mới đến ngày mai.",
     u"Margin Call #3 today: deposits and new trades are locked until tomorrow."},
    {u"Insufficient margin!\nFree margin: 5.00 $\n\n💡 Margin hiện tại có thể phù hợp khoảng 0.005 lot. Bật Mini Lot 0.001 tại Cài đặt → Quy tắc vào lệnh.",
     u"Insufficient margin!\nFree margin: 5.00 $\n\n💡 Your current margin may suit about 0.005 lots. Enable Mini Lot 0.001 under Settings → Order Entry Rules."},
    {u"Không thể bán – Chưa đủ T+2! Mua 05/01/2024 (Thứ Sáu) → bán từ 09/01/2024 (Thứ Ba)",
     u"Cannot sell – T+2 not reached! Bought 05/01/2024 (Friday) → can sell from 09/01/2024 (Tuesday)"},
    {u"05/01/2024 (Thứ Sáu)", u"05/01/2024 (Friday)"},
    {u"Mã tài sản 'BTCUSD' chưa được cấu hình trong hệ thống.\nBạn có thể thêm vào file asset_configs.ini (thư mục user).",
     u"Asset symbol 'BTCUSD' is not configured in the system.\nYou can add it to the asset_configs.ini file (user folder)."},
    {u"Lần chạy đầu tiên hoặc thư mục cũ không hợp lệ.\n\nVui lòng chọn thư mục lưu/đọc dữ liệu ứng dụng (config, data, dữ liệu giá, backup....):\nMặc định gợi ý: {0}",
     u"First launch or the previous folder is no longer valid.\n\nPlease choose a folder for app settings, market data and backups:\nSuggested location: {0}"},
    // Markup goes to the HTML translator; "<" only in the middle does not.
    {u"  <b>Thông báo</b>", u"  <b>Notice</b>"},
    {u"x <b>Thông báo</b>", u"x <b>Thông báo</b>"},
};

TEST_F(EnglishInterface, UiTextTable) {
    for (const Case& c : UI_TEXT_CASES)
        EXPECT_EQ(ui_text(S(c.input)), S(c.expected)) << QString::fromUtf16(c.input).toStdString();
}

TEST_F(EnglishInterface, NonTextsComeBackUnchanged) {
    EXPECT_EQ(ui_text(QVariant(12.5)), QVariant(12.5));
    EXPECT_EQ(ui_text(QVariant(12.5)).typeId(), QMetaType::Double);
    EXPECT_FALSE(ui_text(QVariant()).isValid());
    EXPECT_EQ(ui_text(QVariant(S(u"Thông báo"))), QVariant(QStringLiteral("Notice")));
    EXPECT_EQ(ui_system_note(QVariant(7)), QVariant(7));
    // An untranslated text is the same string object (shared data, no copy).
    const QString untouched = S(u"Lỗi bất ngờ");
    EXPECT_TRUE(ui_text(untouched).isSharedWith(untouched));
}

TEST_F(EnglishInterface, SystemNotes) {
    EXPECT_EQ(ui_system_note(S(u"Đóng do Hit SL | Đóng lệnh nhanh")), u"Closed due to Hit SL | Quick close");
    EXPECT_EQ(ui_system_note(S(u"Thanh lý do vi phạm")), u"Liquidated due to a violation");
    EXPECT_EQ(ui_system_note(S(u"a |  | từ Buy Stop-Limit")), S(u"a |  | from Buy Stop-Limit"));  // empty pieces stay
    EXPECT_EQ(ui_system_note(S(u"OCO với sell_stop | Đóng lệnh nhanh")), u"OCO with sell_stop | Quick close");
    EXPECT_EQ(ui_system_note(S(u"Đóng do ")), u"Closed due to ");
    EXPECT_EQ(ui_system_note(S(u"Đóng lệnh")), S(u"Đóng lệnh"));
}

TEST_F(EnglishInterface, ChoiceAndList) {
    EXPECT_EQ(ui_choice("Có", "Yes"), u"Yes");
    EXPECT_EQ(ui_choice(QVariant(1), QVariant(2)), QVariant(2));
    EXPECT_TRUE(ui_text_list(QStringList()).isEmpty());
    EXPECT_EQ(ui_text_list(QStringList{S(u"MUA"), S(u"x"), S(u"Thông báo")}),
              (QStringList{S(u"BUY"), S(u"x"), S(u"Notice")}));
    EXPECT_EQ(ui_text_list(QVariantList{QVariant(1), QVariant(S(u"MUA"))}),
              (QVariantList{QVariant(1), QVariant(QStringLiteral("BUY"))}));
}

// The user's own data inside a message: the words around it are translated, the data is shown
// as written, also when the translated text passes through a translator again (the popup
// service and the widget pass do), and in markup and report texts.
TEST_F(EnglishInterface, MarkedDataPassesEveryTranslatorUnchanged) {
    const QString path = ui_data(S(u"C:/Dữ liệu/lệnh/Biểu đồ.parquet"));
    const QString name = ui_data(S(u"Biểu đồ"));
    const struct {
        QString input;
        QString expected;
    } rows[] = {
        {path, path},
        {name, name},
        {S(u"Bạn có thể mở báo cáo tại:\n") + path, S(u"You can open the report at:\n") + path},
        {S(u"Lỗi khi thêm dữ liệu: ") + path, S(u"error when add data: ") + path},  // word by word around it
        {name + S(u" đã tồn tại. Ghi đè?"), name + S(u" already exists. Overwrite it?")},
        {S(u"Tải dữ liệu ") + name + S(u" · ") + name, S(u"Download data ") + name + S(u" · ") + name},
        {S(u"<b>Thông báo</b> ") + path, S(u"<b>Notice</b> ") + path},
        {S(u"Lỗi bất ngờ ") + path, S(u"Lỗi bất ngờ ") + path},  // no translation: as it was
    };
    for (const auto& row : rows) {
        const QString once = ui_text(row.input);
        EXPECT_EQ(once, row.expected) << row.input.toStdString();
        EXPECT_EQ(ui_text(once), row.expected) << row.input.toStdString();
        EXPECT_EQ(ui_html(once), row.expected) << row.input.toStdString();
    }
    EXPECT_EQ(ui_report_text(S(u"Kết quả hướng ") + name), S(u"Results for ") + name);
    // A mark without its end marks nothing; the marks show nothing in Vietnamese.
    EXPECT_EQ(ui_text(S(u"Biểu đồ \u2068")), S(u"chart \u2068"));
    set_ui_language(QStringLiteral("vi"));
    EXPECT_EQ(ui_data(S(u"Biểu đồ")), S(u"Biểu đồ"));
}

TEST(UiTextVietnamese, EveryFunctionReturnsItsInput) {
    set_ui_language(QStringLiteral("vi"));
    for (const Case& c : UI_TEXT_CASES) {
        const QString input = S(c.input);
        EXPECT_EQ(ui_text(input), input);
        EXPECT_EQ(ui_system_note(input), input);
    }
    EXPECT_EQ(ui_choice("Có", "Yes"), u"Có");
    EXPECT_EQ(ui_system_note(S(u"Đóng do Hit SL")), S(u"Đóng do Hit SL"));
    EXPECT_EQ(ui_text_list(QStringList{S(u"Thông báo")}), QStringList{S(u"Thông báo")});
}

TEST_F(EnglishInterface, PreFiltersKeepFullMatchesFarBelowThePatternCount) {
    const std::uint64_t before = detail::ui_full_match_attempts();
    const QString texts[] = {S(u"Thiết lập Trailing SL - Vị thế 3"), S(u"Lỗi bất ngờ"), S(u"1.23456"),
                             S(u"Tổng vốn gốc"), S(u"Đang tải A · 1/2 MB")};
    for (const QString& t : texts) ui_text(t);
    const auto attempts = detail::ui_full_match_attempts() - before;
    EXPECT_LT(attempts, 5u * 4u);
}

TEST_F(EnglishInterface, TranslatesTheSameFromManyThreads) {
    QStringList inputs;
    QStringList expected;
    for (const Case& c : UI_TEXT_CASES) {
        inputs << S(c.input);
        expected << S(c.expected);
    }
    QList<QStringList> runs;
    for (int i = 0; i < 8; ++i) runs << inputs;
    const QList<QStringList> results = QtConcurrent::blockingMapped(runs, [](const QStringList& texts) {
        QStringList out;
        for (int k = 0; k < 20; ++k) {
            out.clear();
            for (const QString& t : texts) out << ui_text(t);
        }
        return out;
    });
    for (const QStringList& r : results) EXPECT_EQ(r, expected);
}

}  // namespace
}  // namespace tessaro
