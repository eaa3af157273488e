// What behaviour modules read of the character beside its core accessors: its point of
// interest, its stances, its mode code and fallback point, its behaviour reference and
// settings record.

#include "character/class/behaviour_settings.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "engine/world/messages.h"
#include "knowledge/entries/knowledge_entry_base.h"

namespace {

// Within this many metres of its held point the character stands at it.
constexpr float kPointStanceRange = 1.0f;
// How far ahead of the character its fallback point lies (metres).
constexpr float kFallbackDistance = 2.0f;
constexpr uint64_t kReferenceChangedMessage = 0x26529d7496dedb8e;

Vec4 WorldPositionOf(const Character* character) {
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    return world.position;
}

}  // namespace

Vec4 Character::GetPointOfInterest(const Character* character) {
    const KnowledgeEntryBase* record = GetPrimaryKnowledgeRecord(character);
    if (record == nullptr || !record->HasPosition()) return WorldPositionOf(character);
    HandleAndTransform place;
    return record->GetPosition(&place)->transform.position;
}

bool Character::IsInPointStance(const Character* character) {
    return IsInteractionPointInRange(character, kPointStanceRange);
}

int32_t* Character::GetModeCodeFor(const Character* character, int32_t* out, int32_t /*zero*/,
                                   const void* /*request*/) {
    *out = character->modeCode;
    return out;
}

Vec4 Character::GetFallbackPoint(const Character* character) {
    Transform world;
    Transform::GetWorld(&character->transform, &world);
    return world.position + Transform::Forward(&world) * kFallbackDistance;
}

void Character::SetBehaviourReference(Character* character, EngineObject* object, uint64_t key,
                                      int32_t index) {
    BehaviourStateRecord* record = character->behaviourState;
    if (record == nullptr) return;
    if (record->referenceObject == object && record->referenceKey == key && record->referenceIndex == index)
        return;
    record->referenceObject = object;
    record->referenceKey = key;
    record->referenceIndex = index;
    record->flags &= ~1u;
    TypedValue reply;
    SendNamedMessage(&reply, character->GetHandle(), kReferenceChangedMessage, EntityHandle{},
                     TypedValue::MakeKey(reinterpret_cast<uintptr_t>(object), 2), TypedValue::MakeKey(key, 7),
                     TypedValue::MakeKey(static_cast<uint64_t>(static_cast<int64_t>(index)), 2));
}
