/*
 * Checks five separate behaviours around a player context: instances created from descriptors and
 * ended by request, the clock's source and named values, the activity derived for an instance's
 * frame, transforms kept by key, and numbered name hashes. The instance and clock tests reset
 * shared state at their start and end, so that neither depends on what ran before.
 */
#include "engine/players/player_context.h"

#include <gtest/gtest.h>

#include "engine/core/name_hash_append.h"

namespace {

TEST(PlayerContextTest, InstancesComeFromRegisteredDescriptorsAndEndByRequest) {
    ResetPlayerContexts();
    PlayerContext* context = GetPlayerContext(1);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(GetPlayerContext(PlayerContext::kMaxPlayers), nullptr);
    InstanceDescriptor descriptor{0x51, 368, nullptr, 0x30000000, 2, nullptr};
    EXPECT_FALSE(InstanceDescriptor::Register(nullptr));
    // The two requests differ in their second value, 0xa against 0xb, which is the key PostRequest
    // later uses to end one instance and leave the other.
    const InstanceRequest a{0x2fffffff, 0xa, 0x10, {5, 6}};
    EXPECT_EQ(PlayerContext::CreateInstance(nullptr, {}, &descriptor, {}, a), nullptr);
    const InstanceRequest b{0x2fffffff, 0xb, 0x10, {}};
    // The same arguments succeed once the descriptor is registered, so registration alone decides
    // this result.
    EXPECT_EQ(PlayerContext::CreateInstance(context, {}, &descriptor, {}, a), nullptr) << "not registered";
    ASSERT_TRUE(InstanceDescriptor::Register(&descriptor));
    EXPECT_FALSE(InstanceDescriptor::Register(&descriptor)) << "its name is taken";
    InstanceEntity* first = PlayerContext::CreateInstance(context, {}, &descriptor, {}, a);
    ASSERT_NE(PlayerContext::CreateInstance(context, {}, &descriptor, {}, b), nullptr);
    ASSERT_NE(first, nullptr);
    // The handle is taken while the instance is live, because the raw pointer must not be used to
    // ask about it after the request ends it.
    const EntityHandle handle = EntityHandle::FromEntity(first);
    EXPECT_EQ(first->ownerValues[0], 5u);
    EXPECT_EQ(first->ownerValues[1], 6u);
    PlayerContext::ConfigureInstance(context, first, 0xa, 3, {});
    // A null instance is accepted and changes nothing: the variant checked next is still the 3 set
    // by the call before.
    PlayerContext::ConfigureInstance(context, nullptr, 0xa, 3, {});
    EXPECT_EQ(first->variant, 3);

    PlayerContext::PostRequest(context, 0xa, InstanceTiming{1, -1, 3});
    EXPECT_FALSE(handle.IsLive()) << "the request ended the instances of its key";
    // Two instances were created and only the one keyed 0xa has ended, so the one keyed 0xb
    // remains.
    EXPECT_EQ(PlayerContext::LiveInstances(context), 1);
    EXPECT_EQ(context->lastPostedTiming.mode, 3);
    // The reset request ends what is left, whatever its key.
    PlayerContext::PostRequest(context, PlayerContext::kResetRequest, {});
    EXPECT_EQ(PlayerContext::LiveInstances(context), 0);
    // The descriptor is a local of this test, so it is unregistered before it goes out of scope.
    InstanceDescriptor::Unregister(&descriptor);
    ResetPlayerContexts();
}

TEST(PlayerContextTest, TheClockKeepsItsBindingAndNamedValues) {
    Clock::ResetForTests();
    EntityClock clock{};
    WorldEntity source;
    Clock::BindSource(&clock, EntityHandle::FromEntity(&source));
    EXPECT_EQ(Clock::GetBoundSource(&clock).Resolve(), &source);
    Clock::BindSource(&clock, {});
    EXPECT_FALSE(Clock::GetBoundSource(&clock).IsSet());
    // The last argument is the fallback, returned while no value has been set for the name.
    EXPECT_EQ(Clock::GetNamedValue(&clock, 0x83, 10, 1.0f), 1.0f);
    Clock::SetNamedValue(&clock, 0x83, 5, 0.5f);
    EXPECT_EQ(Clock::GetNamedValue(&clock, 0x83, 10, 1.0f), 1.0f) << "set below the asked priority";
    // The limit is inclusive: a value set at priority 10 answers a question asked at 10, while the
    // one set at 5 did not.
    Clock::SetNamedValue(&clock, 0x83, 10, 0.5f);
    EXPECT_EQ(Clock::GetNamedValue(&clock, 0x83, 10, 1.0f), 0.5f);
    Clock::ResetForTests();
}

// An animated live owner with a variant is active for it at full weight.
TEST(PlayerContextTest, TheFrameStepsDeriveActivityFromTheOwnersVariant) {
    WorldEntity owner;
    struct Case {
        bool live;
        bool animated;
        int32_t variant;
        bool active;
        float weight;
    };
    // Weight needs a live, animated owner, and activity also needs a variant other than 255. The
    // second case therefore has weight 1 yet is inactive, and the last two have weight 0.
    for (const Case& c : {Case{true, true, 2, true, 1.0f}, Case{true, true, 255, false, 1.0f},
                          Case{true, false, 2, false, 0.0f}, Case{false, true, 2, false, 0.0f}}) {
        const InstanceFrameData data{Transform{}, c.animated,
                                     c.variant,   0x77,
                                     0,           c.live ? EntityHandle::FromEntity(&owner) : EntityHandle{}};
        InstanceFrameResult result;
        DeriveInstanceFrame(data, &result);
        // The message joins variant, live and animated, so the third case prints 210.
        EXPECT_EQ(result.active, c.active) << c.variant << c.live << c.animated;
        // The variant is passed on even when the instance is inactive.
        EXPECT_EQ(result.wantedVariant, c.variant);
        EXPECT_EQ(result.weight, c.weight);
    }
}

TEST(PlayerContextTest, AnEntityKeepsThreeTransformsPerKey) {
    WorldEntity entity;
    EXPECT_EQ(Entity::GetKeyedTransforms(&entity, 0x1), nullptr);
    const Transform kept[3] = {{{1, 0, 0, 1}, Quat{}}, {{2, 0, 0, 1}, Quat{}}, {{3, 0, 0, 1}, Quat{}}};
    Entity::SetKeyedTransforms(&entity, 0x1, kept);
    const Transform* found = Entity::GetKeyedTransforms(&entity, 0x1);
    ASSERT_NE(found, nullptr);
    // The first and last of the three are read back, which shows that both the order and the full
    // length are kept.
    EXPECT_EQ(found[0].position.x, 1.0f);
    EXPECT_EQ(found[2].position.x, 3.0f);
    EXPECT_EQ(Entity::GetKeyedTransforms(&entity, 0x2), nullptr) << "another key";
}

TEST(PlayerContextTest, ANumberedNameContinuesTheBaseOverItsDigits) {
    // Zero must add the digit 0 rather than nothing.
    EXPECT_EQ(NameHashWithNumber(0x1234, 0), ContinueNameHash(0x1234, "0"));
    // Digits are taken from the most significant down, so 12 continues the hash with 1 and then 2.
    EXPECT_EQ(NameHashWithNumber(0x1234, 12), ContinueNameHash(0x1234, "12"));
    EXPECT_EQ(NameHashWithNumber(HashName64("track"), 7), HashName64("track7"));
}

}  // namespace
