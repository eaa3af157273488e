#pragma once

// The knowledge container of a plain character: a fixed pool of entries linked into one list,
// the descriptor records perceived since its last tick, the primary and secondary keys it
// follows, and the relevant entries of its last tick. Its tick turns the queued records into
// entries (the entry about the same subject takes a record, else a new entry is made), updates
// every entry and removes those that ask to be removed.

#include <cstddef>
#include <cstdint>

#include "engine/sync/sync.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_time.h"

class CharacterKnowledge : public ActorKnowledge {
public:
    // The profile Character::CreateKnowledge builds the container with.
    static constexpr uint64_t kCharacterKindKey = 0x252c7a9f5ae809c0;

    // The pool's entries and the records one tick takes at most.
    static constexpr int32_t kEntryCapacity = 24;
    static constexpr int32_t kQueueCapacity = 128;
    // Room for the largest descriptor record.
    static constexpr size_t kRecordSlotSize = 512;

    explicit CharacterKnowledge(uint64_t profileId = kCharacterKindKey);
    ~CharacterKnowledge() override;

    // The owner, an empty list, nothing relevant, no primary or secondary entry; the entry pool
    // and the record queue are made here, once.
    void Attach(const EntityHandle& owner) override;
    // Queues a copy of the record, stamped now; records about the owner itself, records the
    // container refuses and records past a full queue are dropped. Any thread may perceive.
    void Perceive(const TrackedRecord* descriptor) override;
    // Each queued record goes to the entry it matches, else makes an entry; the queue empties.
    void ProcessQueued() override;
    void Relocate(ptrdiff_t delta, const void* from, const void* to) override;
    void Tick(Character* argument) override;
    // Unlinks the entry and resets it; null is ignored.
    void Remove(KnowledgeEntryBase* entry) override;
    // Null unless the primary key names an entry.
    KnowledgeEntryBase* GetPrimaryEntry() const override;
    // Null unless the secondary key names an entry.
    KnowledgeEntryBase* GetSecondaryEntry() const override;
    void BeginActive(Iterator* out) const override { *out = first; }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    void Begin(Iterator* out) const override { *out = first; }
    void End(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::BeginActive;
    using ActorKnowledge::End;
    using ActorKnowledge::EndActive;

    // Whether a perceived descriptor is taken at all (knowledge_gates.cpp): a kind-B record
    // that matches nothing always; nothing while the owner cannot act (unless the record forces
    // it) or is overridden; an event not when the owner refuses events or is its subject; event,
    // status and sight records not while the owner's clock is stopped.
    bool Accepts(const TrackedRecord* descriptor) override;
    // The two owner gates the tick stores as Flags bits 1 and 2 (knowledge_gates.cpp): A, the
    // owner is free to take part in its group's knowledge; B, the owner may act and is not held
    // back by its behaviour state or the permission switch.
    bool ComputeFlagA() override { return OwnerGateA(); }
    bool ComputeFlagB() override { return OwnerGateB(); }
    bool OwnerGateA() const;
    bool OwnerGateB() const;
    // Bit 2 of the owner's first flag byte: it takes no event descriptors.
    static constexpr uint8_t kRefusesEventsFlag = 0x04;
    // Bit 0 of the second byte of the owner's behaviour-state flags: the gates answer false.
    static constexpr uint32_t kGatesHeldStateFlag = 0x100;

    // The entry a record is about: the highest priority by level (2 and 3, then 1 and 4, then
    // 0), the nearest among equals, the later one on equal distance; null for none.
    KnowledgeEntryBase* MatchEntry(const TrackedRecord* record) const;
    // A new entry from the record; with a full pool the farthest entry with a position makes
    // room. Null when no slot can be had.
    KnowledgeEntryBase* CreateEntry(const TrackedRecord* record);
    // The subject's script-visible id, made unique with a counter when an entry has it already.
    uint64_t MakeKey(const WorldEntity* subject);
    int32_t QueuedCount() const { return queuedCount; }

    // A command for the entry with the index key, carried out at the start of the next tick;
    // an invalid key is ignored. The ring holds eight: a ninth replaces the oldest.
    void QueueCommand(const IndexedHandle& key, int32_t code) override;
    int32_t CommandCount() const { return commandCount; }
    static constexpr int32_t kCommandCapacity = 8;

    // Set by each tick that finds a threat, and held for the latch time after the last one.
    void LatchThreat();
    bool IsThreatLatched() const { return ThreatLatched != 0; }
    static constexpr float kThreatLatchSeconds = 3.0f;

    // Links the entry at the end of the list.
    void AppendEntry(KnowledgeEntryBase* entry);
    // Null is ignored; the entry's links are cleared.
    void UnlinkEntry(KnowledgeEntryBase* entry);
    int32_t EntryCount() const;

    // The primary entry follows the owner's focus (the group's choice for it), unless the
    // present one still holds the owner or a held item's path forbids the turn; a change is
    // told to the owner. Takes the exclusive lock.
    void UpdatePrimary();
    // The owner's focus choice is cleared and the primary entry follows it (to none, told to
    // the owner). Takes the exclusive lock.
    void DropFocus() override;
    // The secondary entry follows the owner's best subject; a change is told to the owner.
    void UpdateSecondary();
    // The world's frame steps: the primary entry for a character that can act, then its
    // secondary entry.
    void PhaseStepA() override { FollowFocus(); }
    void PhaseStepC() override { UpdateSecondary(); }
    // A primary key that is `from` becomes `to`.
    void ReplaceIndexKey(const IndexedHandle& from, const IndexedHandle& to) override;
    // The entries the rest of the game reads as relevant: hostile (mode 3) ones above watching
    // whose subject, when a character, may act.
    void RebuildRelevant();

    // The messages the owner gets when its primary or secondary entry changes.
    static constexpr uint64_t kPrimaryChangedMessage = 0x7cd087c22c7feded;
    static constexpr uint64_t kSecondaryChangedMessage = 0xf0caf1d277ffa2b5;
    // How far two legs' directions may differ for a held item that keeps to its path.
    static constexpr float kLegAlignment = 0.7f;

    uint8_t marker = 255;
    uint64_t reservedWords[4] = {};
    uint64_t reservedWord = 0;
    int32_t reservedCount = 0;
    uint64_t EventFlags = 0;
    GameTime ThreatStamp = kInvalidTime;
    uint8_t ThreatLatched = 0;
    IndexedHandle PrimaryKey;
    uint64_t SecondaryKey = 0;
    KnowledgeEntryBase* first = nullptr;
    KnowledgeEntryBase* last = nullptr;
    // How many ticks the world update gave the container, so a run can tell it was ticked.
    uint64_t tickCount = 0;

private:
    KnowledgeEntryBase* FreeEntry() const;
    // UpdatePrimary under a lock the caller holds.
    void FollowFocus();
    // Every queued command to its entry (one no longer there is skipped); the ring empties.
    void DrainCommands();
    bool SwitchRefused(const Character* owner, const IndexedHandle& key, KnowledgeEntryBase* from,
                       KnowledgeEntryBase* to) const;

    void* entryBlock = nullptr;   // kEntryCapacity entries, made by Attach
    void* recordQueue = nullptr;  // kQueueCapacity slots of kRecordSlotSize bytes
    int32_t queuedCount = 0;
    Mutex queueMutex;
    Mutex keyMutex;
    uint32_t keyCounter = 0;

    struct Command {
        GameTime queuedAt = -1;
        IndexedHandle key;
        int32_t code = -1;
    };
    Command commands[kCommandCapacity];
    int32_t commandRead = 0;
    int32_t commandWrite = 0;
    int32_t commandCount = 0;
    Mutex commandMutex;
};
