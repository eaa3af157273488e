#include <gtest/gtest.h>

#include <memory>

#include "character/class/character.h"
#include "engine/world/population.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/tier_record1.h"
#include "options/tiered_records.h"

namespace {

class KnownEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return valid; }
    bool IsKnown() const override { return known; }
    bool valid = true;
    bool known = true;
};

class OneEntryKnowledge : public ActorKnowledge {
public:
    explicit OneEntryKnowledge(KnownEntry* entry) : ActorKnowledge(0), entry(entry) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return entry; }
    // Points at an entry held by the test, so changing that entry's fields between calls changes
    // what the next query sees.
    KnownEntry* entry;
};

class AvailableCharacter : public Character {
public:
    bool IsAvailable() const override { return available; }
    bool CarriesClassBitX() const override { return classX; }
    bool available = true;
    bool classX = false;
};

// The tier's awareness flag, a valid primary record, no exclusion and the character's own
// availability all have to hold before the record itself is asked.
TEST(CharacterHitState, AwarenessNeedsEveryGateBeforeThePrimaryRecordDecides) {
    TieredRecords::Reset();
    const TierRecord1 aware{1, 0};
    KnownEntry entry;
    auto character = std::make_unique<AvailableCharacter>();
    character->knowledge = new OneEntryKnowledge(&entry);
    // Every other gate is already open here, so the false result can come from the tier alone.
    EXPECT_FALSE(Character::PrimaryRecordFlag(character.get())) << "the default tier is not aware";
    SetTierRecord1(0, &aware);
    EXPECT_TRUE(Character::PrimaryRecordFlag(character.get()));

    entry.known = false;
    EXPECT_FALSE(Character::PrimaryRecordFlag(character.get())) << "the record decides last";
    entry.known = true;
    entry.valid = false;
    EXPECT_FALSE(Character::PrimaryRecordFlag(character.get()));
    entry.valid = true;
    character->available = false;
    EXPECT_FALSE(Character::PrimaryRecordFlag(character.get()));
    character->available = true;
    Population::SetExcluded(character.get(), true);
    EXPECT_FALSE(Character::PrimaryRecordFlag(character.get()));
    Population::SetExcluded(character.get(), false);
    // With the exclusion lifted the answer is true again, which shows that none of the earlier
    // refusals left a lasting effect.
    EXPECT_TRUE(Character::PrimaryRecordFlag(character.get()));

    // Tier 0 is still aware at this point, so the missing knowledge object is what decides.
    AvailableCharacter unknowing;
    EXPECT_FALSE(Character::PrimaryRecordFlag(&unknowing)) << "no knowledge object";
    // The registered record is a local of this test, so it is withdrawn before it goes out of
    // scope.
    SetTierRecord1(0, nullptr);
    TieredRecords::Reset();
}

TEST(CharacterHitState, TheFlaggedTestAndTheNamedActionReachTheReactionState) {
    AvailableCharacter character;
    character.flags = 0;
    EXPECT_FALSE(Character::IsFlaggedNotClassX(&character));
    character.flags = 0x20;
    EXPECT_TRUE(Character::IsFlaggedNotClassX(&character));
    // The flag 0x20 stays set, so only the class bit can turn the result to false.
    character.classX = true;
    EXPECT_FALSE(Character::IsFlaggedNotClassX(&character)) << "the class bit X overrides the flag";

    EXPECT_EQ(character.GetReactionState()->pendingAction.name, 0u);
    Character::StartNamedAction(&character, 0x2a34760b4780c54e);
    EXPECT_EQ(character.GetReactionState()->pendingAction.name, 0x2a34760b4780c54eu);
    EXPECT_EQ(character.GetReactionState()->pendingAction.index, -1);
}

}  // namespace
