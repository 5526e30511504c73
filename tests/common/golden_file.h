#pragma once
// Output compared with a golden file under tests/data/.

#include <QString>

#include <string>

namespace tessaro::test {

// The bytes of the golden file `relative` under tests/data/, compared with `actual`; on a
// mismatch (or no golden file) `actual` is left beside it as `<relative>.actual` for a diff.
// Returns an empty text when they match, else what differs, for the test's own expectation.
std::string golden_mismatch(const std::string& actual, const QString& relative);

}  // namespace tessaro::test
