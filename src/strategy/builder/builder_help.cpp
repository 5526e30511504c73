// The builder's guide: one fixed page, shown as written in both interface languages.
#include "strategy/builder/custom_strategy_dialog.h"

#include "strategy/builder/strategy_builder_prompts.h"
#include "support/ui_text.h"
#include "widgets/screen_room.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace tessaro {

namespace {

// The size asked for, in pixels; the dialog may open smaller, since the request goes through
// resize_within_screen.
constexpr int HELP_WIDTH = 1000;
constexpr int HELP_HEIGHT = 800;
constexpr int CLOSE_BUTTON_WIDTH = 180;

// Rich text for QTextBrowser, held as UTF-8 bytes. Comparison signs and ampersands in the prose
// are written as entities, because a bare "<" in a text such as "RSI(14) < 30" could be read as
// the start of a tag. The modes, candle patterns and button names are spelled out by hand and
// nothing derives them from the builder, so a change there has to be repeated here. The sequence
// that closes the raw string must not occur in the guide.
const char* const HELP_TEXT = R"html(
<h2 style="color:#1976d2; text-align:center;">🚀 HƯỚNG DẪN ĐẦY ĐỦ - CUSTOM STRATEGY (NÂNG CẤP 2026)</h2>
<p>Chiến lược tùy chỉnh giờ đã mạnh mẽ hơn rất nhiều với các tính năng mới:</p>
<ul>
<li>Phát hiện <b>mô hình nến</b> (Candle Pattern) trực tiếp trong rule</li>
<li>Hỗ trợ <b>Multi-Timeframe</b> (chọn TF riêng cho từng điều kiện)</li>
<li>Logic <b>NOT</b> (phủ định điều kiện)</li>
<li>Preview realtime khi tạo rule</li>
<li>Sao chép rule nhanh</li>
</ul>

<h3>1. Thông số Lệnh &amp; Quản lý Rủi ro</h3>
<ul>
<li><b>⏳ Giới hạn thời gian mở lệnh</b>: Chỉ cho phép mở lệnh mới nếu cách lệnh trước từ min đến max phút (tính theo thời gian replay).</li>
<li><b>🔢 Số lệnh tối đa</b>: Giới hạn số vị thế mở cùng lúc (ví dụ: 5).</li>
<li><b>💰 Lot Size</b>: Khối lượng cố định cho mỗi lệnh.</li>
<li><b>🛑 Stop Loss / 🎯 Take Profit</b>: Giá trị cố định theo tiền tệ đang hiển thị. Để 0 = không đặt.</li>
<li><b>Trailing Stop Loss</b>: Khi bật, SL tự động dời theo giá có lợi với khoảng cách bạn đặt.</li>
</ul>

<h3>2. Các nút quản lý Rules</h3>
<ul>
<li><b>➕ Thêm Rule</b>: Mở dialog tạo điều kiện mới với 5 loại mode.</li>
<li><b>❌ Xóa Rule</b>: Chọn 1 hoặc nhiều dòng rồi xóa.</li>
<li><b>📋 Sao chép Rule</b>: Chọn dòng → sao chép xuống cuối bảng để chỉnh sửa nhanh.</li>
<li><b>📥 Import / 📤 Export JSON</b>: Lưu/load cấu hình chiến lược.</li>
</ul>

<h3 style="color:#d32f2f;">🔥 3. HƯỚNG DẪN TẠO RULE CHI TIẾT (QUAN TRỌNG)</h3>
<h4>① Cấu hình chung</h4>
<ul>
<li><b>Type</b>: entry (mở lệnh) hoặc exit (đóng lệnh).</li>
<li><b>Group</b>: Nhóm các rule theo tên (ví dụ: trend_follow, reversal). Các rule cùng group được kết hợp logic.</li>
<li><b>Logic</b>:
<ul>
<li>AND: Cả hai điều kiện phải đúng.</li>
<li>OR: Một trong hai đúng.</li>
<li>NOT: Phủ định kết quả (ví dụ: NOT RSI &gt; 70 → tránh overbought).</li>
</ul></li>
<li><b>Timeframe (TF)</b>: Chọn TF riêng cho rule này (M1, H1, D1...). Nếu khác TF hiện tại, hệ thống tự resample dữ liệu.</li>
</ul>

<h4>② 5 Loại điều kiện (Mode)</h4>
<ol>
<li><b>Oscillator vs Giá trị</b>: Dùng cho RSI, Stochastic, CCI...<br>Ví dụ: RSI(14) &lt; 30 (quá bán → mua)</li>
<li><b>Indicator vs Indicator</b>: So sánh hai indicator<br>Ví dụ: EMA(12) &gt; EMA(26) (xu hướng tăng)</li>
<li><b>Cross Signal</b>: Phát hiện cắt nhau<br>Ví dụ: MACD cross_up Signal → mua</li>
<li><b>Giá vs Indicator</b>: So sánh giá với overlay<br>Ví dụ: close &gt; BOLLINGER_UPPER → breakout lên</li>
<li><b>Mô hình nến (Candle Pattern) – TÍNH NĂNG MỚI</b>:
<ul>
<li>Bullish Engulfing: Nến tăng engulf nến giảm trước → tín hiệu đảo chiều tăng mạnh</li>
<li>Bearish Engulfing: Ngược lại → đảo chiều giảm</li>
<li>Bullish Pinbar (Hammer): Bóng dưới dài, thân nhỏ → hỗ trợ mạnh</li>
<li>Bearish Pinbar (Shooting Star): Bóng trên dài → kháng cự mạnh</li>
<li>Doji: Open ≈ Close → do dự, thường báo đảo chiều</li>
</ul>
<b>Lưu ý</b>: Pattern dùng TF bạn chọn, detect trên 1–2 nến cuối.</li>
</ol>

<h4>③ Cách sử dụng Multi-Timeframe</h4>
<p>Chọn TF khác M1 để filter xu hướng lớn. Ví dụ:</p>
<ul>
<li>Entry M5: close &gt; EMA(20) (M5)</li>
<li>Filter: EMA(50) &gt; EMA(200) (H1) → chỉ mua khi xu hướng H1 tăng</li>
</ul>

<h4>④ Preview &amp; Validate</h4>
<p>Khi tạo rule, phần Preview sẽ tự động cập nhật mô tả (ví dụ: Bullish Engulfing (TF: H1)).
Nếu thiếu thông tin, hệ thống cảnh báo ngay.</p>

<h3 style="color:#28a745;">🔥 3 VÍ DỤ CHIẾN LƯỢC NHANH</h3>
<h4>Ví dụ 1: EMA Cross + RSI Filter</h4>
<ul>
<li>Rule 1 (entry): EMA(12) cross_up EMA(26) (TF: M15) → buy</li>
<li>Rule 2 (entry, AND): RSI(14) &gt; 50 (TF: M15)</li>
<li>Rule 3 (exit): EMA(12) cross_down EMA(26)</li>
</ul>
<h4>Ví dụ 2: Candle Pattern Reversal</h4>
<ul>
<li>Rule 1 (entry): CandlePattern == Bullish Pinbar (TF: H1) → buy</li>
<li>Rule 2 (entry, AND): RSI(14) &lt; 40 (TF: H1)</li>
<li>Exit: CandlePattern == Bearish Engulfing</li>
</ul>
<h4>Ví dụ 3: Multi-TF Trend Filter</h4>
<ul>
<li>Filter (entry): EMA(50) &gt; EMA(200) (TF: D1) → AND</li>
<li>Entry: close &gt; BOLLINGER_UPPER(20) (TF: M5) → buy</li>
</ul>

<p style="margin-top:30px; font-style:italic; color:#555; text-align:center;">
Bắt đầu từ đơn giản (1–2 rule) → test → dần thêm pattern và MTF.<br>
Nếu cần thêm mô hình nến (Harami, Morning Star...), cứ hỏi mình nhé!<br><br>
Chúc bạn xây dựng chiến lược thành công!
</p>
)html";

}  // namespace

