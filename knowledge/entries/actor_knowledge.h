#pragma once

// A character's knowledge container: the entries it holds about what it perceived, its lock,
// and the queries the rest of the game asks of them (the newest entry about an entity, the
// entry with a key or an index key, values with defaults, threat-style tests). The world
// update ticks it once a frame through the character that holds it.
//
// Lookups that only read take the lock shared, changes take it exclusive; FindNewestByHandle,
// FindByKey and FindByIndexHandle take no lock: their callers hold it.

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "gameplay/indexed_handle.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/perceived_stimulus.h"

class Character;
class TrackedRecord;
class TrackedRecordA;
struct AreaList;
struct AreaQuad;

// Three time stamps the character's queries read.
struct KnowledgeTimes {
    GameTime stamps[3];
};

// The record the container keeps for its owner's character code: a flag byte, two stamps, a
// value and the handle of the last source.
struct KnowledgeSourceRecord {
    uint8_t flags = 0;
    GameTime firstStamp = 0;
    GameTime secondStamp = 0;
    uint64_t value = 0;
    EntityHandle handle;
};

// Who hit the owner last, when, and from which team; the owner's hit steps write it.
struct LastHitRecord {
    uint8_t team = 0;
    GameTime stamp = 0;
    EntityHandle source;
};

class ActorKnowledge {
public:
    using Iterator = KnowledgeEntryBase*;

    // The default answer of the value lookups, and the range of the threat queries.
    static constexpr float kDefaultValue = 0.0f;
    static constexpr float kThreatRange = 30.0f;
    // Bits of Flags.
    static constexpr uint8_t kExternalOverride = 1u << 0;
    static constexpr uint8_t kFlagA = 1u << 1;
    static constexpr uint8_t kFlagB = 1u << 2;
    // The profile of the single-entry container.
    static constexpr uint64_t kSingleEntryProfile = 0x2f1997747af76736;

    explicit ActorKnowledge(uint64_t profileId);
    virtual ~ActorKnowledge();
    ActorKnowledge(const ActorKnowledge&) = delete;
    ActorKnowledge& operator=(const ActorKnowledge&) = delete;

