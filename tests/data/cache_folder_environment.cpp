// The data tests keep every cache file in a folder of their own, never in the user's local
// application data folder: a load that the tests take over starts the coarse pre-build, which
// must end before the folder and the setting that points at it go.
#include "data/coarse_cache.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>

namespace {

class CacheFolderEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        _dir = std::make_unique<QTemporaryDir>();
        qputenv("LOCALAPPDATA", _dir->path().toLocal8Bit());
    }
    void TearDown() override {
        tessaro::stop_coarse_prewarms();
        qunsetenv("LOCALAPPDATA");
        _dir.reset();
    }

private:
    std::unique_ptr<QTemporaryDir> _dir;
};

[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new CacheFolderEnvironment);

}  // namespace
