/*
 * Checks two static helpers of the variant at their limits: gathering nearby entities by kind, and
 * testing a location against the excluded ones. The character is built directly and not spawned,
 * so the fixture supplies its clock and components by hand. An entity registered by a test sits in
 * a shared registry and is forgotten before the test ends.
 */
#include <gtest/gtest.h>

#include "character/class/character_component_table.h"
#include "character/core/interactive_entity.h"
#include "character/variants/character_variants.h"
#include "components/character_component22.h"
#include "engine/actors/component_table.h"
#include "engine/core/assert.h"
#include "engine/core/random.h"
#include "engine/world/location_ref.h"

namespace {

// Whole seconds sit above 32 fraction bits, so 1 becomes 0x100000000.
GameTime Seconds(int64_t s) {
    return GameTime{s} << 32;
}

// A variant-E character on a manual clock with its slot-22 action component.
class VariantETimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        character_.clock = &clock_;
        if (character_.componentTable == nullptr)
            character_.componentTable = CharacterComponentTable::Create();
        actions_ = CharacterComponent22::Create(&character_);
        ComponentTable::Set(character_.componentTable, 22, actions_);
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Seconds(10000), 0};
    // Declared after the clock it points to, so it is destroyed first.
    CharacterVariantE character_;
    CharacterComponent22* actions_ = nullptr;
};

// The entity of kind 31 lies 1 away, well within 5. Kind 30 finds nothing because it does not
// match, 32 and -1 because they lie outside the range.
TEST_F(VariantETimingTest, GatheringTakesKinds0To31AndNoneBeyond) {
    InteractiveEntity near31;
    near31.kind = 31;
    near31.position = Vec4{1.0f, 0.0f, 0.0f, 1.0f};
    InteractiveEntity::Register(&near31);
    InteractiveEntity* found[4] = {};
    const Vec4 centre{0.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(CharacterVariantE::GatherNearbyEntities(&character_, centre, 5.0f, 31, found, 4), 1);
    EXPECT_EQ(found[0], &near31);
    for (int32_t kind : {32, -1, 30})
        EXPECT_EQ(CharacterVariantE::GatherNearbyEntities(&character_, centre, 5.0f, kind, found, 4), 0)
            << kind;
    InteractiveEntity::Forget(&near31);
}

TEST_F(VariantETimingTest, ALocationWithinHalfAMetreOfAnyKeptOutLocationIsExcluded) {
    character_.excludedLocations[0] = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    character_.excludedLocations[1] = Vec4{8.0f, 0.0f, 0.0f, 1.0f};
    character_.excludedCount = 2;
    const struct {
        float x;
        // The limit is inclusive: 2.5 is exactly 0.5 from the first location and excluded, 2.51 is
        // not. At 8.3 only the second location is near.
        bool excluded;
    } cases[] = {{2.0f, true}, {2.5f, true}, {2.51f, false}, {8.3f, true}, {5.0f, false}};
    for (const auto& k : cases)
        EXPECT_EQ(
            CharacterVariantE::IsLocationExcluded(&character_, LocationRef::At(Vec4{k.x, 0.0f, 0.0f, 1.0f})),
            k.excluded)
            << k.x;
    character_.excludedCount = 1;
    EXPECT_FALSE(
        CharacterVariantE::IsLocationExcluded(&character_, LocationRef::At(Vec4{8.0f, 0.0f, 0.0f, 1.0f})))
        << "only the kept count is read";
}

}  // namespace