    // Containers live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // ---- the operations of the table ----
    virtual KnowledgeTimes* GetTimes(KnowledgeTimes* out);
    virtual KnowledgeSourceRecord* GetLastSource() { return &lastSource; }
    virtual LastHitRecord* GetLastHitRecord() { return &lastHit; }
    // Once, right after the character made the container.
    virtual void Attach(const EntityHandle& owner) { SetOwner(owner); }
    virtual void Relocate(ptrdiff_t /*delta*/, const void* /*from*/, const void* /*to*/) {}
    virtual void OnOwnerRemoved() {}
    // Once a frame, from the world update.
    virtual void Tick(Character* /*argument*/) {}
    // An update about an entity that an event hands on; a plain container keeps none.
    struct Update {
        uint64_t value;
        EntityHandle handle;
    };
    virtual void ApplyUpdate(const Update& /*update*/, uint64_t /*other*/) {}
    // The world manager's frame-phase steps, each under the exclusive lock.
    virtual void PhaseStepA() {}
    virtual void PhaseStepB() {}
    virtual void PhaseStepC() {}
    virtual void Perceive(const TrackedRecord* /*descriptor*/) {}
    virtual void OnTargetsAssigned() {}
    virtual bool CanShareWith(const Character* /*character*/) { return false; }
    virtual void PerceptionStep(void* /*context*/) {}
    virtual KnowledgeEntryBase* GetPrimaryEntry() const { return nullptr; }
    virtual KnowledgeEntryBase* GetSecondaryEntry() const { return nullptr; }
    // Drops the subject the owner focuses on; a plain container keeps no focus.
    virtual void DropFocus() {}
    // The key condition checks compare for (a, b); a plain container has none (0). Returns out.
    virtual uint64_t* GetKey(uint64_t* out, uint64_t a, uint64_t b) const {
        (void)a, (void)b;
        *out = 0;
        return out;
    }
    virtual void** GetObjectOut(void** out) const {
        *out = nullptr;
        return out;
    }
    virtual void PreTick(void* /*a*/, void* /*b*/, void* /*c*/) {}
    virtual PointerList64* GetRelevantEntries() { return &relevant; }
    virtual void SignalA() {}
    virtual void SignalB(uint8_t /*flags*/, GameTime /*time*/) {}
    virtual bool QueryC() const { return false; }
    virtual void ReplaceIndexKey(const IndexedHandle& /*from*/, const IndexedHandle& /*to*/) {}
    virtual void Remove(KnowledgeEntryBase* /*entry*/) {}
    virtual void ProcessQueued() {}
    virtual void Reset() {}
    // Null is ignored.
    virtual void Mark(KnowledgeEntryBase* entry, int32_t code);
    virtual void QueueCommand(const IndexedHandle& /*key*/, int32_t /*code*/) {}
    virtual void BeginActive(Iterator* out) const { *out = nullptr; }
    virtual void EndActive(Iterator* out) const { *out = nullptr; }
    virtual void Begin(Iterator* out) const { *out = nullptr; }
    virtual void End(Iterator* out) const { *out = nullptr; }
    virtual void GetPoolParameters(size_t* entrySize, size_t* entryCount) const {
        *entrySize = 0;
        *entryCount = 0;
    }
    virtual void ConstructEntry(void* /*memory*/) {}
    virtual bool Accepts(const TrackedRecord* /*descriptor*/) { return true; }
    virtual bool ComputeFlagA() { return false; }
    virtual bool ComputeFlagB() { return false; }
    // The same as the non-virtual ClearAll.
    virtual void ClearAllEntries() { ClearAll(); }
    // The area the container keeps about `subject`; false when it keeps none (no container
    // class keeps areas yet).
    virtual bool GetSubjectArea(const EntityHandle& /*subject*/, AreaQuad* /*out*/) const { return false; }
    // The areas the container keeps its character out of; none for a container that keeps no
    // areas (no container class keeps them yet).
    virtual const AreaList* GetAreaList() const { return nullptr; }
    // The records a query sees: every valid entry of the active range, in order, up to 64.
    virtual void QueryRecords(PointerList64* out) const;
    // The mark a module leaves on a record it is done with.
    static void MarkEntry2(ActorKnowledge* knowledge, KnowledgeEntryBase* entry) {
        knowledge->Mark(entry, 2);
    }
    // The container's mark with code 3.
    static void MarkEntry3(ActorKnowledge* knowledge, KnowledgeEntryBase* entry) {
        knowledge->Mark(entry, 3);
    }
    // The container's mark with code 4.
    static void MarkEntry4(ActorKnowledge* knowledge, KnowledgeEntryBase* entry) {
        knowledge->Mark(entry, 4);
    }
    // The mark an item action leaves on the record of its target.
    static void MarkEntry9(ActorKnowledge* knowledge, KnowledgeEntryBase* entry) {
        knowledge->Mark(entry, 9);
    }

    Iterator Begin() const;
    Iterator End() const;
    Iterator BeginActive() const;
    Iterator EndActive() const;

    // ---- lookups (no lock; the caller holds it) ----
    // Among the valid entries about `handle`, the one whose newest stamp is greatest, starting
    // from the invalid time; on equal stamps the later one. Null for a null container.
    static KnowledgeEntryBase* FindNewestByHandle(const ActorKnowledge* knowledge,
                                                  const EntityHandle& handle);
    KnowledgeEntryBase* FindByKey(uint64_t key) const;
    // Null for an invalid index key.
    KnowledgeEntryBase* FindByIndexHandle(const IndexedHandle& key) const;
    bool HasOtherEntryAtLevel(const KnowledgeEntryBase* entry) const;
    // Visits the active entries in order until `visit` answers false. The next entry is read
    // before each visit, so a visit may unlink the entry it is given.
    template <typename Visit>
    void VisitActiveEntries(Visit&& visit) const {
        const Iterator end = EndActive();
        for (Iterator it = BeginActive(); it != end;) {
            Iterator next = it->Next;
            if (!visit(it)) return;
            it = next;
        }
    }

