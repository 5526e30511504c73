// The JSON wrapper: parse and write throughput (MB/s) of a 5 MB trade history in the settings'
// spaced one-line form, the wrapper as it is beside the wrapper before its strict checks (the
// library's own number conversion and encoding stream, no UTF-8 check on writing), in one run.
#include "bench_records.h"
#include "bench_support.h"

#include "platform/base/number_format.h"
#include "support/datetime.h"
#include "support/json.h"

#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>

using namespace tessaro;

namespace {

// 5,242,880 bytes. The text stops growing at the first size that reaches this, so it ends somewhat
// larger.
constexpr size_t TARGET_BYTES = 5u << 20;

namespace before {

// The length is passed along, so the text needs no closing zero. An error is thrown before the
// document can be used half read.
json::Document parse(std::string_view text) {
    json::Document doc;
    doc.Parse<rapidjson::kParseFullPrecisionFlag | rapidjson::kParseNanAndInfFlag>(text.data(), text.size());
    if (doc.HasParseError()) throw std::runtime_error("parse error");
    return doc;
}

void append_u_escape(std::string& out, unsigned code) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u%04x", code & 0xFFFFu);
    out += buf;
}

// The writer before, in the form the bench runs (raw UTF-8): byte by byte, nothing checked.
void write_string(std::string& out, const char* s, size_t n) {
    out += '"';
    for (size_t i = 0; i < n; ++i) {
        // Unsigned, because plain char may be signed: the bytes of a Vietnamese letter, 0x80 and
        // above, would then be negative and be escaped as control characters by the test below.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        switch (c) {
            // In these cases `continue` goes on to the next byte, while the `break` of the default
            // leaves just the switch and reaches the test for control characters.
            case '"': out += "\\\""; continue;
            case '\\': out += "\\\\"; continue;
            case '\n': out += "\\n"; continue;
            case '\r': out += "\\r"; continue;
            case '\t': out += "\\t"; continue;
            case '\b': out += "\\b"; continue;
            case '\f': out += "\\f"; continue;
            default: break;
        }
        if (c < 0x20)
            append_u_escape(out, c);
        else
            out += char(c);
    }
    out += '"';
}

// Whole numbers are tried first, so they are written without a fraction. The signed test takes all
// that fit 64 signed bits; the unsigned one is left with those above 9223372036854775807.
void write_number(std::string& out, const json::Value& v) {
    if (v.IsInt64()) {
        out += std::to_string(v.GetInt64());
    } else if (v.IsUint64()) {
        out += std::to_string(v.GetUint64());
    } else {
        const double d = v.GetDouble();
        // Infinities and NaN have no form in standard JSON. They are written as the bare words
        // that `parse` above accepts through its NaN and infinity flag.
        if (std::isfinite(d))
            out += format_float_repr(d);
        else
            out += std::isnan(d) ? "NaN" : (d > 0 ? "Infinity" : "-Infinity");
    }
}

// Appends to one string and calls itself for nested values, so the call depth follows the nesting
// of the document. Members keep the order they are stored in.
void write_value(std::string& out, const json::Value& v, const json::WriteOptions& options) {
    switch (v.GetType()) {
        case rapidjson::kNullType: out += "null"; return;
        case rapidjson::kFalseType: out += "false"; return;
        case rapidjson::kTrueType: out += "true"; return;
        case rapidjson::kStringType: write_string(out, v.GetString(), v.GetStringLength()); return;
        case rapidjson::kNumberType: write_number(out, v); return;
        case rapidjson::kArrayType: {
            out += '[';
            bool first = true;
            for (const auto& item : v.GetArray()) {
                // The separator goes before each item but the first, so an empty array comes out
                // as [] and nothing trails the last item.
                if (!first) out += options.item_separator;
                first = false;
                write_value(out, item, options);
            }
            out += ']';
            return;
        }
        case rapidjson::kObjectType: {
            out += '{';
            bool first = true;
            for (const auto& member : v.GetObject()) {
                if (!first) out += options.item_separator;
                first = false;
                write_string(out, member.name.GetString(), member.name.GetStringLength());
                out += options.key_separator;
                write_value(out, member.value, options);
            }
            out += '}';
            return;
        }
    }
}

}  // namespace before

