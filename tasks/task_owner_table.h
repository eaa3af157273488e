#pragma once

// The table of task entries a character's owner keeps for the characters it directs: each entry
// names up to two characters by script id, and a character that gives up its activity record is
// struck from every entry.

#include <cstdint>

class Character;

struct TaskOwnerEntry {
    uint64_t references[2];  // script ids of the characters the entry names; 0 for none
    uint8_t body[440];
};
static_assert(sizeof(TaskOwnerEntry) == 456);

struct TaskOwnerTable {
    int32_t count = 0;
    TaskOwnerEntry* entries = nullptr;  // not owned

    // Clears the character's script id from both reference fields of every entry of its
    // owner's table; nothing without a table.
    static void ClearReferencesTo(const Character* character);
};
