#include <gtest/gtest.h>

#include <vector>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "engine/core/assert.h"
#include "engine/core/phase_result.h"
#include "engine/spatial/area_volume.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

struct Seen {
    std::vector<uint64_t> ids;
    std::vector<uint64_t> first;
    std::vector<int32_t> firstTags;
};

void Record(void* context, NamedMessage* message) {
    auto* seen = static_cast<Seen*>(context);
    seen->ids.push_back(message->id);
    seen->first.push_back(message->args[0].GetKey());
    seen->firstTags.push_back(message->args[0].tag);
}

constexpr uint64_t kWatched[] = {Character::kEnteredWorldEvent, Character::kLifeEndedEvent,
                                 Character::kLeftWorldEvent};

class WorldPassageTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetGlobalMessageQueue()->Clear();
        for (uint64_t id : kWatched) RegisterNamedMessageListener(id, &Record, &seen_);
        clock_.now = GameTime{100} << 32;
        c_.clock = &clock_;
        c_.scriptId = 0x5151;
    }
    void TearDown() override {
        for (uint64_t id : kWatched) UnregisterNamedMessageListener(id, &Record, &seen_);
        GetGlobalMessageQueue()->Clear();
        AreaVolumes::Reset();
    }

    ScopedAssertThrow assertThrow_;
    Seen seen_;
    EntityClock clock_{};
    Character c_;
};

TEST_F(WorldPassageTest, EnteringPostsTheEnterEventWithTheScriptIdAndAnswersTheEnterStep) {
    PhaseResult out{5, nullptr};
    EXPECT_EQ(c_.OnEnterWorld(&out, nullptr, nullptr), &out);
    EXPECT_EQ(out.code, 0) << "the enter step's code, unchanged";
    EXPECT_EQ(c_.afterEnterNotices, 1u);
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(seen_.ids, std::vector<uint64_t>{Character::kEnteredWorldEvent});
    EXPECT_EQ(seen_.first[0], 0x5151u);
    EXPECT_EQ(seen_.firstTags[0], ValueTag::Key);
}

TEST_F(WorldPassageTest, ALifeEndingSoonAfterItsStateChangeMarksTheOrigin) {
    struct Case {
        int64_t unitsAfter;
        bool early;
    };
    for (const Case k : {Case{0, true}, Case{30, true}, Case{31, false}}) {
        Character c;
        c.clock = &clock_;
        c.stateStamp = clock_.now - (GameTime{k.unitsAfter} << 32);
        c.OnLifecycleEvent();
        EXPECT_EQ(c.lifecycleEventTime, clock_.now);
        EXPECT_EQ((c.originFlags & 0x08) != 0, k.early) << k.unitsAfter;
    }
}

TEST_F(WorldPassageTest, AnEndedLifeKeepsItsFirstEndRecordAndDropsItsLinks) {
    Character other;
    other.id = 3;
    c_.linkedEntity = other.GetHandle();
    c_.endRecord = 77;
    c_.endRecordSet = 1;
    c_.OnLifecycleEvent();
    EXPECT_EQ(c_.endRecord, 77u) << "a set end record is kept";
    EXPECT_FALSE(c_.linkedEntity.IsValid());
    EXPECT_EQ(c_.coordinatorIndex, -1);
    GetGlobalMessageQueue()->Pump();
    ASSERT_EQ(seen_.ids, std::vector<uint64_t>{Character::kLifeEndedEvent});
    EXPECT_EQ(seen_.first[0], 0x5151u);
}

TEST_F(WorldPassageTest, RemovalReleasesTheAreasAndTheKeepFlagSparesOnlyTheServices) {
    const AreaVolumeRef area{9};
    ASSERT_TRUE(AreaVolumes::Add(area.id, {-1.0f, -1.0f, -1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}));
    for (const uint8_t keep : {uint8_t{0}, Character::kKeepServices}) {
        Character c;
        c.clock = &clock_;
        c.componentTable = CharacterComponentTable::Create();
        auto* part = new TableComponent;
        ComponentTable::Set(c.componentTable, 27, part);
        c.keepFlags = keep;
        AreaVolumes::Enter(area);
        c.probeArea = area;
        c.interactionArea = area;
        c.OnRemoveFromWorld(0, 0, 0);
        EXPECT_EQ(AreaVolumes::MemberCount(area), 0) << "one leave for the shared area, keep " << int{keep};
        EXPECT_TRUE(c.probeArea.IsNone());
        EXPECT_EQ(c.collisionFilterChanges, 1u);
        EXPECT_EQ(part->ownerRemovals, keep == 0 ? 1u : 0u) << "the interface parts are a service";
    }
    GetGlobalMessageQueue()->Pump();
    EXPECT_EQ(seen_.ids, (std::vector<uint64_t>{Character::kLeftWorldEvent, Character::kLeftWorldEvent}));
}

}  // namespace
