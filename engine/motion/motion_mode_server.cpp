/*
 * Hands out mode servers from a fixed array, one for each owner. Create returns the owner's
 * present server or claims the first slot that is unset or whose owner is gone. Slots do not move,
 * so a returned pointer keeps pointing at the same slot, but Destroy, Reset or a later claim
 * blanks it in place under whoever still holds it.
 */
#include "engine/motion/motion_mode_server.h"

#include <mutex>

namespace {

constexpr int32_t kCapacity = 32;

struct ServerTable {
    std::mutex mutex;
    MotionModeServer servers[kCapacity];
};

ServerTable& Table() {
    static ServerTable table;
    return table;
}

// Under the table's lock. An unset owner never matches, so null finds nothing.
MotionModeServer* FindLocked(ServerTable& table, const WorldEntity* owner) {
    for (MotionModeServer& server : table.servers)
        if (server.owner.IsSet() && server.owner.Resolve() == owner) return &server;
    return nullptr;
}

}  // namespace

MotionModeServer* MotionModeServer::Create(const WorldEntity* owner, int32_t mode) {
    if (owner == nullptr) return nullptr;
    ServerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    // The whole array is searched before any slot is claimed, since a free slot may come ahead of
    // the owner's own. A server found this way keeps its mode; the mode passed in is ignored.
    if (MotionModeServer* found = FindLocked(table, owner)) return found;
    for (MotionModeServer& server : table.servers) {
        if (server.owner.IsSet() && server.owner.IsLive()) continue;
        // Clears the hold, heading and count that the slot's last owner left behind.
        server = MotionModeServer{};
        server.owner = EntityHandle::FromEntity(owner);
        server.mode = mode;
        return &server;
    }
    return nullptr;
}

MotionModeServer* MotionModeServer::Find(const WorldEntity* owner) {
    ServerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    return FindLocked(table, owner);
}

void MotionModeServer::Destroy(const WorldEntity* owner) {
    ServerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    if (MotionModeServer* server = FindLocked(table, owner)) *server = MotionModeServer{};
}

void MotionModeServer::Reset() {
    ServerTable& table = Table();
    const std::lock_guard hold(table.mutex);
    for (MotionModeServer& server : table.servers) server = MotionModeServer{};
}

bool MotionModeServer::TakeHeading(MotionModeServer* server, const Vec4& heading) {
    // A refused heading changes neither the stored heading nor the count.
    if (server->hold != 0) return false;
    server->heading = heading;
    ++server->headingsTaken;
    return true;
}
