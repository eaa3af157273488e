#pragma once

// The event post: a coordinator entry's stamp as events read it (when it was last posted, by
// its clock), and the questions knowledge entries ask of the post. Its subject records are
// not kept yet, so it knows of no subject; of its actors it keeps two flags each.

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

    // The actor's event flag and second flag; 1 for an actor the post keeps no record of.
    static uint8_t GetFlagForActor(const EventPost* post, const void* actor);
    static uint8_t GetSecondFlagForActor(const EventPost* post, const void* actor);
    // Records the actor's two flags; false when the post holds kActorCapacity other actors.
    static bool SetActorFlags(EventPost* post, const void* actor, uint8_t flag, uint8_t secondFlag);

    static constexpr int32_t kActorCapacity = 8;
    struct ActorFlags {
        const void* actor;
        uint8_t flag;
        uint8_t secondFlag;
    };
    ActorFlags actors[kActorCapacity] = {};
    int32_t actorCount = 0;
};

inline uint8_t EventPost::GetFlagForActor(const EventPost* post, const void* actor) {
    for (int32_t i = 0; post != nullptr && i < post->actorCount; ++i)
        if (post->actors[i].actor == actor) return post->actors[i].flag;
    return 1;
}

inline uint8_t EventPost::GetSecondFlagForActor(const EventPost* post, const void* actor) {
    for (int32_t i = 0; post != nullptr && i < post->actorCount; ++i)
        if (post->actors[i].actor == actor) return post->actors[i].secondFlag;
    return 1;
}

inline bool EventPost::SetActorFlags(EventPost* post, const void* actor, uint8_t flag, uint8_t secondFlag) {
    for (int32_t i = 0; i < post->actorCount; ++i) {
        if (post->actors[i].actor != actor) continue;
        post->actors[i].flag = flag;
        post->actors[i].secondFlag = secondFlag;
        return true;
    }
    if (post->actorCount >= kActorCapacity) return false;
    post->actors[post->actorCount++] = {actor, flag, secondFlag};
    return true;
}
