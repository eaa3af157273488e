#pragma once

// Small operations the entity types share: the actor-state cast, the default bodies of the
// operations a class leaves as they are, two plain records with their initialisation and copy,
// and the report that counts simulated bodies. Handles are made, cleared and copied with the
// engine's EntityHandle::FromEntity, Clear and Copy.

#include <cstdint>
#include <string_view>

#include "engine/actors/actor_state.h"
#include "engine/core/fixed_string.h"
#include "engine/core/name_hash.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

namespace Entity {

// The entity's attached state when it exists, is valid and is of the ActorState class; null
// otherwise (and for null or a stale handle).
ActorState* GetActorState(const WorldEntity* entity);
ActorState* GetActorState(const EntityHandle& handle);

}  // namespace Entity

// The bodies of the operations the entity classes leave as they are.
namespace DefaultOperations {
void Nothing();
bool False();
}  // namespace DefaultOperations

// A keyed record: the source's header, four weighted entries and up to eight key-value pairs
// taken from the present entries of an options record.
struct KeyedEntryRecord {
    static constexpr int32_t kEntries = 4;
    static constexpr int32_t kKeys = 8;

    struct Header {
        uint8_t bytes[16];
        uint64_t value;
    };
    struct Entry {
        uint64_t value;
        uint32_t index;
        float weight;
    };

    Header header;
    uint32_t word;
    Entry entries[kEntries];
    uint64_t words[4];
    uint8_t blocks[2][32];
    uint64_t keys[kKeys];
    uint64_t values[kKeys];

    // The options handed to Init: eight optional entries.
    struct Options {
        struct Option {
            uint64_t key;
            uint64_t value;
            uint64_t data;
            uint8_t present;
        };
        Option entries[kKeys];
    };

    // Copies the source's header, sets the entries to {0, 0, 1.0}, clears the rest, and packs
    // the key and value of each present option (present flag 1) from slot 0 on. Returns record.
    static KeyedEntryRecord* Init(KeyedEntryRecord* record, const Header* source, const void* ignored,
                                  const Options* options);
};

struct SegmentList {
    static constexpr int32_t kSegments = 15;

    struct Segment {
        Vec4 from;
        Vec4 to;
        uint32_t word;
    };

    Segment segments[kSegments];
    uint32_t words[2];
    Vec4 vectors[3];
    uint64_t tail[3];

    // Copies every member; returns destination.
    static SegmentList* CopyFrom(SegmentList* destination, const SegmentList* source);
};

// How many simulated bodies the report counts against.
constexpr int32_t SimulatedBodyBudget = 16;
// The report's key in the diagnostic report list.
constexpr uint64_t kSimulatedBodyReportKey = HashName64(std::string_view("SimulatedBodies"));

// Counts the world's entities that have an animation component and a body the simulation
// drives, and appends three lines: the count, the budget and the two summed.
void ReportSimulatedBodies(void* ignored, FixedString* text);
