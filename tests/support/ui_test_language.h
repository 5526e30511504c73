#pragma once
// Runs a test in one interface language and puts "vi" back afterwards.

#include "support/ui_language.h"

#include <gtest/gtest.h>

namespace tessaro::test {

class EnglishInterface : public ::testing::Test {
protected:
    void SetUp() override { set_ui_language(QStringLiteral("en")); }
    void TearDown() override { set_ui_language(QStringLiteral("vi")); }
};

// One row of a translation table test; `expected` nullptr where no translation is expected.
struct TextCase {
    const char16_t* input;
    const char16_t* expected;
};

// A Vietnamese or English literal of the tables, written in UTF-16 in the test source.
inline QString S(const char16_t* s) { return QString::fromUtf16(s); }

}  // namespace tessaro::test
