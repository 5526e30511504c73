// Throughput of the English layer: ui_text over a corpus of catalogue keys, composed texts and
// misses (with the full pattern matches it needs per text), and ui_html over a generated report
// (with the translator calls it makes per text node).
#include "bench_support.h"

#include "support/ui_catalogue.h"
#include "support/ui_html.h"
#include "support/ui_language.h"
#include "support/ui_text.h"

#include <QStringList>

#include <algorithm>

namespace {

using namespace tessaro;

QString S(const char16_t* s) { return QString::fromUtf16(s); }

QStringList catalogue_keys() {
    QStringList keys = detail::ui_catalogue().UI_EXACT_EN.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Texts as the program composes them at run time.
QStringList patterned_texts() {
    return {S(u"Thiết lập Trailing SL - Vị thế 3"), S(u"Đặt lệnh BUY"), S(u"Đang tải XAUUSD · 12.5/80 MB"),
            S(u"Tổng lệnh đã mở: 12 | đã đóng: 9"), S(u"Lỗi xử lý dữ liệu: KeyError"),
            S(u"Mở BUY 0.10 lot @ 2350.5"), S(u"Đóng do Hit SL"), S(u"12 lệnh"),
            S(u"Margin Call lần 2 trong ngày: khóa nạp vốn và mở lệnh mới 30 phút."),
            S(u"File không tồn tại: C:/data/x.parquet"), S(u"Nạp 100.00 $ thành công"),
            S(u"Không thể bán – Chưa đủ T+2! Mua 05/01/2024 (Thứ Sáu) → bán từ 09/01/2024 (Thứ Ba)"),
            S(u"  Số dư  "), S(u"• Tổng hoa hồng"), S(u"Lỗi dữ liệu")};
}

// What most table cells are: numbers, prices, symbols, English, untranslated Vietnamese.
QStringList misses() {
    return {S(u"2350.55"), S(u"0.10"), S(u"XAUUSD"), S(u"2024-01-05 10:30:00"), S(u"BUY"), S(u"+12.50 $"),
            S(u"OK"), S(u"Lỗi bất ngờ"), S(u"Tổng vốn gốc"), S(u"ghi chú riêng của tôi"), S(u"—"), S(u"85.2%")};
}

// Cells without a Vietnamese letter: they leave before any pattern is tried.
QStringList numbers() {
    return {S(u"2350.55"), S(u"0.10"), S(u"XAUUSD"), S(u"2024-01-05 10:30:00"), S(u"+12.50 $"), S(u"85.2%")};
}

// Vietnamese texts without a translation: the word-by-word fallback runs and gives up.
QStringList untranslated() { return {S(u"Lỗi bất ngờ"), S(u"Tổng vốn gốc"), S(u"ghi chú riêng của tôi")}; }

QStringList mixed_corpus() {
    QStringList corpus;
    const QStringList keys = catalogue_keys();
    for (qsizetype i = 0; i < keys.size(); i += 4) corpus << keys[i];
    for (int r = 0; r < 8; ++r) corpus << patterned_texts() << misses() << misses();
    return corpus;
}

void run_corpus(benchmark::State& state, const QStringList& corpus) {
    set_ui_language(QStringLiteral("en"));
    std::uint64_t texts = 0;
    const std::uint64_t attempts_before = detail::ui_full_match_attempts();
    for (auto _ : state) {
        for (const QString& t : corpus) benchmark::DoNotOptimize(ui_text(t));
        texts += static_cast<std::uint64_t>(corpus.size());
    }
    const auto attempts = detail::ui_full_match_attempts() - attempts_before;
    state.SetItemsProcessed(static_cast<int64_t>(texts));
    state.counters["full_matches_per_text"] = static_cast<double>(attempts) / static_cast<double>(texts);
    state.counters["patterns"] = static_cast<double>(detail::ui_catalogue().UI_DYNAMIC_PATTERNS.size() +
                                                     detail::ui_catalogue().UI_REVIEW_PATTERNS_EN.size());
    set_ui_language(QStringLiteral("vi"));
}

void BM_UiTextMixedCorpus(benchmark::State& state) { run_corpus(state, mixed_corpus()); }
void BM_UiTextCatalogueKeys(benchmark::State& state) { run_corpus(state, catalogue_keys()); }
void BM_UiTextPatterned(benchmark::State& state) { run_corpus(state, patterned_texts()); }
void BM_UiTextMisses(benchmark::State& state) { run_corpus(state, misses()); }
void BM_UiTextNumbers(benchmark::State& state) { run_corpus(state, numbers()); }
void BM_UiTextUntranslated(benchmark::State& state) { run_corpus(state, untranslated()); }

void BM_UiTextVietnamese(benchmark::State& state) {
    set_ui_language(QStringLiteral("vi"));
    const QStringList corpus = mixed_corpus();
    for (auto _ : state)
        for (const QString& t : corpus) benchmark::DoNotOptimize(ui_text(t));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * corpus.size());
}

// A master report of about 1 MB: headings, metric cards, a trade table and a chart script.
QString generated_report() {
    QString html = S(u"<!DOCTYPE html><html lang=\"vi\"><head><meta charset=\"utf-8\">"
                     u"<title>BÁO CÁO GIAO DỊCH TỔNG HỢP</title><style>td{padding:4px}</style></head><body>"
                     u"<h1>BÁO CÁO GIAO DỊCH TỔNG HỢP</h1><div class=\"card\" title=\"TỶ LỆ THẮNG\">"
                     u"<b>TỶ LỆ THẮNG</b> 55.2%</div><div class=\"card\"><b>LÃI / LỖ ĐÃ ĐÓNG</b> +1,250.00 $</div>");
    html += S(u"<table><tr><th>STT</th><th>Lãi/Lỗ</th><th>Số dư: </th></tr>");
    int row = 0;
    while (html.size() < 1'000'000) {
        ++row;
        html += QStringLiteral("<tr><td>%1</td><td>%2 $</td><td>").arg(row).arg(row % 7 * 12.5 - 30.0);
        html += S(row % 3 ? u"Số dư: 1,250.00 $" : u"Tỷ lệ thắng BUY");
        html += S(u"</td><td>");
        html += S(row % 2 ? u"Đóng do Hit SL" : u"12 lệnh (50%) → thắng 6 (50%) | thua 6");
        html += S(u"</td><td>Phân tích theo dữ liệu giao dịch · XAUUSD</td><td>&nbsp;</td></tr>\n");
    }
    html += S(u"</table><script>new Chart(c,{data:{labels:['Số lệnh','Lợi nhuận / Lỗ'],"
              u"title:`Lệnh thứ ${i}`}});</script><p>Kết quả quá khứ không đảm bảo kết quả tương lai.</p>"
              u"</body></html>");
    return html;
}

// ui_html over the generated report; `report` picks the report translator for its text nodes
// (with the general one, a node it leaves unchanged gets the report translator as well).
void run_html(benchmark::State& state, bool report_flag) {
    set_ui_language(QStringLiteral("en"));
    const QString report = generated_report();
    const qsizetype bytes = report.toUtf8().size();
    const detail::UiHtmlCounts before = detail::ui_html_counts();
    for (auto _ : state) benchmark::DoNotOptimize(ui_html(report, report_flag));
    const detail::UiHtmlCounts after = detail::ui_html_counts();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * bytes);
    state.counters["translator_calls_per_text_node"] =
        static_cast<double>(after.translator_calls - before.translator_calls) /
        static_cast<double>(std::max<std::uint64_t>(1, after.text_nodes - before.text_nodes));
    set_ui_language(QStringLiteral("vi"));
}

void BM_UiHtmlReport(benchmark::State& state) { run_html(state, true); }
void BM_UiHtmlGeneral(benchmark::State& state) { run_html(state, false); }

}  // namespace

BENCHMARK(BM_UiTextMixedCorpus);
BENCHMARK(BM_UiTextCatalogueKeys);
BENCHMARK(BM_UiTextPatterned);
BENCHMARK(BM_UiTextMisses);
BENCHMARK(BM_UiTextNumbers);
BENCHMARK(BM_UiTextUntranslated);
BENCHMARK(BM_UiTextVietnamese);
BENCHMARK(BM_UiHtmlReport)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UiHtmlGeneral)->Unit(benchmark::kMillisecond);

TESSARO_BENCHMARK_MAIN();