// Used for building the text and by both write benchmarks, so that they produce the same layout.
json::WriteOptions settings_form() {
    json::WriteOptions options = json::spaced_one_line(false);
    options.allow_nan_inf = true;
    return options;
}

// A trade history as the settings keep it, about 5 MB: times, notes in Vietnamese, prices.
const std::string& trade_history_text() {
    // Built once, on the first call. The parse benchmarks take the text before their loop, and the
    // write ones parse it there, so building it isn't timed.
    static const std::string text = [] {
        std::mt19937 random(19);
        std::vector<ClosedTradeRecord> trades;
        const DateTime start = DateTime::from_fields(2024, 1, 2);
        const QString notes[] = {QStringLiteral("Phá vỡ đỉnh"), QStringLiteral("Hồi về hỗ trợ"), QString(),
                                 QStringLiteral("Theo xu hướng 😀")};
        std::string out;
        // `out` changes just once per 1,000 trades, so the size is tested against the last full
        // write and the history ends on a whole thousand.
        for (int i = 0; out.size() < TARGET_BYTES; ++i) {
            ClosedTradeRecord t = bench::random_closed_trade(random, i, -1900);
            // Widened to 64 bits before multiplying; in microseconds the product would overflow an
            // int at the third trade.
            t.open_time = start.add_micros(int64_t(i) * 15 * 60 * 1'000'000);
            t.close_time = t.open_time->add_micros(7 * 60 * 1'000'000);
            // `random() % 200` is 0 to 199, so the close lies between 10.0 below and 9.9 above the
            // open price, which has to be set by then.
            t.close_price = *t.open_price + double(int(random() % 200) - 100) / 10;
            t.open_note = notes[random() % 4];
            t.close_note = random() % 3 ? QString() : QStringLiteral("Đóng do SL");
            t.balance_after = 2500.0 + double(i % 1000) * 1.25;
            trades.push_back(std::move(t));
            // The whole list is written again, not appended to, so that `out` is one complete
            // array each time. The document lends its allocator to the values and so must live
            // until the write is done.
            if (i % 1000 == 999) {
                json::Document doc;
                out = json::write(to_json(trades, doc.GetAllocator()), settings_form());
            }
        }
        return out;
    }();
    return text;
}

// The library turns the bytes of all iterations into a rate. The label rounds down to whole KiB.
void set_throughput(benchmark::State& state, size_t bytes) {
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
    state.SetLabel(std::to_string(bytes / 1024) + " KiB");
}

void JsonParseBefore(benchmark::State& state) {
    const std::string& text = trade_history_text();
    // The parsed document is a temporary, so each pass also pays for freeing it, here and in
    // `JsonParse` alike.
    for (auto _ : state) benchmark::DoNotOptimize(before::parse(text));
    set_throughput(state, text.size());
}
BENCHMARK(JsonParseBefore)->Unit(benchmark::kMillisecond);

void JsonParse(benchmark::State& state) {
    const std::string& text = trade_history_text();
    for (auto _ : state) benchmark::DoNotOptimize(json::parse(text, {.allow_bom = false, .allow_nan_inf = true}));
    set_throughput(state, text.size());
}
BENCHMARK(JsonParse)->Unit(benchmark::kMillisecond);

void JsonWriteBefore(benchmark::State& state) {
    // Both write benchmarks read the text with the same call, so the two writers walk equal trees
    // and only the writing differs.
    const json::Document doc = json::parse(trade_history_text(), {.allow_bom = false, .allow_nan_inf = true});
    for (auto _ : state) {
        // A new string each pass, so that growing it is part of the cost rather than paid once.
        std::string out;
        before::write_value(out, doc, settings_form());
        benchmark::DoNotOptimize(out);
    }
    set_throughput(state, trade_history_text().size());
}
BENCHMARK(JsonWriteBefore)->Unit(benchmark::kMillisecond);

void JsonWrite(benchmark::State& state) {
    const json::Document doc = json::parse(trade_history_text(), {.allow_bom = false, .allow_nan_inf = true});
    // The options are built in each pass here too, as in `JsonWriteBefore`, so that cost falls on
    // both sides.
    for (auto _ : state) benchmark::DoNotOptimize(json::write(doc, settings_form()));
    set_throughput(state, trade_history_text().size());
}
BENCHMARK(JsonWrite)->Unit(benchmark::kMillisecond);

}  // namespace

TESSARO_BENCHMARK_MAIN();
