/*
 * Checks one effect toggle entity through the engine calls that reach it: registry lookup,
 * creation, spawning, messages, the startup text and relocation. The fixture resets the world and
 * the animation layers, which are global state, so counts start from zero in its tests. Entities
 * come either from the spawn path, which gives them a handle that messages can use, or straight
 * from Create, where the test itself ends their life. The last test stands apart from the fixture
 * and reads a log that the class set writes while it is instantiated.
 */
#include "entities/types/effect_toggle_entity.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/animation/anim_layer_node.h"
#include "engine/animation/anim_play_request.h"
#include "engine/effects/display_effects.h"
#include "engine/startup/class_set_bases.h"
#include "engine/startup/startup_texts.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

class EffectToggleTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        AnimLayers::Reset();
    }
    void TearDown() override {
        // The bytes are global and the startup text test leaves its last pattern {0, 0, 1} in
        // them, so they are cleared for whichever test runs next.
        for (uint8_t& byte : g_startupTextBytes) byte = 0;
        ResetWorldState();
    }
};

TEST_F(EffectToggleTest, RegistersUnderItsHashWithItsParentAndSizeWord) {
    const ClassDescriptor* found = TypeRegistry::Find(EffectToggleEntity::kTypeHash);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->parentHash, EffectToggleBase::kTypeHash);
    EXPECT_EQ(found->registrationWord, EffectToggleEntity::kSizeWord);
    EXPECT_EQ(EffectToggleEntity::GetStaticDescriptor(), &EffectToggleEntity::descriptor);
}

TEST_F(EffectToggleTest, CreateWithAPlaceBuildsThereWithoutAllocating) {
    // The place must be aligned to 32 bytes, the same alignment the relocation test passes when it
    // frees an allocated entity.
    alignas(32) unsigned char place[sizeof(EffectToggleEntity)];
    void* made = EffectToggleEntity::Create(nullptr, place);
    ASSERT_EQ(made, place);
    auto* entity = EffectToggleEntity::Cast(static_cast<WorldEntity*>(made));
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->link, nullptr);
    EXPECT_EQ(EffectToggleEntity::CastAny(made), entity);
    EXPECT_EQ(EffectToggleEntity::Cast(nullptr), nullptr);
    // The storage is a stack array, so the destructor is called by hand and no memory is freed.
    entity->~EffectToggleEntity();
}

TEST_F(EffectToggleTest, OnlyItsMessageSwitchesTheEffectsOffAndOtherMessagesReachTheBase) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, EffectToggleEntity::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    // Set after Init, so Init cannot overwrite it. The layer count checked below needs the
    // animation component.
    params.parameters.animationComponent = 1;
    auto* entity = EffectToggleEntity::Cast(SpawnEntity(&params));
    ASSERT_NE(entity, nullptr);
    entity->SetEffects(true);
    // A clip request is the base's: it plays on the prop's animation, the effects stay on.
    AnimPlayRequest request;
    AnimPlayRequest::Init(&request, 0xc1, 0);
    TypedValue result;
    SendNamedMessage(&result, entity->GetHandle(), kAnimPlayMessage, EntityHandle{},
                     TypedValue::MakePointer(&request, ValueTag::MessageRecord));
    EXPECT_EQ(AnimLayers::Count(Entity::GetAnimationComponent(entity)), 1);
    EXPECT_TRUE(Entity::IsDisplayEffectOn(entity, EffectToggleEntity::kFirstEffect));
    EXPECT_TRUE(Entity::IsDisplayEffectOn(entity, EffectToggleEntity::kSecondEffect));
    NamedMessage off;
    // This message goes straight to the entity's handler, while the clip request above went
    // through its handle. One message clears both effects.
    off.id = EffectToggleEntity::kEffectsOff;
    entity->HandleMessage(&off);
    EXPECT_FALSE(Entity::IsDisplayEffectOn(entity, EffectToggleEntity::kFirstEffect));
    EXPECT_FALSE(Entity::IsDisplayEffectOn(entity, EffectToggleEntity::kSecondEffect));
    // The entity serves as its own stored object: the argument alone decides whether GetObjectB
    // returns it or null.
    entity->objectB = entity;
    EXPECT_EQ(entity->GetObjectB(true), nullptr);
    EXPECT_EQ(entity->GetObjectB(false), entity);
    // What it showed goes with it: an entity made later at its address shows nothing.
    entity->SetEffects(true);
    const void* address = entity;
    Entity::Destroy(entity);
    EXPECT_FALSE(Entity::IsDisplayEffectOn(static_cast<const WorldEntity*>(address),
                                           EffectToggleEntity::kFirstEffect));
}

