// The diagnosis panel that closes each section of the master report: the scope of the data, how
// far the sample goes, and a few evidential blocks (observation, interpretation, what to review,
// what to measure again) chosen by fixed thresholds.

#include "platform/base/error.h"
#include "reports/report_content.h"
#include "reports/report_format.h"
#include "support/ui_report_text.h"
#include "support/ui_language.h"
#include "support/ui_text.h"
#include "trading/currency_converter.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace tessaro {

namespace {

// The wording is kept in narrow literals that hold UTF-8, so it has to be decoded as UTF-8; a
// Latin-1 reading would garble the Vietnamese letters.
QString u(const char* text) { return QString::fromUtf8(text); }

// Both sample limits are compared with a strict less-than: 29 trades get the first wording, 30 to
// 99 the middle one, and 100 or more the last.
inline constexpr long long SMALL_SAMPLE = 30;
inline constexpr long long LARGE_SAMPLE = 100;
// A double because the note and direction counts are cast to double before the comparison. A group
// of 9 counts as too small to judge, a group of 10 does not.
inline constexpr double SMALL_GROUP = 10;
// A size_t so that it compares with the vector's size without mixing signed and unsigned.
inline constexpr size_t MAX_NOTE_GROUPS = 5;

// Totals of one filtered list of trades. Gain, loss, both averages, no_sl_lost and largest are
// magnitudes and do not go below zero; net and expectancy carry a sign. A trade with zero profit
// counts in n but in neither wins nor losses, so wins + losses can be less than n.
struct Figures {
    long long n = 0;
    long long wins = 0;
    long long losses = 0;
    double gain = 0.0;
    double loss = 0.0;
    double net = 0.0;
    double avg_win = 0.0;
    double avg_loss = 0.0;
    double expectancy = 0.0;
    long long no_sl = 0;
    double no_sl_lost = 0.0;
    double largest = 0.0;
};

// Gathers everything in one pass, then derives the averages. Profits of 60, -20, -30 and 0, where
// the -30 trade has no stop, give n 4, gain 60, loss 50, net 10, avg_win 60, avg_loss 25,
// expectancy 2.5, largest 30 and no_sl_lost 30. An empty list leaves every figure at 0. The
// pointers are dereferenced unchecked, so none may be null.
Figures figures_of(const ReportTrades& trades) {
    Figures f;
    f.n = static_cast<long long>(trades.size());
    double no_sl_negative = 0.0;
    double most_negative = 0.0;
    for (const ClosedTradeRecord* trade : trades) {
        // profit_of turns an absent or non-finite profit into 0, so one such record cannot make
        // the sums NaN; it still counts in n.
        const double profit = report::profit_of(*trade);
        if (profit > 0) {
            ++f.wins;
            f.gain += profit;
        } else if (profit < 0) {
            ++f.losses;
            // Subtracting the negative profit keeps loss a positive amount, which the ratios below
            // rely on.
            f.loss -= profit;
            // Starts from 0 and moves down only on a losing trade, so it stays 0 when nothing was
            // lost.
            most_negative = std::min(most_negative, profit);
        }
        if (report::lacks_stop_loss(*trade)) {
            ++f.no_sl;
            // Winning trades without a stop are counted above but do not offset this sum: it is
            // what the losers among them cost, not their net result.
            if (profit < 0) no_sl_negative += profit;
        }
    }
    f.net = f.gain - f.loss;
    // The averages divide by their own side's count, and the test avoids 0/0 when that side is
    // empty.
    f.avg_win = f.wins ? f.gain / double(f.wins) : 0.0;
    f.avg_loss = f.losses ? f.loss / double(f.losses) : 0.0;
    // Divides by all trades, break-even ones included, so it is the mean result per trade.
    f.expectancy = f.n ? f.net / double(f.n) : 0.0;
    f.no_sl_lost = std::fabs(no_sl_negative);
    f.largest = std::fabs(most_negative);
    return f;
}

// A metrics figure as a finite number, 0 when absent or unreadable.
double metric_amount(const PerformanceMetrics& metrics, const char* key) {
    const auto value = metrics.value(key);
    if (!value) return 0.0;
    // Some figures are held as text. The test also protects std::get, which throws if the variant
    // does not hold a QString.
    if (value->is_text()) {
        bool ok = false;
        const double number = std::get<QString>(value->storage()).trimmed().toDouble(&ok);
        return ok && std::isfinite(number) ? number : 0.0;
    }
    const double number = value->to_double(0.0);
    return std::isfinite(number) ? number : 0.0;
}

// The hit counts as the metrics hold them.
QString metric_count_text(const PerformanceMetrics& metrics, const char* key) {
    // Missing and null both read as "0". Other values keep their own text form and are not
    // converted to a number first.
    const auto value = metrics.value(key);
    return value && !value->is_null() ? value->to_text() : QStringLiteral("0");
}

// Collects the blocks of one section as a single HTML string, in the order of the add calls, so
// that order is also the reading order on the page.
class Panel {
public:
    // The title and the labels are translated and then escaped, in that order, so the translation
    // gets the raw wording and not its entities. The four body texts are translated but inserted
    // as markup, because the equity evidence carries its own bold tags.
    void add(const QString& title, const QString& evidence, const QString& interpretation, const QString& action,
             const QString& verify) {
        const QString label_style = QStringLiteral("<p><b>");
        _blocks += QStringLiteral("<div class=\"insight-box warning\" style=\"margin:12px 0;background:#f8fafc;border-color:#6384a9\">"
                                  "<h4 style=\"margin:0 0 9px;color:#213d58\">") +
                   report::escape(ui_report_text(title)) + QStringLiteral("</h4>");
        // Holds pointers to the arguments instead of copies of the strings; they are used only
        // within this call. The array's order fixes the order of the four paragraphs.
        const std::pair<const char*, const QString*> parts[] = {
            {"Quan sát:", &evidence}, {"Nhận định:", &interpretation}, {"Cần xem lại:", &action}, {"Đo lại:", &verify}};
        for (const auto& [label, text] : parts)
            _blocks += label_style + report::escape(ui_report_text(u(label))) + QStringLiteral("</b> ") +
                       ui_report_text(*text) + QStringLiteral("</p>");
        _blocks += QStringLiteral("</div>");
    }
    // Returns a reference into the panel, so it is valid only while the panel lives.
    const QString& blocks() const { return _blocks; }

private:
    QString _blocks;
};

// Serves as the list of accepted section kinds as well as of their headings: null tells
// diagnose_trade_section to refuse the kind. A kind added here also needs its own branch there, or
// it falls through to the overview blocks.
const char* section_title(const QString& kind) {
    static const std::pair<const char*, const char*> titles[] = {
        {"notes", "Phân tích theo nhóm note"},
        {"equity", "Đọc đường vốn và dòng tiền"},
        {"risk", "Đánh giá rủi ro theo bằng chứng"},
        {"distribution", "Giải thích phân bố kết quả"},
        {"execution", "Kiểm tra kỷ luật thực thi"},
        {"direction", "Phân tích riêng BUY và SELL"},
        {"overview", "Kết luận tổng thể và kế hoạch kiểm chứng"},
    };
    // The match is exact and case-sensitive: "risk" is found, "Risk" is not.
    for (const auto& [key, title] : titles)
        if (kind == QLatin1String(key)) return title;
    return nullptr;
}

// Takes its groups from the metrics and not from the trade list; the figures are used only for the
// trade count shown when there are no groups.
void add_notes(Panel& panel, const Figures& f, const PerformanceMetrics& metrics, const std::function<QString(double)>& cash_signed) {
    // Without groups the section still gets one block that says what to record, so it does not end
    // up with a heading and no advice.
    if (metrics.note_stats.empty()) {
        panel.add(u("Chưa có nhóm note"), QString::number(f.n) + u(" lệnh thuộc bộ lọc."),
                  u("Chưa thể so sánh thiết lập khi note chưa được ghi nhất quán."),
                  u("Ghi cùng một kiểu note cho một setup và lý do đóng."), u("So sánh các nhóm ở lượt luyện mới."));
        return;
    }
    // Pointers let the sort reorder the groups without copying rows or touching the const metrics,
    // which outlive this call.
    std::vector<const std::pair<QString, NoteStatsRow>*> groups;
    for (const auto& entry : metrics.note_stats) groups.push_back(&entry);
    // Largest groups first. The sort is stable, so equal counts keep the metrics' order: groups of
    // 4, 9 and 4 trades come out as the 9, then the first 4, then the second.
    std::stable_sort(groups.begin(), groups.end(),
                     [](const auto* a, const auto* b) { return a->second.total_trades > b->second.total_trades; });
    // Runs after the sort, so the smallest groups are the ones dropped. The size test matters:
    // resizing a shorter list up to the limit would append null pointers, which the loop below
    // dereferences.
    if (groups.size() > MAX_NOTE_GROUPS) groups.resize(MAX_NOTE_GROUPS);
    for (const auto* group : groups) {
        const NoteStatsRow& row = group->second;
        panel.add(u("Nhóm note: ") + ui_system_note(group->first),
                  QString::number(row.total_trades) + u(" lệnh, P/L ") + cash_signed(row.net_profit) + u("; ") +
                      QString::number(row.winning_trades) + u(" thắng, ") + QString::number(row.losing_trades) + u(" thua."),
                  double(row.total_trades) < SMALL_GROUP ? u("Chưa đủ mẫu để xác nhận hiệu quả nhóm.")
                                                         : u("Cần so sánh với cùng giai đoạn của các nhóm khác."),
                  u("Rà lại bản ghi, xem cùng tên có bị dùng cho nhiều kiểu vào lệnh không."),
                  u("Đo trên phiên mới với note nhất quán."));
    }
}

}  // namespace