// Builds the guide's window afresh on each call and hands it to the prompts object to run. The
// dialog is a local variable, so it and every widget its layouts have adopted are destroyed on
// return. Nothing may keep a pointer to them beyond this call.
void CustomStrategyDialog::show_help() {
    // With the builder as its parent the window stays on top of it. Being destroyed first, the
    // local dialog takes itself off the parent's list of children, so it is not deleted twice.
    QDialog help_dialog(this);
    help_dialog.setWindowTitle(ui_text("📘 Hướng dẫn đầy đủ - Custom Strategy Nâng cấp"));
    // Taller than a laptop's screen: the guide scrolls in what the screen holds.
    resize_within_screen(help_dialog, QSize(HELP_WIDTH, HELP_HEIGHT));
    // A layout constructed on the dialog is installed there at once. The browser and the button
    // are created without a parent and get the dialog as theirs when their layouts join it.
    auto* layout = new QVBoxLayout(&help_dialog);
    auto* text_browser = new QTextBrowser;
    // The browser and the button are locals that no member keeps, so an object name is what lets
    // other code find them with findChild().
    text_browser->setObjectName(QStringLiteral("text_browser"));
    // A web link added to the guide would not be passed on to the desktop's browser.
    text_browser->setOpenExternalLinks(false);
    text_browser->setStyleSheet(QStringLiteral(
        "QTextBrowser { font-size: 13px; font-family: Segoe UI, Arial; line-height: 1.6; "
        "background-color: #f9f9f9; border: 1px solid #ddd; padding: 15px; }"));
    // The literal is a plain char array, so its encoding is named here; the Vietnamese letters and
    // the emoji depend on it.
    text_browser->setHtml(QString::fromUtf8(HELP_TEXT));
    layout->addWidget(text_browser);
    auto* btn_box = new QHBoxLayout;
    // The stretch in front takes the spare width and pushes the button to the right edge.
    btn_box->addStretch();
    auto* close_btn = new QPushButton(ui_text("Đóng hướng dẫn"));
    close_btn->setObjectName(QStringLiteral("close_btn"));
    close_btn->setFixedWidth(CLOSE_BUTTON_WIDTH);
    close_btn->setStyleSheet(QStringLiteral("font-weight: bold; padding: 10px;"));
    // The button ends the dialog as Escape does, with the rejected result. Nothing reads that
    // result.
    connect(close_btn, &QPushButton::clicked, &help_dialog, &QDialog::reject);
    btn_box->addWidget(close_btn);
    layout->addLayout(btn_box);
    // Comes last, when the window is complete, because the dialog is run from here.
    strategy_builder_prompts().exec(help_dialog);
}

}  // namespace tessaro
