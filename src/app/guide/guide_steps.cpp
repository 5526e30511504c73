/*
 * Builds the rich text of the guided tour, from fixed Vietnamese wording and inline styles. A
 * private helper turns a heading, a body and an optional note into one fragment, and the message
 * list is a run of such fragments in tour order. The wrapper then takes one finished fragment with
 * its position and puts the step counter above it, while the closing text stands apart and passes
 * through neither. The functions share no state and build their result anew on each call, so they
 * can be called in any order.
 */
#include "app/guide/guide_steps.h"

namespace tessaro {

namespace {

// The three texts go into the markup as they are, without escaping: a "<" in one of them would be
// read as the start of a tag.
QString step(const char* heading, const char* body, const char* note = nullptr) {
    // The texts arrive as plain char pointers, which QStringLiteral cannot take, so they are
    // decoded here at run time; their bytes must be UTF-8 or the Vietnamese letters come out
    // garbled.
    QString html = QStringLiteral("<b>") + QString::fromUtf8(heading) + QStringLiteral("</b><br><span style='color:#cbd5e1;'>") +
                   QString::fromUtf8(body) + QStringLiteral("</span>");
    // Only a null note is left out. An empty but non-null one would still add the line break and
    // an empty span.
    if (note)
        html += QStringLiteral("<br><span style='color:#67e8f9;'><b>") + QString::fromUtf8(note) + QStringLiteral("</b></span>");
    return html;
}

}  // namespace

// Position sets the step: the entry at index 0 is step 1 and the last, at index 25, is step 26.
// Adding or removing an entry means changing GUIDE_STEP_COUNT too, since nothing here ties the two
// together.
QStringList guide_step_messages() {
    // Neighbouring literals are joined with nothing between them, so a body split over lines keeps
    // its space at the end of each piece. In the entry with a note, the comma before the note
    // matters: without it the note would silently become part of the body.
    return {
        step("Dữ liệu", "Chọn mã hoặc dataset muốn luyện tập. Có thể dùng file trên máy hoặc dữ liệu đã tải từ Tessaro Data Server."),
        step("Ngày bắt đầu", "Chọn mốc lịch sử muốn bắt đầu."),
        step("Cập nhật biểu đồ", "Nạp lại chart theo dataset + ngày vừa chọn. Đây là nút xác nhận mốc replay mới."),
        step("Điểm Replay ✂",
             "Đưa chuột tới một cây nến rồi click để biến nó thành nến cuối cùng của lịch sử. Phần tương lai vẫn được giữ nhưng bị che."),
        step("Khung thời gian", "Chuyển M1, M5, H1, D1, W… để phân tích đa khung thời gian mà vẫn giữ cùng mốc replay."),
        step("Kiểu biểu đồ", "Chọn Candlestick để đọc OHLC hoặc Line chart để tập trung vào cấu trúc giá."),
        step("Indicator tích hợp", "Thêm EMA, RSI, MACD, Bollinger và các indicator có sẵn trực tiếp lên chart."),
        step("Custom Indicator Python", "Quản lý plugin .py tự viết, reload nóng"),
        step("Thêm biểu đồ",
             "Mở chart 2 / 3 / 4 để quan sát nhiều timeframe hoặc nhiều góc phân tích đồng thời. Phím tắt: Ctrl + A."),
        step("Offset chart phụ",
             "Tạo độ lệch thời gian giữa chart phụ và chart master, hữu ích cho bài luyện tập hạn chế thông tin tương lai."),
        step("Drawing Tools",
             "Line, H-Ray, Rectangle, Fibonacci, Note, Long/Short Position… dùng để đánh dấu setup và kế hoạch giao dịch."),
        step("Object Manager · OBJ",
             "Quản lý toàn bộ object trên chart: ẩn / hiện / khóa / sửa Properties / xóa. Object được lưu cùng workspace."),
        step("Cài đặt 1/4 · Hiển thị & Theme",
             "Đổi theme, ngôn ngữ, bộ màu nến, giờ Việt Nam, session shading, grid, volume, Ask/Bid line, trade history, âm thanh "
             "và chế độ ẩn Labels/Axes."),
        step("Cài đặt 2/4 · Data Mode",
             "Auto tự chọn cách tải dữ liệu; Full đưa toàn bộ file vào RAM; Low Memory / Windowed phù hợp dataset lớn nhiều năm."),
        step("Cài đặt 3/4 · Quy tắc Giao dịch",
             "Thiết lập tiền tệ, tỷ giá, đòn bẩy, One-click Trading, kiểm soát nạp vốn và chế độ T+2."),
        step("Cài đặt 4/4 · Công cụ & Dữ liệu",
             "Thêm CSV/Parquet, mở Tessaro Data Center, xuất lịch sử Excel, xem báo cáo phiên luyện tập, reset dữ liệu/config "
             "hoặc làm lại khảo sát."),
        step("Trung tâm luyện tập · Level / Reaction / Thi quỹ",
             "Nút mũ tốt nghiệp ở mép phải thanh giao dịch là nơi quản lý toàn bộ chế độ luyện tập. Tại đây bạn bật/tắt Level "
             "Training, chọn độ khó Reaction Normal / Easy / Medium / Hard, thời lượng và Random Jump, và thiết lập Thi quỹ: cỡ "
             "quỹ, Max Loss, Daily Loss, Consistency, Profit Target.",
             "Không cần vào Cài đặt để quản lý Level hoặc Thi quỹ."),
        step("Trung tâm Hỗ trợ", "Mở mini manual đầy đủ, chạy lại tour này, xem video hướng dẫn hoặc liên hệ Zalo / Telegram."),
        step("Strategy Lab / Chiến lược",
             "Chọn hoặc tạo logic rule để test chiến lược có hệ thống. Có thể kết hợp với indicator và workflow tự động."),
        step("Auto Trade", "Bật để chiến lược tự xử lý tín hiệu và giao dịch trong lúc replay đang chạy."),
        step("Replay Control", "Lùi 1 nến, Run / Pause và tiến 1 nến. Space dùng để Run / Pause nhanh."),
        step("Tốc độ Replay",
             "Chạy chậm để luyện đọc thị trường hoặc tăng tốc khi test nhiều dữ liệu. Dùng + / - để thay đổi nhanh."),
        step("Buy / Sell", "Đặt lệnh mô phỏng tại giá hiện tại. Shift + B để Buy, Shift + S để Sell."),
        step("Lot Size", "Chọn khối lượng trước khi vào lệnh. Margin, P/L và mức rủi ro sẽ phản ánh theo lot."),
        step("Ví / Vốn mô phỏng",
             "Quản lý nạp/rút vốn mô phỏng. Khi Challenge đang chạy, Ví sẽ bị khóa để giữ đúng kỷ luật tài khoản; quản lý "
             "Challenge bằng nút Trung tâm luyện tập và theo dõi tiến độ trên thanh Challenge phía trên."),
        step("Bảng quản lý & Analytics",
             "Vị thế mở, lịch sử giao dịch, lịch sử thi quỹ và thống kê giúp review lại toàn bộ phiên luyện tập."),
    };
}

// `number` counts from 1 and is shown as given, with no check against `total`: 3 and 26 read "BƯỚC
// 3/26".
QString guide_step_text(int number, int total, const QString& message) {
    // Each arg() fills the lowest-numbered marker left, so the calls follow the order %1, %2, %3.
    // The message goes in last because a "%1" or "%2" inside it would otherwise be taken for a
    // marker by a later call.
    return QStringLiteral("<div style='color:#67e8f9; font-size:9pt; font-weight:900; margin-bottom:4px;'>BƯỚC %1/%2</div>"
                          "<div style='font-size:10.5pt; color:#e5edf7;'>%3</div>")
        .arg(number)
        .arg(total)
        .arg(message);
}

// A complete block with its own size and colours, carrying no step counter and no markers to fill.
QString guide_completion_html() {
    return QStringLiteral(
        "<div style='text-align:center; font-size:14pt; color:#4caf50;'>HOÀN TẤT!<br><br>"
        "<span style='color:#e74c3c; text-decoration:underline;'>Chọn file demo có sẵn trong dữ liệu để trải nghiệm</span>"
        "<br>Chúc bạn backtest hiệu quả<br>và sớm tìm ra chiến lược thắng lớn!</div>");
}

}  // namespace tessaro
