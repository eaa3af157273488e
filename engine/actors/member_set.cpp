/*
 * Keeps up to 32 distinct handles packed at the front of a fixed array. Every place from the count
 * up holds the empty handle; Release and Remove maintain this, and HandleAt relies on it.
 */
#include "engine/actors/member_set.h"

namespace {

const EntityHandle kEmptyHandle;

}  // namespace

const EntityHandle& MemberSet::Iterator::operator*() const {
    if (index >= kBucketSize) return kEmptyHandle;
    return bucket->handles[index];
}

void MemberSet::Construct(MemberSet* set) {
    Release(set);
}

void MemberSet::Release(MemberSet* set) {
    // Clears all 32 places, not just the counted ones.
    for (EntityHandle& handle : set->handles) handle.Clear();
    set->count = 0;
}

uint16_t MemberSet::IndexOf(const MemberSet* set, const WorldEntity* entity) {
    if (entity == nullptr) return kNoIndex;
    const EntityHandle handle = EntityHandle::FromEntity(entity);
    for (uint16_t i = 0; i < set->count; ++i) {
        if (set->handles[i] == handle) return i;
    }
    return kNoIndex;
}

EntityHandle MemberSet::HandleAt(const MemberSet* set, uint16_t index) {
    // Checks the bucket's size, not the count; an index between the two reads a cleared place.
    if (index >= kBucketSize) return {};
    return set->handles[index];
}

WorldEntity* MemberSet::EntityAt(const MemberSet* set, uint16_t index) {
    return HandleAt(set, index).Resolve();
}

bool MemberSet::Add(MemberSet* set, const EntityHandle& handle) {
    if (set->count == kBucketSize) return false;
    for (uint16_t i = 0; i < set->count; ++i) {
        if (set->handles[i] == handle) return false;
    }
    set->handles[set->count++] = handle;
    return true;
}

void MemberSet::Remove(MemberSet* set, const EntityHandle& handle) {
    for (uint16_t i = 0; i < set->count; ++i) {
        if (set->handles[i] != handle) continue;
        // The order changes: removing A from A, B, C leaves C, B. A walk that removes its current
        // member must not step on, or it misses the one moved in.
        set->handles[i] = set->handles[--set->count];
        // Empties the vacated last place; when the removed handle was itself the last, this is
        // what erases it.
        set->handles[set->count].Clear();
        return;
    }
}
