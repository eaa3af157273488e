/*
 * Manages a group's pool of shared subject records and answers navigation questions about the area
 * each record stands for. CreateRecord hands out a key of table, slot and generation, and
 * ResolveSlot accepts it only while that same record lives in the slot. Changes to which records
 * exist take the record lock exclusively, while lookups and position reports take it shared. The
 * area tests go from AreaId to a mesh, and a missing area simply makes them false.
 */
#include "knowledge/relation_table.h"

#include <atomic>

#include "engine/core/cpu_pause.h"

#include "engine/interaction/result_set.h"
#include "engine/navigation/nav_mesh.h"
#include "engine/navigation/nav_path.h"

namespace {

// An area id is a walkable mesh's number.
const NavMesh* MeshOf(int32_t areaId) {
    // The -1 that AreaId gives for no area ends here as a null mesh, which OnMesh then refuses.
    return areaId > 0 ? NavPolygon::GetMesh(static_cast<uint64_t>(areaId)) : nullptr;
}

// Whether `point` stands on the mesh.
bool OnMesh(const NavMesh* mesh, const Vec4& point) {
    return mesh != nullptr && NavMesh::FindPolygonAt(mesh, point) != nullptr;
}

}  // namespace

int32_t SharedSubjectRecord::AreaId(const SharedSubjectRecord* record) {
    // An id set on the record wins. Otherwise the area is worked out anew on each call and not
    // stored, so it follows the subject as it moves.
    if (record->areaId != -1) return record->areaId;
    const WorldEntity* subject = record->subject.Resolve();
    if (subject == nullptr) return -1;
    const NavPolygon* polygon = NavMesh::FindPolygon(subject->transform.position);
    if (polygon == nullptr || polygon->mesh == nullptr) return -1;
    return static_cast<int32_t>(NavMesh::GetRef(polygon->mesh) & 0xffffffffu);
}

bool SharedSubjectRecord::ReportPosition(const IndexedHandle& key, const Vec4& position, GameTime stamp) {
    auto* table = static_cast<RelationTable*>(key.pointer);
    if (table == nullptr || !key.IsValid()) return false;
    // The shared hold keeps the record from being freed or reused during the write; the record's
    // lock word keeps other reporters out.
    table->recordLock.LockShared();
    SharedSubjectRecord* record = RelationTable::ResolveSlot(table, key);
    if (record != nullptr) {
        std::atomic_ref<uint32_t> word(record->lockWord);
        uint32_t free = 0;
        while (!word.compare_exchange_weak(free, 1u, std::memory_order_acquire)) {
            // A failed exchange stores the value it saw in free. Left at 1, the next try would
            // match a lock that someone else holds and enter alongside them.
            free = 0;
            CpuPause();
        }
        record->reportedPosition = position;
        record->reportedStamp = stamp;
        // The release pairs with the acquire above, so the next holder sees the position and stamp
        // together.
        word.store(0u, std::memory_order_release);
    }
    table->recordLock.UnlockShared();
    return record != nullptr;
}

bool SharedSubjectRecord::TestPointA(const SharedSubjectRecord* record, const Vec4& point) {
    return OnMesh(MeshOf(AreaId(record)), point);
}

bool SharedSubjectRecord::TestPointB(const SharedSubjectRecord* record, const Vec4& point) {
    const NavMesh* mesh = MeshOf(AreaId(record));
    const Vec4 from = record->position.transform.position;
    // Both ends are checked before the cast, so the start polygon looked up below exists.
    if (!OnMesh(mesh, from) || !OnMesh(mesh, point)) return false;
    NavMoveQuery query;
    query.startPolygon = NavMesh::FindPolygonAt(mesh, from);
    query.start = from;
    query.move = point - from;
    query.move.w = 0.0f;
    return NavMesh::CastMove(mesh, &query) == NavMesh::kMoveCompleted;
}

bool SharedSubjectRecord::QueryPath(const SharedSubjectRecord* record, const Vec4& from, const Vec4& to,
                                    float* length) {
    const NavMesh* mesh = MeshOf(AreaId(record));
    // Only the two ends are tied to the area; the path request itself is not given the mesh.
    if (!OnMesh(mesh, from) || !OnMesh(mesh, to)) return false;
    NavPath path;
    if (!NavPath::Request(from, to, &path) || !NavPath::IsValid(&path)) return false;
    *length = NavPath::GetLength(&path);
    return true;
}

