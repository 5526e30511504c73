// The HTML tokeniser over input that keeps a construct open to the end: 1 MiB of "<a" and the
// other openings that never close, at 64, 256 and 1024 KiB (`items_per_second`: characters a
// second, the same at every size when the cost follows the input's length), and a well-formed
// report page of 1 MiB for comparison.
#include "bench_support.h"

#include "platform/html/html_tokenizer.h"

#include <QString>

namespace {

using tessaro::html::HtmlTokenizer;

// Counts the tokens, so that nothing is optimised away and every handler is reached.
class Counter final : public HtmlTokenizer {
public:
    long long tokens = 0;

protected:
    void handle_starttag(const QString&, QStringView) override { ++tokens; }
    void handle_startendtag(const QString&, QStringView) override { ++tokens; }
    void handle_endtag(const QString&) override { ++tokens; }
    void handle_data(const QString&) override { ++tokens; }
    void handle_comment(QStringView) override { ++tokens; }
    void handle_decl(QStringView) override { ++tokens; }
    void handle_pi(QStringView) override { ++tokens; }
    void handle_marked_section(QStringView) override { ++tokens; }
};

constexpr qsizetype MIB = 1 << 20;

// `unit` repeated to `chars` characters.
QString repeated(const QString& unit, qsizetype chars) {
    QString out;
    out.reserve(chars + unit.size());
    while (out.size() < chars) out += unit;
    return out;
}

const QString OPENINGS[] = {
    QStringLiteral("<a"),         // a start tag whose name runs to the end
    QStringLiteral("<a b=\""),    // a quoted value that never closes
    QStringLiteral("<a b="),      // attributes without a closing ">"
    QStringLiteral("</a"),        // end tags
    QStringLiteral("<!x"),        // declarations
    QStringLiteral("<![x"),       // marked sections
    QStringLiteral("<?x"),        // processing instructions
};

void run(benchmark::State& state, const QString& input) {
    long long tokens = 0;
    for (auto _ : state) {
        Counter counter;
        counter.parse(input);
        tokens = counter.tokens;
    }
    state.counters["tokens"] = double(tokens);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(input.size()));
}

void A1_OpenToTheEnd(benchmark::State& state) {
    const QString& unit = OPENINGS[state.range(0)];
    const QString input = repeated(unit, qsizetype(state.range(1)) * 1024);
    state.SetLabel(unit.toStdString());
    run(state, input);
}
BENCHMARK(A1_OpenToTheEnd)
    ->ArgsProduct({benchmark::CreateDenseRange(0, int(std::size(OPENINGS)) - 1, 1), {64, 256, 1024}})
    ->Unit(benchmark::kMillisecond);

// A report-like page of about 1 MiB: tables of rows with attributes, text and references.
void A2_WellFormedPage(benchmark::State& state) {
    const QString row = QStringLiteral(
        "<tr class=\"row\"><td style='color:#0a0'>Lệnh &amp; lãi</td><td data-v=12.5>12.5</td>"
        "<td><span title=\"a > b\">x</span><br/></td></tr>\n");
    const QString input = QStringLiteral("<!DOCTYPE html><html lang=\"vi\"><body><table>") + repeated(row, MIB) +
                          QStringLiteral("</table><script>if (a<b) x();</script></body></html>");
    run(state, input);
}
BENCHMARK(A2_WellFormedPage)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN()
