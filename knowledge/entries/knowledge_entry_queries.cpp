// The entry's small level queries, setters and time windows.

#include "character/character_fwd.h"
#include "character/class/character_area.h"
#include "engine/tick/runner_block.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/relation_table.h"

namespace {

// Whether `stamp` is set and at most `limit` before `now`.
bool WithinSince(GameTime stamp, GameTime now, GameTime limit) {
    // The stamp test comes first, so an unset stamp fails however wide the limit is. The limit
    // itself counts as inside: with a set stamp of 700 and a limit of 300, the answer is true at
    // 1000 and false at 1001.
    return stamp > kEarliestValidTime && now - stamp <= limit;
}

// Runs `query` on the record `key` names under its table's lock taken shared.
template <typename Query>
bool WithIndexedRecord(const IndexedHandle& key, Query query) {
    // An invalid key leaves before its owner lock is looked up, so it answers false without
    // locking.
    if (!key.IsValid()) return false;
    RwLock* lock = IndexedHandleOps::GetOwnerLock(key);
    // The lock must be held before Resolve and until the query has run, because the record is only
    // read under it. The query must not keep the pointer, and the answer is stored first so that
    // the unlock comes before the return.
    lock->LockShared();
    const SharedSubjectRecord* record = IndexedHandleOps::Resolve(key);
    const bool answer = record != nullptr && query(record);
    lock->UnlockShared();
    return answer;
}

}  // namespace

bool KnowledgeEntry::IndexQueryA(const Vec4& point) const {
    return WithIndexedRecord(
        IndexKey, [&](const SharedSubjectRecord* r) { return SharedSubjectRecord::TestPointA(r, point); });
}

bool KnowledgeEntry::IndexQueryB(const Vec4& point) const {
    return WithIndexedRecord(
        IndexKey, [&](const SharedSubjectRecord* r) { return SharedSubjectRecord::TestPointB(r, point); });
}

// When the key is invalid or names no record, QueryPath is not run and `length` is left as the
// caller set it.
bool KnowledgeEntry::IndexQueryC(const Vec4& from, const Vec4& to, float* length) const {
    return WithIndexedRecord(IndexKey, [&](const SharedSubjectRecord* r) {
        return SharedSubjectRecord::QueryPath(r, from, to, length);
    });
}

// Compares the switch waiting in Runner, whereas IsAboveLevel0 compares the descriptor it
// currently runs, so the two can disagree while a switch is pending.
bool KnowledgeEntry::IsNotLevel0Requested() const {
    return Runner.GetPendingSwitch() != AwarenessStates::ForLevel(0);
}

bool KnowledgeEntry::IsAboveLevel0() const {
    return Runner.GetCurrentDescriptor() != AwarenessStates::ForLevel(0);
}

// Needs a current state as well as the matching descriptor, so an entry without a state is at no
// level, not even 0.
bool KnowledgeEntry::IsAtLevel(int32_t level) const {
    return CurrentState() != nullptr && Runner.GetCurrentDescriptor() == AwarenessStates::ForLevel(level);
}

bool KnowledgeEntry::IsClassPInMode3() const {
    return IsEntityClassP(Perception.subjectHandle.Resolve()) && GetMode() == 3;
}

bool KnowledgeEntry::KeyIsOwnersQueryValue() const {
    const Character* owner = ResolveOwner();
    uint64_t value = 0;
    // The query asked with no condition words: what the owner's container answers for itself.
    return owner != nullptr && *KnowledgeKeyOf(owner, &value) == Key;
}

bool KnowledgeEntry::KeyIsOwnersPrimaryKey() const {
    const Character* owner = ResolveOwner();
    uint64_t value = 0;
    return owner != nullptr && *PrimaryRecordKeyOf(owner, &value) == Key;
}

// An owner that is gone or has no valid area puts no limit on the entry, so the answer is true.
// Otherwise the comparison is strict: range 10 at distance 10 is outside.
bool KnowledgeEntry::IsInsideAreaRange() const {
    const Character* owner = ResolveOwner();
    AreaHandle area;
    if (owner == nullptr || !IsAreaHandleValid(*GetCharacterAreaHandle(owner, &area))) return true;
    return GetRange() > GetDistance();
}

