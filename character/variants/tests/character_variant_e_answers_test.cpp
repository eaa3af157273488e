/*
 * Checks how a variant-E character copies a filed stance profile into its own block, and how it
 * binds, reads and clears named animation parameters. Parameter names are built from a stem the
 * character supplies, so the tests use a subclass with a fixed one. The profile, the entity state
 * and the switch are filed outside the character and looked up by key, so each must be filed
 * before the call that reads it and removed again afterwards.
 */
#include <gtest/gtest.h>

#include <tuple>

#include "character/variants/tests/variant_e_test_scene.h"
#include "engine/animation/animation.h"
#include "engine/animation/stance_profiles.h"
#include "engine/data/global_switch.h"
#include "engine/world/entity_state.h"

namespace {

class StemmedVariantE : public CharacterVariantE {
public:
    // The stem is put in front of each parameter name, so "guard" turns the flag "visible" into
    // "guard_flag_visible".
    const char* GetParameterNameStem() const override { return "guard"; }
};

class VariantEAnswersTest : public ::testing::Test {
protected:
    // Entity state is filed by the character's address and profiles by key, both outside this
    // object. Without the cleanup a later test could find entries left by this one.
    void TearDown() override {
        Entity::ForgetState(&character_);
        StanceProfiles::Reset();
    }

    ScopedAssertThrow assertThrow_;
    StemmedVariantE character_;
};

// A missing parameter reads as -1, which cannot be mistaken for a bound one because binding writes
// only 0 or 1 here.
float ValueOf(AnimationComponent* node, const char* name) {
    const AnimParameter* parameter = AnimationComponent::FindParameter(node, HashName64(name));
    return parameter != nullptr ? parameter->value : -1.0f;
}

TEST_F(VariantEAnswersTest, TheStanceProfileIsCopiedAsVariantAsButWord25IsKept) {
    SpawnResult result;
    // With no profile source attached the refresh reports a code instead of copying; the source
    // has to exist before the second call can succeed.
    character_.RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, CharacterVariantE::kNoProfileSource);

    ASSERT_NE(Entity::CreateProfileSource(&character_), nullptr);
    constexpr uint64_t kProfileKey = 0x5ca7000000000e01;
    character_.profileKey = kProfileKey;
    // Filling the block with 7 makes the words that the copy leaves alone recognisable.
    for (uint64_t& word : character_.stanceProfile) word = 7;
    StanceProfile profile{};
    // Profile word n holds 100 + n, so an expected value names its origin: 109 in block word 0
    // came from profile word 9. The flags arrive in block word 22 as 0x55, and some words, such as
    // 0 and 4, are not copied at all.
    for (int32_t i = 0; i < StanceProfile::kWordCount; ++i) profile.words[i] = 100 + i;
    profile.flags = 0x55;
    StanceProfiles::File(kProfileKey, CharacterVariantE::kProfileSet, 0, profile);
    character_.RefreshStanceProfile(&result, false);
    EXPECT_EQ(result.code, 0);
    // Block word -> what it holds (7: left as it was, word 25 included).
    const uint64_t expected[Character::kStanceProfileWords] = {
        109, 110, 7,   7,   7,   107, 108, 7,    7, 105, 106, 7, 7, 101, 102,
        7,   115, 116, 117, 118, 119, 7,   0x55, 7, 103, 7,   7, 7, 112};
    for (int32_t i = 0; i < Character::kStanceProfileWords; ++i)
        EXPECT_EQ(character_.stanceProfile[i], expected[i]) << "block word " << i;
}

