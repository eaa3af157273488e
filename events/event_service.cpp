#include "events/event_service.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>

#include "engine/memory/memory.h"
#include "engine/core/services.h"
#include "engine/memory/memory_region.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/sorted_key_vector.h"

namespace {

constexpr int32_t kService11Id = 11;
constexpr uint64_t kEventKeys[4] = {0x6576656e74000001, 0x6576656e74000002, 0x6576656e74000003,
                                    0x6576656e74000004};

EventService g_service = {};
EventServiceState g_state = {};
bool g_started = false;
bool g_namesLoaded = false;
std::atomic<int32_t> g_requestsSeen{0};

}  // namespace

void EventService::SetUp() {
    if (g_started) return;
    g_started = true;
    std::memcpy(g_service.keys, kEventKeys, sizeof(g_service.keys));
    g_service.storageBytes = GetMemoryRegionSize(kStorageRegion);
    ServiceLocator::Register(kEventServiceId, &g_service, sizeof(g_service));
}

PhaseResult* EventService::InitState(EventServiceState* state, PhaseResult* out) {
    if ((state->flags & 1) != 0) {
        *out = PhaseResult{kEventStateAlreadyStarted, nullptr};
        return out;
    }
    state->counter = 0;
    state->flags |= 1;
    state->index = -1;
    *out = PhaseResult{};
    return out;
}

void EventService::LoadNameList() {
    if (g_namesLoaded) return;
    g_namesLoaded = true;
    const auto* list = static_cast<const EventNameList*>(NameRegistry::Get(kNameListKeys[0]));
    if (list == nullptr) list = static_cast<const EventNameList*>(NameRegistry::Get(kNameListKeys[1]));
    if (list == nullptr || list->count <= 0) return;
    g_service.nameCount = list->count;
    g_service.names = list->names;
}

EventService* EventService::Get() { return ServiceLocator::GetAs<EventService>(kEventServiceId); }

void EventService::ResetForTests() {
    if (ServiceLocator::Get(kEventServiceId) == &g_service) ServiceLocator::Register(kEventServiceId, nullptr, 0);
    g_service = {};
    g_state = {};
    g_started = false;
    g_namesLoaded = false;
    g_requestsSeen = 0;
}

EventServiceState* GetEventServiceState() { return &g_state; }

void EventCompletion::Signal(EventCompletion* completion, uint64_t key, bool raised) {
    if (completion == nullptr) return;
    completion->key = key;
    completion->signalled = 1;
    completion->raised = raised ? 1 : 0;
}

void EventService::RaiseFromContext(EventService* service, uint64_t eventKey, const EventContext* context,
                                    const SortedKeyVector* extraValues, EventCompletion* completion,
                                    int32_t flag) {
    const bool raise = service != nullptr && context != nullptr && context->roleCount != 0;
    if (raise) {
        RaisedEvent& event = service->raised[service->raisedCount % kRaisedKept];
        event = RaisedEvent{};
        event.key = eventKey;
        event.roleCount = std::min<uint32_t>(context->roleCount, kEventRoleCount);
        std::copy_n(context->roleKeys, event.roleCount, event.roleKeys);
        std::copy_n(context->roleIds, event.roleCount, event.roleIds);
        event.extraValueCount = extraValues == nullptr ? 0 : extraValues->count;
        event.flag = flag;
        ++service->raisedCount;
    }
    EventCompletion::Signal(completion, eventKey, raise);
}

const RaisedEvent* EventService::GetRaised(const EventService* service, uint64_t back) {
    if (back >= service->raisedCount || back >= static_cast<uint64_t>(kRaisedKept)) return nullptr;
    return &service->raised[(service->raisedCount - 1 - back) % kRaisedKept];
}

namespace FamilyB {

void RequestHandlerA(void*) {}

void RequestHandlerB(void*) {
    if (ServiceLocator::Get(kService11Id) == nullptr) return;
    ++g_requestsSeen;
}

int32_t RequestsSeen() { return g_requestsSeen.load(); }

}  // namespace FamilyB

Service13* Service13::Construct(void* block) { return new (block) Service13(); }

PhaseResult* Service13::Init(Service13* service, PhaseResult* out, int32_t capacity, bool engineFlag) {
    if (!engineFlag) {
        *out = PhaseResult{1, nullptr};
        return out;
    }
    service->capacity = std::min(capacity, kMaxCapacity);
    std::memset(service->table, 0, sizeof(service->table));
    *out = PhaseResult{};
    return out;
}