TEST_F(EffectToggleTest, TheStartupTextIsChosenByTheFirstOfThreeBytesSet) {
    StartupTexts::Source saved = nullptr;
    StartupTexts::SetSource([](int32_t index) -> const char* {
        // The text spells its index, so a wrong choice shows in the failure output.
        static const char* const kTexts[3] = {"zero", "one", "two"};
        return kTexts[index];
    });
    struct Case {
        uint8_t bytes[3];
        const char* text;
    };
    // With no byte set the choice falls back to index 0, the same as when the first byte is set.
    // In {0, 1, 1} the second byte wins over the third, which gives "one".
    const Case cases[] = {{{0, 0, 0}, "zero"}, {{1, 1, 1}, "zero"}, {{0, 1, 1}, "one"}, {{0, 0, 1}, "two"}};
    for (const Case& c : cases) {
        for (int32_t i = 0; i < 3; ++i) g_startupTextBytes[i] = c.bytes[i];
        EXPECT_STREQ(EffectToggleEntity::GetStartupText(), c.text);
    }
    StartupTexts::SetSource(saved);
}

TEST_F(EffectToggleTest, RelocationMovesTheLinkOnlyWhenItPointsIntoTheOldBlock) {
    auto* entity = static_cast<EffectToggleEntity*>(EffectToggleEntity::Create(nullptr, nullptr));
    ASSERT_NE(entity, nullptr);
    alignas(32) unsigned char moved[sizeof(EffectToggleEntity)];
    // The link points at a field inside the entity itself. A plain byte copy would leave it aimed
    // at the old block, so relocation has to shift it by the distance between the blocks.
    entity->link = &entity->valueC;
    auto* copy = static_cast<EffectToggleEntity*>(RelocateEntity(entity, sizeof(EffectToggleEntity), moved));
    EXPECT_EQ(copy->link, &copy->valueC);
    copy->~EffectToggleEntity();
    // The object now lives in the copy, which was destroyed above, so the old block is returned as
    // raw memory with the size and alignment of its allocation.
    MemFreeAligned(entity, sizeof(EffectToggleEntity), 32);
}

TEST(ClassSet, ItsStepsRunInOrderAndItsObjectsAreBuiltInOrderAndTakenDownInReverse) {
    ClassSetLog::Reset();
    // Read first because the count may already be above zero; only the rise by one is checked.
    const int32_t before = ClassSetInstantiations();
    InstantiateClassSet();
    const std::vector<ClassSetLog::Entry> log = ClassSetLog::Entries();
    // Four steps, 21 constructions and 21 destructions make 46 entries. This must stop the test on
    // failure, since the loops below index by those numbers.
    ASSERT_EQ(log.size(), 4u + 21u + 21u);
    for (int32_t step = 0; step < 4; ++step) {
        EXPECT_EQ(log[step].kind, ClassSetLog::Entry::kStep);
        EXPECT_EQ(log[step].slot, step);
    }
    for (int32_t slot = 1; slot <= 21; ++slot) {
        // Slot 1 is built at entry 4 and slot 21 at entry 24. Counting from the end, slot 21 goes
        // at entry 25 and slot 1 at entry 45, the last.
        const ClassSetLog::Entry& built = log[3 + slot];
        const ClassSetLog::Entry& gone = log[log.size() - slot];
        EXPECT_EQ(built.kind, ClassSetLog::Entry::kConstructed);
        EXPECT_EQ(built.slot, slot);
        EXPECT_EQ(gone.kind, ClassSetLog::Entry::kDestroyed);
        EXPECT_EQ(gone.slot, slot) << "taken down in reverse";
    }
    EXPECT_EQ(ClassSetLog::Live(), 0) << "none survives";
    EXPECT_EQ(ClassSetInstantiations(), before + 1);
}

}  // namespace
