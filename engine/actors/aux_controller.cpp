/*
 * Keeps one controller host per entity address in a locked table, from the first request until the
 * entity is forgotten.
 */
#include "engine/actors/aux_controller.h"

#include <memory>
#include <mutex>
#include <unordered_map>

namespace {

struct HostTable {
    std::mutex mutex;
    std::unordered_map<const WorldEntity*, std::unique_ptr<AuxControllerHost>> hosts;
};

// Never destroyed: an entity destroyed during the program's exit still forgets its host.
HostTable& Table() {
    static HostTable* const table = new HostTable;
    return *table;
}

}  // namespace

namespace Entity {

AuxControllerHost* GetAuxControllerHost(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    HostTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    // The lookup inserts an empty pointer for a new entity, which the next line fills. Holding
    // hosts by unique_ptr keeps their addresses fixed when the map rehashes.
    std::unique_ptr<AuxControllerHost>& host = table.hosts[entity];
    if (host == nullptr) host = std::make_unique<AuxControllerHost>();
    return host.get();
}

// Erasing destroys the host, so controller pointers taken from it end here.
void ForgetAuxControllers(const WorldEntity* entity) {
    HostTable& table = Table();
    const std::lock_guard<std::mutex> hold(table.mutex);
    table.hosts.erase(entity);
}

}  // namespace Entity