// Builds one section's panel as an HTML fragment: the heading, a line on the scope and sample
// size, then the blocks chosen by kind. Most amounts are worked out afresh from the given trades,
// while the original capital, the note groups and the hit counts are read from the metrics, so
// both arguments should describe the same filter.
QString diagnose_trade_section(const QString& kind, const ReportTrades& trades, const PerformanceMetrics& metrics,
                               const CurrencyConverter& converter) {
    const char* title = section_title(kind);
    // Stops on an unknown kind before anything is computed, which also keeps a null title from
    // reaching the heading at the end.
    if (!title) throw Error(u("Không có phần chẩn đoán: ") + kind);
    // The signed form is for results that can go either way, such as net and expectancy; the plain
    // form below serves mainly the magnitudes in Figures. Both lambdas hold the converter by
    // reference, so they must not outlive this call.
    const std::function<QString(double)> cash_signed = [&converter](double v) { return converter.format(v, {}, true); };
    const auto cash = [&converter](double v) { return converter.format(v, {}, false); };
    const Figures f = figures_of(trades);
    // An empty list also lands in the first wording, as 0 is below the small limit.
    const QString sample =
        f.n < SMALL_SAMPLE   ? u("Dữ liệu rất ít; các dấu hiệu dưới đây chỉ để kiểm tra lệnh cụ thể.")
        : f.n < LARGE_SAMPLE ? u("Đây là quan sát trên mẫu hiện tại; cần kiểm tra thêm ở giai đoạn khác.")
                             : u("Mẫu đã có nhiều lệnh hơn, nhưng vẫn cần xác nhận ở dữ liệu chưa từng dùng để chỉnh chiến lược.");
    QString scope_sentence = ui_report_text(QString::number(f.n) + u(" lệnh đã đóng theo bộ lọc. ") + sample);
    // The sentence's wording translates the count part and keeps the sample sentence as it came.
    if (ui_is_english()) scope_sentence.replace(sample, ui_report_text(sample));
    const QString scope = QStringLiteral("<p style=\"color:#617387\"><b>") + report::escape(ui_report_text(u("Phạm vi:"))) +
                          QStringLiteral("</b> ") + scope_sentence + QStringLiteral("</p>");
    // Left empty when there is no loss, to avoid dividing by zero. Both places that print it first
    // test f.loss > 0 themselves. A largest loss of 30 out of 50 gives "60.0"; the percent sign
    // comes with the wording.
    const QString largest_share = f.loss > 0 ? report::fixed(f.largest / f.loss * 100.0, 1) : QString();

    Panel panel;
    if (kind == QLatin1String("notes")) {
        add_notes(panel, f, metrics, cash_signed);
    } else if (kind == QLatin1String("equity")) {
        // Shown as a zero amount when the metrics lack the key or hold something unreadable.
        const double capital = metric_amount(metrics, "von_goc");
        panel.add(u("Tách nạp/rút khỏi kết quả giao dịch"),
                  u("Lãi/lỗ của ") + QString::number(f.n) + u(" lệnh đã lọc: <b>") + cash_signed(f.net) +
                      u("</b>; vốn gốc toàn tài khoản sau nạp/rút: ") + cash(capital) + u("."),
                  u("Số dư tăng có thể do nạp tiền, nên chỉ dùng P/L lệnh để đánh giá kết quả của bộ lọc. Đường vốn toàn tài "
                    "khoản và đường lệnh lọc có phạm vi khác nhau."),
                  u("Đối chiếu các điểm nạp/rút trên biểu đồ với lệnh đóng trong cùng ngày; kiểm tra ngày giảm sâu là do lệnh "
                    "hay dòng tiền."),
                  u("Theo dõi riêng P/L lệnh và biến động số dư sau mỗi phiên."));
        panel.add(u("Tính ổn định theo thời gian"),
                  QString::number(f.wins) + u(" lệnh thắng và ") + QString::number(f.losses) + u(" lệnh thua; lệnh lỗ lớn nhất ") +
                      cash(f.largest) + u("."),
                  f.n < SMALL_SAMPLE ? u("Một vài lệnh có thể chi phối đường vốn; chưa thể coi đường cong ngắn là xu hướng ổn định.")
                                     : u("Kiểm tra xem các đoạn tăng có dựa vào ít giao dịch đột biến hay xuất hiện đều qua nhiều "
                                         "giai đoạn."),
                  u("Bấm vào điểm biến động mạnh trên equity curve, rà lại điều kiện thị trường, lot và SL của các lệnh liên quan."),
                  u("So sánh P/L theo ngày và theo nửa đầu/nửa sau của mẫu, tránh kết luận từ một phiên."));
    } else if (kind == QLatin1String("risk")) {
        // Computed from the filtered trades and not taken from the metrics. A gain of 60 against a
        // loss of 50 gives "1.20"; with no losing trade the ratio has no divisor, so words take
        // its place.
        const QString pf = f.loss > 0 ? report::fixed(f.gain / f.loss, 2) : u("chưa xác định do không có lệnh lỗ");
        panel.add(u("Lợi nhuận có bù được tổn thất?"),
                  u("Lãi gộp ") + cash(f.gain) + u("; lỗ gộp ") + cash(f.loss) + u("; Profit Factor ") + pf + u("."),
                  f.loss > f.gain ? u("Trong mẫu hiện tại tổng lãi chưa bù được tổng lỗ.")
                                  : u("Tổng lãi cao hơn tổng lỗ trong mẫu hiện tại; chưa phải dự báo cho giao dịch tiếp theo."),
                  u("Kiểm tra riêng kích thước lệnh lỗ lớn, spread và thời điểm thực thi; không suy nguyên nhân từ Sharpe/Sortino "
                    "khi mẫu ngắn."),
                  u("Đo lại lãi gộp/lỗ gộp và số ngày quan sát trên lượt backtest kế tiếp."));
        panel.add(u("Rủi ro tập trung"),
                  f.loss > 0 ? u("Lệnh lỗ lớn nhất chiếm ") + largest_share + u("% tổng lỗ") : u("Mẫu hiện tại chưa có lệnh thua."),
                  u("Tỷ trọng cao nghĩa là một giao dịch có thể quyết định phần lớn kết quả; cần mở chính lệnh đó để xem nguyên nhân."),
                  u("So sánh lot, khoảng cách SL, thời điểm biến động và lệnh cùng thiết lập; Kelly/Risk of Ruin chỉ là mô hình "
                    "tham khảo, không dùng làm mức vốn đề xuất."),
                  u("Quan sát tỷ trọng lệnh lỗ lớn nhất qua các phiên độc lập."));
    } else if (kind == QLatin1String("distribution")) {
        panel.add(u("Dạng phân bố lãi/lỗ"),
                  u("Lãi bình quân lệnh thắng ") + cash(f.avg_win) + u("; lỗ bình quân lệnh thua ") + cash(f.avg_loss) +
                      u("; lệnh lỗ lớn nhất ") + cash(f.largest) + u("."),
                  u("Biểu đồ cho biết giá trị nào xuất hiện trong mẫu. Một lệnh thắng nhỏ không tự chứng minh thoát non; cần biết "
                    "TP và lý do đóng lệnh."),
                  u("Đối chiếu các điểm xa vùng trung tâm với lịch sử SL/TP và ghi chú; chỉ kết luận có lỗi lặp nếu nhiều lệnh "
                    "giống nhau."),
                  u("Kiểm tra phân bố trên mẫu lớn hơn, đặc biệt lỗ lớn và mức lãi/lỗ trung vị."));
        panel.add(u("Mức phụ thuộc vào ngoại lệ"),
                  f.loss > 0 ? u("Lệnh lỗ lớn nhất chiếm ") + largest_share + u("% tổng lỗ đã đóng.")
                             : u("Không có lỗ để tính tỷ trọng ngoại lệ."),
                  u("Nếu một lệnh chi phối, điểm số skewness hay đồ thị histogram thay đổi mạnh khi thêm lệnh mới."),
                  u("Xem lại các lệnh cực trị theo bối cảnh; không loại ngoại lệ chỉ để bảng thống kê đẹp hơn."),
                  u("So sánh kết quả có và không có một lệnh cực trị, ghi cả hai vào nhật ký."));
    } else if (kind == QLatin1String("execution")) {
        // Trades with a stop are found by subtraction: 4 trades with 1 lacking a stop read as
        // "3/4". The amount at the end covers only the losing trades among those without one.
        panel.add(u("Bảo vệ vị thế bằng Stop Loss"),
                  QString::number(f.n - f.no_sl) + u("/") + QString::number(f.n) + u(" lệnh lưu SL; ") + QString::number(f.no_sl) +
                      u(" lệnh thiếu SL, trong đó số lệnh thiếu SL bị thua gây lỗ ") + cash(f.no_sl_lost) + u("."),
                  u("Thiếu SL trong bản ghi cho thấy không có mức dừng được lưu; chưa thể biết bạn có thoát thủ công hay đã sửa SL "
                    "nếu thiếu nhật ký sự kiện."),
                  u("Mở từng lệnh thiếu SL và ghi rõ quy tắc thoát, khoảng cách SL dự định cùng lý do thay đổi."),
                  u("Trong 30 lệnh luyện tiếp, theo dõi số lệnh có SL tại lúc vào và số lần SL bị sửa."));
        // These counts come from the metrics, as Figures does not track how a trade was closed.
        panel.add(u("Lý do đóng lệnh cần kiểm chứng"),
                  u("Thống kê báo ") + metric_count_text(metrics, "hit_sl_count") + u(" lệnh chạm SL và ") +
                      metric_count_text(metrics, "hit_tp_count") + u(" lệnh chạm TP."),
                  u("Tỷ lệ không chạm SL/TP không đồng nghĩa với vượt stop, tâm lý kém hay thoát non; đóng tay và đóng theo kế "
                    "hoạch là hai hành vi khác nhau."),
                  u("So sánh close_note, giá khớp, giá SL/TP tại thời điểm đóng và chi phí trượt giá trước khi nêu nguyên nhân."),
                  u("Bổ sung lý do đóng lệnh có cấu trúc; thống kê riêng đóng tay đúng kế hoạch và trái kế hoạch."));
    } else if (kind == QLatin1String("direction")) {
        // Walks the whole list once per side and adds a block for each, even when that side has no
        // trades. A record whose type is neither BUY nor SELL falls in neither block, so the two
        // counts may add up to less than f.n.
        for (const char* side : {"BUY", "SELL"}) {
            long long count = 0;
            long long side_wins = 0;
            double side_total = 0.0;
            for (const ClosedTradeRecord* trade : trades) {
                // side_of returns capitals, so a stored "buy" matches here too.
                if (report::side_of(*trade) != QLatin1String(side)) continue;
                const double profit = report::profit_of(*trade);
                ++count;
                if (profit > 0) ++side_wins;
                side_total += profit;
            }
            // A dash stands in for the average of an empty side, which would otherwise be 0/0. A
            // total of -15 over 3 trades averages -5.
            const QString average = count ? cash_signed(side_total / double(count)) : u("—");
            panel.add(u("Kết quả hướng ") + QLatin1String(side),
                      QString::number(count) + u(" lệnh, ") + QString::number(side_wins) + u(" thắng, P/L ") +
                          cash_signed(side_total) + u(", bình quân ") + average + u("/lệnh."),
                      double(count) < SMALL_GROUP
                          ? u("Chưa đủ lệnh cùng hướng để nói hướng này có lợi thế hoặc cần loại bỏ.")
                          : u("Chênh lệch BUY/SELL có thể phản ánh điều kiện thị trường của khoảng dữ liệu này, chưa chứng minh bias "
                              "bền vững."),
                      u("So sánh khung giờ, xu hướng thị trường và cùng một điều kiện vào lệnh giữa hai hướng."),
                      u("Đợi thêm lệnh ở cả hai hướng trước khi đổi quy tắc; thử ngoài mẫu đã dùng để tối ưu."));
        }
    } else {
        // Reached by "overview", the one title without a branch of its own. The blocks are
        // numbered by priority in their titles, so their order here has to follow those numbers.
        panel.add(u("Ưu tiên 1 · kiểm tra quy tắc bảo vệ"),
                  QString::number(f.no_sl) + u("/") + QString::number(f.n) + u(" lệnh thiếu SL; nhóm thiếu SL đã lỗ ") +
                      cash(f.no_sl_lost) + u("."),
                  u("Đây là dữ kiện cụ thể đáng xem trước. Lỗ của nhóm này không chứng minh chỉ riêng việc thiếu SL gây ra toàn bộ "
                    "số lỗ."),
                  u("Rà lại từng lệnh thiếu SL, lưu quy tắc thoát và trường hợp ngoại lệ."),
                  u("Đo tỷ lệ có SL và P/L của nhóm có/không có SL qua 30 lệnh mới."));
        panel.add(u("Ưu tiên 2 · kiểm tra chất lượng lệnh"),
                  u("Kết quả ") + cash_signed(f.net) + u(" trên ") + QString::number(f.n) + u(" lệnh, kỳ vọng quan sát ") +
                      cash_signed(f.expectancy) + u("/lệnh; lãi gộp ") + cash(f.gain) + u(" so với lỗ gộp ") + cash(f.loss) + u("."),
                  u("Kỳ vọng chỉ là trung bình trên mẫu đang có; với ít lệnh, một lệnh lớn có thể đổi dấu kết quả."),
                  u("Tách các lệnh lỗ lớn và nhóm note; kiểm tra tính nhất quán của quy tắc vào/thoát và chi phí thực tế."),
                  u("So sánh cùng bộ lọc trên lượt replay mới và một giai đoạn thị trường khác."));
        // Wins and losses may not add up to the total shown, since break-even trades belong to
        // neither.
        panel.add(u("Ưu tiên 3 · kiểm tra độ bền"),
                  u("Mẫu hiện có ") + QString::number(f.n) + u(" lệnh; trong đó ") + QString::number(f.wins) + u(" thắng và ") +
                      QString::number(f.losses) + u(" thua."),
                  u("Điểm số và các tỷ lệ chỉ giúp chọn câu hỏi cần điều tra, không dự đoán lợi nhuận tương lai hay quyết định tăng "
                    "vốn."),
                  u("Ghi lại giả thuyết trước khi thay đổi chiến lược; chỉ thay một quy tắc mỗi lần để biết tác động của nó."),
                  u("So sánh trước/sau trên dữ liệu chưa dùng để ra quyết định."));
    }
    return QStringLiteral("<div style=\"padding:24px;background:#f3f7fc;border-radius:14px;margin:20px 0\">"
                          "<h3 style=\"margin:0;color:#204463\">") +
           u(title) + QStringLiteral("</h3>") + scope + panel.blocks() + QStringLiteral("</div>");
}

}  // namespace tessaro
