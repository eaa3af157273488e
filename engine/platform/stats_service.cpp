#include "engine/platform/stats_service.h"

#include <mutex>

namespace {

// Characters notify from the jobs that deliver their events: one add at a time.
std::mutex g_notifyLock;

int32_t IndexOf(const StatsService* service, uint64_t key) {
    for (int32_t i = 0; i < service->intStatCount; ++i) {
        if (service->intStatKeys[i] == key) return i;
    }
    return -1;
}

}  // namespace

bool StatsService::ReadInt(const StatsService* service, uint64_t key, int32_t* out) {
    const int32_t i = IndexOf(service, key);
    if (i < 0) return false;
    *out = service->intStatValues[i];
    return true;
}

bool StatsService::SetInt(StatsService* service, uint64_t key, int32_t value) {
    int32_t i = IndexOf(service, key);
    if (i < 0) {
        if (service->intStatCount >= kIntStatCapacity) return false;
        i = service->intStatCount++;
        service->intStatKeys[i] = key;
    }
    service->intStatValues[i] = value;
    return true;
}

void StatsService::ResetStat(StatsService* service, int32_t, uint64_t key) {
    const int32_t i = IndexOf(service, key);
    if (i >= 0) service->intStatValues[i] = 0;
}

bool StatsService::Notify(StatsService* service, int32_t value, uint64_t key, int32_t) {
    const std::lock_guard hold(g_notifyLock);
    int32_t current = 0;
    ReadInt(service, key, &current);
    return SetInt(service, key, current + value);
}

bool StatsService::NotifyPair(StatsService* service, int32_t value, uint64_t keyA, uint64_t keyB,
                              int32_t zero) {
    const bool first = Notify(service, value, keyA, zero);
    return Notify(service, value, keyB, zero) && first;
}

void StatsService::Refresh(StatsService* service) {
    ++service->refreshCount;
}
