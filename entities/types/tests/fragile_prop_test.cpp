/*
 * Tests a prop that shatters when an event reaches it: its spawn as a target of the player, the
 * break itself, and the message telling the player how near the break effect was. The fixture puts
 * the player at the origin, registers the spawn definition that the break looks up by name, and
 * listens for the intensity message. A prop's distance from the origin therefore decides the
 * number heard. World state, names, listeners and counters are global, so the fixture sets them up
 * before a test and clears props and effects after it.
 */
#include "entities/types/fragile_prop.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/bodies/entity_parts.h"
#include "engine/bodies/model_mask.h"
#include "engine/spatial/entity_damage_record.h"
#include "engine/world/entity_lifetime.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"
#include "entities/events/spawn_from_definition.h"

namespace {

constexpr float kRange = 10.0f;

// Records the intensity messages in the order they arrive. The listener is registered as a plain
// function with a context pointer, so Listen is static and finds its object through that context.
struct Heard {
    std::vector<float> intensities;
    std::vector<EntityHandle> senders;
    static void Listen(void* context, NamedMessage* message) {
        auto* heard = static_cast<Heard*>(context);
        // The fallback of -1 keeps a missing argument apart from a real intensity of 0, which is
        // what a prop beyond the range reports.
        heard->intensities.push_back(EventArg::GetFloat(message->Arg(0), -1.0f));
        heard->senders.push_back(message->sender);
    }
};

class FragilePropTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        ResetFragileCounts();
        SetPlayerCharacter(&player_);
        // With the player at the origin, a prop spawned at z = 5 is 5 away, which is half of
        // kRange.
        player_.transform.position = Vec4{0, 0, 0, 1};
        NameRegistry::Register(FragileProp::kBreakEffect, &effect_);
        RegisterNamedMessageListener(kEffectIntensityMessage, &Heard::Listen, &heard_);
    }
    void TearDown() override {
        UnregisterNamedMessageListener(kEffectIntensityMessage, &Heard::Listen, &heard_);
        // Broken props only wait for removal. Flushing first takes them out, so the collection
        // below gathers just the props and effects still in the world.
        Entity::FlushRemovalRequests();
        // The props and the effects they spawned.
        WorldEntity* left[16];
        const uint32_t count = CollectEntities(
            [](const WorldEntity* entity, const void*) {
                return PropEntity::Cast(const_cast<WorldEntity*>(entity)) != nullptr;
            },
            nullptr, left, 16);
        for (uint32_t i = 0; i < count; ++i) Entity::Destroy(left[i]);
        ResetWorldState();
    }

    // A negative entry leaves the parameter unset, so the prop keeps its default target entry; 0
    // and above are passed on as given.
    FragileProp* Spawn(const Vec4& at, int32_t entry = -1) {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, FragileProp::kTypeHash, nullptr, Transform{at, Quat{}});
        SpawnParams::Init(&params);
        if (entry >= 0)
            SpawnParameterSet::Set(&params.parameters, FragileProp::kTargetEntryKey,
                                   TypedValue::MakeInt(entry));
        return FragileProp::Cast(SpawnEntity(&params));
    }

    // The effect spawns a plain entity, so its spawn can be counted.
    SpawnDefinition effect_{kPropEntityType, kRange};
    WorldEntity player_;
    Heard heard_;
};

