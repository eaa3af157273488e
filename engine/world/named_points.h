#pragma once

// Named points an entity hands the engine: a table of records the engine keeps for the
// entity (through the entity's set header) and answers look-ups from by name.

#include <atomic>
#include <cstdint>

class WorldEntity;

// One named point: where the engine places it (three vectors it fills), the class's constant,
// two set-up bytes, the point's flag, three values and a slot (-1: none).
struct NamedPointRecord {
    uint64_t name = 0;
    float vectors[3][3] = {};
    uint8_t constant[16] = {};
    uint8_t setupA = 0;
    uint8_t setupB = 1;
    uint8_t flag = 0;
    float values[3] = {};
    int32_t slot = 0;
};

// What the engine keeps for one entity's point set: the records last handed, their count and
// mode, the descriptor, and how many times they were handed.
struct NamedPointSetHeader {
    const NamedPointRecord* records = nullptr;
    uint64_t word = 0;  // count in the low 32 bits, mode in the high
    const void* descriptor = nullptr;
    uint32_t updates = 0;
    uint8_t options = 0;  // the five flags, bit 0 first
};

// The engine's registry of named-point sets: how many updates it took in the process.
struct NamedPointRegistry {
    std::atomic<uint64_t> updates{0};
    std::atomic<uint64_t> pointsHanded{0};
};

namespace NamedPointTable {

NamedPointRegistry* GetRegistry();
// Hands `count` records of `entity` to the registry in `mode`: the header keeps them (the
// records are the caller's and must outlive the entity's use of them). Arguments the stand-in
// does not use are kept for the call's shape.
void Update(NamedPointRegistry* registry, const WorldEntity* entity, int32_t first, int32_t count,
            const NamedPointRecord* records, int32_t a, int32_t b, int32_t c, int32_t d, int32_t mode,
            const void* descriptor, int32_t e, int32_t f, NamedPointSetHeader* header, bool flag0, bool flag1,
            bool flag2, bool flag3, bool flag4);
// The first record of the header's set named `name`, or null.
const NamedPointRecord* Find(const NamedPointSetHeader* header, uint64_t name);
inline int32_t CountOf(const NamedPointSetHeader* header) {
    return static_cast<int32_t>(header->word & 0xffffffffu);
}
inline int32_t ModeOf(const NamedPointSetHeader* header) {
    return static_cast<int32_t>(header->word >> 32);
}
void ResetRegistry();

}  // namespace NamedPointTable
