/*
 * Drives the start of an engine entry from a text of the form name@key, in place, by copy and
 * through a request's argument list. What a call did is read back from EngineEntries, whose record
 * of the last start and count of table resets outlive a call. The fixture therefore clears that
 * state before and after each test and registers two entries, one of them reached only by the
 * second search.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/start_by_name.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/start_entries.h"

namespace {

class StartByNameTest : public ::testing::Test {
protected:
    void SetUp() override {
        EngineEntries::ResetForTests();
        EngineEntries::Add(HashName64("arena"));
        EngineEntries::Add(HashName64("harbour"), true);  // found only by the second search
    }
    void TearDown() override { EngineEntries::ResetForTests(); }

    // As a member it is in place before SetUp runs and until after TearDown.
    ScopedAssertThrow assertThrow_;
};

TEST_F(StartByNameTest, SplitsAtTheSeparatorAndStartsWithTheSecondPartsHash) {
    struct Case {
        const char* text;
        const char* entry;
        // Stays 0 without a separator; keyed tells that apart from a key that was given, as
        // "arena" and "arena@" show.
        uint64_t value;
        bool keyed;
        const char* textAfter;
    };
    const Case cases[] = {
        {"arena", "arena", 0, false, "arena"},
        {"arena@night", "arena", HashName64("night"), true, "arena"},
        {"arena@night@two", "arena", HashName64("night@two"), true, "arena"},
        {"harbour@dawn", "harbour", HashName64("dawn"), true, "harbour"},
        // An empty second part is still a key: the hash of the empty text.
        {"arena@", "arena", HashName64(""), true, "arena"},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        // The text must be writable, since the call puts a terminator over the first separator.
        ASSERT_TRUE(StartByName(text.data(), false)) << c.text;
        const EngineEntry* started = EngineEntries::LastStarted();
        ASSERT_NE(started, nullptr);
        EXPECT_EQ(started->key, HashName64(c.entry)) << c.text;
        EXPECT_EQ(started->lastValue, c.value) << c.text;
        EXPECT_EQ(started->keyed, c.keyed) << c.text;
        // c_str() reads up to that terminator, so "arena@night" compares as "arena" although the
        // string still holds 11 characters.
        EXPECT_STREQ(text.c_str(), c.textAfter);
    }
    EXPECT_EQ(EngineEntries::TableResets(), 0);
}

TEST_F(StartByNameTest, UnknownOrEmptyNamesStartNothing) {
    // "arenas" shows that a registered name as a mere beginning does not match, and "@arena" that
    // the second part is not tried as a name.
    const char* texts[] = {"", "@", "@arena", "nowhere", "nowhere@arena", "arenas"};
    for (const char* text : texts) {
        std::string copy = text;
        EXPECT_FALSE(StartByName(copy.data(), false)) << text;
        // Without a separator find gives npos and substr keeps the whole text; for "@arena" it
        // gives 0 and so an empty text.
        const std::string before = std::string(text).substr(0, std::string(text).find('@'));
        EXPECT_STREQ(copy.c_str(), before.c_str()) << text;
    }
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);
}

TEST_F(StartByNameTest, ResetEmptiesTheTableOnlyWhenAnEntryIsFound) {
    std::string unknown = "nowhere@x";
    EXPECT_FALSE(StartByName(unknown.data(), true));
    EXPECT_EQ(EngineEntries::TableResets(), 0);
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);
    // The length is spelled out, 7 letters, the terminator and the x, because the literal alone
    // would end at the terminator.
    EXPECT_EQ(unknown, std::string("nowhere\0x", 9));  // only the caller's text changed

    std::string known = "arena";
    EXPECT_TRUE(StartByName(known.data(), true));
    EXPECT_EQ(EngineEntries::TableResets(), 1);
}

TEST_F(StartByNameTest, CopiesLeaveTheCallersTextAloneAndReadOnlyItsLength) {
    const std::string text = "arena@night";
    EXPECT_TRUE(StartByNameCopy(text.c_str()));
    EXPECT_EQ(text, "arena@night");
    EXPECT_EQ(EngineEntries::LastStarted()->lastValue, HashName64("night"));

    // A view into a longer buffer without a terminator: only its bytes count.
    const char buffer[] = {'a', 'r', 'e', 'n', 'a', 'X', 'X'};
    // Reading past the 5 bytes would look up "arenaXX", which is not registered.
    EXPECT_TRUE(StartByNameCopy(std::string_view(buffer, 5)));

    EXPECT_FALSE(StartByNameCopy(static_cast<const char*>(nullptr)));
    EXPECT_FALSE(StartByName(nullptr, false));
    EXPECT_FALSE(StartByNameCopy(""));
    EXPECT_FALSE(StartByNameCopy(std::string(100000, 'a')));
}

TEST_F(StartByNameTest, TheRemoteMethodStartsTheEntryOfItsTextArgument) {
    StartByNameRequest request{{"start", "harbour@dawn"}};
    // The same request serves both calls, so only the first argument decides that this one starts
    // nothing.
    EXPECT_FALSE(StartByNameMethodInvoke(1, &request));
    EXPECT_EQ(EngineEntries::LastStarted(), nullptr);
    EXPECT_TRUE(StartByNameMethodInvoke(2, &request));
    EXPECT_EQ(EngineEntries::LastStarted()->lastValue, HashName64("dawn"));
    EXPECT_FALSE(StartByNameMethodInvoke(2, nullptr));
}

}  // namespace
