/*
 * Feeds JSON response tables to the record loader and asks the event service what it would choose
 * from them. The fixture parses a text, the loader turns the tree into a table in the service's
 * global list, and SelectResponse reads that list, so the loader is judged by the choices and by
 * the table count. That list outlives a single test, which is why the fixture clears it on both
 * sides of each one. Input that is refused must leave the count where it was.
 */
#include "events/response_table_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/assert.h"
#include "engine/data/tests/json_data.h"
#include "engine/world/world_build.h"
#include "events/event_service.h"
#include "events/response_handling.h"
#include "events/response_rules.h"

namespace {

uint64_t Key(const char* text) {
    return WorldBuild::ParseKeyText(text);
}

// Reads the first eight bytes of the payload whatever the tag says. For a key value that is the
// key itself, so the result can be compared with Key(). The memcpy avoids reading the payload
// through a pointer of another type.
uint64_t FirstWord(const TypedValue& value) {
    uint64_t word = 0;
    std::memcpy(&word, value.payload, sizeof(word));
    return word;
}

class ResponseTableRecordsTest : public ::testing::Test {
protected:
    void SetUp() override { EventService::ResetForTests(); }
    void TearDown() override {
        // This also takes the data's tables out of the service's list, as the first test checks
        // through tableCount, so it runs before the service itself is reset.
        ResponseTableRecords::Reset();
        EventService::ResetForTests();
    }
    const PropertyTree* Load(const std::string& text) { return json_.Load(text, "responses.json"); }

    // A null values is allowed: a condition then has nothing to meet it, and the choice falls to a
    // candidate without one.
    static ResponseChoice Choose(const char* event, LockedKeyVector* values) {
        ResponseChoice choice;
        EventService::SelectResponse(&choice, Key(event), values, false);
        return choice;
    }

    JsonData json_;
    ScopedAssertThrow assertThrow_;
};

// The service chooses from a table the data registered: a candidate with a condition only while
// the event's values meet it, else the pause with its delay, its redirect and its follow-up;
// once the data is released the service no longer knows the event.
TEST_F(ResponseTableRecordsTest, TheServiceChoosesFromTheDataTableUntilItIsReleased) {
    const char* why = nullptr;
    // The conditioned candidate stands before the unconditioned pause, so the pause is reached
    // when the condition fails. The delay pair mixes a whole number with a decimal, and both ends
    // must come out as floats.
    ASSERT_TRUE(ResponseTableRecords::AddFromData(Key("table"), Load(R"({"entries": [
        {"event": "alarm", "candidates": [
            {"response": "calm remark", "when": {"key": "mood", "value": "calm"}},
            {"delay": [1, 3.0], "redirect": {"role": 1, "event": "alarm heard"}, "followUp": "script cue"}]},
        {"event": "alarm heard", "candidates": [{"response": "answer", "when": {"key": "count", "value": 2}}]}]})"),
                                                  &why))
        << why;

    // Room for two records, which the mood and the count inserted below fill exactly.
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 2);
    SortedKeyInsertResult inserted;
    const uint64_t mood = Key("mood");
    const TypedValue calm = TypedValue::MakeKey(Key("calm"));
    LockedKeyVector::Insert(values, &inserted, &mood, &calm);
    const ResponseChoice conditioned = Choose("alarm", values);
    EXPECT_EQ(conditioned.found, 1);
    EXPECT_EQ(FirstWord(conditioned.chosen), Key("calm remark"));

    const ResponseChoice paused = Choose("alarm", nullptr);
    ASSERT_EQ(paused.found, 1);
    // A pause has no response name of its own: the chosen value is the fixed delay key and the
    // details travel in the payload.
    EXPECT_EQ(FirstWord(paused.chosen), kDelayResponseKey);
    ASSERT_NE(paused.payload, nullptr);
    EXPECT_FLOAT_EQ(paused.payload->delayMinimum, 1.0f);
    EXPECT_FLOAT_EQ(paused.payload->delayMaximum, 3.0f);
    // The role number in the data is an index: role 1 becomes the second of kEventRoleKeys, and
    // the redirect's event name becomes the target.
    EXPECT_EQ(paused.payload->targetKey, kEventRoleKeys[1]);
    EXPECT_EQ(FirstWord(paused.payload->target), Key("alarm heard"));
    EXPECT_EQ(paused.payload->followUpKey, Key("script cue"));

    // A whole number in a condition is compared as the number.
    const uint64_t count = Key("count");
    // MakeKey takes the 2 as it is, while the mood's value went through Key() as text.
    const TypedValue two = TypedValue::MakeKey(2);
    LockedKeyVector::Insert(values, &inserted, &count, &two);
    EXPECT_EQ(FirstWord(Choose("alarm heard", values).chosen), Key("answer"));
    // An evaluated of 0 marks an event that no table lists; the same sign is expected for the
    // alarm after the release below.
    EXPECT_EQ(Choose("unlisted", values).evaluated, 0);

    ResponseTableRecords::Reset();
    EXPECT_EQ(GetEventServiceGlobals()->tableCount, 0);
    EXPECT_EQ(Choose("alarm", values).evaluated, 0);
    ResponseRules::ReleaseValues(values);
}

