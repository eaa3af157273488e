#pragma once

// A coordinator's relation table: a pool of up to 128 shared subject records, one per subject
// some member knows about, each found by an index key {table, slot, generation}. Records are
// read under the table's record lock; the navigation queries of a record answer for the
// walkable area it stands for.

#include <bitset>
#include <cstdint>

#include "engine/actors/assignment_solver.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "gameplay/indexed_handle.h"
#include "world/handle_and_transform.h"

struct ActorCoordinator;
struct InteractionResultSet;
class KnowledgeEntry;
class KnowledgeEntryBase;

// What a group shares about one subject.
class SharedSubjectRecord {
public:
    virtual ~SharedSubjectRecord() = default;

    static constexpr uint8_t kValid = 0x01;  // refreshed in the current synchronisation
    static constexpr uint16_t kNoArea = 0xffff;

    int32_t kind = 0;
    int32_t level = 0;
    int32_t eventArg = -1;
    ActorCoordinator* owner = nullptr;
    int16_t slot = -1;
    uint16_t generation = 0;
    EntityHandle subject;
    EntityHandle second;
    uint32_t zero32 = 0;
    uint64_t zero64 = 0;
    GameTime stamp = 0;
    HandleAndTransform position;
    uint8_t flags = 0;
    uint32_t lockWord = 0;
    uint16_t areaRefs[2] = {kNoArea, kNoArea};
    int32_t areaId = -1;  // the walkable area the record names; -1 while unset
    uint64_t tail[2] = {};
    // Where a member following the subject last reported it, and the stamp it reported with;
    // written under the record's own lock word.
    Vec4 reportedPosition{};
    GameTime reportedStamp = 0;

    // The record's walkable area: its own id, else the area its subject stands on; -1 for a
    // record no longer live (its subject gone) without an id of its own.
    static int32_t AreaId(const SharedSubjectRecord* record);
    // Whether `point` stands on the record's area.
    static bool TestPointA(const SharedSubjectRecord* record, const Vec4& point);
    // Whether a straight move across the record's area from the record's position reaches
    // `point` without leaving it.
    static bool TestPointB(const SharedSubjectRecord* record, const Vec4& point);
    // The path length from `from` to `to` when both stand on the record's area.
    static bool QueryPath(const SharedSubjectRecord* record, const Vec4& from, const Vec4& to, float* length);

    // Under the table's record lock taken shared (the record stays) and the record's lock word
    // (members report from their own jobs): the reported position and its stamp. False for a key
    // naming no record.
    static bool ReportPosition(const IndexedHandle& key, const Vec4& position, GameTime stamp);

    // {the owner's relation table, slot, generation}.
    static IndexedHandle* GetIndexKey(IndexedHandle* out, const SharedSubjectRecord* record);
    // The entry gets the record's key; unless the entry knows older than the record, the
    // record takes the entry's subject, place, kind, level and stamp and turns valid.
    static void RefreshFrom(SharedSubjectRecord* record, KnowledgeEntryBase* entry);
    // Not valid, and older than any entry.
    static void Clear(SharedSubjectRecord* record);
};

class RelationTable {
public:
    static constexpr int32_t kCapacity = 128;
    static constexpr uint16_t kLastGeneration = 0xfffe;

    static constexpr int32_t kMemberCapacity = 32;
    // Targets one assignment considers at most; further distinct subjects are left out.
    static constexpr int32_t kTargetCapacity = 96;

    struct Cluster {
        EntityHandle members[kMemberCapacity];
        uint32_t count = 0;
    };

    ActorCoordinator* owner = nullptr;
    RwLock recordLock;
    RwLock listLock;
    RwLock clusterLock;
    SharedSubjectRecord records[kCapacity];
    std::bitset<kCapacity> occupied;
    EntityHandle memberList[kMemberCapacity];
    uint32_t memberCount = 0;
    uint64_t rows[kMemberCapacity] = {};
    Cluster clusters[kMemberCapacity];
    uint32_t clusterCount = 0;
    uint16_t nextGeneration = 0;
    uint8_t counter = 0;
    // The group's last assignment: while nobody's costs change, it stands without a new solve.
    AssignmentMemo lastAssignment;

    // The members' knowledge and the records agree: matching entries refresh their record,
    // entries without one make one, and records no entry refreshed are dropped.
    static void Sync(RelationTable* table);
    // May the entry be shared with the group.
    static bool IsShareable(const KnowledgeEntryBase* entry);
    // The members that are not disabled, and which member's knowledge may go to which.
    static void BuildAdjacency(RelationTable* table);
    // Members connected through the adjacency rows, from each member not reached yet.
    static void BuildClusters(RelationTable* table);
    static void FloodCluster(uint32_t index, const uint64_t* rows, uint64_t* visited, uint64_t* cluster);
    // Every member that may act gets the target the group's lowest-cost assignment gives it,
    // written into its target selection as the choice key.
    static void AssignTargets(RelationTable* table);
    // How many members one target may take: all of them for a variant-D subject while not
    // engaged; for class-K subjects the members left over by the other targets, shared out;
    // else the members left over plus one, or one.
    static int32_t SlotsForTarget(uint8_t team, const IndexedHandle& key, int32_t k, int32_t n, int32_t j,
                                  int32_t classKCount, bool engaged);

    // Under the record lock: the owner set, every record freed, generations from 0.
    static void Init(RelationTable* table, ActorCoordinator* owner);
    // Under the record lock: every record freed, the counter 0.
    static void Clear(RelationTable* table);
    // Under the record lock (exclusive) every record's subject or second handle that is
    // `oldHandle` becomes `newHandle`: a replaced entity keeps what the group shares about it.
    static void ReplaceHandle(RelationTable* table, const EntityHandle& newHandle,
                              const EntityHandle& oldHandle);
    // A new record from the next free slot for `subject`, with the next generation (never
    // 0xffff: after 0xfffe it wraps to 0); its key in `key`. Null when the pool is full. The
    // caller holds the record lock exclusively.
    static SharedSubjectRecord* CreateRecord(RelationTable* table, const EntityHandle& subject,
                                             IndexedHandle* key);
    // The record the key names: null for a null table, an index or generation of 0xffff, a
    // free slot or a stale generation.
    static SharedSubjectRecord* ResolveSlot(const RelationTable* table, const IndexedHandle& key);
    // Under the record lock shared: the areas of the record the key names join `out` for the
    // source's request. False, and `out` unchanged, for a key naming no record of the table.
    static bool LookupLocked(RelationTable* table, const EntityHandle& source, const IndexedHandle& key,
                             InteractionResultSet* out);
};

namespace IndexedHandleOps {
// The record the key names, or null.
inline SharedSubjectRecord* Resolve(const IndexedHandle& key) {
    return RelationTable::ResolveSlot(static_cast<const RelationTable*>(key.pointer), key);
}
// The lock the key's records are read under, or null for a key naming no table.
inline RwLock* GetOwnerLock(const IndexedHandle& key) {
    return key.pointer != nullptr ? &static_cast<RelationTable*>(key.pointer)->recordLock : nullptr;
}
}  // namespace IndexedHandleOps
