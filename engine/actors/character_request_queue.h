#pragma once

// The engine's character requests: a record naming an entity and what is asked of it, handed
// over with three arguments. The engine keeps the requests it was handed, in order, until the
// queue is cleared; a caller can read what it asked.

#include <cstdint>
#include <mutex>
#include <vector>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

struct CharacterRequestRecord {
    EntityHandle entity;
    uint64_t names[3] = {};
    Vec4 values[2] = {};
    uint8_t settingByte = 0;
    uint64_t words[4] = {};
};

class CharacterRequestQueue {
public:
    struct Entry {
        CharacterRequestRecord record;
        int64_t arguments[3];
    };
    static void Post(const CharacterRequestRecord& record, int64_t a, int64_t b, int64_t c);
    static std::vector<Entry> Taken();
    static void Reset();
    // The byte the process's request setting gives every record.
    static uint8_t GetSettingByte();
    static void SetSettingByte(uint8_t value);
};
