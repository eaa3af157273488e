/*
 * Checks the store platform object, which is built in memory supplied by the caller and handed to
 * each function as an argument. What StoreStandIn is told before Construct and Start is what the
 * platform then reports, so the fixture resets it around each test.
 */
#include "engine/platform/store.h"

#include <gtest/gtest.h>

namespace {

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { StoreStandIn::Reset(); }
    void TearDown() override { StoreStandIn::Reset(); }
    // Construct builds the platform inside this block, so it needs the type's alignment as well as
    // its size.
    alignas(StorePlatform) unsigned char block_[sizeof(StorePlatform)];
};

TEST_F(StoreTest, ReadyOnlyOnceStarted) {
    StorePlatform* store = StorePlatform::Construct(block_);
    EXPECT_FALSE(StorePlatform::IsReady(store));
    // Laid out like the arguments of main: the closing null is not counted, so one argument is
    // passed as 1.
    char* arguments[] = {const_cast<char*>("game"), nullptr};
    EXPECT_TRUE(StorePlatform::Start(store, true, 1, arguments));
    EXPECT_TRUE(StorePlatform::IsReady(store));
    EXPECT_TRUE(store->languageFileMode);
    EXPECT_EQ(store->argumentCount, 1);
    StorePlatform::Shutdown(store);
    EXPECT_FALSE(StorePlatform::IsReady(store));
}

TEST_F(StoreTest, ToldStateIsWhatTheNextPlatformReports) {
    StoreStandIn::SetNotReady(true);
    StoreStandIn::SetHostFlag(true);
    StoreStandIn::SetLimitedHost(true);
    StorePlatform* store = StorePlatform::Construct(block_);
    StorePlatform::Start(store, false, 0, nullptr);
    // Start has run, yet the platform stays not ready, so callers have to ask IsReady as well.
    EXPECT_FALSE(StorePlatform::IsReady(store));
    EXPECT_TRUE(StorePlatform::IsHostFlagSet(store));
    EXPECT_TRUE(StorePlatform::IsLimitedHost(store));
}

TEST_F(StoreTest, NullPlatformAnswersNo) {
    EXPECT_FALSE(StorePlatform::IsReady(nullptr));
    EXPECT_FALSE(StorePlatform::IsHostFlagSet(nullptr));
    EXPECT_FALSE(StorePlatform::Start(nullptr, true, 0, nullptr));
}

TEST_F(StoreTest, KeepsWhatItWasHanded) {
    StorePlatform* store = StorePlatform::Construct(block_);
    StorePlatform::SetFirstValue(store, 0x1234);
    StoreStartRecord record = {480, {"a", "b"}};
    StorePlatform::SetStartRecord(store, record);
    EXPECT_EQ(store->firstValue, 0x1234u);
    EXPECT_EQ(store->startRecord.applicationId, 480u);
    EXPECT_STREQ(store->startRecord.texts[1], "b");
}

}  // namespace
