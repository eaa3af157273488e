/*
 * Counts location posts and overwrites the previous one, on a service built at the first request
 * for it.
 */
#include "engine/events/location_event.h"

#include <mutex>

namespace {

std::mutex g_lock;

}  // namespace

void LocationEventService::Post(LocationEventService* service, const Vec4& point, const Vec4& direction,
                                float strength, int32_t kind, int32_t source, int32_t radius, int32_t group,
                                int32_t flags) {
    // One lock serves every service object, so the count and the latest post change together.
    const std::lock_guard hold(g_lock);
    ++service->posted;
    service->last = LocationEventPost{point, direction, strength, kind, source, radius, group, flags};
}

LocationEventService* GetLocationEventService() {
    static LocationEventService service;
    return &service;
}
