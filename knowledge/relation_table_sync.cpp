// Keeping a group's shared subject records in step with its members' knowledge, and the
// picture of which members' knowledge relates to which.

#include <vector>

#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/relation_table.h"

namespace {

// A member the group's logic attends to: a character that may act.
Character* LiveMember(const EntityHandle& handle) {
    // The null test comes before EntityOf, so a handle that resolves to nothing, or to something
    // that is no character, yields null just as an out-of-action member does.
    Character* member = CastToCharacter(handle.ResolveAndTouch());
    return member != nullptr && !EntityOf(member)->IsOutOfAction() ? member : nullptr;
}

template <typename Visit>
void ForEachLiveMember(const RelationTable* table, Visit visit) {
    // A table without an owner has no member set to walk, so the passes built on this visit nobody
    // and still finish their own clearing.
    if (table->owner == nullptr) return;
    const MemberSet* members = &table->owner->members;
    for (MemberSet::Iterator h = MemberSet::Begin(members); h != MemberSet::End(members); ++h) {
        if (Character* member = LiveMember(*h)) visit(member);
    }
}

// Walks the member's entries under its knowledge lock, exclusive.
template <typename Visit>
void ForEachEntryLocked(Character* member, Visit visit) {
    ActorKnowledge* knowledge = KnowledgeOf(member);
    if (knowledge == nullptr) return;
    knowledge->Lock.LockExclusive();
    ActorKnowledge::Iterator it = nullptr;
    ActorKnowledge::Iterator end = nullptr;
    knowledge->Begin(&it);
    knowledge->End(&end);
    for (KnowledgeEntryBase* entry = it; entry != end;) {
        // The link is read before the visit, so the walk does not depend on what the visitor does
        // to this entry. The lock is held across all visits, so a visitor must not lock the same
        // knowledge again.
        KnowledgeEntryBase* next = entry->Next;
        // Only full entries carry the subject records the sync reads.
        if (auto* full = dynamic_cast<KnowledgeEntry*>(entry)) visit(full);
        entry = next;
    }
    knowledge->Lock.UnlockExclusive();
}

bool NeedsRecord(const KnowledgeEntryBase* entry) {
    return !entry->GetIndexKey().IsValid() || entry->NeedsSharedRecord();
}

}  // namespace

// The key is rebuilt from the record's own owner, slot and generation. A record without an owner
// gives a key with a null table.
IndexedHandle* SharedSubjectRecord::GetIndexKey(IndexedHandle* out, const SharedSubjectRecord* record) {
    RelationTable* table = record->owner != nullptr ? &record->owner->relations : nullptr;
    *out = IndexedHandle{table, static_cast<uint16_t>(record->slot), record->generation};
    return out;
}

// Binds the entry to the record in any case, then copies its data only if it is at least as new.
// With entries stamped 10, 15 and 12 visited in that order, all three get the key, the second
// overwrites the first, and the third leaves the data of 15 in place.
void SharedSubjectRecord::RefreshFrom(SharedSubjectRecord* record, KnowledgeEntryBase* entry) {
    IndexedHandle key;
    entry->SetIndexKey(*GetIndexKey(&key, record));
    GameTime newest;
    entry->GetNewestStamp(&newest);
    if (newest < record->stamp) return;
    entry->GetSubjectHandle(&record->subject);
    entry->GetSecondHandle(&record->second);
    entry->GetPosition(&record->position);
    record->kind = entry->Kind;
    record->level = entry->Level;
    record->eventArg = entry->EventArg;
    record->stamp = newest;
    record->flags |= kValid;
}

void SharedSubjectRecord::Clear(SharedSubjectRecord* record) {
    // The subject and the other data stay, because Sync still has to match entries against the old
    // subject. From here on kValid means that some entry refreshed the record in this pass.
    record->flags &= static_cast<uint8_t>(~kValid);
    record->stamp = kInvalidTime;
}

bool RelationTable::IsShareable(const KnowledgeEntryBase* entry) {
    // An entry in mode 1 passes only with StateTestF; in other modes that test does not matter.
    // The remaining tests must hold in either case.
    return entry->IsShareCandidate() && (entry->StateTestF() || entry->GetMode() != 1) &&
           entry->StateTestA() && entry->IsValid() && entry->HasPosition();
}

