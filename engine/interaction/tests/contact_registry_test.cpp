/*
 * Covers two pieces of contact state. A ContactRegistry grants each kind to one holder at a time,
 * and the tests follow grants through request, revocation and release, stale and out-of-range ones
 * included. An InteractionTracker is then checked unbound and bound to an interaction, whose
 * progress, source and keys it is compared against.
 */
#include "engine/interaction/contact_registry.h"

#include <gtest/gtest.h>

#include "engine/animation/anim_request.h"
#include "engine/interaction/interaction_tracker.h"
#include "engine/world/entity.h"

namespace {

// One grant per kind: a second asker is refused until the first gives it back, and a grant
// the engine revoked is stale for validation and release alike.
TEST(ContactRegistryTest, AKindIsGrantedOnceUntilReleasedOrRevoked) {
    ContactRegistry registry;
    const ContactGrant first = ContactRegistry::Request(&registry, 1, 0xa);
    ASSERT_EQ(first.index, 1);
    EXPECT_TRUE(ContactRegistry::Validate(&registry, first));
    EXPECT_EQ(ContactRegistry::Request(&registry, 1, 0xb).index, -1) << "the kind is held";
    EXPECT_EQ(ContactRegistry::Request(&registry, 2, 0xb).index, 2) << "another kind is free";
    // kKinds is the first index past the last kind, so this asks for a kind just out of range.
    EXPECT_EQ(ContactRegistry::Request(&registry, ContactRegistry::kKinds, 0xb).index, -1);
    EXPECT_EQ(ContactRegistry::Request(nullptr, 1, 0xb).index, -1);

    ContactRegistry::Revoke(&registry, 1);
    EXPECT_FALSE(ContactRegistry::Validate(&registry, first));
    const ContactGrant second = ContactRegistry::Request(&registry, 1, 0xb);
    ASSERT_EQ(second.index, 1);
    // Both grants have index 1, so the index alone cannot tell them apart. If the stale one were
    // accepted, it would free the kind under its second holder.
    ContactRegistry::Release(&registry, first);
    EXPECT_TRUE(ContactRegistry::IsHeld(&registry, 1)) << "a stale grant releases nothing";
    ContactRegistry::Release(&registry, second);
    EXPECT_FALSE(ContactRegistry::IsHeld(&registry, 1));
    EXPECT_FALSE(ContactRegistry::Validate(&registry, ContactGrant{}));

    // Index 0 is a real grant, so callers must compare with -1 for a refusal and not test for
    // zero.
    const ContactGrant zero = ContactRegistry::Request(&registry, 0, 0xc);
    EXPECT_EQ(zero.index, 0) << "kind 0 is a kind too";
    EXPECT_TRUE(ContactRegistry::Validate(&registry, ContactRegistry::Request(&registry, 3, 0xc)));
    // Neither call names a kind, one for want of a registry and one by its index; the grant on
    // kind 0 must survive both.
    ContactRegistry::Revoke(nullptr, 1);
    ContactRegistry::Revoke(&registry, ContactRegistry::kKinds);
    EXPECT_TRUE(ContactRegistry::Validate(&registry, zero)) << "revoking nothing changes nothing";
    EXPECT_EQ(g_engineReachVeto, 0) << "no veto until the engine sets one";
}

TEST(ContactRegistryTest, AnEntityHoldsItsRegistryUntilItIsTakenAway) {
    WorldEntity entity;
    ContactRegistry registry;
    EXPECT_EQ(Entity::GetContactRegistry(&entity), nullptr);
    Entity::SetContactRegistry(&entity, &registry);
    EXPECT_EQ(Entity::GetContactRegistry(&entity), &registry);
    // The entity holds only the pointer, so whoever owns the registry sets null before the
    // registry goes away.
    Entity::SetContactRegistry(&entity, nullptr);
    EXPECT_EQ(Entity::GetContactRegistry(&entity), nullptr);
}

TEST(InteractionTrackerTest, ATrackerStartsAndReportsOnlyTheInteractionItIsBoundTo) {
    ActiveInteraction interaction;
    AnimState state{};
    interaction.source = &state;
    InteractionTracker tracker;
    // Starts at a value the test never sets as progress, so the 0.25 read later must have been
    // written by GetProgress.
    float progress = 2.0f;
    EXPECT_FALSE(InteractionTracker::Start(&tracker, {0.9f, 1})) << "unbound";
    EXPECT_FALSE(InteractionTracker::IsBoundTo(&tracker, &interaction));
    EXPECT_EQ(InteractionTracker::GetActiveSource(&tracker), nullptr);

    InteractionTracker::Bind(&tracker, &interaction);
    EXPECT_TRUE(InteractionTracker::IsBoundTo(&tracker, &interaction));
    EXPECT_FALSE(InteractionTracker::IsBoundTo(&tracker, nullptr));
    // Bound is not enough: until the interaction has a progress value the call answers false.
    EXPECT_FALSE(InteractionTracker::GetProgress(&tracker, &progress)) << "no progress yet";
    interaction.progress = 0.25f;
    ASSERT_TRUE(InteractionTracker::GetProgress(&tracker, &progress));
    EXPECT_EQ(progress, 0.25f);
    EXPECT_EQ(InteractionTracker::GetActiveSource(&tracker), &state);
    // Differs from the accepted start below only in the second field, so that field alone causes
    // the refusal.
    EXPECT_FALSE(InteractionTracker::Start(&tracker, {0.9f, 0})) << "no start flag";
    ASSERT_TRUE(InteractionTracker::Start(&tracker, {0.9f, 1}));
    EXPECT_EQ(tracker.exitTime, 0.9f);
    // Three starts were asked for; the unbound one and the one without the flag left the count
    // alone.
    EXPECT_EQ(tracker.startCount, 1u);

    interaction.keys[0] = 0x77;
    interaction.values[0] = 5;
    interaction.keyCount = 1;
    EXPECT_EQ(ActiveInteraction::LookupKey(&interaction, 0x77), 5);
    // A missing key and a null interaction both give -1, so a stored value of -1 could not be told
    // from either.
    EXPECT_EQ(ActiveInteraction::LookupKey(&interaction, 0x78), -1);
    EXPECT_EQ(ActiveInteraction::LookupKey(nullptr, 0x77), -1);
}

}  // namespace
