// The instances a character makes from its keyed templates, made again while the world
// refuses them, and the character's leaving of the coordinator registry.

#include "character/class/character.h"
#include "engine/core/phase_result.h"
#include "engine/world/instance_creation.h"
#include "navigation/tuning_record.h"

namespace {

constexpr int32_t kMaximumAttempts = 12;
// The world's stricter test applies to the first attempts of a maker.
constexpr int32_t kStrictAttempts = 6;
constexpr uint8_t kRetryBit = 0x04;  // the tuning record's instance flags

}  // namespace

PhaseResult* Character::CreateInstanceWithRetries(PhaseResult* out, const InstanceDescription* description,
                                                  uint64_t key) {
    const InstanceDefinition* definition = InstanceCreation::FindDefinition(key);
    const InstanceTemplate instanceTemplate =
        definition != nullptr ? definition->instanceTemplate : InstanceTemplate{};
    for (int32_t attempt = 0; attempt < kMaximumAttempts; ++attempt) {
        const CreatedInstance made =
            description != nullptr && description->record != nullptr
                ? InstanceCreation::FromRecord(*description->record, instanceTemplate, description->data)
                : InstanceCreation::FromSource(GetInstanceSource(), instanceAttempts, instanceVariant,
                                               instanceTemplate);
        if (tuningRecord == nullptr || (tuningRecord->instanceFlags & kRetryBit) == 0) break;
        if (InstanceCreation::WorldAccepts(made, attempt < kStrictAttempts)) break;
        ++instanceAttempts;
    }
    InstanceCreation::Finish();
    *out = PhaseResult{};
    return out;
}

void Character::Unregister(Character* character) {
    LeaveCoordinator(character);
}

uint64_t* Character::ToKindHash(uint64_t* out, int32_t value) {
    *out = EnumToNameHash(value);
    return out;
}