    // ---- changes and locked queries ----
    void ClearAll();
    void RemoveAllUnlocked();
    float GetValueOrDefault(const EntityHandle& handle, float argument) const;
    float GetValue2OrDefault(const EntityHandle& handle) const;
    // -1 without an entry about the handle.
    int32_t GetLevelOf(const EntityHandle& handle) const;
    void* GetObjectAOf(const EntityHandle& handle) const;
    void* GetObjectBOf(const EntityHandle& handle) const;
    void ActionAOnHandle(const EntityHandle& handle);
    void ActionBOnHandle(const EntityHandle& handle);
    void ActionCOnHandle(const EntityHandle& handle);
    void ActionDOnHandle(const EntityHandle& handle);
    void SetFloatAOnHandle(const EntityHandle& handle, float value, uint8_t flag);
    void SetFloatBOnHandle(const EntityHandle& handle, float value);
    void SetFloatCOnHandle(const EntityHandle& handle, float value);
    void NotifySubject(const EntityHandle& handle);
    void ReplaceHandleEverywhere(const EntityHandle& from, const EntityHandle& to);
    // Appends the entries of `kind`, never beyond the list's 64.
    void CollectByKind(PointerList64* list, int32_t kind);
    void MarkByKey(uint64_t key, int32_t code);
    void MarkCode0(KnowledgeEntryBase* entry) { Mark(entry, 0); }
    void MarkCode2(KnowledgeEntryBase* entry) { Mark(entry, 2); }
    void MarkCode3(KnowledgeEntryBase* entry) { Mark(entry, 3); }
    void MarkCode4(KnowledgeEntryBase* entry) { Mark(entry, 4); }
    void MarkCode5(KnowledgeEntryBase* entry) { Mark(entry, 5); }
    void MarkCode6(KnowledgeEntryBase* entry) { Mark(entry, 6); }
    void MarkCode7(KnowledgeEntryBase* entry) { Mark(entry, 7); }
    void MarkCode8(KnowledgeEntryBase* entry) { Mark(entry, 8); }
    bool AnyEntryWithCount(int32_t minimum);
    bool AnyThreat();
    bool AnyThreatUnlocked() const;
    // AnyThreat about subjects of the engine's class K only.
    bool AnyThreatOfClass();
    bool AnyThreatB();
    // The nearest entries with their weights; once `capacity` are held, a heavier newcomer
    // replaces the lightest.
    void CollectNearest(KnowledgeEntryBase** entries, float* weights, int32_t capacity, int32_t* count);
    const EntityClock* GetOwnerClock() const;
    // Whether a sight zone lies between the owner's query position and `point`; false once
    // the owner is gone.
    bool QueryFromOwner(const Vec4& point) const;
    void SetOwner(const EntityHandle& owner);
    void SetOverrideA(float value);
    void SetOverrideB(float value);
    void ClearOverrideA();
    void ClearOverrideB();
    void UpdateMaxDistance();

    // Keeps the newest perceived stimuli, under the exclusive lock, and perceives each as an
    // event heard (MakeHeardEvent).
    static constexpr uint32_t kPerceivedCapacity = 8;
    void SubmitRecord(const PerceivedStimulus& record);
    // The event record of a perceived stimulus: at its point, from its source, about the entity
    // held responsible (its source when none is), of its descriptor's kind and its type's name,
    // with the copied values and its strength as the range the hearing curves read it by.
    static void MakeHeardEvent(const PerceivedStimulus& record, TrackedRecordA* out);

    RwLock Lock;
    uint64_t ProfileId;
    EntityHandle Owner;
    uint8_t Flags = 0;
    uint8_t OverrideASet = 0;
    uint8_t OverrideBSet = 0;
    float OverrideA = 1.0f;
    float OverrideB = 1.0f;
    float MaxDistance = 0.0f;
    Mutex KeyMutex;
    void* reserved = nullptr;
    // The record of stimulus n is perceived[n % kPerceivedCapacity].
    PerceivedStimulus perceived[kPerceivedCapacity] = {};
    uint32_t perceivedCount = 0;

protected:
    KnowledgeSourceRecord lastSource;
    LastHitRecord lastHit;
    KnowledgeTimes times{};
    PointerList64 relevant{};
    // The newest valid entry about `handle` within the active range walk.
    template <typename Visit>
    void ForEachActive(Visit&& visit) const;
    const WorldEntity* ResolveOwner() const { return Owner.ResolveAndTouch(); }
};

// The container of a character in the single-entry state: one entry, about the distinguished
// character.
class SingleEntryKnowledge : public ActorKnowledge {
public:
    SingleEntryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    ~SingleEntryKnowledge() override;

    void Attach(const EntityHandle& owner) override;
    void Relocate(ptrdiff_t delta, const void* from, const void* to) override;
    // The entry, unless the knowledge debug switch is on.
    KnowledgeEntryBase* GetPrimaryEntry() const override;
    void BeginActive(Iterator* out) const override { Begin(out); }
    void EndActive(Iterator* out) const override { End(out); }
    void Begin(Iterator* out) const override;
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::BeginActive;
    using ActorKnowledge::End;
    using ActorKnowledge::EndActive;

    MinimalKnowledgeEntry* Entry = nullptr;

protected:
    // Memory for the entry from the current heap; null when none can be had.
    virtual void* AllocateEntry();
    // Whether the entry lives in memory of its own, which the container frees.
    uint8_t ownsEntry = 0;
};
