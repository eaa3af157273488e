// Program runs in these tests keep the store's statistics in a data directory of the test
// process, never in the user's own.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/platform/store.h"

namespace {

class StoreDataHome : public ::testing::Environment {
public:
    void SetUp() override {
        // A death test's child process runs this again: it keeps its parent's directory,
        // which the parent removes.
        const char* inherited = getenv("XDG_DATA_HOME");
        if (inherited != nullptr && std::string(inherited).starts_with(kPrefix)) return;
        char pattern[] = "/tmp/app-tests-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory_ = pattern;
        setenv("XDG_DATA_HOME", directory_.c_str(), 1);
    }
    // A store still running writes its file now, before the directory goes.
    void TearDown() override {
        StoreStandIn::Reset();
        if (!directory_.empty()) std::filesystem::remove_all(directory_);
    }

private:
    static constexpr const char* kPrefix = "/tmp/app-tests-data-";
    std::string directory_;
};

[[maybe_unused]] const ::testing::Environment* const g_dataHome =
    ::testing::AddGlobalTestEnvironment(new StoreDataHome);

}  // namespace
