/*
 * Collects probes in a fixed array, traces them in one pass and answers by id, where an id is the
 * probe's index. The order is Reserve, Submit, Trace, then the getters, and Reset starts the next
 * batch. Nothing here takes a lock, so callers must keep other threads out between reserving and
 * submitting. The hit is stored as a plain scene object pointer and matched to a live entity when
 * it is asked for.
 */
#include "engine/spatial/probe_queue.h"

#include "engine/spatial/spatial.h"

namespace {

constexpr uint32_t kAllShapes = 0xffffffffu;  // every shape of the scene

// Null for an id beyond the batch and for a probe not yet traced, so the answer getters share one
// check.
const ProbeQueue::Probe* Traced(const ProbeQueue* queue, uint16_t id) {
    if (id >= queue->used || queue->probes[id].traced == 0) return nullptr;
    return &queue->probes[id];
}

// Without a filter the probe meets every shape and ignores nothing. The ignored entity is kept as
// a pointer, so it must stay valid until Trace has run.
void Add(ProbeQueue* queue, const Vec4& from, const Vec4& to, float radius, const QueryFilter* filter) {
    if (queue->used >= queue->capacity) return;
    ProbeQueue::Probe& probe = queue->probes[queue->used++];
    // Slots are reused after Reset, so this clears the traced mark and the answer of an earlier
    // batch.
    probe = {};
    probe.from = from;
    probe.to = to;
    probe.radius = radius;
    probe.filterWord = filter != nullptr ? filter->filterWord : kAllShapes;
    probe.optionsWord = filter != nullptr ? filter->optionsWord : 0;
    probe.flags = filter != nullptr ? filter->flags : 0;
    probe.ignored = filter != nullptr ? filter->ignored : nullptr;
}

struct EntityAt {
    const void* address;
    WorldEntity* found;
};

// The live entity at the scene object's address, if the object is one.
WorldEntity* EntityOf(const void* object) {
    if (object == nullptr) return nullptr;
    EntityAt search{object, nullptr};
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            auto* at = static_cast<EntityAt*>(context);
            // Only addresses are compared and the object is never read, so it may be something
            // other than an entity. Returning true goes on to the next entity, false ends the
            // search.
            if (static_cast<const void*>(entity) != at->address) return true;
            at->found = entity;
            return false;
        },
        &search);
    return search.found;
}

}  // namespace

void QueryFilter::Init(QueryFilter* filter, const WorldEntity* entity) {
    *filter = {kAllShapes, 0, 0, entity};
}

void QueryFilter::Init(QueryFilter* filter, const WorldEntity* entity, uint64_t filterWord,
                       uint64_t optionsWord) {
    *filter = {filterWord, optionsWord, 0, entity};
}

uint64_t* QueryFilter::GetFlags(QueryFilter* filter) {
    return &filter->flags;
}

void QueryFilter::Destroy(QueryFilter* filter) {
    *filter = {};
}

// Does not advance the queue: with 10 probes used it answers 10, and again 10 until something is
// submitted. Three submits after it get ids 10, 11 and 12.
uint16_t ProbeQueue::Reserve(ProbeQueue* queue) {
    return static_cast<uint16_t>(queue->used);
}

void ProbeQueue::Submit(ProbeQueue* queue, const Vec4& from, const Vec4& to, const QueryFilter* filter) {
    Add(queue, from, to, 0.0f, filter);
}

void ProbeQueue::SubmitSphere(ProbeQueue* queue, const Vec4& from, const Vec4& to, float radius,
                              const QueryFilter* filter) {
    Add(queue, from, to, radius, filter);
}

// Traces the whole batch, including probes that already have an answer, so a scripted answer must
// be set after this call to last.
void ProbeQueue::Trace(ProbeQueue* queue) {
    for (uint32_t i = 0; i < queue->used; ++i) {
        Probe& probe = queue->probes[i];
        ProbeHit hit{};
        probe.blocked =
            SpatialScene::CastNearest(probe.from, probe.to, kAllShapes, probe.ignored, &hit) ? 1 : 0;
        probe.hitObject = probe.blocked != 0 ? hit.object : nullptr;
        // The fraction runs along the probe: from x = 0 to x = 10 with a fraction of 0.25, the hit
        // is at x = 2.5.
        probe.hitPosition =
            probe.blocked != 0 ? probe.from + (probe.to - probe.from) * hit.fraction : probe.to;
        probe.traced = 1;
    }
}

void ProbeQueue::ScriptAnswer(ProbeQueue* queue, uint16_t id, bool blocked, const WorldEntity* hit,
                              const Vec4& at) {
    if (id >= queue->used) return;
    Probe& probe = queue->probes[id];
    probe.traced = 1;
    probe.blocked = blocked ? 1 : 0;
    probe.hitObject = blocked ? const_cast<WorldEntity*>(hit) : nullptr;
    probe.hitPosition = blocked ? at : probe.to;
}

// Old ids stop answering at once because they are no longer below used; the probe data stays until
// it is overwritten.
void ProbeQueue::Reset(ProbeQueue* queue) {
    queue->used = 0;
}

// False also covers an unknown or untraced id, so it does not prove the way is clear.
bool ProbeQueue::IsBlocked(const ProbeQueue* queue, uint16_t id) {
    const Probe* probe = Traced(queue, id);
    return probe != nullptr && probe->blocked != 0;
}

void ProbeQueue::GetHitEntity(const ProbeQueue* queue, EntityHandle* out, uint16_t id) {
    const Probe* probe = Traced(queue, id);
    *out = EntityHandle::FromEntity(probe != nullptr ? EntityOf(probe->hitObject) : nullptr);
}

// Leaves out unchanged for an unknown or untraced id, so the caller should set it beforehand.
void ProbeQueue::GetHitPosition(const ProbeQueue* queue, Vec4* out, uint16_t id) {
    if (const Probe* probe = Traced(queue, id)) *out = probe->hitPosition;
}

// Needs no trace, since the end points are known from submission.
void ProbeQueue::GetStartPoint(const ProbeQueue* queue, Vec4* out, uint16_t id) {
    if (id < queue->used) *out = queue->probes[id].from;
}

void ProbeQueue::GetEndPoint(const ProbeQueue* queue, Vec4* out, uint16_t id) {
    if (id < queue->used) *out = queue->probes[id].to;
}