void RelationTable::Init(RelationTable* table, ActorCoordinator* owner) {
    table->recordLock.LockExclusive();
    table->owner = owner;
    // Clearing the bits is enough to free the slots, since CreateRecord wipes a record before
    // using it.
    table->occupied.reset();
    table->nextGeneration = 0;
    table->counter = 0;
    table->recordLock.UnlockExclusive();
}

void RelationTable::Clear(RelationTable* table) {
    table->recordLock.LockExclusive();
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        if (table->occupied.test(static_cast<size_t>(slot))) table->records[slot] = SharedSubjectRecord{};
    }
    // Unlike Init, this leaves nextGeneration running, so keys handed out earlier do not match the
    // records made next in the same slots.
    table->occupied.reset();
    table->counter = 0;
    table->recordLock.UnlockExclusive();
}

void RelationTable::ReplaceHandle(RelationTable* table, const EntityHandle& newHandle,
                                  const EntityHandle& oldHandle) {
    table->recordLock.LockExclusive();
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        if (!table->occupied.test(static_cast<size_t>(slot))) continue;
        SharedSubjectRecord& record = table->records[slot];
        // The two handles are tested separately because one record may name the old entity in
        // both.
        if (record.subject == oldHandle) record.subject = newHandle;
        if (record.second == oldHandle) record.second = newHandle;
    }
    table->recordLock.UnlockExclusive();
}

// Takes the lowest free slot: with 0, 1 and 3 occupied it uses 2. It does not look for an existing
// record of the subject, so a caller that wants one per subject must check first.
SharedSubjectRecord* RelationTable::CreateRecord(RelationTable* table, const EntityHandle& subject,
                                                 IndexedHandle* key) {
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        if (table->occupied.test(static_cast<size_t>(slot))) continue;
        const uint16_t generation = table->nextGeneration;
        // The generation is counted across the whole table, not per slot, and skips 0xffff because
        // that value marks an empty key.
        table->nextGeneration = generation == kLastGeneration ? 0 : static_cast<uint16_t>(generation + 1);
        SharedSubjectRecord* record = &table->records[slot];
        *record = SharedSubjectRecord{};
        record->owner = table->owner;
        record->slot = static_cast<int16_t>(slot);
        record->generation = generation;
        record->subject = subject;
        HandleAndTransform::Init(&record->position);
        table->occupied.set(static_cast<size_t>(slot));
        *key = IndexedHandle{table, static_cast<uint16_t>(slot), generation};
        return record;
    }
    return nullptr;
}

SharedSubjectRecord* RelationTable::ResolveSlot(const RelationTable* table, const IndexedHandle& key) {
    if (table == nullptr || key.index == IndexedHandle::kNone || key.generation == IndexedHandle::kNone)
        return nullptr;
    // The range test must come first, as testing a bit past the end of the bitset throws.
    if (key.index >= kCapacity || !table->occupied.test(key.index)) return nullptr;
    const SharedSubjectRecord* record = &table->records[key.index];
    // A key for slot 5 with generation 7 stops resolving once the slot is reused with generation
    // 9.
    return record->generation == key.generation ? const_cast<SharedSubjectRecord*>(record) : nullptr;
}

// Takes the record lock itself, so the caller must not already hold it exclusively.
bool RelationTable::LookupLocked(RelationTable* table, const EntityHandle& /*source*/,
                                 const IndexedHandle& key, InteractionResultSet* out) {
    if (table == nullptr) return false;
    table->recordLock.LockShared();
    const SharedSubjectRecord* record = ResolveSlot(table, key);
    if (record != nullptr) {
        for (const uint16_t area : record->areaRefs) {
            // Unset places are skipped, so a live record without areas still returns true and adds
            // nothing.
            if (area != SharedSubjectRecord::kNoArea) InteractionResultSet::Add(out, area);
        }
    }
    table->recordLock.UnlockShared();
    return record != nullptr;
}
