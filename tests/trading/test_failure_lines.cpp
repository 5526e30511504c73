// What the engine writes when it falls back after a failure: one core line naming the step and
// the error, and nothing more when the same failure comes again.

#include "platform/base/core_log.h"
#include "platform/ini/ini_file.h"
#include "trading/asset_config.h"
#include "trading/fund_challenge.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

namespace tessaro::test {
namespace {

std::string captured(const std::function<void()>& step) {
    testing::internal::CaptureStderr();
    step();
    return testing::internal::GetCapturedStderr();
}

TEST(FailureLines, AFallbackWritesWhatFailedOncePerKind) {
    const auto bad_asset = [](const char* value) {
        return [value] {
            ini::IniFile file;
            file.add_section(QStringLiteral("Asset_EURUSD"));
            file.set(QStringLiteral("Asset_EURUSD"), QStringLiteral("contract_size"), QString::fromUtf8(value));
            // Still built: the symbol falls back to the XAUUSD entry.
            EXPECT_TRUE(build_asset_configs(&file).at(QStringLiteral("EURUSD")));
        };
    };
    const auto bad_challenge_start = [](const char* text) {
        return [text] { EXPECT_FALSE(ChallengeStart::from_text(QString::fromUtf8(text)).exists()); };
    };
    const struct {
        const char* name;
        std::function<void()> first, same_again, another;
        const char* line;          // the first failure's line
        const char* another_line;  // a different failure of the same step
    } rows[] = {
        {"asset section", bad_asset("abc"), bad_asset("abc"), bad_asset("x1"),
         "build_asset_configs (an asset section) failed: Error: Not a decimal number: abc",
         "build_asset_configs (an asset section) failed: Error: Not a decimal number: x1"},
        {"challenge start", bad_challenge_start("1:2"), bad_challenge_start("1:2"), bad_challenge_start("3:4"),
         "ChallengeStart::from_text failed: Error: Không đọc được chuỗi thời gian: '1:2'",
         "ChallengeStart::from_text failed: Error: Không đọc được chuỗi thời gian: '3:4'"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        forget_logged_failures();
        EXPECT_EQ(captured(row.first), std::string(CORE_LOG_PREFIX) + row.line + "\n");
        EXPECT_EQ(captured(row.same_again), "");
        EXPECT_EQ(captured(row.another), std::string(CORE_LOG_PREFIX) + row.another_line + "\n");
    }
    forget_logged_failures();
}

}  // namespace
}  // namespace tessaro::test
