#pragma once

// Engine members a Character embeds, at their least: what the character's construction and
// destruction touch. Their own code fills them in.

#include <atomic>
#include <cstdint>

#include "engine/interaction/interaction.h"
#include "engine/navigation/path_object.h"
#include "engine/spatial/cue_path_query.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"

// A keyed set of records; the character keeps two, cleared on destruction.
// Keyed records that each carry a list of ids (not owned): what the character's override
// lists are rebuilt from.
struct KeyedRecordSet {
    static constexpr int32_t kCapacity = 8;
    struct Record {
        uint64_t key;
        int32_t count;
        const uint64_t* ids;
    };
    Record records[kCapacity] = {};
    int32_t count = 0;

    static int32_t Count(const KeyedRecordSet* set) { return set->count; }
    static const Record* At(const KeyedRecordSet* set, int32_t index) { return &set->records[index]; }
    // Replaces the key's record, else appends one; false when the set is full.
    static bool Put(KeyedRecordSet* set, uint64_t key, const uint64_t* ids, int32_t count);
    // Removes the key's record; later records keep their order.
    static void Remove(KeyedRecordSet* set, uint64_t key);
};

// Messages the character's handler queues for the per-frame update.
struct CharacterMessageQueue {
    static constexpr int32_t kCapacity = 8;
    uint64_t ids[kCapacity] = {};
    int32_t count = 0;
};

// One of the character's two cue slots: the attention point it follows along a straight path,
// how far along it is, and the casts that tell whether the way is clear.
struct CueSlot {
    Vec4 origin{};
    Vec4 target{};
    uint32_t pointIndex = 0;
    float stepLength = 0.0f;
    float radius = 0.0f;  // a cast hit this close to target does not block
    int16_t stepCounter = 0;
    uint8_t active = 0;
    CuePathQuery pathQuery;
};

// The character's navigation query: its mode word and origin, and the radius of the area
// around the origin that its queries keep to (0: no area).
struct NavigationQuery {
    int32_t mode = 0;
    Vec4 origin;
    float radius = 0.0f;
};

// One interaction point kind's candidates, best first as the refresh delivered them, with a
// value the refresh delivers with the list.
struct InteractionCandidateList {
    static constexpr uint32_t kCapacity = 8;

    uint32_t count = 0;
    InteractionRecord entries[kCapacity];
    int32_t kindValue = 0;

    static void Clear(InteractionCandidateList* list) { *list = InteractionCandidateList{}; }
};
static_assert(sizeof(InteractionCandidateList) == 104);

struct PooledRecord;

// {pool record, offset, generation}: an engine pool's record while the generation matches.
struct PooledHandle {
    void* pool = nullptr;
    uint32_t offset = 0;
    uint32_t generation = 0;

    // The record's handle; the empty handle for null. Returns out.
    static PooledHandle* Make(PooledHandle* out, const PooledRecord* record);
    // The record while it lives with the handle's generation, else null.
    static PooledRecord* Resolve(const PooledHandle& handle);
};
