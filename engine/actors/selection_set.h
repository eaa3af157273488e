#pragma once

// An entity's selection set: weighted choices of action keyed by name hash. An evaluation
// against a request picks the heaviest entry the request allows; a tie goes to the entry added
// first, so an evaluation draws no random numbers.

#include <cstdint>

#include "engine/world/transform.h"

// What the entity asks the set: its situation and, when it has one, a target in its own frame.
struct SelectionRequest {
    static constexpr uint64_t kAnyKey = 0xde4ae3782de0faf8;

    uint64_t target = 0;
    uint64_t keys[2] = {kAnyKey, kAnyKey};
    uint64_t lastSelection = 0;
    uint64_t slotValue = 0;
    Vec4 vectors[2]{};  // the second: the target in the entity's frame
    int32_t mode = 3;
    float values[2] = {};
    int32_t setting = -1;
    uint8_t hasTarget = 0;
    uint8_t variantFlag = 0;
    uint8_t carrier[2] = {};
    uint8_t settingByte = 0;
};

// What an evaluation chose: the entry's key, its action and the entry's flags.
struct SelectionChoice {
    uint64_t key = 0;
    uint64_t action = 0;
    uint32_t flags = 0;
};

struct SelectionSet {
    static constexpr int32_t kCapacity = 16;
    // Entry flags: the entry is chosen only for a request with a target; the choice asks for
    // an action started through the entity's action object.
    static constexpr uint32_t kNeedsTarget = 0x01;
    static constexpr uint32_t kStartsAction = 0x20;

    struct Entry {
        uint64_t key;
        uint64_t action;
        float weight;
        uint32_t flags;
        const uint64_t* ids;  // not owned; the ids the entry lists, or null
        int32_t idCount;
    };
    Entry entries[kCapacity] = {};
    int32_t count = 0;

    // Replaces the key's entry, else appends one; false when the set is full.
    static bool Put(SelectionSet* set, const Entry& entry);
    // Removes the key's entry; later entries keep their order.
    static void Remove(SelectionSet* set, uint64_t key);
    static const Entry* Find(const SelectionSet* set, uint64_t key);
    static void Clear(SelectionSet* set) { set->count = 0; }
    // The heaviest entry of positive weight that the request allows (an entry needing a
    // target only with one); false when none is.
    static bool Evaluate(const SelectionSet* set, const SelectionRequest& request, SelectionChoice* out);
    // The key the engine files a position under: its cell of whole units, hashed.
    static uint64_t KeyForPosition(const Vec4& position);
};
