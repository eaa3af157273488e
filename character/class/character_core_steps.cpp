// The character core's per-frame steps that the update runs: the focus on the tracked subject,
// the reference stamp and transform, the trail of recent positions and the module value.

#include <cfloat>
#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/world/entity_now.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/spring_damper.h"
#include "world/handle_and_transform.h"

namespace {

// How fast the module value follows its target, per second.
constexpr float kModuleValueRate = 4.0f;
constexpr float kTicksToSeconds = 1.0f / 4294967296.0f;

float GroundDistance(const Vec4& a, const Vec4& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

void Character::UpdateFocusReference(Character* character) {
    character->focusReferencePoint = Vec4{};
    character->focusReferenceDirection = Vec4{};
    character->focusReferenceDistance = FLT_MAX;
    character->focusReferenceFlags &= static_cast<uint8_t>(~(kFocusReferenceSet | kFocusReferenceFromProbe));
    const KnowledgeEntryBase* record = GetTrackedKnowledgeRecord(character);
    if (record == nullptr) return;
    WorldEntity* subject = record->GetSubjectEntity();
    if (subject == nullptr) return;
    if (const Character* subjectCharacter = Character::Cast(subject)) {
        subjectCharacter->GetProbePosition(&character->focusReferencePoint);
        character->focusReferenceFlags |= kFocusReferenceFromProbe;
    } else {
        HandleAndTransform position;
        character->focusReferencePoint = record->GetPosition(&position)->transform.position;
    }
    character->focusReferenceFlags |= kFocusReferenceSet;
    character->focusReferenceDirection = character->focusReferencePoint - character->transform.position;
    character->focusReferenceDirection.w = 0.0f;
    character->focusReferenceDistance = Length3(character->focusReferenceDirection);
}

void Character::UpdateReferenceStamp(Character* character) {
    if (character->referenceStamp != kNeverTime) return;
    if ((character->latchFlags & kLatchSignBit) != 0 || !character->PassesReferenceTest()) return;
    character->referenceStamp = NowOf(character);
}

void Character::UpdateReferenceTransform(Character* character) {
    character->previousReferenceTransform = character->referenceTransform;
    Vec4 probe;
    character->referenceTransform.position = *character->GetProbePosition(&probe);
    character->referenceTransform.rotation = character->transform.rotation;
}

void Character::UpdatePositionTrail(Character* character) {
    const Vec4 position = character->transform.position;
    if (character->positionTrailCount > 0) {
        const float moved = GroundDistance(position, character->positionTrail[character->positionTrailHead]);
        if (moved < kTrailStep) return;
        if (moved <= kTrailReset) {
            character->positionTrailHead = (character->positionTrailHead + 1) % kTrailCapacity;
            character->positionTrail[character->positionTrailHead] = position;
            if (character->positionTrailCount < kTrailCapacity) ++character->positionTrailCount;
            return;
        }
    }
    character->positionTrailHead = 0;
    character->positionTrail[0] = position;
    character->positionTrailCount = 1;
}

float Character::SmoothModuleValue(Character* character, float target) {
    BehaviourModule* module = character->activeModule;
    float* value = module != nullptr ? &module->value : &character->moduleValueSmoothed;
    const EntityClock* clock = character->clock;
    const float dt = clock != nullptr ? static_cast<float>(clock->elapsed) * kTicksToSeconds : 0.0f;
    *value = SpringDamperStep(&character->moduleValueVelocity, value, &target, dt, kModuleValueRate);
    return *value;
}
