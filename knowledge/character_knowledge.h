#pragma once

// The knowledge container of a plain character: entries linked into one list, the primary
// and secondary keys it follows, and the relevant entries of its last tick. Its tick updates
// every entry and removes those that ask to be removed.

#include <cstddef>
#include <cstdint>

#include "knowledge/entries/actor_knowledge.h"

class CharacterKnowledge : public ActorKnowledge {
public:
    // The profile Character::CreateKnowledge builds the container with.
    static constexpr uint64_t kCharacterKindKey = 0x252c7a9f5ae809c0;

    explicit CharacterKnowledge(uint64_t profileId = kCharacterKindKey);

    // The owner, an empty list, nothing relevant, no primary or secondary entry.
    void Attach(const EntityHandle& owner) override;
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

    // Links the entry at the end of the list.
    void AppendEntry(KnowledgeEntryBase* entry);
    // Null is ignored; the entry's links are cleared.
    void UnlinkEntry(KnowledgeEntryBase* entry);
    int32_t EntryCount() const;

    uint8_t marker = 255;
    uint64_t reservedWords[4] = {};
    uint64_t reservedWord = 0;
    int32_t reservedCount = 0;
    uint64_t EventFlags = 0;
    IndexedHandle PrimaryKey;
    uint64_t SecondaryKey = 0;
    KnowledgeEntryBase* first = nullptr;
    KnowledgeEntryBase* last = nullptr;
    // How many ticks the world update gave the container, so a run can tell it was ticked.
    uint64_t tickCount = 0;
};