TEST(EffectIntensity, IsOneAtTheEffectAndFlatFromTheRangeOn) {
    struct Case {
        float distance;
        float range;
        float intensity;
    };
    // The rows fit 1 - g * g * (3 - 2g) with g = distance / range. For 2.5 of 10, g is 0.25, so
    // the result is 1 - 0.0625 x 2.5 = 0.84375. The curve reaches 0 at g = 1 and stays there.
    const Case cases[] = {
        {0.0f, 10.0f, 1.0f},     {5.0f, 10.0f, 0.5f},                       // g = 0.5: 1 - 2 x 0.25
        {2.5f, 10.0f, 0.84375f},                                            // g = 0.25: 1 - 2.5 x 0.0625
        {10.0f, 10.0f, 0.0f},    {25.0f, 10.0f, 0.0f}, {0.0f, 0.0f, 1.0f},  // no range: full at its own place
        {1.0f, 0.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(EffectIntensity(c.distance, c.range), c.intensity) << c.distance << " of " << c.range;
}

TEST_F(FragilePropTest, SpawnMakesItATargetOfThePlayerWithTheGivenEntry) {
    FragileProp* plain = Spawn(Vec4{1, 0, 0, 1});
    FragileProp* given = Spawn(Vec4{2, 0, 0, 1}, 7);
    ASSERT_NE(plain, nullptr);
    ASSERT_NE(given, nullptr);
    ASSERT_NE(plain->targetable, nullptr);
    EXPECT_EQ(Entity::GetTargetable(plain), plain->targetable);
    EXPECT_EQ(plain->targetable->owner, plain->GetHandle());
    EXPECT_EQ(plain->targetable->entries[0].value, 255) << "the default entry";
    EXPECT_EQ(given->targetable->entries[0].value, 7);
    EXPECT_EQ(PlayerTargets::Count(&player_), 2);
    EXPECT_TRUE(Entity::IsDamageEnabled(plain));
    EXPECT_EQ(GetFragileCounts().props, 2);

    // Keeps the address from before the destruction, because the check below asks for the record
    // under that same address.
    const void* gone = plain;
    Entity::Destroy(plain);
    EXPECT_EQ(Entity::GetTargetable(static_cast<const WorldEntity*>(gone)), nullptr)
        << "the record leaves with the prop";
}

TEST_F(FragilePropTest, AnEventShattersItOnceAndTellsThePlayerHowNearTheEffectWas) {
    FragileProp* prop = Spawn(Vec4{0, 0, 5, 1});
    ASSERT_NE(prop, nullptr);
    PlacementRecord placement;
    Entity::SetPlacementRecord(prop, &placement);
    ModelComponent model;
    Entity::SetModelComponent(prop, &model);
    // Starts from a mask that shows something, so the -1 checked below can only come from the
    // break.
    ModelMask::SetMask(&model, 5, 0);
    WorldEntity source;
    EventMessage record(kEventKindPlain);
    record.source = source.GetHandle();

    SendEventMessage(&record, prop);
    SendEventMessage(&record, prop);

    const FragileCounts counts = GetFragileCounts();
    EXPECT_EQ(counts.broken, 1) << "the second event before the removal does nothing";
    EXPECT_EQ(counts.effects, 1);
    ASSERT_EQ(heard_.intensities.size(), 1u);
    EXPECT_FLOAT_EQ(heard_.intensities[0], 0.5f) << "half the range away";
    EXPECT_EQ(heard_.senders[0], player_.GetHandle());
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u);
    EXPECT_NE(placement.flags & Entity::kPlacementGoneBit, 0) << "the session's record says it has gone";
    EXPECT_NE(source.touched.load(), 0) << "the source is resolved to act on";
    EXPECT_EQ(ModelMask::Get(&model).masks[0], -1) << "the break shows no part";
    // The model and the placement are locals, while the prop lives on until the fixture flushes
    // removals. Both are detached here so the prop doesn't keep pointers to them, and the mask is
    // released only after the model has left the prop.
    Entity::SetModelComponent(prop, nullptr);
    ModelMask::Release(&model);
    Entity::SetPlacementRecord(prop, nullptr);
}

TEST_F(FragilePropTest, AnEventWithoutARecordStillShattersIt) {
    FragileProp* prop = Spawn(Vec4{0, 0, 20, 1});
    ASSERT_NE(prop, nullptr);
    // Carries the event's id but no arguments, so the break has neither a record nor a source to
    // work from.
    NamedMessage message;
    message.id = kEventMessageId;
    prop->HandleMessage(&message);
    EXPECT_EQ(GetFragileCounts().broken, 1);
    // Being out of range does not silence the message: it still arrives, with intensity 0.
    ASSERT_EQ(heard_.intensities.size(), 1u);
    EXPECT_FLOAT_EQ(heard_.intensities[0], 0.0f) << "beyond the range";
}

TEST_F(FragilePropTest, WithoutAPlayerOrADefinitionNothingIsTold) {
    FragileProp* prop = Spawn(Vec4{0, 0, 1, 1});
    ASSERT_NE(prop, nullptr);
    NameRegistry::Unregister(FragileProp::kBreakEffect);
    // Breaks the prop directly. The message depends on the effect, so without a definition the
    // player hears nothing even at distance 1.
    prop->Break(nullptr, InstigatorSnapshot{});
    EXPECT_EQ(GetFragileCounts().effects, 0) << "no definition, no effect";
    EXPECT_TRUE(heard_.intensities.empty());

    NameRegistry::Register(FragileProp::kBreakEffect, &effect_);
    SetPlayerCharacter(nullptr);
    // A second prop is needed because the first has already been broken.
    FragileProp* second = Spawn(Vec4{0, 0, 1, 1});
    second->Break(nullptr, InstigatorSnapshot{});
    EXPECT_EQ(GetFragileCounts().effects, 1);
    EXPECT_TRUE(heard_.intensities.empty()) << "no player to tell";
}

}  // namespace
