#pragma once

// The engine's hit definitions and hit types, looked up by 64-bit name: a definition may
// name the reaction a hit asks for and an event it raises; a type says whether its hits are
// heavy or special and of which kind. Filled from data (tests fill them directly).

#include <cstdint>

struct HitDefinition {
    uint64_t name;
    int32_t reactionValue;  // 0 or 0x40000000: none
    uint64_t eventKey;      // raised by impacts of this definition; 0 for none
};

struct HitType {
    uint64_t name;
    uint8_t heavy;
    uint8_t special;
    int32_t kind;
};

// The engine's reaction-debug flag: while set, every character hit gets its full reaction.
extern uint8_t g_reactionDebugFlag;

namespace HitTables {

// Files the record under its name, replacing what was filed there.
void AddDefinition(const HitDefinition& definition);
void AddType(const HitType& type);
// The record filed under the name, or null.
const HitDefinition* FindDefinition(uint64_t name);
const HitType* FindType(uint64_t name);
void Reset();

}  // namespace HitTables
