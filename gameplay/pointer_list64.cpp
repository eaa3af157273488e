/*
 * Keeps an unordered inline list of pointers and answers questions about the knowledge records in
 * it. Push filters objects by the state of the entity their handle names, but only at that moment:
 * an entity that enters the state later stays listed. Push also accepts null and duplicates, so
 * the record queries skip null slots.
 */
#include "gameplay/pointer_list64.h"

#include <cstring>

#include "character/character_fwd.h"
#include "engine/world/entity.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/record_group.h"

namespace {

// Bit 6 of an entity's first flag byte: the state that keeps a single knowledge entry.
constexpr uint8_t kEntityStateFlag = 0x40;

bool NamesEntityInState(const void* object) {
    EntityHandle handle;
    // The list knows its objects only as untyped memory, so the handle is copied out by bytes from
    // its fixed offset.
    std::memcpy(&handle, static_cast<const char*>(object) + PointerList64::kHandleOffset, sizeof(handle));
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr && (entity->flags & kEntityStateFlag) != 0;
}

}  // namespace

bool PointerList64::Push(PointerList64* list, void* object) {
    if (list->count >= kCapacity) return false;
    if (object != nullptr && NamesEntityInState(object)) return false;
    list->items[list->count++] = object;
    return true;
}

bool PointerList64::Remove(PointerList64* list, const void* object) {
    for (int32_t i = 0; i < list->count; ++i) {
        if (list->items[i] != object) continue;
        // Removing A from A, B, C leaves C, B: order is lost, and an index held across the call
        // may name another object. Only the first match goes.
        list->items[i] = list->items[--list->count];
        return true;
    }
    return false;
}

void PointerList64::Relocate(PointerList64* list, ptrdiff_t delta, const void* from, const void* to) {
    const auto begin = reinterpret_cast<uintptr_t>(from);
    const auto end = reinterpret_cast<uintptr_t>(to);
    for (int32_t i = 0; i < list->count; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(list->items[i]);
        // The end is exclusive: for 0x1000 to 0x1100 and a delta of 0x200, 0x1040 becomes 0x1240
        // while 0x1100 stays.
        if (at >= begin && at < end) list->items[i] = reinterpret_cast<void*>(at + delta);
    }
}

bool PointerList64::AnyBusy(const PointerList64* list) {
    for (int32_t i = 0; i < list->count; ++i) {
        const auto* record = static_cast<const KnowledgeEntryBase*>(list->items[i]);
        const Character* subject = record != nullptr ? CastToCharacter(record->GetSubjectEntity()) : nullptr;
        if (subject != nullptr && IsCharacterBusy(subject)) return true;
    }
    return false;
}

bool PointerList64::NoneFlagged(const PointerList64* list) {
    for (int32_t i = 0; i < list->count; ++i) {
        const auto* record = static_cast<const KnowledgeEntryBase*>(list->items[i]);
        if (record != nullptr && WorldEntity::IsMarked(record->GetSubjectEntity())) return false;
    }
    return true;
}

bool PointerList64::HasUncoveredKind(const PointerList64* list) {
    uint32_t grouped = 0, ungrouped = 0;
    for (int32_t i = 0; i < list->count; ++i) {
        const auto* record = static_cast<const KnowledgeEntryBase*>(list->items[i]);
        // Kinds outside 0 to 14 are left out, which also keeps the shift below within 32 bits.
        if (record == nullptr || record->Kind < 0 || record->Kind > 14) continue;
        const uint32_t bit = 1u << record->Kind;
        if (GetRecordGroupIndex(record) == -1) {
            ungrouped |= bit;
        } else {
            grouped |= bit;
        }
    }
    // Kinds 2 and 5 in groups with 5 also outside give 0x24 and 0x20; 0x04 is left, so the answer
    // is true.
    return (grouped & ~ungrouped) != 0;
}
