/*
 * Checks what a character can look up: the nearest hostile among its knowledge entries, the value
 * of the override in force, and the entities behind its stored handles. HostileSearch builds
 * entries about local entities placed straight ahead of the character, so an entity's z is its
 * distance. The other two suites take one character through the states of nothing set, something
 * set and, for the handles, an entity that has died.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/override_source.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"

namespace {

class HostileSearch : public ::testing::Test {
protected:
    void SetUp() override {
        // Team 3 is made its own ally so that an entry about a team mate is passed over, while
        // team 4 is left hostile. The relation table is shared by the process, so TearDown takes
        // the alliance back.
        TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 3, true);
        c_.team = 3;
        // Kept twice because the character's field has the base type, while AppendEntry is called
        // on the concrete class.
        c_.knowledge = knowledge_ = new CharacterKnowledge;
        Transform::InitIdentity(&c_.transform);
    }
    void TearDown() override { TeamRelations::SetAllied(TeamRelations::GetTable(), 3, 3, false); }

    // An entry of `kind` about `subject`, standing `distance` ahead of the character.
    KnowledgeEntry* Entry(int32_t kind, WorldEntity* subject, uint8_t team, float distance) {
        subject->team = team;
        subject->transform.position = Vec4{0, 0, distance, 1};
        // Entries come from a fixed array, so a test can make at most eight. Their addresses stay
        // put, which matters because the tests compare pointers.
        auto* entry = &entries_[count_++];
        entry->Owner = c_.GetHandle();
        entry->Kind = kind;
        entry->Perception.subjectHandle = subject->GetHandle();
        knowledge_->AppendEntry(entry);
        return entry;
    }

    ScopedAssertThrow assertThrow_;
    Character c_;
    CharacterKnowledge* knowledge_ = nullptr;
    KnowledgeEntry entries_[8];
    int32_t count_ = 0;
};

TEST_F(HostileSearch, AloneOrFirstTheNearestHostileIsFound) {
    WorldEntity hostile;
    KnowledgeEntry* only = Entry(13, &hostile, 4, 2.0f);
    EXPECT_EQ(Character::FindNearestHostileEntry(&c_), only) << "the first listed entry counts";
    Character unknowing;
    EXPECT_EQ(Character::FindNearestHostileEntry(&unknowing), nullptr) << "no knowledge";
}

TEST_F(HostileSearch, TheNearestLiveHostileEntryOfTheListWithinTheRadiusWins) {
    EXPECT_EQ(Character::FindNearestHostileEntry(&c_), nullptr) << "no entries";
    // The answers follow the list as it grows: 40 is out of reach, 8 is found, the ally at 1 and
    // the other kind at 0.5 are nearer but skipped, and 5 then wins. Once the subject at 5 goes
    // stale the answer falls back to 8.
    WorldEntity far, nearer, near, ally, otherKind;
    Entry(13, &far, 4, 40.0f);
    EXPECT_EQ(Character::FindNearestHostileEntry(&c_), nullptr) << "beyond the radius";
    KnowledgeEntry* nearEntry = Entry(13, &near, 4, 8.0f);
    Entry(13, &ally, 3, 1.0f);
    Entry(12, &otherKind, 4, 0.5f);
    EXPECT_EQ(Character::FindNearestHostileEntry(&c_), nearEntry) << "allies and other kinds never count";
    KnowledgeEntry* nearerEntry = Entry(13, &nearer, 4, 5.0f);
    EXPECT_EQ(Character::FindNearestHostileEntry(&c_), nearerEntry);
    nearerEntry->Perception.subjectHandle = EntityHandle{};
    EXPECT_EQ(Character::FindNearestHostileEntry(&c_), nearEntry) << "a stale subject never counts";
}

class FixedOverride : public OverrideSource {
public:
    const OverrideSourceEntry* GetCurrent() const override { return current; }
    const OverrideSourceEntry* current = nullptr;
};

TEST(OverrideValue, TheEntryInForceGivesItsFirstWordAndNothingGivesZero) {
    ScopedAssertThrow assertThrow;
    Character c;
    EXPECT_EQ(Character::GetOverrideValue(&c), 0);
    FixedOverride source;
    c.overrideSource = &source;
    EXPECT_EQ(Character::GetOverrideValue(&c), 0) << "nothing in force";
    // The upper half is filled on purpose: only the low 32 bits, 0x42, may come back.
    const OverrideSourceEntry entry{0x1234567800000042, 3, 1.0f, 1.0f};
    source.current = &entry;
    EXPECT_EQ(Character::GetOverrideValue(&c), 0x42);
    // Locals are destroyed in reverse order, so the source goes before the character, which must
    // not keep pointing at it.
    c.overrideSource = nullptr;
}

TEST(LinkedHandles, TheLinkedAndThirdEntitiesResolveOnlyWhileLive) {
    ScopedAssertThrow assertThrow;
    Character c;
    EXPECT_EQ(c.GetLinkedEntity(), nullptr);
    EXPECT_EQ(Character::GetHandleCEntity(&c), nullptr);
    EXPECT_FALSE(Character::IsLocalTargetLive(&c));
    {
        // Lives only in this block, while the character keeps its three handles; the checks after
        // the block see the same handles with their entity gone.
        WorldEntity other;
        c.linkedEntity = other.GetHandle();
        c.handleC = other.GetHandle();
        c.localTargetHandle = other.GetHandle();
        EXPECT_EQ(c.GetLinkedEntity(), &other);
        EXPECT_EQ(Character::GetHandleCEntity(&c), &other);
        EXPECT_EQ(Character::GetHandleCEntityConst(&c), &other);
        EXPECT_TRUE(Character::IsLocalTargetLive(&c));
        EXPECT_EQ(Character::GetHandleId(other.GetHandle()), other.id);
    }
    EXPECT_EQ(c.GetLinkedEntity(), nullptr) << "gone with its entity";
    EXPECT_EQ(Character::GetHandleCEntity(&c), nullptr);
    EXPECT_FALSE(Character::IsLocalTargetLive(&c));
    // The id comes from the live entity and not from the stored handle, so a stale handle gives 0.
    EXPECT_EQ(Character::GetHandleId(c.linkedEntity), 0);
}

}  // namespace
