/*
 * Keeps the last route behind one mutex; readers get a copy, not a reference.
 */
#include "engine/actors/carrier_routing.h"

#include <mutex>

namespace CarrierRouting {
namespace {

std::mutex g_mutex;
Route g_last;

}  // namespace

bool Send(const WorldEntity* carrier, int32_t code, uint8_t argument) {
    const std::lock_guard guard(g_mutex);
    // The old count is read before the assignment replaces it, so it runs on until Reset.
    g_last = Route{carrier, code, argument, g_last.count + 1};
    return true;
}

Route LastRoute() {
    const std::lock_guard guard(g_mutex);
    return g_last;
}

void Reset() {
    const std::lock_guard guard(g_mutex);
    g_last = Route{};
}

}  // namespace CarrierRouting
