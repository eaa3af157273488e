#pragma once

// The world's probe queue: one frame's batch of line probes and sphere casts. Callers
// reserve an id, submit a group of probes under the world's probe lock, and read the answers
// once the world has traced the batch; the world resets the batch after reading it.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"

// Prepared for one entity so that the probes it is given ignore that entity.
// What a probe is asked about and how it is traced. The scene stand-in has no collision
// classes of the game's kind, so a probe meets every shape whatever its words; the words
// travel with the probe for whoever reads it.
struct QueryFilter {
    uint64_t filterWord;
    uint64_t optionsWord;
    uint64_t flags;
    const WorldEntity* ignored;

    // A filter for every shape, without options, ignoring the entity.
    static void Init(QueryFilter* filter, const WorldEntity* entity);
    static void Init(QueryFilter* filter, const WorldEntity* entity, uint64_t filterWord,
                     uint64_t optionsWord);
    // The filter's flag word, which the caller may change before submitting.
    static uint64_t* GetFlags(QueryFilter* filter);
    static void Destroy(QueryFilter* filter);
};

struct ProbeQueue {
    // Room for a full world of 128 characters at 128 probes each: a character's sight alone
    // may add 70 a frame (five targets of up to 14 rays), and its perception and knowledge
    // probes come on top. Ids stay below 2^15, as knowledge entries keep them signed.
    static constexpr uint32_t kCapacity = 128 * 128;

    struct Probe {
        Vec4 from;
        Vec4 to;
        float radius;  // 0 for a line probe
        uint64_t filterWord;
        uint64_t optionsWord;
        uint64_t flags;
        const WorldEntity* ignored;
        uint8_t traced;
        uint8_t blocked;
        Vec4 hitPosition;
        void* hitObject;
    };

    Probe probes[kCapacity];
    uint32_t capacity = kCapacity;
    uint32_t used = 0;

    // The id the next submitted probe gets.
    static uint16_t Reserve(ProbeQueue* queue);
    // A probe beyond the capacity is not stored: callers check the free room first.
    static void Submit(ProbeQueue* queue, const Vec4& from, const Vec4& to, const QueryFilter* filter);
    static void SubmitSphere(ProbeQueue* queue, const Vec4& from, const Vec4& to, float radius,
                             const QueryFilter* filter);
    static uint32_t FreeRoom(const ProbeQueue* queue) { return queue->capacity - queue->used; }
    // Answers every probe against the spatial scene. A sphere cast is traced along its centre
    // line: the scene's shapes are not widened by its radius.
    static void Trace(ProbeQueue* queue);
    static void Reset(ProbeQueue* queue);
    // Tests: the probe answers as traced, blocked by `hit` (null: by the scene) at `at`, or
    // clear when not blocked.
    static void ScriptAnswer(ProbeQueue* queue, uint16_t id, bool blocked, const WorldEntity* hit,
                             const Vec4& at);

    // True when the traced probe hit something before its end.
    static bool IsBlocked(const ProbeQueue* queue, uint16_t id);
    // out := the handle of the entity hit, or the empty handle.
    static void GetHitEntity(const ProbeQueue* queue, EntityHandle* out, uint16_t id);
    // The hit point, or the probe's end when nothing was hit.
    static void GetHitPosition(const ProbeQueue* queue, Vec4* out, uint16_t id);
    static void GetStartPoint(const ProbeQueue* queue, Vec4* out, uint16_t id);
    static void GetEndPoint(const ProbeQueue* queue, Vec4* out, uint16_t id);
};
