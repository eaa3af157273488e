/*
 * Stores the arguments of service set-up calls in the caller's own records and runs nothing on
 * their behalf. The state held here is a tracking stack for each thread, plus one identity answer
 * and one start-request queue shared by the whole process. Those two take no lock, so callers on
 * several threads must order their own access.
 */
#include "engine/engine_services.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int32_t kTrackingDepth = 16;
thread_local int32_t t_tracking[kTrackingDepth];
thread_local int32_t t_trackingDepth = 0;

int32_t g_identityAnswer = 0;
std::string g_identityText = "local";
// Static storage zeroes batchCount before first use, although the struct gives it no initialiser.
StartRequestQueue g_startRequests;

}  // namespace

namespace EngineTracking {

int32_t Current() { return t_trackingDepth > 0 ? t_tracking[t_trackingDepth - 1] : -1; }

void Push(int32_t scope) {
    if (t_trackingDepth < kTrackingDepth) t_tracking[t_trackingDepth] = scope;
    ++t_trackingDepth;
}

// An extra Pop at depth 0 changes nothing, so Current keeps answering -1.
void Pop() {
    if (t_trackingDepth > 0) --t_trackingDepth;
}

}  // namespace EngineTracking

void EngineService20::SetUp(EngineService20* service) { service->setUp = 1; }

void EngineScopedService::SetUp(EngineScopedService* service) { ++service->setUpCalls; }

void EngineService19::Init(EngineService19* service, const NameToEntityRecord& record) {
    service->record = record;
    service->initialised = true;
}

void EngineService23::Init(EngineService23* service, const EngineService23Record& record) {
    service->record = record;
    service->initialised = true;
}

void EngineStartableService::Start(EngineStartableService* service, bool on) { service->started = on; }

// A repeated Init replaces the whole record and raises the count; IsReady needs just one call, so
// initCount must start at 0.
void EngineService11::Init(EngineService11* service, const Service11SetUpRecord& record) {
    service->record = record;
    ++service->initCount;
}

bool EngineService11::IsReady(const EngineService11* service) { return service->initCount > 0; }

void EngineService11::MarkStarted(EngineService11* service) { service->started = true; }

void EngineService11::SetSlots(EngineService11* service, Service11Slot a, Service11Slot b) {
    service->slotA = a;
    service->slotB = b;
}

void EngineService17::SetUp(EngineService17* service) { ++service->setUpCalls; }

void EngineService17::SetCallbacks(EngineService17* service, AnimationCallback dispatch, AnimationCallback query) {
    service->dispatch = dispatch;
    service->query = query;
}

void EngineService18::SetUp(EngineService18* service, int32_t value) { service->setUpValue = value; }

namespace EngineIdentity {

int32_t Open(int32_t, bool) { return g_identityAnswer; }

// The pointer is into the shared string and holds good until SetAnswerForTests next changes the
// text.
const char* Text() { return g_identityText.c_str(); }

void SetAnswerForTests(int32_t answer, const char* text) {
    g_identityAnswer = answer;
    // A std::string can't be assigned from a null pointer, so null becomes empty text.
    g_identityText = text != nullptr ? text : "";
}

}  // namespace EngineIdentity

StartRequest StartRequestQueue::Make(uint8_t kind, const char* name) {
    StartRequest request = {};
    request.kind = kind;
    // Cuts the name to 63 characters plus the terminator: a 70-character name loses its last 7.
    std::snprintf(request.name, sizeof(request.name), "%s", name != nullptr ? name : "");
    return request;
}

void StartRequestQueue::Push(StartRequestQueue* queue, const StartRequest& request) {
    queue->requests.push_back(request);
}

// An empty batch adds no requests but still counts as a batch. The source range must not lie
// inside the queue's own vector, which may move while it grows.
void StartRequestQueue::PushBatch(StartRequestQueue* queue, const StartRequest* requests, size_t count) {
    queue->requests.insert(queue->requests.end(), requests, requests + count);
    ++queue->batchCount;
}

StartRequestQueue* GetStartRequestQueue() { return &g_startRequests; }

void ResetStartRequestQueue() {
    g_startRequests.requests.clear();
    g_startRequests.batchCount = 0;
}
