/*
 * Holds the facing kind wanted for each entity, keyed by address under one mutex, and lets
 * TestFacingRequest put it into a request.
 */
#include "engine/actors/facing_request.h"

#include <mutex>
#include <unordered_map>

namespace {

struct WantedKinds {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, int32_t> byEntity;
};

WantedKinds& AllWanted() {
    static WantedKinds wanted;
    return wanted;
}

}  // namespace

FacingRequestRecord* FacingRequestRecord::Init(FacingRequestRecord* record, int32_t kind) {
    *record = FacingRequestRecord{};
    record->kind = kind;
    return record;
}

bool TestFacingRequest(const WorldEntity* entity, FacingRequestRecord* record) {
    WantedKinds& wanted = AllWanted();
    const std::lock_guard guard(wanted.mutex);
    const auto it = wanted.byEntity.find(entity);
    // With 5 wanted, a record of kind 3 becomes 5 and the answer is true; testing it again gives
    // false, as the kinds now match. The wanted kind stays stored.
    if (it == wanted.byEntity.end() || it->second == record->kind) return false;
    record->kind = it->second;
    return true;
}

void SetWantedFacingKind(const WorldEntity* entity, int32_t kind) {
    WantedKinds& wanted = AllWanted();
    const std::lock_guard guard(wanted.mutex);
    // Kind 0 is kept as a missing entry, so the test never rewrites a record to 0.
    if (kind == 0) {
        wanted.byEntity.erase(entity);
    } else {
        wanted.byEntity[entity] = kind;
    }
}

void ResetWantedFacingKinds() {
    WantedKinds& wanted = AllWanted();
    const std::lock_guard guard(wanted.mutex);
    wanted.byEntity.clear();
}
