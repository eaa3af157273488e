// The small answers a variant-A character gives the engine: its owned objects' frame step, the
// definition byte, the slot-4 notification, its keyed values, the debug cue hook, the script-id
// flag, the facing axis, its animation set, its animation parameters and its record source.

#include <cmath>
#include <cstdio>
#include <string>

#include "character/class/character_component_table.h"
#include "character/variants/character_variants.h"
#include "engine/animation/animation.h"
#include "engine/core/debug_switch.h"
#include "engine/core/feature_flags.h"
#include "engine/data/keyed_vector.h"
#include "engine/navigation/movement_body.h"

namespace {

// The locomotion record's first float once the slow-start feature binds the animation set.
constexpr float kSlowStartLocomotion = 0.46f;
// The share of the character's speed its movement body moves it at under the slow start.
constexpr float kSlowStartBodySpeed = 0.46f;
// The animation parameters: the name the stem is formatted into, the two parameters named from
// the stem and the value each starts with.
constexpr const char* kParameterFormat = "%s_cue_set";
constexpr const char* kParameterSuffixes[2] = {"_cue_ready", "_cue_hold"};
constexpr float kParameterDefaults[2] = {1.0f, 0.0f};
constexpr size_t kFormattedLength = 128;

CharacterVariantA::Counts& VariantCounts() {
    return CharacterVariantA::GetCounts();
}

}  // namespace

void CharacterVariantA::UpdateOwnedObjects(int32_t a, int32_t b, int32_t c) {
    if (cuePlayer != nullptr && CuePlayer::Notify(cuePlayer, a, b, c))
        VariantCounts().cuesLetGo.fetch_add(1, std::memory_order_relaxed);
    Character::UpdateOwnedObjects(a, b, c);
    VariantCounts().ownedObjectSteps.fetch_add(1, std::memory_order_relaxed);
}

bool CharacterVariantA::TestDefinitionByte169() const {
    if (pendingModuleIndex == kDefinitionByteModule) return true;
    return Character::TestDefinitionByte169();
}

bool CharacterVariantA::NotifyComponentSlot4(uint64_t a, uint64_t b, uint64_t c) {
    const ComponentTable* table = GetComponentTable();
    if (table != nullptr) {
        if (auto* component = dynamic_cast<TableComponent*>(ComponentTable::Get(table, 4)))
            component->OnTableEvent(a, b, c);
    }
    return true;
}

bool CharacterVariantA::RefreshKeyedValues(int32_t a, const void* p, const void* q) {
    if (!Character::RefreshKeyedValues(a, p, q)) return false;
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(&factTable, &result, &kRefreshedValueKey, TypedValue::MakeBool(true));
    VariantCounts().keyedRefreshes.fetch_add(1, std::memory_order_relaxed);
    return true;
}

void CharacterVariantA::DebugCueHook(const void* /*context*/, uint64_t value) {
    if (cuePlayer == nullptr || !DebugSwitch::RunsFor(id)) return;
    CuePlayer::DebugHook(cuePlayer, value);
}

void CharacterVariantA::SetStatusBit2FromScriptId() {
    worldFlags =
        static_cast<uint8_t>((worldFlags & ~kScriptIdBit) | ((scriptId & 1) != 0 ? kScriptIdBit : 0));
}

Vec4* CharacterVariantA::GetFacingAxis(Vec4* out, int32_t mode, int32_t arg) const {
    if (mode != 0) return Character::GetFacingAxis(out, mode, arg);
    return GetFacingAxis(this, out, mode);
}

void CharacterVariantA::BindAnimationSet(SpawnResult* out) {
    Character::BindAnimationSet(out);
    if (out->code > 0 || !IsFeatureOn(kSlowStartFeature)) return;
    if (auto* body = static_cast<MovementBody*>(movementBody)) {
        Vec4 velocity;
        GetVelocity(&velocity);
        const float speed =
            std::sqrt(velocity.x * velocity.x + velocity.y * velocity.y + velocity.z * velocity.z);
        MovementBody::ApplySpeed(body, &body->speedParameter, speed, kSlowStartBodySpeed);
    }
    locomotionRecord.values[0] = kSlowStartLocomotion;
}

void CharacterVariantA::BindAnimationParameters(SpawnResult* out, AnimationComponent* node, int32_t /*a*/) {
    *out = SpawnResult{};
    const std::string stem = GetParameterNameStem();
    char name[kFormattedLength];
    std::snprintf(name, sizeof(name), kParameterFormat, stem.c_str());
    // The node keeps the name for this character's script id, with or without a parameter table.
    AnimationComponent::SetOverrideValue(node, HashName64(name), scriptId);
    if (AnimationComponent::GetParameterBlock(node) == nullptr) {
        out->code = kNoParameterTable;
        return;
    }
    for (int32_t i = 0; i < 2; ++i) {
        AnimParameter* parameter =
            AnimationComponent::AddParameter(node, HashName64((stem + kParameterSuffixes[i]).c_str()));
        if (parameter != nullptr) AnimParameter::SetFloat(parameter, kParameterDefaults[i], 0.0f, 0);
    }
    VariantCounts().parameterBindings.fetch_add(1, std::memory_order_relaxed);
}

void CharacterVariantA::FillRecordSource(RecordSource* record, uint64_t a, uint64_t b) {
    Character::FillRecordSource(record, a, b);
    if (record != nullptr) record->kind = kRecordSourceKind;
}
