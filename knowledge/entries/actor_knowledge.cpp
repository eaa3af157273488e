/*
 * Searches, changes and summarises the entries an actor keeps about its subjects, and takes in
 * newly perceived stimuli. Lookups by subject handle walk the whole list for the newest entry,
 * while key lookups and the yes-or-no questions walk the active entries and stop at the first
 * match. Changes made by handle take the lock exclusively and several questions take it shared,
 * but the plain lookups and value getters take none themselves. A container with a single entry
 * for the player follows, and last the path by which a stimulus is stored and then perceived.
 */
#include "knowledge/entries/actor_knowledge.h"

#include <new>

#include "character/character_fwd.h"
#include "engine/actors/engine_class_k.h"
#include "engine/actors/sight_world.h"
#include "engine/memory/memory.h"
#include "engine/sync/sync.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/entries/tracked_record.h"

namespace {

bool IsAbout(const KnowledgeEntryBase* entry, const EntityHandle& handle) {
    EntityHandle subject;
    return *entry->GetSubjectHandle(&subject) == handle;
}

}  // namespace

ActorKnowledge::ActorKnowledge(uint64_t profileId) : ProfileId(profileId) {}

ActorKnowledge::~ActorKnowledge() = default;

void* ActorKnowledge::operator new(size_t size) {
    // Failure is thrown here, so a new expression does not go on to construct on a null block.
    void* block = MemAlloc(size);
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void ActorKnowledge::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

KnowledgeTimes* ActorKnowledge::GetTimes(KnowledgeTimes* out) {
    *out = times;
    return out;
}

// The command names the entry by its index key, not by pointer. A null entry is ignored, which
// lets callers pass a lookup result straight in.
void ActorKnowledge::Mark(KnowledgeEntryBase* entry, int32_t code) {
    if (entry == nullptr) return;
    QueueCommand(entry->GetIndexKey(), code);
}

ActorKnowledge::Iterator ActorKnowledge::Begin() const {
    Iterator it;
    Begin(&it);
    return it;
}

ActorKnowledge::Iterator ActorKnowledge::End() const {
    Iterator it;
    End(&it);
    return it;
}

ActorKnowledge::Iterator ActorKnowledge::BeginActive() const {
    Iterator it;
    BeginActive(&it);
    return it;
}

ActorKnowledge::Iterator ActorKnowledge::EndActive() const {
    Iterator it;
    EndActive(&it);
    return it;
}

// The visitor returns true to go on and false to stop the walk. Being a template defined in this
// source file, it serves the methods below.
template <typename Visit>
void ActorKnowledge::ForEachActive(Visit&& visit) const {
    VisitActiveEntries(visit);
}

// ---- lookups ----

KnowledgeEntryBase* ActorKnowledge::FindNewestByHandle(const ActorKnowledge* knowledge,
                                                       const EntityHandle& handle) {
    // Walks every entry, active or not, and compares with a copy of the handle, so the result does
    // not depend on what the caller's reference points into.
    if (knowledge == nullptr) return nullptr;
    const EntityHandle wanted = handle;
    KnowledgeEntryBase* newest = nullptr;
    GameTime newestStamp = kInvalidTime;
    const Iterator end = knowledge->End();
    for (Iterator it = knowledge->Begin(); it != end; it = it->Next) {
        if (!it->IsValid() || !IsAbout(it, wanted)) continue;
        GameTime stamp;
        it->GetNewestStamp(&stamp);
        // Only an older stamp is passed over, so of two entries with equal stamps the later one in
        // the list wins.
        if (stamp < newestStamp) continue;
        newest = it;
        newestStamp = stamp;
    }
    return newest;
}

// Gives the first valid active entry with this key; one that is not active is not found.
KnowledgeEntryBase* ActorKnowledge::FindByKey(uint64_t key) const {
    KnowledgeEntryBase* found = nullptr;
    ForEachActive([&](KnowledgeEntryBase* entry) {
        if (!entry->IsValid() || entry->Key != key) return true;
        found = entry;
        return false;
    });
    return found;
}

KnowledgeEntryBase* ActorKnowledge::FindByIndexHandle(const IndexedHandle& key) const {
    // An invalid key is turned away at once, so it cannot match an entry whose own index key is
    // invalid.
    if (!key.IsValid()) return nullptr;
    KnowledgeEntryBase* found = nullptr;
    ForEachActive([&](KnowledgeEntryBase* entry) {
        if (!entry->IsValid() || entry->GetIndexKey() != key) return true;
        found = entry;
        return false;
    });
    return found;
}

void ActorKnowledge::QueryRecords(PointerList64* out) const {
    PointerList64::Clear(out);
    ForEachActive([&](KnowledgeEntryBase* entry) {
        if (entry->IsValid()) PointerList64::Push(out, entry);
        // Stops the walk once the list is full, so entries beyond its capacity are left out in
        // walk order. The list is cleared first, unlike in CollectByKind.
        return PointerList64::Count(out) < PointerList64::kCapacity;
    });
}

bool ActorKnowledge::HasOtherEntryAtLevel(const KnowledgeEntryBase* entry) const {
    EntityHandle subject;
    entry->GetSubjectHandle(&subject);
    bool found = false;
    ForEachActive([&](KnowledgeEntryBase* other) {
        if (other == entry || !IsAbout(other, subject)) return true;
        // found is assigned anew for each candidate, but the walk stops as soon as it is true, so
        // a later entry cannot undo a match. Levels 2, 3 and 4 count; 1 and 5 do not.
        found = other->Level >= 2 && other->Level <= 4;
        return !found;
    });
    return found;
}

// ---- changes and locked queries ----

void ActorKnowledge::ClearAll() {
    // Reset and the removals share one exclusive hold, so nobody who takes the lock sees the state
    // between them.
    const RwExclusiveHold hold(&Lock);
    Reset();
    RemoveAllUnlocked();
}

void ActorKnowledge::RemoveAllUnlocked() {
    const Iterator end = End();
    for (Iterator it = Begin(); it != end;) {
        // The link is read before Remove, since the entry may not be used once it is removed.
        Iterator next = it->Next;
        Remove(it);
        it = next;
    }
}

// The getters from here to GetObjectBOf take no lock and answer from the newest valid entry about
// the handle. Without one they give kDefaultValue, -1 for the level or null for the objects.
float ActorKnowledge::GetValueOrDefault(const EntityHandle& handle, float argument) const {
    KnowledgeEntryBase* entry = FindNewestByHandle(this, handle);
    return entry != nullptr ? entry->GetValueA(argument) : kDefaultValue;
}

float ActorKnowledge::GetValue2OrDefault(const EntityHandle& handle) const {
    KnowledgeEntryBase* entry = FindNewestByHandle(this, handle);
    return entry != nullptr ? entry->GetValueB(0.0f) : kDefaultValue;
}

int32_t ActorKnowledge::GetLevelOf(const EntityHandle& handle) const {
    const KnowledgeEntryBase* entry = FindNewestByHandle(this, handle);
    return entry != nullptr ? entry->Level : -1;
}

void* ActorKnowledge::GetObjectAOf(const EntityHandle& handle) const {
    const KnowledgeEntryBase* entry = FindNewestByHandle(this, handle);
    return entry != nullptr ? entry->GetObjectA() : nullptr;
}

void* ActorKnowledge::GetObjectBOf(const EntityHandle& handle) const {
    const KnowledgeEntryBase* entry = FindNewestByHandle(this, handle);
    return entry != nullptr ? entry->GetObjectB() : nullptr;
}

void ActorKnowledge::ActionAOnHandle(const EntityHandle& handle) {
    // Lookup and change sit under one exclusive hold, so the entry cannot be removed between them
    // by another holder of the lock. The methods down to SetFloatCOnHandle follow the same
    // pattern, and a handle without an entry changes nothing.
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->ActionA();
}

void ActorKnowledge::ActionBOnHandle(const EntityHandle& handle) {
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->ActionB();
}

void ActorKnowledge::ActionCOnHandle(const EntityHandle& handle) {
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->ActionC();
}

void ActorKnowledge::ActionDOnHandle(const EntityHandle& handle) {
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->ActionD();
}

void ActorKnowledge::SetFloatAOnHandle(const EntityHandle& handle, float value, uint8_t flag) {
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->SetFloatA(value, flag);
}

void ActorKnowledge::SetFloatBOnHandle(const EntityHandle& handle, float value) {
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->SetFloatB(value);
}

void ActorKnowledge::SetFloatCOnHandle(const EntityHandle& handle, float value) {
    const RwExclusiveHold hold(&Lock);
    if (KnowledgeEntryBase* entry = FindNewestByHandle(this, handle)) entry->SetFloatC(value);
}

// Reaches all valid entries about the subject, not just the newest one.
void ActorKnowledge::NotifySubject(const EntityHandle& handle) {
    const EntityHandle subject = handle;
    const RwExclusiveHold hold(&Lock);
    const Iterator end = End();
    for (Iterator it = Begin(); it != end; it = it->Next)
        if (it->IsValid() && IsAbout(it, subject)) it->PostInitialise();
}

void ActorKnowledge::ReplaceHandleEverywhere(const EntityHandle& from, const EntityHandle& to) {
    // Copied because the caller's references may point into an entry: the first ReplaceHandle
    // could then change the value still being searched for.
    const EntityHandle oldHandle = from;
    const EntityHandle newHandle = to;
    const RwExclusiveHold hold(&Lock);
    const Iterator end = End();
    for (Iterator it = Begin(); it != end; it = it->Next) it->ReplaceHandle(oldHandle, newHandle);
}

void ActorKnowledge::CollectByKind(PointerList64* list, int32_t kind) {
    const RwExclusiveHold hold(&Lock);
    ForEachActive([&](KnowledgeEntryBase* entry) {
        // Adds to what the list already holds, so earlier contents use up its capacity too.
        if (PointerList64::Count(list) >= PointerList64::kCapacity) return false;
        if (entry->Kind == kind) PointerList64::Push(list, entry);
        return true;
    });
}

void ActorKnowledge::MarkByKey(uint64_t key, int32_t code) {
    // Shared access is enough here: the entry is only looked up, and the change itself is queued
    // as a command.
    const RwSharedHold hold(&Lock);
    Mark(FindByKey(key), code);
}

bool ActorKnowledge::AnyEntryWithCount(int32_t minimum) {
    // The floor of 1 means that a minimum of 0 or below still asks for an entry whose QueryB is at
    // least 1.
    const int32_t least = minimum > 1 ? minimum : 1;
    const RwSharedHold hold(&Lock);
    bool found = false;
    ForEachActive([&](KnowledgeEntryBase* entry) {
        found = entry->IsValid() && !entry->StateTestF() && entry->GetMode() == 3 && entry->QueryB() >= least;
        return !found;
    });
    return found;
}

// Takes no lock, for callers that hold it already; AnyThreat is the same question with the lock
// taken. An entry counts when it passes OwnerTestA within kThreatRange or OwnerTestC, besides the
// state tests.
bool ActorKnowledge::AnyThreatUnlocked() const {
    const WorldEntity* owner = Owner.Resolve();
    bool found = false;
    ForEachActive([&](KnowledgeEntryBase* entry) {
        found = entry->IsValid() && entry->StateTestE() && !entry->StateTestF() &&
                (entry->OwnerTestA(owner, kThreatRange) || entry->OwnerTestC(owner));
        return !found;
    });
    return found;
}

bool ActorKnowledge::AnyThreat() {
    const RwSharedHold hold(&Lock);
    return AnyThreatUnlocked();
}

// The conditions of AnyThreatUnlocked with a class test added. That test comes last, so the
// subject is looked up only for entries that pass the rest.
bool ActorKnowledge::AnyThreatOfClass() {
    const RwSharedHold hold(&Lock);
    const WorldEntity* owner = Owner.Resolve();
    bool found = false;
    ForEachActive([&](KnowledgeEntryBase* entry) {
        found = entry->IsValid() && entry->StateTestE() && !entry->StateTestF() &&
                (entry->OwnerTestA(owner, kThreatRange) || entry->OwnerTestC(owner)) &&
                EngineClassK::Is(entry->GetSubjectEntity());
        return !found;
    });
    return found;
}

// The segment starts at the owner's query position, not at its transform. An owner that is gone or
// is no character gives false.
bool ActorKnowledge::QueryFromOwner(const Vec4& point) const {
    const Character* owner = CastToCharacter(Owner.Resolve());
    if (owner == nullptr) return false;
    Transform origin;
    QueryPositionOf(owner, &origin);
    return SightZoneQuery::TestSegment(origin.position, point);
}

// Differs from AnyThreat in using OwnerTestB, which takes no range, in place of OwnerTestA.
bool ActorKnowledge::AnyThreatB() {
    const RwSharedHold hold(&Lock);
    const WorldEntity* owner = Owner.Resolve();
    bool found = false;
    ForEachActive([&](KnowledgeEntryBase* entry) {
        found = entry->IsValid() && entry->StateTestE() && !entry->StateTestF() &&
                (entry->OwnerTestB(owner) || entry->OwnerTestC(owner));
        return !found;
    });
    return found;
}

void ActorKnowledge::CollectNearest(KnowledgeEntryBase** entries, float* weights, int32_t capacity,
                                    int32_t* count) {
    const RwSharedHold hold(&Lock);
    *count = 0;
    const WorldEntity* owner = Owner.Resolve();
    // Without an owner the distances are measured from the origin.
    const Vec4 p = owner != nullptr ? owner->transform.position : Vec4{};
    ForEachActive([&](KnowledgeEntryBase* entry) {
        if (!entry->StateTestA() || entry->GetMode() != 3 || entry->StateTestF()) return true;
        HandleAndTransform position;
        const float d2 = DistanceSquared3(p, entry->GetPosition(&position)->transform.position);
        // Weight falls with the squared distance and is capped at kUnitValue: an entry 2 away
        // weighs a quarter of it, and those within 1 all weigh the same. An entry that passes
        // StateTestI gets the full weight at whatever distance.
        const float weight = entry->StateTestI() ? KnowledgeEntryBase::kUnitValue
                                                 : KnowledgeEntryBase::kUnitValue / (d2 > 1.0f ? d2 : 1.0f);
        if (*count < capacity) {
            entries[*count] = entry;
            weights[(*count)++] = weight;
            return true;
        }
        // Full: weights are compared with weights, so a nearer (heavier) newcomer wins.
        int32_t lightest = -1;
        for (int32_t i = 0; i < *count; ++i)
            if (lightest < 0 || weights[i] < weights[lightest]) lightest = i;
        // With capacity 2 and entries at distances 2 and 5 (weights 1/4 and 1/25 of kUnitValue), a
        // newcomer at 3 weighs 1/9 and replaces the one at 5. An equal weight does not replace.
        // The result is in no order of weight, and with capacity 0 lightest stays -1 and nothing
        // is written.
        if (lightest >= 0 && weight > weights[lightest]) {
            entries[lightest] = entry;
            weights[lightest] = weight;
        }
        return true;
    });
}

const EntityClock* ActorKnowledge::GetOwnerClock() const {
    return ClockOf(ResolveOwner());
}

void ActorKnowledge::SetOwner(const EntityHandle& owner) {
    Owner = owner;
    // A new owner clears both flags, so code that wants one set must do so after this call.
    Flags &= static_cast<uint8_t>(~(kFlagA | kFlagB));
}

void ActorKnowledge::SetOverrideA(float value) {
    OverrideA = value;
    // The separate flag is what tells an override of 0 from having none.
    OverrideASet = 1;
}

void ActorKnowledge::SetOverrideB(float value) {
    OverrideB = value;
    OverrideBSet = 1;
}

void ActorKnowledge::ClearOverrideA() {
    OverrideASet = 0;
    OverrideA = 0.0f;
}

void ActorKnowledge::ClearOverrideB() {
    OverrideBSet = 0;
    OverrideB = 0.0f;
}

void ActorKnowledge::UpdateMaxDistance() {
    // Starts again from 0 each time, so the maximum also shrinks when the farthest entry goes, and
    // is 0 for an empty container.
    float largest = 0.0f;
    const Iterator end = End();
    for (Iterator it = Begin(); it != end; it = it->Next) {
        const float distance = it->GetDistance();
        if (distance > largest) largest = distance;
    }
    MaxDistance = largest;
}

// ---- the single-entry container ----

SingleEntryKnowledge::~SingleEntryKnowledge() {
    if (Entry == nullptr) return;
    // The entry was built by placement new, so it is destroyed explicitly, and its block is freed
    // only if AllocateEntry obtained it.
    Entry->~MinimalKnowledgeEntry();
    if (ownsEntry != 0) MemFree(Entry, sizeof(MinimalKnowledgeEntry));
    Entry = nullptr;
}

void* SingleEntryKnowledge::AllocateEntry() {
    void* memory = MemAlloc(sizeof(MinimalKnowledgeEntry));
    ownsEntry = memory != nullptr ? 1 : 0;
    return memory;
}

void SingleEntryKnowledge::Attach(const EntityHandle& owner) {
    // Must come before the flag is set below, because SetOwner clears kFlagA. It also has to
    // precede GetOwnerClock and Initialise, which use the owner.
    SetOwner(owner);
    void* memory = AllocateEntry();
    // The flag says the container was attached, with or without its entry.
    Flags |= kFlagA;
    if (memory == nullptr) return;
    Entry = new (memory) MinimalKnowledgeEntry();
    TrackedHandleRecord record;
    const WorldEntity* player = GetPlayerCharacter();
    EntityHandle::FromEntity(&record.Handle, player);
    record.Stamp(GetOwnerClock()->now);
    // Without a player the entry is still created, under key 0.
    const uint64_t key = player != nullptr ? player->scriptId : 0;
    Entry->Initialise(Owner, &record, key);
    Entry->Next = nullptr;
    Entry->Prev = nullptr;
}

void SingleEntryKnowledge::Relocate(ptrdiff_t delta, const void* from, const void* to) {
    if (Entry == nullptr) return;
    // The entry adjusts itself first, through its present address; only then is the pointer to it
    // moved.
    Entry->Relocate(delta, from, to);
    const auto at = reinterpret_cast<uintptr_t>(Entry);
    // The range includes from and excludes to: with from 1000, to 2000 and delta 500, an entry at
    // 1200 moves to 1700 and one at 2000 stays.
    if (at >= reinterpret_cast<uintptr_t>(from) && at < reinterpret_cast<uintptr_t>(to))
        Entry = reinterpret_cast<MinimalKnowledgeEntry*>(at + delta);
}

KnowledgeEntryBase* SingleEntryKnowledge::GetPrimaryEntry() const {
    // The debug switch hides the entry here and in Begin alike, so both give the same answer while
    // it is on.
    return KnowledgeSwitches::knowledgeDebug != 0 ? nullptr : Entry;
}

void SingleEntryKnowledge::Begin(Iterator* out) const {
    *out = KnowledgeSwitches::knowledgeDebug != 0 ? nullptr : Entry;
}

void ActorKnowledge::SubmitRecord(const PerceivedStimulus& record) {
    Lock.LockExclusive();
    // A ring: the count keeps rising and its remainder picks the slot, so once kPerceivedCapacity
    // records are in, each new one overwrites the oldest.
    perceived[perceivedCount % kPerceivedCapacity] = record;
    ++perceivedCount;
    // Released before Perceive is called, so that call starts without this hold.
    Lock.UnlockExclusive();
    TrackedRecordA event;
    MakeHeardEvent(record, &event);
    Perceive(&event);
}

void ActorKnowledge::MakeHeardEvent(const PerceivedStimulus& record, TrackedRecordA* out) {
    // The source stays the event's entity even when an instigator is set; only secondHandle
    // changes. For a record with source S and instigator I, eventEntity is S and secondHandle is
    // I.
    out->eventPoint = record.point;
    out->eventEntity = record.source;
    // The entity held responsible is what the event is about; without one, its source.
    out->secondHandle = record.instigator.IsSet() ? record.instigator : record.source;
    out->eventCode = record.kind;
    out->eventName = record.type;
    out->value = record.copied[0];
    out->secondValue = record.copied[1];
    // Hearing curves read the distance in units of the range the stimulus carried.
    out->firstFloat = record.strength;
}
