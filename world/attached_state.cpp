/*
 * Answers type questions about entities by testing class bits in their TypeRecords. The
 * attached-state casts share one helper, and the handle overloads resolve first and then take the
 * entity path, so a stale handle ends as a null entity. IsKindOf tests the entity's own record
 * instead of the attached state's.
 */
#include "world/attached_state.h"

#include "character/class/character_snapshot.h"

namespace {

// The attached object when it exists, reports itself valid and carries the target's bit.
AttachedState* CastAttached(const WorldEntity* entity, const TypeRecord* target) {
    if (entity == nullptr) return nullptr;
    AttachedState* state = entity->attachedState;
    if (state == nullptr || !state->IsValid()) return nullptr;
    // Bit 0 is never handed out: a target that was never registered matches nothing.
    if (target == nullptr || target->bitIndex == 0) return nullptr;
    // A derived class passes too if its record also carries the target's bit; the static_cast in
    // the callers relies on this test.
    if (state->typeRecord == nullptr || !state->typeRecord->HasBit(target->bitIndex)) return nullptr;
    return state;
}

}  // namespace

CharacterSnapshot* GetAttachedSnapshot(const WorldEntity* entity) {
    return static_cast<CharacterSnapshot*>(CastAttached(entity, CharacterSnapshot::StaticType()));
}

CharacterSnapshot* GetAttachedSnapshot(const EntityHandle& handle) {
    return GetAttachedSnapshot(handle.Resolve());
}

AttachedStateB* GetAttachedStateB(const WorldEntity* entity) {
    return static_cast<AttachedStateB*>(CastAttached(entity, AttachedStateB::StaticType()));
}

AttachedStateB* GetAttachedStateB(const EntityHandle& handle) {
    return GetAttachedStateB(handle.Resolve());
}

bool IsKindOf(const EntityHandle& handle, const TypeRecord* type) {
    const WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || type == nullptr || type->bitIndex == 0 || entity->typeRecord == nullptr)
        return false;
    return entity->typeRecord->HasBit(type->bitIndex);
}

// An unknown hash stops at the null descriptor, before RecordOf is asked for its record.
bool IsKindOf(const EntityHandle& handle, uint64_t typeHash) {
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    return descriptor != nullptr && IsKindOf(handle, TypeRegistry::RecordOf(descriptor));
}

// The word is written in either case, so a stale handle overwrites an old id with 0.
uint64_t* GetSecondId(const EntityHandle& handle, uint64_t* out) {
    const WorldEntity* entity = handle.Resolve();
    *out = entity != nullptr ? entity->scriptId : 0;
    return out;
}

EntityHandle* CopyHandle(const EntityHandle* source, EntityHandle* destination) {
    *destination = *source;
    return destination;
}

uint64_t* ClearWord(uint64_t* out) {
    *out = 0;
    return out;
}

int32_t* IndexNone(int32_t* out) {
    *out = -1;
    return out;
}

ScaleRecord* ScaleRecord::Init(ScaleRecord* record) {
    *record = {0, 0, 1.0f};
    return record;
}

// The guard must hold its lock shared, since UnlockShared is what gives it back; no destructor
// does this, so the holder calls Release itself.
void ScopedLockGuard::Release(ScopedLockGuard* guard) {
    if (guard->lock == nullptr) return;
    guard->lock->UnlockShared();
    // Cleared so that releasing twice cannot give back a hold the guard no longer owns.
    guard->lock = nullptr;
}
