/*
 * Stands in for the effect service by counting and logging what it is asked to do. Play and
 * PlayDescriptor share one path: they clear the output handle, refuse a request made before Init
 * or without a name, then let Note log the cue and make its handle. Note writes each accepted cue
 * twice, to the service's own log and to a process-wide log that outlives it. Refusals are counted
 * in the service's log alone.
 */
#include "engine/render/effect_service.h"

#include "engine/render/effect_layers.h"

#include <cmath>
#include <mutex>

// A repeated call replaces the record but leaves the step count and cue log as they were.
void EffectService::Init(EffectService* service, const EffectServiceSetUpRecord& record) {
    service->record = record;
    ++service->initCount;
}

bool EffectService::IsReady(const EffectService* service) {
    return service->initCount > 0;
}

void EffectService::MarkStarted(EffectService* service) {
    service->started = true;
}

void EffectService::Step(EffectService* service) {
    // Counted before the callbacks run, so a callback that reads the count sees the current step
    // included.
    ++service->steps;
    RunEffectFrameCallbacks();
}

// Uses x, y and z and leaves w out: from (0, 0, 0) to (3, 4, 0) the cost is 5.
float EffectService::EstimateCost(const EffectService* /*service*/, float* outA, float* outB,
                                  const Vec4& from, const Vec4& to) {
    if (outA != nullptr) *outA = 0.0f;
    if (outB != nullptr) *outB = 0.0f;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    const float dz = to.z - from.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

void EffectService::SetSlots(EffectService* service, EffectServiceSlot a, EffectServiceSlot b) {
    service->slotA = a;
    service->slotB = b;
}

namespace {

CuePlayLog g_processLog{};
std::mutex g_processLogLock;

// `recent` is a ring: `next` is the slot to write, so the 33rd cue lands in slot 0 over the first.
// The totals keep growing.
void NoteIn(CuePlayLog* log, uint64_t name, const EntityHandle& entity, uint32_t flags, bool fromDescriptor) {
    if (fromDescriptor) {
        ++log->descriptors;
    } else {
        ++log->played;
    }
    log->recent[log->next] = {name, entity, flags, static_cast<uint8_t>(fromDescriptor ? 1 : 0)};
    log->next = (log->next + 1) % CuePlayLog::kRecent;
}

// Cue handles name no entity: a serial in the id keeps each one distinct and non-empty.
EntityHandle NextCueHandle(EffectService* service) {
    // Must run after NoteIn has counted the cue, so the first id is 1; with two named cues and one
    // descriptor counted, the id is 3.
    EntityHandle handle;
    handle.id = static_cast<int32_t>(service->cues.played + service->cues.descriptors);
    return handle;
}

EntityHandle* Note(EffectService* service, EntityHandle* out, uint64_t name, const EntityHandle& entity,
                   uint32_t flags, bool fromDescriptor) {
    NoteIn(&service->cues, name, entity, flags, fromDescriptor);
    {
        // The process log is shared by all services, so it needs the lock; the handle is numbered
        // from the service's own log.
        std::lock_guard<std::mutex> hold(g_processLogLock);
        NoteIn(&g_processLog, name, entity, flags, fromDescriptor);
    }
    *out = NextCueHandle(service);
    return out;
}

}  // namespace

EntityHandle* EffectService::Play(EffectService* service, EntityHandle* out, uint64_t name, float /*level*/,
                                  const EntityHandle& entity, const Vec4* /*position*/, const void* /*event*/,
                                  uint32_t flags) {
    out->Clear();
    if (!IsReady(service) || name == 0) {
        ++service->cues.refused;
        return out;
    }
    return Note(service, out, name, entity, flags, false);
}

EntityHandle* EffectService::PlayDescriptor(EffectService* service, EntityHandle* out,
                                            const CueDescriptor& descriptor, const EntityHandle& entity,
                                            const Vec4* /*position*/, const void* /*event*/, uint32_t flags) {
    out->Clear();
    // With primary name 0 and third name 7, the cue is logged under 7.
    const uint64_t name = descriptor.primaryName != 0 ? descriptor.primaryName : descriptor.thirdName;
    if (!IsReady(service) || name == 0) {
        ++service->cues.refused;
        return out;
    }
    return Note(service, out, name, entity, flags, true);
}

const CuePlayLog& EffectService::ProcessCueLog() {
    return g_processLog;
}

void EffectService::ResetProcessCueLog() {
    std::lock_guard<std::mutex> hold(g_processLogLock);
    g_processLog = CuePlayLog{};
}