TEST_F(ResponseTableRecordsTest, RecordsThatCannotBeUsedAreRefusedAndRegisterNothing) {
    // The texts go from the outside in: no entries, an entry without event or candidates, unusable
    // candidates, bad delays, bad redirects, a condition without its key, and last an event listed
    // twice.
    const char* kBad[] = {
        R"({})",
        R"({"entries": []})",
        R"({"entries": [{"candidates": [{"response": "a"}]}]})",
        R"({"entries": [{"event": "e", "candidates": []}]})",
        R"({"entries": [{"event": "e", "candidates": [3]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"followUp": "f"}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": -1}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": 4000}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": [3, 1]}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": "soon"}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": [1]}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": [1, 2, 3]}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": 1, "redirect": {"role": 7, "event": "n"}}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": 1, "redirect": {"role": 1}}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"delay": 1, "redirect": "role 1"}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"response": "a", "when": {"value": 1}}]}]})",
        R"({"entries": [{"event": "e", "candidates": [{"response": "a"}]},
                        {"event": "e", "candidates": [{"response": "b"}]}]})",
    };
    for (const char* text : kBad) {
        // Set back to null for each text, so a reason left by the one before cannot satisfy the
        // check.
        const char* why = nullptr;
        EXPECT_FALSE(ResponseTableRecords::AddFromData(Key("table"), Load(text), &why)) << text;
        EXPECT_NE(why, nullptr) << text;
        EXPECT_EQ(GetEventServiceGlobals()->tableCount, 0) << text;
    }
}

// A record under a key the data already used replaces that table in its place; past the
// service's forty tables a new key is refused.
TEST_F(ResponseTableRecordsTest, ARepeatedKeyReplacesItsTableAndAFortyFirstIsRefused) {
    const char* why = nullptr;
    // The first piece ends inside an open JSON string and the last one closes it. The response
    // goes in unescaped, so it must hold no quote or backslash.
    const auto table = [this](const char* response) {
        return Load(std::string(R"({"entries": [{"event": "e", "candidates": [{"response": ")") + response +
                    R"("}]}]})");
    };
    for (int32_t i = 0; i < EventServiceGlobals::kTableCapacity; ++i)
        ASSERT_TRUE(ResponseTableRecords::AddFromData(1000 + i, table("first"), &why)) << why;
    // The list is full here, with keys 1000 to 1039. Key 1000 was the first one added, so its
    // replacement is looked for at index 0.
    ASSERT_TRUE(ResponseTableRecords::AddFromData(1000, table("second"), &why)) << why;
    EXPECT_EQ(GetEventServiceGlobals()->tableCount, EventServiceGlobals::kTableCapacity);
    const ResponseTable* replaced = GetEventServiceGlobals()->responseTables[0];
    const auto* entry = static_cast<const ResponseEntry*>(NamedTable::Find(&replaced->entries, Key("e")));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(FirstWord(entry->candidates[0]), Key("second"));

    // Key 2000 is not among those present, so it would need a new place.
    EXPECT_FALSE(ResponseTableRecords::AddFromData(2000, table("third"), &why));
    EXPECT_EQ(GetEventServiceGlobals()->tableCount, EventServiceGlobals::kTableCapacity);
}

}  // namespace
