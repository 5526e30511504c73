// libFuzzer target of the strategy record reader: any bytes that are JSON are either refused
// with tessaro::Error or read into a record that writes and reads back the same.
#include "platform/base/error.h"
#include "strategy/strategy_config.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tessaro;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    StrategyConfig config;
    try {
        const json::Document doc = json::parse(text);
        config = StrategyConfig::from_json(doc);
    } catch (const Error&) {
        return 0;
    }
    const json::Document written = json::parse(json::write(config.to_json()));
    if (!(StrategyConfig::from_json(written) == config)) std::abort();
    return 0;
}
