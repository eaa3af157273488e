/*
 * Drives a character's reaction gate through its holder and checks that IsEntityEligible follows
 * it: eligible with a new holder, ineligible once a TypedPayloadA849 is assigned, eligible again
 * after a TypedPayload5759.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "gameplay/requests/request_holder.h"
#include "knowledge/event_tracker.h"

namespace {

// A character whose fallback subject is an actor, so only its gates decide its eligibility.
class Subject : public WorldEntity {
public:
    WorldEntity* GetActor() override { return this; }
};
class GatedCharacter : public Character {
public:
    WorldEntity* GetFallbackTrackedEntity() const override { return subject; }
    WorldEntity* subject = nullptr;
};

TEST(EventEligibility, AClosedReactionGateMakesTheCharacterIneligibleUntilItOpens) {
    Subject subject;
    GatedCharacter character;
    character.subject = &subject;
    // Shows that a holder with nothing assigned leaves the character eligible. The assert ends the
    // test here if no holder was made, before Assign is given one.
    character.reactionGate = CreateRequestHolder<ReactionGateHolder>(character.GetHandle());
    ASSERT_NE(character.reactionGate, nullptr);
    EXPECT_TRUE(IsEntityEligible(nullptr, &character));

    TypedPayloadA849 close;
    RequestHolder::Assign(character.reactionGate, TypedPayloadA849::Construct(&close));
    EXPECT_FALSE(IsEntityEligible(nullptr, &character));
    TypedPayload5759 open;
    // Goes to the same holder as the closing payload, so the later assignment decides.
    RequestHolder::Assign(character.reactionGate, TypedPayload5759::Construct(&open));
    EXPECT_TRUE(IsEntityEligible(nullptr, &character));
}

}  // namespace
