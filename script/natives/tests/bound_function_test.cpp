#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/core/assert.h"
#include "engine/script/script_harness.h"
#include "engine/script/script_lookups.h"
#include "script/natives/bound_function.h"

namespace {

using namespace BoundArg;

constexpr uint64_t kWord = 0xb0b0;
constexpr uint64_t kObjectId = 0x0b1ec7;
int32_t g_object = 0;
int32_t g_calls = 0;

uint64_t Sum(int32_t a, float b, bool c, uint64_t d) {
    g_calls++;
    return static_cast<uint64_t>(a) + static_cast<uint64_t>(b) + (c ? 100 : 0) + d;
}
bool BothObjects(void*, void*) {
    g_calls++;
    return true;
}
float One() {
    return 1.0f;
}
void Nothing(void*, uint64_t) {
    g_calls++;
}

class BoundFunctions : public testing::Test {
protected:
    void SetUp() override {
        g_calls = 0;
        ObjectTable::Register(kObjectId, &g_object);
        ScriptBinding::TakeReports();
    }
    void TearDown() override {
        ObjectTable::Unregister(kObjectId);
        EXPECT_EQ(ScriptCallScope::OpenCount(), 0);  // closed on every path
    }
};

TEST_F(BoundFunctions, ExtraValuesAreIgnoredAndOneShortIsReportedWithOutUntouched) {
    ScriptBoundFunction<uint64_t, Int32, Float, Bool, Word> sum(kWord, &Sum);
    const std::vector<uint64_t> values = {5, ScriptHarness::Float(2.5f), 0x100, 1000, 0xdead};
    uint64_t out = 0;
    EXPECT_TRUE(sum.Invoke(values.data(), 5, &out));
    EXPECT_EQ(out, 1007u);  // the bool is the low byte only

    out = 0x77;
    EXPECT_FALSE(sum.Invoke(values.data(), 3, &out));
    EXPECT_EQ(out, 0x77u);
    EXPECT_EQ(g_calls, 1);
    const std::vector<ScriptReport> reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_EQ(reports[0].values.size(), 3u);
    EXPECT_EQ(reports[0].values[0].integer, static_cast<int64_t>(kWord));
    EXPECT_EQ(reports[0].values[1].integer, 4);
    EXPECT_EQ(reports[0].values[2].integer, 3);

    // No parameters: any count of 0 or more calls the function.
    ScriptBoundFunction<float> one(kWord, &One);
    EXPECT_TRUE(one.Invoke(nullptr, 0, &out));
    EXPECT_EQ(out, 0x3f800000u);
}

TEST_F(BoundFunctions, NullRequiredObjectsAreReportedOnceAndNothingIsCalled) {
    ScriptBoundFunction<bool, ObjectA<kRequired>, ObjectA<kRequired>> both(kWord, &BothObjects);
    const std::vector<uint64_t> nulls = {0x404, 0x405};
    uint64_t out = 0x77;
    EXPECT_FALSE(both.Invoke(nulls.data(), 2, &out));
    EXPECT_EQ(out, 0u);
    std::vector<ScriptReport> reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0].integer, 1);  // the second is converted first

    const std::vector<uint64_t> firstNull = {0x404, kObjectId};
    EXPECT_FALSE(both.Invoke(firstNull.data(), 2, &out));
    reports = ScriptBinding::TakeReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].values[0].integer, 0);

    const std::vector<uint64_t> objects = {kObjectId, kObjectId};
    EXPECT_TRUE(both.Invoke(objects.data(), 2, &out));
    EXPECT_EQ(out, 1u);
    EXPECT_EQ(g_calls, 1);

    // A nullable object passes null on.
    ScriptBoundFunction<void, ObjectB<kNullable>, Word> nullable(kWord, &Nothing);
    EXPECT_TRUE(nullable.Invoke(nulls.data(), 2, &out));
    EXPECT_EQ(out, 0u);
    EXPECT_EQ(g_calls, 2);
    EXPECT_TRUE(ScriptBinding::TakeReports().empty());
}

TEST_F(BoundFunctions, AnEmptyCallableIsAFailedCheck) {
    ScriptBoundFunction<float> empty(kWord, nullptr);
    EXPECT_FALSE(empty.IsBound());
    uint64_t out = 0;
    ScopedAssertThrow assertThrow;
    EXPECT_THROW(empty.Invoke(nullptr, 0, &out), AssertionFailure);
    ScriptCallScope scope{1};
    ScriptCallScope::End(&scope);  // the thrown call left its scope open
}

}  // namespace