void KnowledgeEntry::SetArmed(bool on) {
    if (on) {
        Perception.flags |= PerceptionRecord::kArmed;
    } else {
        Perception.flags &= ~PerceptionRecord::kArmed;
    }
}

// `which` runs from 1 to 4 and serves as both bit number and slot: 3 sets bit 3 (value 8) in
// Flags0 and writes MarkedPoints[2]. The point is stored even when `on` is false.
void KnowledgeEntry::SetVisiblePoint(int32_t which, bool on, const Vec4& point) {
    if (which < 1 || which > 4) return;
    SetFlag(&Flags0, static_cast<uint8_t>(1u << which), on);
    MarkedPoints[which - 1] = point;
}

// The override is recorded in either case; `apply` decides whether the meter takes the level at
// once.
void KnowledgeEntry::SetForcedLevel(float level, bool apply) {
    Flags1 |= kF1OverrideA;
    OverrideValues[0] = level;
    if (apply) Awareness.SetForcedLevel(level, this);
}

void KnowledgeEntry::SetValue1(float value) {
    Flags1 |= kF1OverrideB;
    OverrideValues[1] = value;
}

void KnowledgeEntry::SetValue2(float value) {
    Flags1 |= kF1OverrideC;
    OverrideValues[2] = value;
}

// ReactionCategory can fall outside 0 to 2, and such a value must not index the stamps. Update
// does the same stamping with its own time.
void KnowledgeEntry::StampCategory() {
    const int32_t category = ReactionCategory();
    if (category >= 0 && category < 3) CategoryStamps[category] = Now();
}

// Stores the answer as a flag bit. Update refreshes the same bit twice per run, and Forget clears
// it.
void KnowledgeEntry::CacheCanEngage() {
    SetFlag(&Flags1, kF1CanEngage, CanEngage());
}

bool KnowledgeEntry::IsWithinStampWindow(int32_t index, GameTime limit) const {
    GameTime stamp;
    return WithinSince(*GetStampE(&stamp, index), Now(), limit);
}

// A stamp no older than a set LastRefresh passes whatever the limit. With LastRefresh 500, limit
// 300 and now 900, a stamp of 500 passes, while 480 falls to the age test and fails at 420.
bool KnowledgeEntry::IsWithinRefreshWindow(int32_t index, GameTime limit) const {
    GameTime stamp;
    StampD(&stamp, index);
    if (LastRefresh > kEarliestValidTime && stamp >= LastRefresh) return true;
    return WithinSince(stamp, Now(), limit);
}

bool KnowledgeEntry::IsKindOf(const EntityHandle& handle, uint64_t typeHash) {
    const WorldEntity* entity = handle.Resolve();
    return entity != nullptr && KnowledgeClasses::IsKindOf(entity->typeRecord, typeHash);
}

// Tests a single bit of the entity's type record, numbered by `classRecord`, and answers false if
// the entity or either record is absent.
bool KnowledgeEntry::HasClassBit(const EntityHandle& handle, const TypeRecord* classRecord) {
    const WorldEntity* entity = handle.Resolve();
    if (entity == nullptr || entity->typeRecord == nullptr || classRecord == nullptr) return false;
    return entity->typeRecord->HasBit(classRecord->bitIndex);
}

bool KnowledgeEntry::GetRunnerBlockQuery(size_t size, size_t alignment) const {
    return RunnerBlockHolds(kRunnerBlockSize, size, alignment);
}

bool KnowledgeEntry::IsTrackedNotEngaging() const {
    if (!StateTestA() || !StateTestC() || MayEngage()) return false;
    // The reference stamp is the one the newest-entry search ranks entries by.
    GameTime reference;
    return *GetNewestStamp(&reference) > kEarliestValidTime;
}

// With nothing in OwnerWatch the subject is not called idle, whatever it is doing.
bool KnowledgeEntry::IsSubjectIdle() const {
    if (OwnerWatch.count == 0) return false;
    const Character* actor = SubjectActor();
    return actor != nullptr && IsCharacterIdle(actor);
}

// IsThreat rests on this alone in modes 2 and 3, once its earlier exclusions have passed.
bool KnowledgeEntry::MayEngage() const {
    const WorldEntity* subject = GetSubjectEntity();
    return IsValid() && subject != nullptr && !subject->IsOutOfAction();
}
