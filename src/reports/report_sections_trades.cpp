// The master report's sections on the trades themselves: the profit distribution (the profit
// fingerprint), exit discipline against the stored SL/TP, and BUY against SELL.

#include "reports/report_content.h"
#include "reports/report_format.h"
#include "support/ui_text.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tessaro {

namespace {

// Builds three HTML fragments from figures that are already in the report context, keeping no
// state between calls. Each report function collects pieces in a list, opens a section div first,
// appends the text returned by diagnose near the end, closes the div and joins everything with
// newlines. Charts travel as a canvas plus an inline script that finds it by id, so both must
// carry the same id. Numbers are turned into text on the C++ side, and the drawing happens in the
// browser through Chart.js. Literals holding Vietnamese text pass through u(), which reads them as
// UTF-8.
QString u(const char* text) { return QString::fromUtf8(text); }

// This is the divisor for the sampling step and not a strict cap. The step is a whole number, so a
// long list ends up with at least 400 bars but fewer than 800.
inline constexpr size_t MAX_DISPLAY = 400;
// Half-width of the central zone as a share of the median's size: 0.2 means 20 % to each side. The
// summary text spells out ±20%, so the two must change together.
inline constexpr double CENTER_ZONE = 0.2;
inline constexpr double HEAVY_TAIL_RATIO = 1.6;
inline constexpr double WIN_TAIL_FACTOR = 2.2;
// The three bias limits serve two separate scales. This one picks the wording, while the next two
// pick the colour. A bias of 15 therefore reads as balanced but is orange, and a bias of 25 reads
// as strong but is still orange.
inline constexpr double BIAS_STRONG = 20.0;
inline constexpr double BIAS_WATCH = 10.0;
inline constexpr double BIAS_BAD = 30.0;
// The streak difference has to exceed this number, so a difference of 2 still counts as equal and
// 3 names a side.
inline constexpr long long STREAK_MARGIN = 2;
// Measured in percentage points between the two win rates, unlike the next margin, which is in
// units of a ratio such as 1.5x.
inline constexpr double WIN_RATE_MARGIN = 10.0;
inline constexpr double RATIO_MARGIN = 0.5;

// The colours of figures and labels: each traffic-light colour's hue in the nearest shade that
// reads on the report's white page (the charts keep the traffic light itself).
const char* GREEN = "#1E874B";
const char* ORANGE = "#A66908";
const char* RED = "#E22E1C";
// Used when there is no bias to judge, so a missing figure is not shown in a traffic-light colour.
const char* NEUTRAL = "#647677";
// The same on the grey panel of the BUY/SELL comparison (#F8F9FA to #E9ECEF): the nearest darker
// shades that read on its darker end.
const char* GREEN_ON_GREY = "#1A7742";
const char* ORANGE_ON_GREY = "#925C07";
const char* RED_ON_GREY = "#C72819";
const char* NEUTRAL_ON_GREY = "#5B6B6C";
// The same on the dark summary of the BUY/SELL comparison (#2C3E50): the nearest lighter shades.
const char* GREEN_ON_DARK = "#2ABE69";
const char* ORANGE_ON_DARK = "#F39C12";
const char* RED_ON_DARK = "#EF8A7F";
const char* NEUTRAL_ON_DARK = "#99A9AA";

// The zero line of the profit fingerprint is labelled "LỖ 0 LÃI" above the chart area, with the
// baseline of the words this far above it; the padding above the area holds the tallest label
// whole: its font size and the marks above Vietnamese capitals (Ỗ, Ã), about a third more.
constexpr int ZERO_LABEL_BASELINE_PX = 72;
constexpr int ZERO_LABEL_FONT_PX = 48;
constexpr int ZERO_LABEL_MARGIN_PX = 8;
// Gives 72 + 64 + 8 = 144 pixels. The multiplication has to come before the division: in integers
// 48 * 4 / 3 is 64, whereas 4 / 3 on its own would be 1 and lose the extra third for the accents.
constexpr int ZERO_LABEL_ROOM_PX = ZERO_LABEL_BASELINE_PX + ZERO_LABEL_FONT_PX * 4 / 3 + ZERO_LABEL_MARGIN_PX;

// Without a bias the gauge draws no slice: it shows the card's dash in the neutral colour instead,
// so the card holds no empty chart.
const char* NO_BIAS_GAUGE_PLUGIN =
    ", plugins: [{id: 'noBias', afterDraw(chart) { const a = chart.chartArea, c = chart.ctx; c.save(); "
    "c.fillStyle = '#95A5A6'; c.font = 'bold 48px \"Helvetica Neue\", Arial'; c.textAlign = 'center'; "
    "c.textBaseline = 'middle'; c.fillText('—', (a.left + a.right) / 2, (a.top + a.bottom) / 2); c.restore(); }}]";

// The card background is white, so text inside a card takes the plain palette and not the grey or
// dark variants.
const char* CARD_STYLE =
    "text-align:center; padding:20px; background:white; border-radius:16px; box-shadow:0 6px 20px rgba(0,0,0,0.08);";
// Leaves its div open. A section that starts a grid has to add one closing div after its last
// card, before anything that should span the full width.
const char* GRID_OPEN =
    "<div style=\"display:grid; grid-template-columns: repeat(auto-fit, minmax(380px, 1fr)); gap:28px; margin:35px 0;\">";

// Wraps the pieces in the order heading, canvas, text, script. The canvas and script may both be
// empty strings, which gives a card of text alone. Nothing is escaped here, so callers pass
// finished HTML.
QString card(const char* title, const QString& canvas, const QString& lines, const QString& script) {
    return QStringLiteral("<div style=\"") + QLatin1String(CARD_STYLE) +
           QStringLiteral("\"><h4 style=\"color:#2C3E50; margin-bottom:20px;\">") + u(title) + QStringLiteral("</h4>") + canvas +
           lines + script + QStringLiteral("</div>");
}

// The placeholders are filled one after another, lowest number first, so the id must not itself
// contain a percent sign followed by a digit.
QString canvas(const char* id, int width, int height) {
    return QStringLiteral("<canvas id=\"%1\" width=\"%2\" height=\"%3\"></canvas>").arg(QLatin1String(id)).arg(width).arg(height);
}

// The script that draws one chart into `id` once the page is loaded.
QString chart_script(const char* id, const QString& config) {
    // The config is pasted in as raw JavaScript and must be a complete object literal. Waiting for
    // DOMContentLoaded lets the script stand anywhere in the page, because the canvas and the
    // Chart constructor are looked up only when the event fires.
    return QStringLiteral("<script>\ndocument.addEventListener('DOMContentLoaded', function () {\n  new Chart(document.getElementById('") +
           QLatin1String(id) + QStringLiteral("'), ") + config + QStringLiteral(");\n});\n</script>");
}

// Expects profits and ypos as JavaScript array text of equal length, since the tooltip uses one
// index for both. n is the full number of trades, which can be larger than the number of bars. The
// profits must already be in the display currency, as the script only formats them and adds the
// symbol.
QString fingerprint_script(const ReportContext& ctx, const QString& profits, const QString& ypos, long long n) {
    QString js = QStringLiteral("<script>\ndocument.addEventListener('DOMContentLoaded', function () {\n");
    js += QStringLiteral("  const profits = ") + profits + QStringLiteral(";\n  const yPos = ") + ypos + QStringLiteral(";\n");
    // The symbol goes through json_string so that it arrives as a quoted JavaScript literal and
    // not as bare text in the script.
    js += QStringLiteral("  const symbol = ") + report::json_string(ctx.currency_symbol) + QStringLiteral(";\n");
    js += QStringLiteral("  const currencyDecimals = ") + QString::number(ctx.currency_decimals) + QStringLiteral(";\n");
    // The total is grouped here and passed as text, so the tooltip shows the same digit grouping
    // as the summary below the chart.
    js += QStringLiteral("  const totalText = ") + report::json_string(report::grouped(n)) + QStringLiteral(";\n");
    // The script takes the largest absolute profit as its range and makes the axis symmetric,
    // which keeps zero in the middle. With bars from -200 to 300 the range is 300, the padding 84
    // and the axis runs from -384 to 384. Bars beyond 75 % of the range, here 225 in either
    // direction, get a yellow border. Null entries are filtered out first because Math.min and
    // Math.max would read them as 0. The raw string is cut wherever a pixel constant is inserted,
    // which keeps the labels and the top padding in step.
    js += u(R"JS(  const ctx = document.getElementById('profitFingerprintCanvas').getContext('2d');
  const finite = profits.filter((p) => p !== null);
  const range = finite.length ? Math.max(Math.abs(Math.min(...finite)), Math.abs(Math.max(...finite))) : 0;
  const padding = range * 0.28;
  const outlierThreshold = range * 0.75;
  const isOutlier = (v) => Math.abs(v) > outlierThreshold;
  const fmt = (v) => Math.abs(v).toLocaleString(undefined, {minimumFractionDigits: currencyDecimals, maximumFractionDigits: currencyDecimals});
  const zeroLineLabel = {
    id: 'zeroLineLabel',
    afterDraw(chart) {
      const x = chart.scales.x.getPixelForValue(0), area = chart.chartArea, c = chart.ctx;
      c.save();
      c.beginPath(); c.setLineDash([18, 12]); c.lineWidth = 5; c.strokeStyle = '#34495e';
      c.moveTo(x, area.top - 60); c.lineTo(x, area.bottom + 70); c.stroke(); c.setLineDash([]);
      c.fillStyle = '#2c3e50'; c.font = 'bold )JS") + QString::number(ZERO_LABEL_FONT_PX) +
          u(R"JS(px "Helvetica Neue", Arial'; c.textAlign = 'center';
      c.fillText('0', x, area.top - 68);
      c.font = 'bold 38px "Helvetica Neue", Arial';
      c.fillStyle = '#e74c3c'; c.textAlign = 'right'; c.fillText('LỖ', x - 100, area.top - )JS") +
          QString::number(ZERO_LABEL_BASELINE_PX) + u(R"JS();
      c.fillStyle = '#27ae60'; c.textAlign = 'left'; c.fillText('LÃI', x + 100, area.top - )JS") +
          QString::number(ZERO_LABEL_BASELINE_PX) + u(R"JS();
      c.restore();
    }
  };
  new Chart(ctx, {
    type: 'bar',
    data: {
      labels: yPos,
      datasets: [{
        label: 'Lợi nhuận / Lỗ', data: profits,
        backgroundColor: profits.map((v) => v >= 0 ? 'rgba(46, 204, 113, 0.92)' : 'rgba(231, 76, 60, 0.92)'),
        borderColor: profits.map((v) => isOutlier(v) ? '#f1c40f' : (v >= 0 ? '#27ae60' : '#c0392b')),
        borderWidth: profits.map((v) => isOutlier(v) ? 5 : 2),
        borderRadius: 4, barThickness: 3.2, categoryPercentage: 1.0, barPercentage: 1.0
      }]
    },
    options: {
      indexAxis: 'y', responsive: true, maintainAspectRatio: false,
      // Room above the bars for the zero line's labels, which are drawn above the chart area.
      layout: {padding: {top: )JS") + QString::number(ZERO_LABEL_ROOM_PX) + u(R"JS(}},
      animation: {duration: 2800, easing: 'easeOutCubic'},
      plugins: {
        legend: {display: false},
        tooltip: {
          backgroundColor: 'rgba(44, 62, 80, 0.94)', titleFont: {size: 15}, bodyFont: {size: 16}, padding: 12,
          callbacks: {
            title: (items) => items.length ? 'Lệnh thứ ' + (yPos[items[0].dataIndex] + 1) + ' / ' + totalText : '',
            label: (item) => {
              const v = profits[item.dataIndex];
              let text = 'Lợi nhuận: ' + (v >= 0 ? '+' : '-') + fmt(v) + ' ' + symbol;
              if (isOutlier(v)) text += '  • OUTLIER!';
              return text;
            }
          }
        }
      },
      scales: {
        x: {
          min: -(range + padding), max: range + padding,
          grid: {color: 'rgba(0,0,0,0.04)'},
          ticks: {font: {size: 14, weight: '600'}, color: '#2c3e50', callback: (v) => fmt(v) + ' ' + symbol},
          title: {display: true, text: 'Lợi nhuận / Lỗ từng lệnh (sắp xếp tăng dần)', font: {size: 18, weight: 'bold'},
                  color: '#2c3e50', padding: {top: 20}}
        },
        y: {display: false}
      }
    },
    plugins: [zeroLineLabel]
  });
});
</script>)JS");
    return js;
}

// Stands for a figure that does not exist, which keeps it apart from a real zero in the cards and
// the table.
const QString DASH = QStringLiteral("—");

// Which side does better by one figure; none when either side lacks the figure. Two infinite
// figures are equal.
QString verdict(const std::optional<double>& buy, const std::optional<double>& sell, double margin, const char* balanced,
                const char* suffix) {
    // Missing input is settled first, so the lines below can dereference both values.
    if (!buy || !sell) return DASH;
    // The equality test is needed for two infinite values: their difference is NaN, NaN is not
    // below the margin, and the code would go on to name Sell. The margin itself already counts as
    // a difference: with a margin of 10, rates of 55 and 47 are balanced, while 60 and 50 give
    // Buy.
    if (*buy == *sell || std::fabs(*buy - *sell) < margin) return u(balanced);
    // If only one side is infinite, the difference is infinite too, so the larger side is named
    // whatever the margin.
    return (*buy > *sell ? QStringLiteral("Buy") : QStringLiteral("Sell")) + u(suffix);
}

}  // namespace

// Returns the whole section as one string. The statistics use every profit in the list, while the
// chart may show only a regular sample of them.
QString report_distribution_section(const ReportContext& ctx, const MasterReportSections& sections) {
    QStringList parts{u("<div class=\"section\"><h2 id=\"mr-distribution\" class=\"section-header\">Dấu Vân Tay Lợi Nhuận – Phân "
                        "Bố Kết Quả</h2>"),
                      u("<p style=\"text-align:center; color:#697576; font-size:1.08em; margin:24px 0 60px; font-weight:500; "
                        "line-height:1.6;\">Phân bố lợi nhuận / lỗ của từng lệnh (sắp xếp từ lỗ nặng nhất → lãi lớn nhất)<br>Phân "
                        "bố chỉ mô tả các lệnh đã đóng; cần mẫu lớn và kiểm tra ngoài mẫu để đánh giá độ ổn định.</p>")};
    const std::vector<double>& profits = ctx.profit_list.profits;
    // An empty list has to leave here, since the code below divides by the count and reads the
    // first and last sorted element. The section keeps its heading, shows a notice in place of the
    // chart, and closes its own div.
    if (profits.empty()) {
        parts.push_back(u("<p style=\"text-align:center; color:#647677; font-style:italic; padding:160px 0; font-size:1.45em; "
                          "background:#f8f9fa; border-radius:16px;\">Chưa có dữ liệu giao dịch để phân tích dấu vân tay lợi nhuận.</p>"));
        parts.push_back(QStringLiteral("</div>"));
        return parts.join(QLatin1Char('\n'));
    }
    const size_t n = profits.size();
    // Sorts a copy, because the list belongs to the context, which is read-only here.
    std::vector<double> sorted = profits;
    std::sort(sorted.begin(), sorted.end());
    // Integer division gives the stride through the sorted list. For 1000 trades the step is 2 and
    // 500 bars are drawn; for 400 or fewer it is 1 and every trade gets a bar. The lower bound of
    // 1 also keeps the loop moving.
    const size_t step = n > MAX_DISPLAY ? n / MAX_DISPLAY : 1;
    std::vector<double> shown;
    std::vector<double> positions;
    // n / step + 1 is enough for every index the loop visits, whether or not n is a multiple of
    // the step, so the vector does not grow while it is filled.
    shown.reserve(n / step + 1);
    for (size_t i = 0; i < n; i += step) {
        // Must run before the push to shown: the size at this moment is the index the new bar will
        // get, starting at 0.
        positions.push_back(double(shown.size()));
        // Converted here because the script prints these numbers directly. The summary figures
        // further down stay unconverted and are handed to ctx.money instead.
        shown.push_back(sorted[i] * ctx.currency_rate);
    }
    // The note quotes the number of bars really collected, so it has to be built after the loop.
    const QString note_sample =
        n > MAX_DISPLAY ? u(" (hiển thị mẫu ~") + QString::number(shown.size()) + u(" lệnh đại diện)") : QString();

    // From here on the unsampled list is used, so average, deviation and density do not depend on
    // the step.
    double sum = 0.0;
    for (double p : profits) sum += p;
    const double avg = sum / double(n);
    // With an even count this takes the upper of the two middle values: for -5, 1, 3, 9 the index
    // is 2 and the result 3. A single trade gives index 0.
    const double median = sorted[n / 2];
    // Sums of the squared and the cubed distances from the average. The cube keeps its sign, which
    // is what lets the skewness show a direction.
    double m2 = 0.0;
    double m3 = 0.0;
    for (double p : profits) {
        const double d = p - avg;
        m2 += d * d;
        m3 += d * d * d;
    }
    // Divides by n and not by n - 1, so a single trade gives 0 and no division by zero.
    const double std_dev = std::sqrt(m2 / double(n));
    // When all profits are equal the deviation is 0 and the skewness is set to 0 to avoid dividing
    // by it. For -1, -1, 2 the average is 0, the variance 2 and the mean cube 2, so the result is
    // 2 / 2.828, about +0.71: a longer tail on the winning side.
    const double skewness = std_dev == 0.0 ? 0.0 : (m3 / double(n)) / (std_dev * std_dev * std_dev);
    // The absolute value keeps lower below upper for a losing median too. A median of 50 gives 40
    // to 60, and one of -50 gives -60 to -40. With a median of 0 the zone shrinks to the single
    // value 0.
    const double lower = median - CENTER_ZONE * std::fabs(median);
    const double upper = median + CENTER_ZONE * std::fabs(median);
    size_t center = 0;
    // Both ends belong to the zone, so at least the median trade itself is counted and the density
    // is above 0.
    for (double p : profits) center += (lower <= p && p <= upper) ? 1 : 0;
    const double center_density = double(center) / double(n) * 100.0;
    const double biggest_loss = sorted.front();
    const double biggest_win = sorted.back();
    // A largest result of exactly 0 yields infinity in place of a division by zero.
    const double tail_ratio = biggest_win != 0.0 ? std::fabs(biggest_loss) / biggest_win : INFINITY;

    QString summary = QStringLiteral("<div class=\"insight-box\" style=\"margin:45px 0; padding:32px; border-radius:20px; "
                                     "background:#ffffff; box-shadow:0 10px 35px rgba(0,0,0,0.08); border-left:7px solid "
                                     "#3498db;\"><h4 style=\"margin:0 0 16px; color:#2c3e50; font-size:1.55em;\">") +
                      u("Tổng quan Dấu Vân Tay Lợi Nhuận") + note_sample +
                      QStringLiteral("</h4><p style=\"font-size:1.08em; line-height:1.75; color:#34495e;\">");
    // The two percentages come ready from the profit list and are not recomputed from the profits
    // here.
    summary += u("Tổng số lệnh: <b>") + report::grouped((long long)n) +
               u("</b> • Tỷ lệ thắng: <span style=\"color:#1E874B; font-weight:bold;\">") +
               report::fixed(ctx.profit_list.pos_pct, 1) + u("%</span> • Tỷ lệ thua: <span style=\"color:#E22E1C; font-weight:bold;\">") +
               report::fixed(ctx.profit_list.neg_pct, 1) + QStringLiteral("%</span><br>");
    summary += u("Lợi nhuận trung bình mỗi lệnh: <b>") + ctx.money(avg, true) + QStringLiteral("</b><br>");
    summary += u("Trung vị lợi nhuận: <b>") + ctx.money(median, true) + QStringLiteral("</b><br>");
    summary += u("<b>Mật độ trung tâm:</b> <b style=\"color:#287CB4;\">") + report::fixed(center_density, 1) +
               u("%</b> lệnh nằm trong khoảng ±20% quanh trung vị<br>");
    summary += u("Độ lệch chuẩn: <b>") + ctx.money(std_dev) + u("</b> • Skewness: <b>") + report::signed_fixed(skewness, 2) +
               QStringLiteral("</b>");
    // The ratio has to be above the limit: a largest loss of 200 against a largest win of 100
    // gives 2.0 and shows the warning, while 160 against 100 gives 1.6 and does not.
    if (tail_ratio > HEAVY_TAIL_RATIO)
        summary += u("<br><span style=\"color:#B56015;font-weight:bold;\">Cảnh báo đuôi lỗ nặng</span> (lỗ lớn nhất gấp ") +
                   report::figure(tail_ratio, 1, QStringLiteral("x")) + u(" lãi lớn nhất)");
    // A largest loss of 100 needs a win above 220. This line and the warning above cannot both
    // appear, because a win that large puts the ratio below 1 / 2.2, about 0.45.
    if (biggest_win > std::fabs(biggest_loss) * WIN_TAIL_FACTOR)
        summary += u("<br><span style=\"color:#1E874B;font-weight:bold;\">Đuôi lãi vượt trội</span>");
    summary += QStringLiteral("</p></div>");

    // The script turns off the fixed aspect ratio, so the chart takes its height from this
    // container; without the 680px the canvas would have nothing to fit. The container is
    // positioned relatively because Chart.js measures it for resizing.
    parts.push_back(QStringLiteral("<div class=\"chart-container\" style=\"position:relative; height:680px; margin:50px 0; "
                                   "padding:20px; background:linear-gradient(180deg, #f8fbff, #f0f4f8); border-radius:20px; "
                                   "box-shadow:0 12px 40px rgba(0,0,0,0.09);\"><canvas id=\"profitFingerprintCanvas\"></canvas></div>\n") +
                    fingerprint_script(ctx, report::json_numbers(shown), report::json_numbers(positions), (long long)n) +
                    QLatin1Char('\n') + summary);
    // The written diagnosis works from the filtered trades and the metrics, not from the sorted or
    // sampled lists built above.
    parts.push_back(sections.diagnose(QStringLiteral("distribution"), ctx.filtered_trades, ctx.metrics, ctx.converter));
    parts.push_back(QStringLiteral("</div>"));
    return parts.join(QLatin1Char('\n'));
}

// Compares how trades closed with the levels they stored. All counts and rates arrive in the
// metrics; this function derives only shares, colours and the reward-to-risk ratio, then lays out
// four cards, a table and the diagnosis.
QString report_exit_section(const ReportContext& ctx, const MasterReportSections& sections) {
    const PerformanceMetrics& f = ctx.metrics;
    // The share of the trades that stored a stop or a target whose close reached one of them. The
    // two hit rates are each of their own trades, so their sum is a share of nothing and passes
    // 100 % as soon as both are high; a trade whose levels crossed reads as a hit of both, and is
    // one trade that exited at its level.
    const double actual_hit_rate = f.trades_with_any_sl_or_tp > 0 ? 100.0 * double(f.hit_sl_or_tp_count) /
                                                                        double(f.trades_with_any_sl_or_tp)
                                                                  : 0.0;
    // Higher is better and each limit belongs to the better colour. With 45 exits among 60 trades
    // that stored a level the rate is 75, which is orange; 80 would already be green.
    const char* planned_color = actual_hit_rate >= 80 ? GREEN : actual_hit_rate >= 60 ? ORANGE : RED;
    // Adds trades that lost before reaching the stop and trades that won before reaching the
    // target. The card and the table both print this sum.
    const long long early_total = f.early_exit_sl_loss + f.early_exit_tp_win;
    const double total = double(f.total_trades);
    // All three shares are of all trades, not only of those that stored a level, so the loss and
    // win shares add up to this one before rounding. With 200 trades, 6 early losses and 10 early
    // wins they are 3.0, 5.0 and 8.0 %. Without trades they are 0.
    const double early_pct = f.total_trades > 0 ? double(early_total) / total * 100.0 : 0.0;
    const double early_loss_pct = f.total_trades > 0 ? double(f.early_exit_sl_loss) / total * 100.0 : 0.0;
    const double early_win_pct = f.total_trades > 0 ? double(f.early_exit_tp_win) / total * 100.0 : 0.0;
    // Here lower is better, so the comparisons run the other way from the planned-exit colour: up
    // to 3 % is green, up to 10 % orange, anything above is red.
    const char* no_sl_color = f.capital_lost_no_sl_pct <= 3 ? GREEN : f.capital_lost_no_sl_pct <= 10 ? ORANGE : RED;
    const std::optional<double>& avg_risk = f.avg_risk_per_trade_pct;
    const std::optional<double>& avg_reward = f.avg_reward_per_trade_pct;
    // The ratio of the two averages, not the average of each trade's own ratio. An average risk of
    // 1.5 % and reward of 3 % give 2.00x. It stays empty when either is missing or the risk is not
    // positive, which also rules out a division by zero.
    const std::optional<double> rr =
        avg_risk && avg_reward && *avg_risk > 0 ? std::optional<double>(*avg_reward / *avg_risk) : std::nullopt;
    const long long hit_tp_count = f.hit_tp_count;

    // The order must match the labels and colours in the chart script below. The last two values
    // are held at 0 or above, since a doughnut cannot draw a negative slice: a hit rate of 90 with
    // 15 for the third slice would leave -5 for the last one.
    const std::vector<double> doughnut{report::rounded(f.hit_sl_rate, 1), report::rounded(f.hit_tp_rate, 1),
                                       report::rounded(std::max(0.0, f.pct_sl_lost), 1),
                                       report::rounded(std::max(0.0, 100.0 - actual_hit_rate - f.pct_sl_lost), 1)};
    // Writes a JavaScript array with one decimal per number. Infinity and NaN have no JSON form,
    // so they become null, which keeps the script parseable and the other slices in their places.
    const auto one_decimal_list = [](const std::vector<double>& values) {
        QStringList texts;
        for (double v : values) texts.push_back(std::isfinite(v) ? report::fixed(v, 1) : QStringLiteral("null"));
        return QLatin1Char('[') + texts.join(QStringLiteral(", ")) + QLatin1Char(']');
    };

    // Opens two divs, the section and the card grid. The grid is closed after the fourth card and
    // the section at the very end.
    QStringList parts{u("<div class=\"section\"><h2 id=\"mr-exit\" class=\"section-header\">Exit Discipline & SL/TP Forensics – "
                        "Phân Tích Kỷ Luật Thoát Lệnh</h2><p style=\"text-align:center; color:#636e72; font-size:1.1em; "
                        "margin-bottom:40px; font-weight:500;\">Đối chiếu SL/TP đã lưu và lý do đóng lệnh; không suy đoán động cơ "
                        "từ tỷ lệ chạm lệnh</p>"),
                      QLatin1String(GRID_OPEN)};
    // The percentage in the text is the share of trades that stored a level, while the first two
    // slices are the separate stop and target rates. The text therefore need not equal the sum of
    // those slices.
    parts.push_back(card(
        "TỶ LỆ THOÁT THEO KẾ HOẠCH", canvas("slTpExecutionChart", 320, 320),
        QStringLiteral("<p style=\"margin-top:18px; font-size:1.4em; font-weight:bold; color:") + QLatin1String(planned_color) +
            QStringLiteral(";\">") + report::fixed(actual_hit_rate, 1) +
            u("% lệnh thoát đúng SL/TP</p><small style=\"color:#697576;\">Tỷ lệ chạm SL/TP chỉ là mô tả, cần đọc lý do đóng lệnh</small>"),
        chart_script("slTpExecutionChart",
                     u("{type: 'doughnut', data: {labels: ['Dính SL đúng', 'Dính TP đúng', 'SL lost nhưng hit', 'Thoát thủ công / Không "
                       "SL-TP'], datasets: [{data: ") +
                         one_decimal_list(doughnut) +
                         QStringLiteral(", backgroundColor: ['#E74C3C', '#27AE60', '#F39C12', '#95A5A6'], borderColor: '#fff', "
                                        "borderWidth: 6, hoverOffset: 12}]}, options: {cutout: '68%', plugins: {legend: "
                                        "{position: 'bottom', labels: {padding: 20}}}}}"))));
    // The text shows counts with their share of all trades; the bars show the bare counts. In the
    // total line the last percent sign is literal, because no digit follows it and arg() leaves it
    // alone.
    parts.push_back(card(
        "ĐÓNG TRƯỚC SL/TP ĐÃ LƯU", canvas("earlyExitChart", 340, 340),
        u("<div style=\"margin-top:20px; font-size:1.1em; line-height:1.9;\"><p><span style=\"color:#E22E1C;\">Thua trước khi chạm "
          "SL:</span> <b>") +
            QString::number(f.early_exit_sl_loss) + u("</b> lệnh (") + report::fixed(early_loss_pct, 1) +
            u("%)</p><p><span style=\"color:#1E874B;\">Thắng trước khi chạm TP:</span> <b>") + QString::number(f.early_exit_tp_win) +
            u("</b> lệnh (") + report::fixed(early_win_pct, 1) +
            u("%)</p><p style=\"color:#B56015; font-weight:bold; margin-top:12px;\">") +
            // Chosen here: the general "… lệnh → …%" wording of the language pass would leave "TỔNG" as it is.
            ui_choice(u("TỔNG: %1 lệnh → %2%"), u("TOTAL: %1 trades → %2%")).arg(early_total).arg(report::fixed(early_pct, 1)) +
            QStringLiteral("</p></div>"),
        chart_script("earlyExitChart",
                     u("{type: 'bar', data: {labels: ['Thoát SL sớm', 'Thoát TP sớm'], datasets: [{label: 'Số lệnh', data: [") +
                         QString::number(f.early_exit_sl_loss) + QStringLiteral(", ") + QString::number(f.early_exit_tp_win) +
                         QStringLiteral("], backgroundColor: ['#E74C3C', '#27AE60'], borderRadius: 10, barThickness: 50}]}, "
                                        "options: {plugins: {legend: {display: false}}, scales: {y: {beginAtZero: true}}}}"))));
    // The only card here without a chart, hence the empty canvas and script. The colour follows
    // the percentage of capital lost, also for the trade count beneath it, which counts trades
    // that stored neither level.
    parts.push_back(card(
        "LỖ TRONG NHÓM KHÔNG LƯU SL", QString(),
        QStringLiteral("<div style=\"font-size:3.8em; font-weight:900; color:") + QLatin1String(no_sl_color) +
            QStringLiteral("; margin:20px 0;\">") + report::fixed(f.capital_lost_no_sl_pct, 1) +
            u("%</div><p style=\"font-size:1.2em; color:#2c3e50;\">vốn gốc tương ứng với lỗ của nhóm lệnh <b>không lưu Stop "
              "Loss</b></p><p style=\"margin-top:15px; color:") +
            QLatin1String(no_sl_color) + u("; font-weight:bold; font-size:1.3em;\">→ ") + QString::number(f.trades_without_sl_tp) +
            QLatin1Char('/') + QString::number(f.total_trades) + u(" lệnh không lưu cả SL và TP</p>"),
        QString()));
    // Text and bars take the same optional averages, so a missing average is left to the report
    // helpers in both places and is not replaced by 0 here.
    parts.push_back(card(
        "RỦI RO MỖI LỆNH & RR ADHERENCE", canvas("riskRewardChart", 300, 200),
        u("<div style=\"margin-top:15px; font-size:1.1em;\"><p><span style=\"color:#E22E1C;\">TB Risk:</span> <b>") +
            report::figure(avg_risk, 2, QStringLiteral("%")) + u("</b> | <span style=\"color:#1E874B;\">TB Reward:</span> <b>") +
            report::figure(avg_reward, 2, QStringLiteral("%")) +
            u("</b></p><p style=\"color:#B56015; font-weight:bold;\">RR quan sát: <b>") + report::figure(rr, 2, QStringLiteral("x")) +
            u("</b> · kiểm tra trên nhiều lệnh</p><p style=\"color:#697576; font-size:1em;\">Rủi ro ước "
                                     "tính từ dữ liệu SL đã lưu</p></div>"),
        chart_script("riskRewardChart",
                     QStringLiteral("{type: 'bar', data: {labels: ['Risk %', 'Reward %'], datasets: [{label: 'Per Trade', data: [") +
                         report::json_number(report::chart_value(avg_risk)) + QStringLiteral(", ") +
                         report::json_number(report::chart_value(avg_reward)) +
                         QStringLiteral("], backgroundColor: ['#E74C3C', '#27AE60'], borderRadius: 8}]}, options: {plugins: "
                                        "{legend: {display: false}}, scales: {y: {beginAtZero: true}}}}"))));
    // Ends the grid, so the table below spans the full width and is not laid out as a fifth card.
    parts.push_back(QStringLiteral("</div>"));
    // The label and the hint are UTF-8 literals that go through u(); the value is a finished
    // string and is inserted without escaping, so only plain text or numbers belong there.
    const auto row = [](const char* label, const QString& value, const char* check) {
        return QStringLiteral("<tr><td>") + u(label) + QStringLiteral("</td><td>") + value + QStringLiteral("</td><td>") + u(check) +
               QStringLiteral("</td></tr>");
    };
    // Opens and closes a nested section of its own, so it does not change the number of closing
    // tags needed at the end.
    parts.push_back(u("<div class=\"section\"><h3>Đối chiếu cách đóng lệnh</h3><table class=\"analysis-table\"><thead><tr><th>Dữ "
                      "liệu ghi nhận</th><th>Giá trị</th><th>Cần đối chiếu</th></tr></thead><tbody>") +
                    row("Lệnh lưu cả SL và TP", QString::number(f.trades_with_sl_tp) + QLatin1Char('/') + QString::number(f.total_trades),
                        "Kiểm tra SL/TP tại lúc vào lệnh") +
                    row("Chạm SL được ghi nhận", QString::number(f.hit_sl_count), "So giá đóng với SL và close_note") +
                    row("Chạm TP được ghi nhận", QString::number(hit_tp_count), "So giá đóng với TP và close_note") +
                    row("Đóng trước SL/TP", QString::number(early_total), "Xem lý do đóng, chưa suy ra tâm lý") +
                    QStringLiteral("</tbody></table></div>"));
    parts.push_back(sections.diagnose(QStringLiteral("execution"), ctx.filtered_trades, ctx.metrics, ctx.converter));
    parts.push_back(QStringLiteral("</div>"));
    return parts.join(QLatin1Char('\n'));
}

// Sets the two sides next to each other. The money bias worked out first drives the wording and
// colour in several places, so a change to it shows up in the cards, the table and the summary
// alike.
QString report_direction_section(const ReportContext& ctx, const MasterReportSections& sections) {
    const PerformanceMetrics& f = ctx.metrics;
    const double B = f.buy_total_profit;
    const double S = f.sell_total_profit;
    // A side's expectancy is what its trades made on average; a side without trades has none.
    const auto expectancy = [](double total, long long trades) {
        return trades > 0 ? std::optional<double>(total / double(trades)) : std::nullopt;
    };
    const std::optional<double> buy_expectancy = expectancy(B, f.buy_trades);
    const std::optional<double> sell_expectancy = expectancy(S, f.sell_trades);
    // Requires trades on both sides. When it is false, the bias, the streak status and the three
    // verdicts all turn into a dash, since there is nothing to compare.
    const bool both_sides = f.buy_trades > 0 && f.sell_trades > 0;
    // Against the money both sides moved, so the sign follows the side that made more (or lost
    // less) whatever the net total, and the bias stays within ±100. A side alone has no bias.
    const double moved = std::fabs(B) + std::fabs(S);
    // Profits of 300 for Buy and 100 for Sell give 200 / 400, a bias of +50. Losses of 100 and 300
    // also give +50, because Buy lost less. If both sides net exactly 0, the division is skipped
    // and the figure is 0.
    const double bias_figure = both_sides && moved != 0.0 ? (B - S) / moved * 100.0 : 0.0;
    // Keeps a true bias of 0 apart from no bias at all: the first reads as balanced, the second as
    // a dash. The plain figure above is 0 in both cases, so code that shows the bias has to check
    // this one.
    const std::optional<double> bias = both_sides ? std::optional<double>(bias_figure) : std::nullopt;
    // Exactly +20 or -20 still counts as balanced. Both strong wordings must begin with the side's
    // name in capitals, because direction_word is cut from this text further down.
    const QString bias_direction = !bias                  ? DASH
                                   : *bias > BIAS_STRONG  ? u("BUY BIAS MẠNH (Uptrend phù hợp)")
                                   : *bias < -BIAS_STRONG ? u("SELL BIAS MẠNH (Downtrend phù hợp)")
                                                          : u("CÂN BẰNG (Market sideway)");
    const double bias_size = std::fabs(bias_figure);
    // An index from 0 to 3 into the palettes below, with 0 kept for a missing bias. A size of 8
    // gives 1, 10 gives 2 and 30 gives 3. The sign plays no part, so a strong Sell bias is as red
    // as a strong Buy bias.
    const int bias_level = !bias ? 0 : bias_size < BIAS_WATCH ? 1 : bias_size < BIAS_BAD ? 2 : 3;
    // The three palettes must list their colours in the same order, as one level indexes them all.
    // This one is for the white cards, the grey one for the comparison table and the dark one for
    // the closing summary.
    const QString bias_color = QLatin1String(std::array{NEUTRAL, GREEN, ORANGE, RED}[size_t(bias_level)]);
    const QString bias_color_on_grey =
        QLatin1String(std::array{NEUTRAL_ON_GREY, GREEN_ON_GREY, ORANGE_ON_GREY, RED_ON_GREY}[size_t(bias_level)]);
    const QString bias_color_on_dark =
        QLatin1String(std::array{NEUTRAL_ON_DARK, GREEN_ON_DARK, ORANGE_ON_DARK, RED_ON_DARK}[size_t(bias_level)]);
    const QString bias_pct_f = bias ? report::signed_fixed(*bias, 1) + QLatin1Char('%') : DASH;
    // The gauge draws no slice without a bias.
    const std::vector<double> gauge =
        bias ? std::vector<double>{std::max(0.0, bias_figure), std::max(0.0, -bias_figure), 100.0 - bias_size}
             : std::vector<double>{0.0, 0.0, 0.0};
    // Longer winning streaks raise a side and longer losing streaks lower it. With wins of 6 and 4
    // and losses of 3 and 5 for Buy and Sell, this is 2 - (-2) = 4, which names Buy as the
    // steadier side. Negative results favour Sell.
    const long long streak_diff = (f.buy_max_consecutive_wins - f.sell_max_consecutive_wins) -
                                  (f.buy_max_consecutive_losses - f.sell_max_consecutive_losses);
    const QString streak_status = !both_sides                    ? DASH
                                  : streak_diff > STREAK_MARGIN  ? u("BUY ỔN ĐỊNH HƠN")
                                  : streak_diff < -STREAK_MARGIN ? u("SELL ỔN ĐỊNH HƠN")
                                                                 : u("TƯƠNG ĐƯƠNG");
    const QString buy_total_f = ctx.money(B, true);
    const QString sell_total_f = ctx.money(S, true);
    // Formats the amount only when the side has trades, so a side without any shows a dash and not
    // a zero amount.
    const auto expectancy_text = [&ctx](const std::optional<double>& value) {
        return value ? ctx.money(*value, true, true) : DASH;
    };
    const QString buy_expectancy_f = expectancy_text(buy_expectancy);
    const QString sell_expectancy_f = expectancy_text(sell_expectancy);
    // Takes the first word of the strong wording, BUY or SELL. The balanced wording contains
    // neither, so it gets its own shorter text.
    const QString direction_word = !bias ? DASH
                                   : bias_direction.contains(QLatin1String("BUY")) || bias_direction.contains(QLatin1String("SELL"))
                                       ? bias_direction.section(QLatin1Char(' '), 0, 0)
                                       : u("Cân bằng");
    // Converted once, so that the cards, the verdict and the chart all work from the same optional
    // numbers.
    const std::optional<double> buy_pf = report::profit_factor_number(f.buy_profit_factor);
    const std::optional<double> sell_pf = report::profit_factor_number(f.sell_profit_factor);
    // Adds one condition to verdict(): both sides need trades, even if both figures happen to be
    // present.
    const auto side_verdict = [both_sides](const std::optional<double>& buy, const std::optional<double>& sell, double margin,
                                           const char* balanced, const char* suffix) {
        return both_sides ? verdict(buy, sell, margin, balanced, suffix) : DASH;
    };
    // The margin is 10 percentage points here and 0.5 for the two ratios below. Profit factors of
    // 1.8 and 1.5 are thus balanced, while 2.2 and 1.5 name Buy.
    const QString win_verdict = side_verdict(f.buy_win_rate, f.sell_win_rate, WIN_RATE_MARGIN, "Cân bằng", " mạnh hơn");
    const QString pf_verdict = side_verdict(buy_pf, sell_pf, RATIO_MARGIN, "Cân bằng", " hiệu quả hơn");
    const QString rr_verdict = side_verdict(f.buy_avg_rr, f.sell_avg_rr, RATIO_MARGIN, "Cân bằng RR", " hold tốt hơn");
    const QString buy_win_f = report::figure(f.buy_win_rate, 1, QStringLiteral("%"));
    const QString sell_win_f = report::figure(f.sell_win_rate, 1, QStringLiteral("%"));
    const QString buy_pf_f = report::figure(buy_pf, 2, QStringLiteral("x"));
    const QString sell_pf_f = report::figure(sell_pf, 2, QStringLiteral("x"));
    // Needs both rates, as subtracting an absent one is impossible. It is the size of the gap
    // only; the side is not given here.
    const QString win_diff = f.buy_win_rate && f.sell_win_rate
                                 ? report::fixed(std::fabs(*f.buy_win_rate - *f.sell_win_rate), 1) + QLatin1Char('%')
                                 : DASH;
    const QString pair_line_open = QStringLiteral("<p style=\"margin-top:18px; font-size:1.4em; font-weight:bold;\">Buy: <span style=\"color:#1E874B;\">");
    // Keeps a reference to the opening text above, so the lambda may only be used while that local
    // string is alive, which holds for the two cards that call it.
    const auto pair_line = [&pair_line_open](const QString& buy, const QString& sell) {
        return pair_line_open + buy + QStringLiteral("</span> | Sell: <span style=\"color:#E22E1C;\">") + sell +
               QStringLiteral("</span></p>");
    };

    QStringList parts{u("<div class=\"section\"><h2 id=\"mr-direction\" class=\"section-header\">Buy vs Sell Split – Phân Tích "
                        "Hướng Trade & Detect Bias</h2><p style=\"text-align:center; color:#636e72; font-size:1.1em; "
                        "margin-bottom:40px; font-weight:500;\">So sánh hiệu suất Buy/Sell • Phát hiện bias hướng "
                        "(Uptrend/Downtrend) • Tối ưu hóa chiến lược theo market regime</p>"),
                      QLatin1String(GRID_OPEN)};
    // The gap is between the win rates, but the word after it comes from the money bias, so it can
    // name the side with the lower win rate. The axis is fixed to end at 100 so that the bars read
    // as percentages.
    parts.push_back(card(
        "WIN RATE: BUY vs SELL", canvas("winRateChart", 320, 320),
        pair_line(buy_win_f, sell_win_f) + u("<small style=\"color:#697576;\">→ Diff:") + win_diff + u(" – ") + direction_word + QStringLiteral("</small>"),
        chart_script("winRateChart",
                     QStringLiteral("{type: 'bar', data: {labels: ['Buy Trades', 'Sell Trades'], datasets: [{label: 'Win Rate %', "
                                    "data: [") +
                         report::json_number(report::chart_value(f.buy_win_rate)) + QStringLiteral(", ") +
                         report::json_number(report::chart_value(f.sell_win_rate)) +
                         QStringLiteral("], backgroundColor: ['#27AE60', '#E74C3C'], borderRadius: 10, barThickness: 40}]}, "
                                        "options: {plugins: {legend: {display: false}}, scales: {y: {beginAtZero: true, max: 100}}}}"))));
    // The ring shows the two profit factors in proportion to each other: 3 and 1 would fill three
    // quarters and one quarter. The exact values stand in the text.
    parts.push_back(card(
        "PROFIT FACTOR: BUY vs SELL", canvas("profitFactorChart", 320, 320),
        pair_line(buy_pf_f, sell_pf_f) +
            u("<small style=\"color:#697576;\">→ ") + bias_direction + QStringLiteral("</small>"),
        chart_script("profitFactorChart",
                     QStringLiteral("{type: 'doughnut', data: {labels: ['Buy PF', 'Sell PF'], datasets: [{data: [") +
                         report::json_number(report::chart_value(buy_pf)) + QStringLiteral(", ") +
                         report::json_number(report::chart_value(sell_pf)) +
                         QStringLiteral("], backgroundColor: ['#27AE60', '#E74C3C'], borderWidth: 6}]}, options: {cutout: '60%', "
                                        "plugins: {legend: {position: 'bottom'}}}}"))));
    // The four arg() calls fill %1 to %4 in order, so they must stay as Buy wins, Buy losses, Sell
    // wins, Sell losses to land in the right dataset.
    parts.push_back(card(
        "CONSECUTIVE STREAKS", canvas("streakChart", 340, 340),
        u("<div style=\"margin-top:20px; font-size:1.1em; line-height:1.9;\"><p><span style=\"color:#1E874B;\">Buy Max Wins:</span> <b>") +
            QString::number(f.buy_max_consecutive_wins) + u("</b> | Max Losses: <b>") + QString::number(f.buy_max_consecutive_losses) +
            u("</b></p><p><span style=\"color:#E22E1C;\">Sell Max Wins:</span> <b>") + QString::number(f.sell_max_consecutive_wins) +
            u("</b> | Max Losses: <b>") + QString::number(f.sell_max_consecutive_losses) +
            u("</b></p><p style=\"color:#B56015; font-weight:bold;\">→ ") + streak_status + QStringLiteral("</p></div>"),
        chart_script("streakChart",
                     QStringLiteral("{type: 'bar', data: {labels: ['Max Wins', 'Max Losses'], datasets: [{label: 'Buy', data: [%1, "
                                    "%2], backgroundColor: '#27AE60', barThickness: 30}, {label: 'Sell', data: [%3, %4], "
                                    "backgroundColor: '#E74C3C', barThickness: 30}]}, options: {plugins: {legend: {position: "
                                    "'top'}}, scales: {y: {beginAtZero: true}}}}")
                         .arg(f.buy_max_consecutive_wins)
                         .arg(f.buy_max_consecutive_losses)
                         .arg(f.sell_max_consecutive_wins)
                         .arg(f.sell_max_consecutive_losses))));
    // Draws a half ring with three parts that add up to 100 when a bias exists: +50 gives 50, 0,
    // 50 and -30 gives 0, 30, 70. Without one the plugin text is added, which starts with its own
    // comma and sits beside options; that is why the config's closing brace is appended last.
    parts.push_back(card(
        "DIRECTION BIAS & EXPECTANCY", canvas("biasGaugeChart", 300, 300),
        u("<div style=\"margin-top:15px; font-size:1.1em;\"><p><span style=\"color:#B56015;\">Bias %:</span> <b style=\"color:") +
            bias_color + QStringLiteral(";\">") + bias_pct_f +
            u("</b></p><p>Buy Expectancy: <span style=\"color:#1E874B;\">") + buy_expectancy_f +
            u("</span> | Sell: <span style=\"color:#E22E1C;\">") + sell_expectancy_f +
            u("</span></p><p style=\"color:#697576;\">→ ") + bias_direction + QStringLiteral("</p></div>"),
        chart_script("biasGaugeChart",
                     QStringLiteral("{type: 'doughnut', data: {labels: ['Buy Bias', 'Sell Bias', 'Balanced'], datasets: [{data: ") +
                         report::json_numbers(gauge) + QStringLiteral(", backgroundColor: ['#27AE60', '#E74C3C', '#95A5A6'], borderWidth: 0}]}, options: "
                                        "{cutout: '70%', rotation: -90, circumference: 180, plugins: {legend: {display: false}}}") +
                         (bias ? QString() : QString::fromUtf8(NO_BIAS_GAUGE_PLUGIN)) + QLatin1Char('}'))));
    parts.push_back(QStringLiteral("</div>"));

    // The colour argument is optional: left empty, the difference cell has no style and takes the
    // table's own text colour.
    const auto row = [](const char* criterion, const QString& buy, const QString& sell, const QString& diff, const char* next,
                        const QString& diff_color = QString()) {
        return QStringLiteral("<tr><td>") + u(criterion) + QStringLiteral("</td><td>") + buy + QStringLiteral("</td><td>") + sell +
               (diff_color.isEmpty() ? QStringLiteral("</td><td>") : QStringLiteral("</td><td style=\"color:") + diff_color + QStringLiteral(";\">")) +
               diff + QStringLiteral("</td><td>") + u(next) + QStringLiteral("</td></tr>");
    };
    // Starts the grey panel and the table, both closed further down in the same string. Coloured
    // text placed directly on this panel uses the grey palette.
    QString block = u("<div style=\"background:linear-gradient(135deg, #f8f9fa, #e9ecef); padding:30px; border-radius:16px; "
                      "margin-top:40px;\"><h3 style=\"text-align:center; color:#2980B9; font-size:1.8em; margin-bottom:25px;\">ĐỐI "
                      "CHIẾU BUY / SELL TRONG MẪU HIỆN TẠI</h3><table class=\"analysis-table\"><thead><tr><th>Tiêu chí</th><th>Buy</th>"
                      "<th>Sell</th><th>Khác biệt quan sát</th><th>Kiểm tra tiếp</th></tr></thead><tbody>");
    // The difference column shows the money bias and not a difference in trade counts; the
    // Expectancy row shows the same text and colour.
    block += row("Số lệnh", QString::number(f.buy_trades), QString::number(f.sell_trades), bias_direction,
                 "Đối chiếu giai đoạn thị trường của hai hướng", bias_color_on_grey);
    block += row("Win Rate", buy_win_f, sell_win_f, win_verdict, "Chỉ so tỷ lệ khi mỗi hướng có đủ lệnh");
    block += row("Profit Factor", buy_pf_f, sell_pf_f, pf_verdict, "Xem lãi/lỗ bình quân và số lệnh mỗi hướng");
    block += row("Expectancy", buy_expectancy_f, sell_expectancy_f, bias_direction, "Kiểm tra tập lệnh chưa dùng để tối ưu", bias_color_on_grey);
    block += row("RR Ratio (Avg)", report::figure(f.buy_avg_rr, 2, QStringLiteral("x")),
                 report::figure(f.sell_avg_rr, 2, QStringLiteral("x")), rr_verdict, "Đọc lại SL/TP đã ghi theo từng hướng");
    // Wins come before losses in both cells, and the status is the one already shown on the streak
    // card.
    block += row("Streak Stability",
                 QStringLiteral("W:%1/L:%2").arg(f.buy_max_consecutive_wins).arg(f.buy_max_consecutive_losses),
                 QStringLiteral("W:%1/L:%2").arg(f.sell_max_consecutive_wins).arg(f.sell_max_consecutive_losses), streak_status,
                 "Rà các lệnh trong chuỗi thua");
    // Ends the table and adds the dark box, so the bias takes its third palette here. The last two
    // closing divs belong to this box and to the grey panel.
    block += u("</tbody></table><div style=\"margin-top:25px; text-align:center; font-size:1.2em; padding:15px; background:#2C3E50; "
               "color:white; border-radius:12px;\"><p style=\"margin:8px 0;\"><b>Tổng lợi nhuận từ Buy:</b> ") +
             buy_total_f + u("</p><p style=\"margin:8px 0;\"><b>Tổng lợi nhuận từ Sell:</b> ") + sell_total_f +
             u("</p><p style=\"margin:12px 0; font-size:1.3em;\"><b>→ ") + bias_direction +
             QStringLiteral("</b> <span style=\"color:") + bias_color_on_dark + QStringLiteral(";\">[") + bias_pct_f +
             QStringLiteral(" bias]</span></p></div></div>");
    parts.push_back(block);
    // Comes after the panel is complete, so the diagnosis stands on the section's own background
    // and outside the grey box.
    parts.push_back(sections.diagnose(QStringLiteral("direction"), ctx.filtered_trades, ctx.metrics, ctx.converter));
    parts.push_back(QStringLiteral("</div>"));
    return parts.join(QLatin1Char('\n'));
}

}  // namespace tessaro
