/*
 * Keeps a fixed table of script ids with atomic hit counters, and beside it a small set of peers.
 * One mutex is held for each scan or change of the table, and lookups give out pointers into it.
 * Those pointers keep their address because the array never moves, and the counters are updated
 * through them without the mutex, which is why they are atomic. Clear zeroes the used entries, and
 * later additions take the same places again.
 */
#include "engine/players/reference_list.h"

#include "engine/world/entity.h"
#include "engine/world/world.h"

const ClassDescriptor* ReferenceEntityClass = nullptr;

bool HasReferenceClassBit(const WorldEntity* entity) {
    return entity != nullptr && IsOfClass(entity->typeRecord, ReferenceEntityClass);
}

// Takes no lock itself, so AddPeer can call it while it holds the list's mutex.
bool SessionSet::Contains(const SessionSet* set, uint32_t id) {
    for (int32_t i = 0; i < set->count; ++i)
        if (set->ids[i] == id) return true;
    return false;
}

// The three updates are atomic one by one, not as a group: a reader may see the new hit count with
// the previous peer. Hits of 30 and 12 leave hits at 2 and amountTaken at 42.
void ReferenceEntry::NoteHit(ReferenceEntry* entry, uint32_t fromId, int32_t amount) {
    entry->hits.fetch_add(1, std::memory_order_relaxed);
    entry->lastHitFrom.store(fromId, std::memory_order_relaxed);
    entry->amountTaken.fetch_add(amount, std::memory_order_relaxed);
}

ReferenceEntry* ReferenceList::Add(ReferenceList* list, uint64_t scriptId) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    // The search and the append share one lock, so two threads adding the same id get the same
    // entry.
    for (int32_t i = 0; i < list->count_; ++i)
        if (list->entries_[i].scriptId == scriptId) return &list->entries_[i];
    if (list->count_ == kCapacity) return nullptr;
    ReferenceEntry* entry = &list->entries_[list->count_++];
    entry->scriptId = scriptId;
    return entry;
}

bool ReferenceList::Contains(const ReferenceList* list, uint64_t scriptId) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    for (int32_t i = 0; i < list->count_; ++i)
        if (list->entries_[i].scriptId == scriptId) return true;
    return false;
}

size_t ReferenceList::Count(const ReferenceList* list) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    return static_cast<size_t>(list->count_);
}

ReferenceEntry* ReferenceList::GetEntry(ReferenceList* list, int32_t index) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    return index >= 0 && index < list->count_ ? &list->entries_[index] : nullptr;
}

WorldEntity* ReferenceList::GetEntryEntity(ReferenceList* list, int32_t index) {
    // GetEntry locks and unlocks the mutex itself. Holding it here as well would deadlock, since
    // std::mutex is not recursive.
    const ReferenceEntry* entry = GetEntry(list, index);
    return entry != nullptr && entry->scriptId != 0 ? World::FindEntityById(entry->scriptId) : nullptr;
}

ReferenceEntry* ReferenceList::FindEntity(ReferenceList* list, const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const std::lock_guard<std::mutex> hold(list->mutex_);
    for (int32_t i = 0; i < list->count_; ++i)
        if (list->entries_[i].scriptId == entity->scriptId) return &list->entries_[i];
    return nullptr;
}

bool ReferenceList::SetPeerId(ReferenceList* list, uint64_t scriptId, uint32_t id) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    for (int32_t i = 0; i < list->count_; ++i) {
        // Add keeps ids unique, so the first match is the only one.
        if (list->entries_[i].scriptId != scriptId) continue;
        list->entries_[i].id.store(id, std::memory_order_relaxed);
        return true;
    }
    return false;
}

bool ReferenceList::AddPeer(ReferenceList* list, uint32_t id) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    SessionSet& peers = list->peers_;
    if (SessionSet::Contains(&peers, id) || peers.count == SessionSet::kCapacity) return false;
    peers.ids[peers.count++] = id;
    return true;
}

void ReferenceList::Clear(ReferenceList* list) {
    const std::lock_guard<std::mutex> hold(list->mutex_);
    for (int32_t i = 0; i < list->count_; ++i) {
        // The atomic members make an entry non-assignable, so each field is reset by hand, while
        // the plain peer set can be replaced whole. Add writes only the script id and relies on
        // these zeros.
        ReferenceEntry& entry = list->entries_[i];
        entry.scriptId = 0;
        entry.id.store(0, std::memory_order_relaxed);
        entry.hits.store(0, std::memory_order_relaxed);
        entry.lastHitFrom.store(0, std::memory_order_relaxed);
        entry.amountTaken.store(0, std::memory_order_relaxed);
    }
    list->count_ = 0;
    list->peers_ = SessionSet{};
}

ReferenceList* GetGlobalReferenceList() {
    // Built on the first call and never deleted, so the pointer stays valid even while other
    // statics are destroyed at exit.
    static ReferenceList* list = new ReferenceList;
    return list;
}