// Clears, refreshes, creates and drops under one exclusive hold of recordLock, so no other holder
// of that lock sees half-cleared records. The members' knowledge locks are taken inside it; code
// that needs both must keep that order, as AssignTargets does.
void RelationTable::Sync(RelationTable* table) {
    table->recordLock.LockExclusive();
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        if (table->occupied.test(static_cast<size_t>(slot)))
            SharedSubjectRecord::Clear(&table->records[slot]);
    }
    // Refresh: an entry refreshes the first record about the same subject; an entry that may
    // not be shared loses its key.
    ForEachLiveMember(table, [table](Character* member) {
        ForEachEntryLocked(member, [table](KnowledgeEntry* entry) {
            if (!IsShareable(entry)) {
                entry->SetIndexKey(IndexedHandle{});
                return;
            }
            entry->PrepareForSharing();
            for (int32_t slot = 0; slot < kCapacity; ++slot) {
                if (!table->occupied.test(static_cast<size_t>(slot))) continue;
                SharedSubjectRecord* record = &table->records[slot];
                if (!entry->SameSubjectAs(record, true)) continue;
                SharedSubjectRecord::RefreshFrom(record, entry);
                break;
            }
        });
    });
    // Creation: entries still without a record join one made in this pass or make their own.
    std::vector<SharedSubjectRecord*> created;
    ForEachLiveMember(table, [table, &created](Character* member) {
        ForEachEntryLocked(member, [table, &created](KnowledgeEntry* entry) {
            // Entries the refresh pass turned away lost their key and so look as if they need a
            // record; the second test keeps them out.
            if (!NeedsRecord(entry) || !IsShareable(entry)) return;
            for (SharedSubjectRecord* record : created) {
                if (entry->SameSubjectAs(record, false)) SharedSubjectRecord::RefreshFrom(record, entry);
            }
            // Asked again because a match in the loop above has given the entry a key.
            if (!NeedsRecord(entry)) return;
            EntityHandle subject;
            entry->GetSubjectHandle(&subject);
            IndexedHandle key;
            SharedSubjectRecord* record = CreateRecord(table, subject, &key);
            if (record == nullptr) return;  // a full pool: the entry waits for a free slot
            // Without the invalid stamp, RefreshFrom could take the entry for older than the new
            // record and return before filling it.
            record->stamp = kInvalidTime;
            created.push_back(record);
            SharedSubjectRecord::RefreshFrom(record, entry);
        });
    });
    // Drop: a record no entry refreshed is gone.
    for (int32_t slot = 0; slot < kCapacity; ++slot) {
        if (!table->occupied.test(static_cast<size_t>(slot))) continue;
        // Records made above pass this test once RefreshFrom has set their flag. Slots are freed
        // only after the creation pass, so they serve the next Sync.
        if ((table->records[slot].flags & SharedSubjectRecord::kValid) != 0) continue;
        table->records[slot] = SharedSubjectRecord{};
        table->occupied.reset(static_cast<size_t>(slot));
    }
    table->recordLock.UnlockExclusive();
}

// Numbers the live members from 0 and gives each a row of bits: bit k of rows[j] is set when j can
// share with k. The relation is one-way, so rows[k] may lack bit j. If member 0 can share with
// member 3 alone, rows[0] is 8.
void RelationTable::BuildAdjacency(RelationTable* table) {
    table->listLock.LockExclusive();
    for (EntityHandle& handle : table->memberList) handle = EntityHandle{};
    table->memberCount = 0;
    for (uint64_t& row : table->rows) row = 0;
    Character* members[kMemberCapacity] = {};
    ForEachLiveMember(table, [table, &members](Character* member) {
        // Members past the capacity get no index, and so appear in no row and no cluster.
        if (table->memberCount >= kMemberCapacity) return;
        members[table->memberCount] = member;
        table->memberList[table->memberCount++] = EntityOf(member)->GetHandle();
    });
    for (uint32_t j = 0; j < table->memberCount; ++j) {
        if (!IsCharacterKnowledgeSetFlag1(members[j]) || KnowledgeOf(members[j]) == nullptr) continue;
        for (uint32_t k = 0; k < table->memberCount; ++k) {
            if (k == j || !IsCharacterKnowledgeSetFlag2(members[k])) continue;
            if (KnowledgeOf(members[j])->CanShareWith(members[k])) table->rows[j] |= uint64_t{1} << k;
        }
    }
    table->listLock.UnlockExclusive();
}

// Follows the rows depth first. The visited bit is set before the row is followed, so a cycle such
// as 0 to 1 to 0 ends at the second call for 0.
void RelationTable::FloodCluster(uint32_t index, const uint64_t* rows, uint64_t* visited, uint64_t* cluster) {
    if ((*visited & (uint64_t{1} << index)) != 0) return;
    *visited |= uint64_t{1} << index;
    for (uint32_t c = 0; c < kMemberCapacity; ++c) {
        if ((rows[index] & (uint64_t{1} << c)) == 0) continue;
        *cluster |= uint64_t{1} << c;
        FloodCluster(c, rows, visited, cluster);
    }
}

// Needs the list and rows that BuildAdjacency left, and holds listLock shared so that they stay
// put while they are read. The cluster lock is taken inside the list lock.
void RelationTable::BuildClusters(RelationTable* table) {
    table->listLock.LockShared();
    table->clusterLock.LockExclusive();
    table->clusterCount = 0;
    for (Cluster& cluster : table->clusters) cluster = Cluster{};
    uint64_t visited = 0;
    for (uint32_t i = 0; i < table->memberCount; ++i) {
        if ((visited & (uint64_t{1} << i)) != 0) continue;
        // With rows[0] = 2 and rows[1] = 4, member 0 starts at bits 1, its own row makes that 3,
        // and the flood from member 1 makes it 7. Members 1 and 2 are then skipped as starting
        // points.
        uint64_t bits = uint64_t{1} << i;
        visited |= bits;
        for (uint32_t b = 0; b < kMemberCapacity; ++b) {
            if ((table->rows[i] & (uint64_t{1} << b)) == 0) continue;
            bits |= uint64_t{1} << b;
            FloodCluster(b, table->rows, &visited, &bits);
        }
        // Each start is an index not visited before, so there are at most memberCount clusters. A
        // start with an empty row forms a cluster of one.
        Cluster& cluster = table->clusters[table->clusterCount++];
        for (uint32_t m = 0; m < table->memberCount; ++m) {
            if ((bits & (uint64_t{1} << m)) != 0) cluster.members[cluster.count++] = table->memberList[m];
        }
    }
    table->clusterLock.UnlockExclusive();
    table->listLock.UnlockShared();
}
