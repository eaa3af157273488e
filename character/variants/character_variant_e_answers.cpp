// Variant E's answers to the engine: its stance profile, its animation flags and the
// parameters it binds, and the small stamps and values behaviour modules read.

#include <cstdio>
#include <string>

#include "character/variants/character_variants.h"
#include "character/variants/presence_stamping.h"
#include "engine/animation/animation.h"
#include "engine/animation/stance_profiles.h"
#include "engine/data/global_switch.h"
#include "engine/world/entity_state.h"

namespace {

// Longer names are cut to 127 characters by snprintf, and the hash is then taken from the cut
// name.
constexpr size_t kNameLength = 128;
// Format A names a flag, format B a state; the rest are the stem and a suffix.
constexpr const char* kFormatA = "%s_flag_%s";
constexpr const char* kFormatB = "%s_state_%s";
constexpr const char* kPlainFormat = "%s%s";
constexpr const char* kBindFormat = "%s_cue_set";
constexpr int32_t kStanceWordSkipped = 25;
constexpr uint64_t kTuningFeatureBit = uint64_t{1} << 10;
constexpr uint64_t kFeatureBit32 = uint64_t{1} << 32;

// One row of the binding table: the format and text build the parameter's name, and value is what
// it is set to when bound.
struct BoundParameter {
    const char* format;
    const char* text;
    float value;
};
// The nine parameters in the order they are set; the ninth's text depends on the kind.
constexpr BoundParameter kBoundParameters[8] = {
    {kPlainFormat, "_cue_ready", 0.0f}, {kPlainFormat, "_cue_alert", 1.0f}, {kFormatB, "alert", 0.0f},
    {kPlainFormat, "_cue_turn", 0.0f},  {kPlainFormat, "_cue_hold", 0.0f},  {kPlainFormat, "_cue_idle", 1.0f},
    {kPlainFormat, "_cue_move", 1.0f},  {kFormatA, "visible", 1.0f},
};
// Indexed by whether kindId equals kAlternateKind: 0 for the default text, 1 for the alternate.
constexpr const char* kLastTexts[2] = {"_cue_default", "_cue_alternate"};

// With a stem of "abc", format A and the text "visible" the name is "abc_flag_visible", and its
// 64-bit hash is the lookup key. Binding and lookup both come through here, so their names agree.
uint64_t ParameterName(const CharacterVariantE* character, const char* format, const char* text) {
    char name[kNameLength];
    std::snprintf(name, sizeof(name), format, character->GetParameterNameStem(), text);
    return HashName64(name);
}

// Looks a parameter up without adding it, so null means either that there is no parameter block or
// that the name is not there.
AnimParameter* FlagParameter(const CharacterVariantE* character, const char* format, const char* text) {
    AnimationComponent* animation = Entity::GetAnimationComponent(character);
    if (AnimationComponent::GetParameterBlock(animation) == nullptr) return nullptr;
    return AnimationComponent::FindParameter(animation, ParameterName(character, format, text));
}

void SetBound(AnimationComponent* node, uint64_t name, float value) {
    if (AnimParameter* parameter = AnimationComponent::AddParameter(node, name))
        AnimParameter::SetFloat(parameter, value, 0.0f, 0);
}

}  // namespace

// Selects a profile by stance and item class and copies its words into the character. The result
// reports a missing profile source, but a source with no matching profile leaves the old words in
// place and the result cleared.
void CharacterVariantE::RefreshStanceProfile(SpawnResult* out, bool useItemStance) {
    *out = SpawnResult{};
    ProfileSource* source = Entity::GetProfileSource(this);
    if (source == nullptr) {
        out->code = kNoProfileSource;
        return;
    }
    const int32_t stance = useItemStance ? DecideItemStance(this) : static_cast<int32_t>(GetStanceValue());
    const StanceProfile* profile =
        ProfileSource::Select(source, profileKey, kProfileSet, CurrentItemClass(this, stance));
    if (profile == nullptr) return;
    // This class keeps its own block word 25: the shared copy would write profile word 13 there.
    const uint64_t kept = stanceProfile[kStanceWordSkipped];
    // The saved word must be read before this copy and written back after it, or the character's
    // own value is lost.
    CopyStanceProfileWords(*profile, this);
    stanceProfile[kStanceWordSkipped] = kept;
}

// An absent parameter reads the same as one set to zero.
bool CharacterVariantE::HasAnimationFlag(const char* name) const {
    const AnimParameter* parameter = FlagParameter(this, kFormatA, name);
    return parameter != nullptr && parameter->value != 0.0f;
}

// Does nothing if the parameter is absent; clearing a flag never creates it.
void CharacterVariantE::ClearAnimationFlag(const char* name) {
    if (AnimParameter* parameter = FlagParameter(this, kFormatA, name))
        AnimParameter::SetFloat(parameter, 0.0f, 0.0f, 0);
}

void CharacterVariantE::ClearAnimationFlagB(const char* name) {
    if (AnimParameter* parameter = FlagParameter(this, kFormatB, name))
        AnimParameter::SetFloat(parameter, 0.0f, 0.0f, 0);
}

void CharacterVariantE::BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t /*a*/) {
    *out = SpawnResult{};
    char name[kNameLength];
    std::snprintf(name, sizeof(name), kBindFormat, GetParameterNameStem());
    // Set before the block check, so the override is in place even when the method goes on to
    // report kNoParameterTable.
    AnimationComponent::SetOverrideValue(node, HashName64(name), scriptId);
    if (AnimationComponent::GetParameterBlock(node) == nullptr) {
        out->code = kNoParameterTable;
        return;
    }
    // These rows give starting values and overwrite what the parameters held, so binding again
    // resets flags such as "visible" to 1.
    for (const BoundParameter& bound : kBoundParameters)
        SetBound(node, ParameterName(this, bound.format, bound.text), bound.value);
    const char* last = kLastTexts[kindId == kAlternateKind ? 1 : 0];
    SetBound(node, ParameterName(this, kPlainFormat, last), 1.0f);
}

bool CharacterVariantE::IsTuningFlagActive(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const {
    // All three must hold: the switch on, the action gate closed and bit 10 of the feature word
    // set. An open gate turns the answer to false.
    return GlobalSwitches::IsOn(kTuningSwitch) && !ActionGate() && (featureWord & kTuningFeatureBit) != 0;
}

bool CharacterVariantE::IsFlagB0WithFeature() const {
    return (variantFlagsB & 0x01) != 0 && (featureWord & kFeatureBit32) != 0;
}
