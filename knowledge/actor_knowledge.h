#pragma once

// A character's knowledge of other entities and events. The world update ticks it once
// per frame through the character that holds it.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

class Character;
struct PointerList64;

// One record about an entity or an event.
class KnowledgeEntry {
public:
    virtual ~KnowledgeEntry() = default;
    // Whether what the record says still holds now.
    virtual bool CurrentTest() const { return current != 0; }
    // Whether the record reports itself valid.
    virtual bool IsValid() const { return active != 0; }
    // Whether the record's owner is aware of the subject; a plain record is while it is valid.
    virtual bool IsAware() const { return IsValid(); }
    // The subject operation, run before the world takes back the record's query entry.
    virtual void OnSubjectReleased() {}
    // The record's sub-record, or null.
    virtual void* GetPart() { return nullptr; }
    // out := the handle of the entity the record is about.
    virtual EntityHandle* GetSubjectHandle(EntityHandle* out) const {
        *out = subject;
        return out;
    }
    // Whether the subject was known within `duration` (32.32 seconds) of now; `index` -1 asks
    // about the record as a whole.
    virtual bool IsKnownWithin(int32_t index, int64_t duration, int64_t now) const {
        (void)index;
        return active != 0 && now - stamp <= duration;
    }

    // The subject entity while it lives, else null.
    virtual WorldEntity* GetSubject() const { return subject.Resolve(); }
    // The record's state tests and reach test; a plain record reports none of them.
    virtual bool HasStateA() const { return false; }
    virtual bool HasStateB() const { return false; }
    virtual bool HasStateD() const { return false; }
    virtual bool TestReach() const { return false; }

    EntityHandle subject;
    uint32_t kind = 0;
    uint32_t markCode = 0;  // the last code the knowledge marked the record with
    uint64_t key = 0;
    Vec4 position{};
    int64_t stamp = 0;
    uint8_t active = 0;   // a valid record
    uint8_t current = 0;  // what the base current test answers
};

// {first byte, stamp A, stamp B}: the knowledge object's status.
struct KnowledgeStatusRecord {
    uint8_t status = 0;
    int64_t stampA = 0;
    int64_t stampB = 0;
};

class ActorKnowledge {
public:
    static constexpr int32_t kCapacity = 32;
    // The kind key of a plain knowledge object, made when a character supplies none of its own.
    static constexpr uint64_t kPlainKindKey = 0x2f1997747af76736;

    ActorKnowledge() = default;
    explicit ActorKnowledge(uint64_t kindKey) : kindKey(kindKey) {}
    virtual ~ActorKnowledge();

    // Knowledge objects live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // The per-frame tick, run with the character that holds this object.
    virtual void Tick(Character* character);
    // The record the object gives as primary, or null.
    virtual KnowledgeEntry* GetPrimaryRecord() const { return nullptr; }
    // The primary record as chosen for (a, b); the plain object ignores them.
    virtual KnowledgeEntry* GetPrimaryRecord(uint64_t a, uint64_t b) const {
        (void)a, (void)b;
        return GetPrimaryRecord();
    }
    virtual const KnowledgeStatusRecord* GetStatusRecord() const { return &status; }
    // The secondary record, or null; the caller tests its validity.
    virtual KnowledgeEntry* GetSecondaryRecord() const { return nullptr; }
    // The late pass's knowledge updates, each run under `lock` taken exclusive.
    virtual void UpdateActive() {}
    virtual void UpdateIdle() {}
    virtual void Settle() {}

    // The records a query sees: every active entry, in order.
    virtual void QueryRecords(PointerList64* out) const;
    static void MarkEntry4(ActorKnowledge* knowledge, KnowledgeEntry* entry);

    // Takes ownership of the entry; false (and the entry deleted) when the object is full.
    bool AddEntry(KnowledgeEntry* entry);
    // The newest (highest stamp) active entry whose subject is `handle`, or null.
    static KnowledgeEntry* FindNewestByHandle(ActorKnowledge* knowledge, const EntityHandle& handle);

    uint64_t kindKey = kPlainKindKey;
    KnowledgeStatusRecord status;
    KnowledgeEntry* entries[kCapacity] = {};
    int32_t entryCount = 0;
    uint8_t flags = 0;
    RwLock lock;  // the knowledge lock
};
