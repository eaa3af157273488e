#pragma once

// The character's own knowledge container: ActorKnowledge with the character's kind key and
// the members the character's knowledge code fills.

#include <atomic>
#include <cstdint>

#include "knowledge/actor_knowledge.h"

class CharacterKnowledge : public ActorKnowledge {
public:
    // The kind key Character::CreateKnowledge builds the container with.
    static constexpr uint64_t kCharacterKindKey = 0x252c7a9f5ae809c0;
    static constexpr int32_t kInlineEntries = 8;

    struct IndexedSlot {
        uint64_t first = 0;
        uint64_t second = 0;
        int32_t index = -1;
    };
    struct SlotWord {
        uint64_t value = 0;
        int32_t index = 0;
    };

    explicit CharacterKnowledge(uint64_t kindKey);

    uint8_t mark = 255;
    uint64_t words[4] = {};
    SlotWord slotA;
    SlotWord slotB{0, -1};
    SlotWord slotC;
    // A small vector of capacity 8 over its own inline storage.
    IndexedSlot inlineEntries[kInlineEntries];
    IndexedSlot* entryData = inlineEntries;
    int32_t entryCountInline = 0;
    std::atomic<uint64_t> lockWord{0};
    uint64_t tail = 0;
};