TEST_F(VariantEAnswersTest, BindingSetsTheNineParametersAndTheFlagsReadAndClearThem) {
    SpawnResult result;
    character_.scriptId = 0x5e5e;
    // Binding to a null node must report the missing table and still leave the character usable:
    // reading a flag answers false, and clearing one simply returns.
    character_.BindAnimationParameters(&result, nullptr, 0);
    EXPECT_EQ(result.code, CharacterVariantE::kNoParameterTable);
    EXPECT_FALSE(character_.HasAnimationFlag("visible")) << "no parameter table";
    character_.ClearAnimationFlag("visible");

    AnimationComponent* node = Entity::CreateAnimationComponent(&character_);
    ASSERT_NE(AnimationComponent::GetParameterBlock(node), nullptr);
    character_.BindAnimationParameters(&result, node, 0);
    EXPECT_EQ(result.code, 0);
    uint64_t registered = 0;
    // The script id is a 64-bit value, so it is stored as an override under the hashed name and
    // not as a float parameter like the nine below.
    EXPECT_TRUE(AnimationComponent::GetOverrideValue(node, HashName64("guard_cue_set"), &registered));
    EXPECT_EQ(registered, 0x5e5eu);
    const struct {
        const char* name;
        float value;
    } bound[] = {{"guard_cue_ready", 0}, {"guard_cue_alert", 1},    {"guard_state_alert", 0},
                 {"guard_cue_turn", 0},  {"guard_cue_hold", 0},     {"guard_cue_idle", 1},
                 {"guard_cue_move", 1},  {"guard_flag_visible", 1}, {"guard_cue_default", 1}};
    for (const auto& k : bound) EXPECT_FLOAT_EQ(ValueOf(node, k.name), k.value) << k.name;
    // The kind decides between "default" and "alternate" at binding time, so changing kindId has
    // an effect only after binding again, as at the end of this test.
    EXPECT_EQ(ValueOf(node, "guard_cue_alternate"), -1.0f) << "only one of the two last texts";

    EXPECT_TRUE(character_.HasAnimationFlag("visible"));
    character_.ClearAnimationFlag("visible");
    EXPECT_FALSE(character_.HasAnimationFlag("visible"));
    // The state parameter is raised to 1 by hand to separate the two name families. The flag query
    // looks under "guard_flag_" and misses it, while the B form of clearing works on
    // "guard_state_" and resets it to 0.
    AnimParameter::SetFloat(AnimationComponent::FindParameter(node, HashName64("guard_state_alert")), 1.0f,
                            0.0f, 0);
    EXPECT_FALSE(character_.HasAnimationFlag("alert")) << "a state is not a flag";
    character_.ClearAnimationFlagB("alert");
    EXPECT_FLOAT_EQ(ValueOf(node, "guard_state_alert"), 0.0f);

    character_.kindId = CharacterVariantE::kAlternateKind;
    character_.BindAnimationParameters(&result, node, 0);
    EXPECT_FLOAT_EQ(ValueOf(node, "guard_cue_alternate"), 1.0f);
}

TEST_F(VariantEAnswersTest, TheTuningFlagNeedsTheSwitchAndFeatureBit10) {
    GlobalSwitch on{1};
    constexpr uint64_t kBit10 = uint64_t{1} << 10;
    // The first case has both conditions and passes; each of the others lacks exactly one, so
    // neither the switch nor bit 10 is enough alone.
    for (const auto& [filed, feature, expected] :
         {std::tuple{true, kBit10, true}, std::tuple{false, kBit10, false},
          std::tuple{true, uint64_t{0}, false}}) {
        if (filed) NameRegistry::Register(CharacterVariantE::kTuningSwitch, &on);
        character_.featureWord = feature;
        EXPECT_EQ(character_.IsTuningFlagActive(0, 0, 0), expected) << filed << " " << feature;
        // The registry holds a pointer to a local switch, and the next case may need it absent, so
        // the name is removed in each round.
        NameRegistry::Unregister(CharacterVariantE::kTuningSwitch);
    }

    character_.variantFlagsB = 0x01;
    // The feature word is 64 bits wide, so the 1 is widened before shifting; bit 32 does not exist
    // in a 32-bit int.
    character_.featureWord = uint64_t{1} << 32;
    EXPECT_TRUE(character_.IsFlagB0WithFeature());
    character_.featureWord = 0;
    EXPECT_FALSE(character_.IsFlagB0WithFeature());
}

}  // namespace
