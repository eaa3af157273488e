/*
 * Answers path distances from two maps in a shared context: distances filed by hand, and the
 * positions of prepared locations. A filed distance wins; otherwise the straight line from the
 * prepared position is measured. Each operation on a context takes its lock once and calls no
 * other, as the mutex is not recursive.
 */
#include "engine/navigation/nav_query.h"

#include <map>
#include <mutex>
#include <tuple>

#include "engine/world/location_ref.h"

namespace NavQuery {

namespace {

using DestinationKey = std::tuple<uint64_t, float, float, float>;

struct Filed {
    float distance;
    bool reached;
};

}  // namespace

struct Context {
    std::mutex lock;
    std::map<uint64_t, Vec4> prepared;
    std::map<DestinationKey, Filed> filed;
};

Context* Global() {
    static Context context;
    return &context;
}

bool PrepareLocation(Context* context, uint64_t locationId, const Vec4& probe, int32_t /*zero*/) {
    // The no-position vector leaves an earlier position in place.
    if (probe.x == kNoPosition.x && probe.y == kNoPosition.y && probe.z == kNoPosition.z) return false;
    std::lock_guard<std::mutex> hold(context->lock);
    context->prepared[locationId] = probe;
    return true;
}

float PathDistance(Context* context, uint64_t fromLocationId, const NavPoint& to, uint8_t* reached) {
    std::lock_guard<std::mutex> hold(context->lock);
    const auto filed = context->filed.find({fromLocationId, to.position.x, to.position.y, to.position.z});
    if (filed != context->filed.end()) {
        // The flag is only ever cleared here, so the caller sets it before asking. The filed
        // distance is returned either way.
        if (!filed->second.reached && reached != nullptr) *reached = 0;
        return filed->second.distance;
    }
    const auto from = context->prepared.find(fromLocationId);
    // A location without a prepared position still answers for its filed destinations, which were
    // looked up first.
    if (from == context->prepared.end()) return kUnreachablePathDistance;
    return Distance3(from->second, to.position);
}

Vec4 Release(Context* context, uint64_t locationId, const Vec4& invalid) {
    std::lock_guard<std::mutex> hold(context->lock);
    const auto from = context->prepared.find(locationId);
    if (from == context->prepared.end()) return invalid;
    // The entry is read, not erased, so later measures need no new preparation.
    return from->second;
}

void SetPathDistance(Context* context, uint64_t fromLocationId, const Vec4& to, float distance,
                     bool reached) {
    std::lock_guard<std::mutex> hold(context->lock);
    context->filed[{fromLocationId, to.x, to.y, to.z}] = Filed{distance, reached};
}

void Reset(Context* context) {
    std::lock_guard<std::mutex> hold(context->lock);
    context->prepared.clear();
    context->filed.clear();
}

}  // namespace NavQuery
