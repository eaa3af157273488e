/*
 * Spawns the driver's two helper entities by their type ids and tests them without the driver:
 * which class each becomes, that it stays until destroyed, and which message the intensity helper
 * takes. There is no fixture here, so each test destroys what it spawned.
 */
#include "events/effect_layer_helpers.h"

#include <gtest/gtest.h>

#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/effect_layer_driver.h"

namespace {

WorldEntity* SpawnOfType(uint64_t type) {
    SpawnParams params;
    SpawnParams::InitForType(&params, type, nullptr, 0);
    return SpawnEntity(&params);
}

TEST(EffectLayerHelpers, EachHelperTypeSpawnsItsOwnClassAndStaysUntilDestroyed) {
    WorldEntity* overrideHelper = SpawnOfType(EffectLayerDriver::kOverrideHelperType);
    WorldEntity* intensityHelper = SpawnOfType(EffectLayerDriver::kIntensityHelperType);
    ASSERT_NE(EffectOverrideHelper::Cast(overrideHelper), nullptr);
    ASSERT_NE(EffectIntensityHelper::Cast(intensityHelper), nullptr);
    // Each cast must also refuse the other type, which shows that the two type ids lead to
    // different classes.
    EXPECT_EQ(EffectIntensityHelper::Cast(overrideHelper), nullptr);
    EXPECT_EQ(EffectOverrideHelper::Cast(intensityHelper), nullptr);

    const EntityHandle handles[] = {overrideHelper->GetHandle(), intensityHelper->GetHandle()};
    // The flush returns how many entities left, so 0 means that neither helper asked to go.
    EXPECT_EQ(Entity::FlushRemovalRequests(), 0) << "nothing asked them to leave";
    for (const EntityHandle& handle : handles) {
        EXPECT_NE(handle.Resolve(), nullptr);
        Entity::Destroy(handle.Resolve());
        EXPECT_EQ(handle.Resolve(), nullptr);
    }
}

TEST(EffectLayerHelpers, TheIntensityHelperAnswersOnlyTheIntensityMessage) {
    WorldEntity* entity = SpawnOfType(EffectLayerDriver::kIntensityHelperType);
    auto* helper = EffectIntensityHelper::Cast(entity);
    ASSERT_NE(helper, nullptr);
    const EntityHandle handle = entity->GetHandle();

    TypedValue answer;
    // An id one above the real one: the helper must ignore it, leaving the answer empty and its
    // own record untouched.
    SendNamedMessage(&answer, handle, EffectLayerDriver::kIntensityMessage + 1, EntityHandle{},
                     TypedValue::MakeFloat(9.0f));
    EXPECT_TRUE(answer.IsEmpty());
    EXPECT_EQ(helper->messagesTaken, 0u);
    EXPECT_TRUE(helper->lastArgs[0].IsEmpty());

    SendNamedMessage(&answer, handle, EffectLayerDriver::kIntensityMessage, EntityHandle{},
                     TypedValue::MakeFloat(0.5f), TypedValue::MakeInt(3), TypedValue::MakeInt(7));
    EXPECT_EQ(answer.tag, ValueTag::Bool);
    EXPECT_TRUE(answer.GetBool());
    EXPECT_EQ(helper->messagesTaken, 1u);
    EXPECT_EQ(helper->lastArgs[0].GetFloat(), 0.5f);
    EXPECT_EQ(helper->lastArgs[1].GetInt(), 3);
    EXPECT_EQ(helper->lastArgs[2].GetInt(), 7);

    // One argument after a message with three, so the 3 and 7 from before must be emptied and not
    // just left in place.
    SendNamedMessage(&answer, handle, EffectLayerDriver::kIntensityMessage, EntityHandle{},
                     TypedValue::MakeFloat(0.25f));
    EXPECT_EQ(helper->messagesTaken, 2u);
    EXPECT_EQ(helper->lastArgs[0].GetFloat(), 0.25f);
    EXPECT_TRUE(helper->lastArgs[1].IsEmpty()) << "a shorter message leaves no earlier value behind";
    EXPECT_TRUE(helper->lastArgs[2].IsEmpty());
    // Nothing else takes the helper out of the world after this test.
    Entity::Destroy(entity);
}

}  // namespace
