#include "events/participant_kind_records.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/data/tests/json_data.h"
#include "engine/world/world_build.h"
#include "events/tests/event_content_fixture.h"

namespace {

uint64_t Key(const char* text) {
    return WorldBuild::ParseKeyText(text);
}

class ParticipantKindRecordsTest : public EventContentFixture {
protected:
    void TearDown() override {
        ParticipantKindRecords::Reset();
        EventContentFixture::TearDown();
    }
    bool Add(const char* key, const std::string& text, const char** why) {
        return ParticipantKindRecords::AddFromData(Key(key), json_.Load(text, "kinds.json"), why);
    }

    JsonData json_;
};

// The data's kinds form the content set's table: a group's key chooses among its own members
// only, each in turn, and a member's key is that kind; once released the table is empty.
TEST_F(ParticipantKindRecordsTest, AGroupsKeyChoosesAmongItsMembersUntilTheTableIsReleased) {
    const char* why = nullptr;
    ASSERT_TRUE(Add("board.notices", R"({"group": "board"})", &why)) << why;
    ASSERT_TRUE(Add("board.orders", R"({"group": "board"})", &why)) << why;
    ASSERT_TRUE(Add("gate.signs", R"({"group": "gate"})", &why)) << why;
    EXPECT_EQ(KindTable::Get().count, 3);

    std::set<uint64_t> chosen;
    for (int32_t i = 0; i < 4; ++i) {
        const FamilyB::KindRecord* record = ChooseKindRecord(Key("board"));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->groupKey, Key("board"));
        chosen.insert(record->memberKey);
    }
    EXPECT_EQ(chosen, (std::set<uint64_t>{Key("board.notices"), Key("board.orders")}));
    const FamilyB::KindRecord* member = ChooseKindRecord(Key("gate.signs"));
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->memberKey, Key("gate.signs"));

    EXPECT_FALSE(Add("loose", R"({"name": "no group"})", &why));
    EXPECT_NE(why, nullptr);
    EXPECT_EQ(KindTable::Get().count, 3);

    ParticipantKindRecords::Reset();
    EXPECT_EQ(NameRegistry::GetGroup(Shared()->primaryScopeKey, KindTable::kTableName, 0), nullptr);
    EXPECT_EQ(KindTable::Get().count, 0);
    EXPECT_EQ(ChooseKindRecord(Key("board")), nullptr);
    EXPECT_EQ(ChooseKindRecord(Key("gate.signs")), nullptr);
}

// Participants point into the table, so it keeps its room: past 64 kinds a record is refused.
TEST_F(ParticipantKindRecordsTest, TheSixtyFifthKindIsRefused) {
    const char* why = nullptr;
    for (int32_t i = 0; i < 64; ++i)
        ASSERT_TRUE(Add(("kind." + std::to_string(i)).c_str(), R"({"group": "many"})", &why)) << i;
    EXPECT_FALSE(Add("kind.64", R"({"group": "many"})", &why));
    EXPECT_NE(why, nullptr);
    EXPECT_EQ(KindTable::Get().count, 64);
}

}  // namespace
