// The character core's per-frame steps that the update runs: the notice to known subjects, the
// focus on the tracked subject, the sight point, the reference stamp and transform, the trail
// of recent positions, the module value and a pending placement.

#include <cfloat>
#include <cmath>

#include "behaviour/behaviour_module.h"
#include "character/class/character.h"
#include "engine/actors/sight_world.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "options/spring_damper.h"
#include "world/handle_and_transform.h"

namespace {

// How fast the module value follows its target, per second.
constexpr float kModuleValueRate = 4.0f;
constexpr float kTicksToSeconds = 1.0f / 4294967296.0f;

// Told to a subject the character knows; the subject's handler decides what it makes of it.
constexpr uint64_t kKnownNotice = 0x99be141b61596a91;
// The named point an entity is seen at.
constexpr uint64_t kSightPointName = 0x48372f989dc9d75a;
constexpr int32_t kMaxNoticed = 64;

// The broadcast test: the entry is valid and its subject is in sight.
bool TellsSubject(const KnowledgeEntryBase* entry) {
    return entry->IsValid() && entry->IsSeen();
}

}  // namespace

void Character::BroadcastToKnownEntities(Character* character) {
    ActorKnowledge* knowledge = character->knowledge;
    if (knowledge == nullptr) return;
    // Chosen under the lock, told after it: a subject's handler may take its own knowledge's
    // lock, and two characters telling each other while holding their own could deadlock.
    EntityHandle subjects[kMaxNoticed];
    int32_t count = 0;
    {
        RwSharedHold hold(&knowledge->Lock);
        knowledge->VisitActiveEntries([&](KnowledgeEntryBase* entry) {
            if (!TellsSubject(entry)) return true;
            entry->GetSubjectHandle(&subjects[count]);
            return ++count < kMaxNoticed;
        });
    }
    const EntityHandle own = character->GetHandle();
    for (int32_t i = 0; i < count; ++i) {
        if (!subjects[i].IsLive()) continue;
        TypedValue reply;
        SendNamedMessage(&reply, subjects[i], kKnownNotice, own);
    }
}

void Character::UpdateSightPoint(Character* character) {
    Vec4 point;
    if (!Entity::GetNamedPoint(character, kSightPointName, &point)) return;
    character->sightPoint = point;
    character->sightStamp = NowOf(character);
}

bool Character::ApplyPlacement(Character* character, const Vec4* point) {
    const WorldEntity* target = character->placementTarget.ResolveAndTouch();
    if (target == nullptr) return false;
    const Vec4 position = point != nullptr ? *point
                                           : Transform::TransformPoint(&target->transform,
                                                                       character->control.placement.position);
    Transform::SetPosition(&character->transform, position);
    character->placementStamp = NowOf(character);
    return true;
}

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

float Character::SmoothModuleValue(Character* character, float target) {
    BehaviourModule* module = character->activeModule;
    float* value = module != nullptr ? &module->value : &character->moduleValueSmoothed;
    const EntityClock* clock = character->clock;
    const float dt = clock != nullptr ? static_cast<float>(clock->elapsed) * kTicksToSeconds : 0.0f;
    *value = SpringDamperStep(&character->moduleValueVelocity, value, &target, dt, kModuleValueRate);
    return *value;
}
