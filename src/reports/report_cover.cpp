// The cover of the master report: title, scope, four key-figure tiles, the cumulative profit
// sparkline, the stop-loss completeness meter and the executive brief.

#include "reports/report_content.h"
#include "reports/report_format.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"

#include <algorithm>
#include <cmath>

namespace tessaro {

namespace {

QString u(const char* text) { return QString::fromUtf8(text); }

// These two sizes must match the viewBox "0 0 520 136" written in the SVG below, or the curve no
// longer fits its frame.
inline constexpr double SPARK_WIDTH = 520.0;
inline constexpr double SPARK_HEIGHT = 136.0;
// The largest loss raises an alert from this share of the total loss upwards.
inline constexpr double CONCENTRATION_SHARE = 0.35;
// Fewer than 30 trades is a very small sample, 30 to 99 an initial one, and 100 or more an
// extended one.
inline constexpr long long SMALL_SAMPLE = 30;
inline constexpr long long LARGE_SAMPLE = 100;

// One finding of the executive brief. The tone becomes a CSS class and the anchor the link target,
// both written as they are; title and detail are escaped when the alert is written.
struct Alert {
    const char* tone;
    QString title;
    QString detail;
    const char* anchor;
};

// One key figure. Value and hint go into the markup without escaping, so they must already be
// valid HTML text. An empty tone adds no class.
struct Tile {
    const char* title;
    QString value;
    QString hint;
    const char* tone;
};

QString xy(double x, double y) { return report::fixed(x, 1) + QLatin1Char(',') + report::fixed(y, 1); }

}  // namespace

// One loop over the trades gathers the totals, from which the alerts, tiles, sparkline and brief
// are derived before the markup is put together at the end. An empty trade list also works, since
// the divisions by the count use at least 1. The text is returned before the language pass, which
// the caller runs over the whole document.
QString build_master_report_cover(const ReportTrades& trades, const QString& file_name, const QString& open_label,
                                  const QString& close_label, const CurrencyConverter& converter, QDate today) {
    const auto money = [&converter](double value, bool signed_ = false) { return converter.format(value, {}, signed_); };
    const long long n = static_cast<long long>(trades.size());
    std::vector<double> amounts;
    amounts.reserve(trades.size());
    double gains = 0.0;
    double negative_sum = 0.0;
    long long winners = 0;
    long long unprotected = 0;
    for (const ClosedTradeRecord* trade : trades) {
        const double amount = report::profit_of(*trade);
        amounts.push_back(amount);
        // A result of exactly 0 is neither a winner nor a loss and lands in the "còn lại" count:
        // 50, 0 and -20 give 1 winner and 2 others.
        if (amount > 0) {
            gains += amount;
            ++winners;
        } else if (amount < 0) {
            negative_sum += amount;
        }
        if (report::lacks_stop_loss(*trade)) ++unprotected;
    }
    const double losses = std::fabs(negative_sum);
    double pnl = 0.0;
    for (double amount : amounts) pnl += amount;
    // Without any loss the ratio has no divisor; the tile then shows a dash and takes no loss
    // tone.
    const bool has_pf = losses != 0.0;
    const double pf = has_pf ? gains / losses : 0.0;

    std::vector<Alert> flags;
    if (unprotected > 0)
        flags.push_back({"critical", u("Thiếu Stop Loss"),
                         QString::number(unprotected) + QLatin1Char('/') + QString::number(n) + u(" lệnh không lưu mức SL"),
                         "#mr-exit"});
    if (losses > gains)
        flags.push_back({"critical", u("Lỗ lớn hơn lãi"), u("Lỗ gộp ") + money(losses) + u(" so với lãi gộp ") + money(gains),
                         "#mr-risk"});
    // Nonzero losses mean that the smallest amount is negative, so it is the largest single loss.
    // Asking for two trades keeps out a lone losing trade, whose share would be 100%. Losses of
    // 40, 30 and 30 give 0.40, which reaches the limit and shows as 40%.
    if (losses != 0.0 && n >= 2) {
        const double share = std::fabs(*std::min_element(amounts.begin(), amounts.end())) / losses;
        if (share >= CONCENTRATION_SHARE)
            flags.push_back({"warning", u("Lỗ tập trung"), u("Một lệnh chiếm ") + report::fixed(share * 100.0, 1) + u("% tổng lỗ"),
                             "#mr-distribution"});
    }
    // Keeps the brief from being empty when no check has found anything.
    if (flags.empty())
        flags.push_back({"neutral", u("Chưa có vấn đề nổi trội"), u("Đối chiếu thêm giai đoạn khác trước khi kết luận."),
                         "#mr-conclusion"});

    const QString confidence = n < SMALL_SAMPLE   ? u("Mẫu quan sát rất nhỏ")
                               : n < LARGE_SAMPLE ? u("Mẫu ban đầu")
                                                  : u("Mẫu mở rộng");
    // The share of trades with a stop loss, cut down to a whole percent: 1 missing of 3 gives 66.
    // It stays within 0 to 100 and is used as the meter's CSS width; with no trades it is 100.
    const long long quality =
        static_cast<long long>((1.0 - double(unprotected) / double(std::max<long long>(n, 1))) * 100.0);
    // Both labels arrive escaped, so the scope line is written later without another escape,
    // unlike the file name.
    const QString scope_label = QStringLiteral("Open Note: ") + open_label + u(" · Close Note: ") + close_label;
    const QString pf_text = has_pf ? report::fixed(pf, 2) : u("—");

    const Tile tiles[] = {
        {"LÃI / LỖ ĐÃ ĐÓNG", money(pnl, true), QString::number(n) + u(" lệnh thuộc bộ lọc"), pnl < 0 ? "loss" : "gain"},
        {"TỶ LỆ THẮNG", report::fixed(double(winners) / double(std::max<long long>(n, 1)) * 100.0, 1) + QLatin1Char('%'),
         QString::number(winners) + u(" thắng / ") + QString::number(n - winners) + u(" còn lại"), ""},
        {"PROFIT FACTOR", pf_text, u("Tổng lãi / tổng lỗ"), has_pf && pf < 1.0 ? "loss" : ""},
        {"RỦI RO KỶ LUẬT", QString::number(unprotected) + QLatin1Char('/') + QString::number(n), u("Lệnh không lưu Stop Loss"),
         unprotected > 0 ? "loss" : ""},
    };
    QString items;
    for (const Tile& tile : tiles)
        items += QStringLiteral("<div class=\"master-kpi ") + QLatin1String(tile.tone) + QStringLiteral("\"><span>") +
                 u(tile.title) + QStringLiteral("</span><strong>") + tile.value + QStringLiteral("</strong><small>") +
                 tile.hint + QStringLiteral("</small></div>");

    // The sparkline of the running profit, from 0 before the first trade.
    std::vector<double> points{0.0};
    points.reserve(amounts.size() + 1);
    // Running sums, one point more than there are trades: amounts 10 and -4 give 0, 10 and 6.
    for (double amount : amounts) points.push_back(points.back() + amount);
    const auto [lo_it, hi_it] = std::minmax_element(points.begin(), points.end());
    const double lo = *lo_it;
    const double hi = *hi_it;
    // At least 1, so that a flat curve does not divide by zero; a range below 1 is drawn lower
    // than the full height.
    const double spread = std::max(hi - lo, 1.0);
    // Leaves a margin of 16 on both sides. Two trades give three points and a step of 488 / 2 =
    // 244, so x runs 16, 260, 504.
    const double x_step = (SPARK_WIDTH - 32.0) / double(std::max<size_t>(points.size() - 1, 1));
    QStringList coords;
    double last_x = 16.0;
    double last_y = 15.0;
    // There is at least the starting point, so the loop runs; last_x and last_y then hold the end
    // of the curve, where the circle is drawn.
    for (size_t i = 0; i < points.size(); ++i) {
        last_x = 16.0 + double(i) * x_step;
        // SVG y grows downwards, so the highest value sits at 15 and the lowest at 121 when the
        // range is 1 or more. For 0, 10 and 6 the y values are 121, 15 and 57.4.
        last_y = 15.0 + (hi - points[i]) / spread * (SPARK_HEIGHT - 30.0);
        coords.push_back(xy(last_x, last_y));
    }
    const QString poly = coords.join(QLatin1Char(' '));
    // Adds the two bottom corners, below the last point and then below the first, so that the
    // polygon fills the area under the line.
    const QString fill = poly + QLatin1Char(' ') + xy(last_x, SPARK_HEIGHT) + QLatin1Char(' ') + xy(16.0, SPARK_HEIGHT);
    // Zero profit takes the green colour, as the first tile takes the gain tone.
    const QString stroke = pnl < 0 ? QStringLiteral("#df5360") : QStringLiteral("#119d79");
    const QString aria = ui_choice(u("Diễn biến lãi lỗ của các lệnh đã đóng"), u("P/L trend for closed trades"));

    QString alerts;
    // Alerts appear in the order of the checks above, which add three at most, so the limit
    // matters only if more checks are added.
    for (size_t i = 0; i < flags.size() && i < 3; ++i)
        alerts += QStringLiteral("<a class=\"master-alert ") + QLatin1String(flags[i].tone) + QStringLiteral("\" href=\"") +
                  QLatin1String(flags[i].anchor) + QStringLiteral("\"><b>") + report::escape(flags[i].title) +
                  QStringLiteral("</b><span>") + report::escape(flags[i].detail) + u("</span><i>↗</i></a>");

    // Uses the same limit as the sample label, so both change together at 30 trades.
    const QString takeaway =
        n < SMALL_SAMPLE ? u("Chỉ có ") + QString::number(n) +
                               u(" lệnh: các tín hiệu hiện tại dùng để kiểm tra cách giao dịch, chưa đủ để chấm chất lượng chiến lược.")
                         : u("Tiếp tục đối chiếu các dấu hiệu này trên giai đoạn thị trường khác trước khi thay đổi quy tắc.");

    QString html;
    html += QStringLiteral("<header id=\"mr-top\" class=\"master-cover\">\n<div class=\"master-cover-top\"><div>"
                           "<div class=\"master-eyebrow\">TESSARO / TRADE INTELLIGENCE</div>"
                           "<h1>Master Report<span class=\"master-dot\">.</span></h1>");
    html += u("<p>Báo cáo hiệu suất &amp; chẩn đoán giao dịch</p></div>\n<div class=\"master-edition\"><b>BẢN PHÂN TÍCH</b><strong>");
    // The file name arrives as plain text and is escaped here.
    html += today.toString(QStringLiteral("dd.MM.yyyy")) + u("</strong><span>Phạm vi: ") + report::escape(file_name) +
            QStringLiteral("</span></div></div>\n");
    html += QStringLiteral("<div class=\"master-scope\">") + scope_label + QStringLiteral("</div>\n");
    html += QStringLiteral("<div class=\"master-kpis\">") + items + QStringLiteral("</div>\n");
    html += u("<div class=\"master-cover-bottom\"><div class=\"master-spark\"><span class=\"master-mini-title\">"
              "DIỄN BIẾN LÃI/LỖ TÍCH LŨY CỦA NHÓM LỆNH ĐÃ LỌC</span>");
    // The polygon comes first so that the line and the end marker are painted over the pale area.
    html += QStringLiteral("<svg viewBox=\"0 0 520 136\" role=\"img\" aria-label=\"") + aria +
            QStringLiteral("\"><polygon points=\"") + fill + QStringLiteral("\" fill=\"") + stroke +
            QStringLiteral("\" opacity=\".10\"></polygon><polyline points=\"") + poly +
            QStringLiteral("\" fill=\"none\" stroke=\"") + stroke +
            QStringLiteral("\" stroke-width=\"3\" stroke-linecap=\"round\" stroke-linejoin=\"round\"></polyline>"
                           "<circle cx=\"") +
            report::fixed(last_x, 1) + QStringLiteral("\" cy=\"") + report::fixed(last_y, 1) +
            QStringLiteral("\" r=\"5\" fill=\"") + stroke + QStringLiteral("\"></circle></svg>");
    html += u("<small>Chỉ gồm lệnh đã đóng · bỏ qua nạp/rút · không gồm vị thế mở</small></div>\n");
    html += u("<div class=\"master-reliability\"><span class=\"master-mini-title\">ĐỘ ĐẦY ĐỦ CỦA TRƯỜNG STOP LOSS</span><strong>") +
            confidence + QStringLiteral("</strong><div class=\"master-meter\"><i style=\"width:") + QString::number(quality) +
            QStringLiteral("%\"></i></div><p>") + QString::number(n) + u(" lệnh; ") + QString::number(unprotected) +
            u(" lệnh thiếu SL. Thanh chỉ phản ánh trường SL đã lưu, không chấm điểm chiến lược.</p>"
              "<a href=\"#mr-method\">Xem cách tính và giới hạn →</a></div></div>\n</header>\n");
    // The board is a second top-level element after the header, with its own anchor; the alert
    // links lead from it to other parts of the report.
    html += u("<div id=\"mr-summary\" class=\"master-board\"><div class=\"master-section-title\"><span>01 / EXECUTIVE BRIEF</span>"
              "<h2>Cần xem gì trước?</h2><p>Được chọn từ kết quả của chính nhóm lệnh này. Nhấn vào mỗi mục để xem bằng chứng "
              "trong phần phân tích.</p></div>\n<div class=\"master-alerts\">") +
            alerts + QStringLiteral("</div>\n<div class=\"master-takeaway\">") + takeaway + QStringLiteral("</div></div>");
    return html;
}

}  // namespace tessaro
