#include "engine/platform/stats_service.h"

namespace {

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
