#pragma once

// The event post: a coordinator entry's stamp as events read it (when it was last posted, by
// its clock), and the questions knowledge entries ask of the post. Its subject records are
// not kept yet, so it knows of no subject.

#include "engine/core/game_time.h"
#include "engine/world/entity.h"

class KnowledgeEntry;

struct EventPost {
    GameTime stamp = NeverStamp;
    GameTime secondStamp = NeverStamp;
    const EntityClock* clock = nullptr;  // null reads the engine's clock
    uint64_t engineKey = 0;              // the key the engine filed the post under (0: none)

    static bool PassesKeyTest(const EventPost* record, uint64_t key) {
        return key != 0 && record->engineKey == key;
    }

    // out := NeverExpires for a record never stamped, else now minus the stamp.
    static GameTime* ElapsedSinceStamp(const EventPost* record, GameTime* out) {
        if (record->stamp == NeverStamp) {
            *out = NeverExpires;
            return out;
        }
        const EntityClock* clock = record->clock != nullptr ? record->clock : GetEntityClock();
        *out = clock->now - record->stamp;
        return out;
    }

    // Whether the team of the entry's owner already knows the entry's subject.
    static bool IsSubjectKnownToTeam(const KnowledgeEntry* /*entry*/) { return false; }
};
