/*
 * Records group requests in two tables keyed by group number, both behind one mutex. Writers
 * create a group's entry on first use, while readers only look it up, so asking about a group
 * never adds it.
 */
#include "engine/platform/group_requests.h"

#include <map>
#include <mutex>

namespace {

// The tables are independent: group 5 may be on in one and off in the other.
struct Groups {
    std::mutex mutex;
    std::map<int32_t, GroupRequestState> service;
    std::map<int32_t, bool> engine;
};

Groups& TheGroups() {
    static Groups groups;
    return groups;
}

}  // namespace

namespace ServiceGroups {

void Request(int32_t group, bool on) {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    // A new entry starts zeroed, so a first request leaves both counters at 0.
    groups.service[group].on = on ? 1 : 0;
}

void Start(int32_t group) {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    // Counts the call only; the on state changes through Request alone.
    groups.service[group].starts++;
}

void Stop(int32_t group) {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    groups.service[group].stops++;
}

GroupRequestState Get(int32_t group) {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    const auto it = groups.service.find(group);
    return it != groups.service.end() ? it->second : GroupRequestState{};
}

void Reset() {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    groups.service.clear();
    // The engine's own groups are cleared here too, as they have no reset of their own.
    groups.engine.clear();
}

}  // namespace ServiceGroups

void RequestEngineGroup(int32_t group, bool on) {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    groups.engine[group] = on;
}

bool IsEngineGroupOn(int32_t group) {
    Groups& groups = TheGroups();
    std::lock_guard<std::mutex> hold(groups.mutex);
    const auto it = groups.engine.find(group);
    // A group that was never requested reads as off.
    return it != groups.engine.end() && it->second;
}
