/*
 * Keeps counters and the last control mode for each entity in one table keyed by the entity's
 * address. Every access runs under the table's mutex, mostly through WithControl. An entry appears
 * on first use and stays until ForgetActionControl erases it.
 */
#include "engine/actors/action_control.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Control {
    int32_t holds = 0;
    uint32_t updates = 0;
    uint32_t nodeFlags = 0;
    int32_t controlMode = -1;
};

struct ControlTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, Control> entries;
};

// Allocated once and never deleted, so the table still stands for calls made while statics are
// destroyed at exit.
ControlTable& Table() {
    static ControlTable* const table = new ControlTable;
    return *table;
}

// Runs f under the mutex, which is not recursive, so f must not call back into this table. An
// unknown entity gets a default entry, even from a getter, which then reads 0, or -1 for the mode.
template <typename F>
auto WithControl(const WorldEntity* entity, F f) {
    ControlTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    return f(table.entries[entity]);
}

}  // namespace

namespace Entity {

void AcquireActionControl(const WorldEntity* entity) {
    WithControl(entity, [](Control& c) { ++c.holds; });
}

void ReleaseActionControl(const WorldEntity* entity) {
    WithControl(entity, [](Control& c) {
        // Without the test, a surplus release would leave -1 and the next acquire would read as 0
        // holds.
        if (c.holds > 0) --c.holds;
    });
}

void UpdateActionControl(const WorldEntity* entity) {
    WithControl(entity, [](Control& c) { ++c.updates; });
}

int32_t GetActionControlHolds(const WorldEntity* entity) {
    return WithControl(entity, [](Control& c) { return c.holds; });
}

uint32_t GetActionControlUpdates(const WorldEntity* entity) {
    return WithControl(entity, [](Control& c) { return c.updates; });
}

void ApplyNodeFlag(const WorldEntity* entity) {
    WithControl(entity, [](Control& c) { ++c.nodeFlags; });
}

uint32_t GetNodeFlagCount(const WorldEntity* entity) {
    return WithControl(entity, [](Control& c) { return c.nodeFlags; });
}

void ApplyControlMode(const WorldEntity* entity, int32_t mode) {
    WithControl(entity, [mode](Control& c) { c.controlMode = mode; });
}

int32_t GetAppliedControlMode(const WorldEntity* entity) {
    return WithControl(entity, [](Control& c) { return c.controlMode; });
}

// Erases directly, as WithControl would first create the entry.
void ForgetActionControl(const WorldEntity* entity) {
    ControlTable& table = Table();
    std::lock_guard<std::mutex> hold(table.mutex);
    table.entries.erase(entity);
}

}  // namespace Entity
