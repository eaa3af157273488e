/*
 * Files definitions under the item's address in a map guarded by a mutex and returns copies, so a
 * later Set or Forget does not alter what a caller already holds.
 */
#include "engine/interaction/item_definitions.h"

#include <map>
#include <mutex>

namespace {

std::mutex g_definitionsLock;
// Built on first use, so code running during static initialisation can already file definitions.
std::map<const WorldEntity*, ItemEntityDefinition>& AllDefinitions() {
    static std::map<const WorldEntity*, ItemEntityDefinition> definitions;
    return definitions;
}

}  // namespace

void ItemDefinitions::Set(const WorldEntity* item, const ItemEntityDefinition& definition) {
    std::lock_guard<std::mutex> hold(g_definitionsLock);
    AllDefinitions()[item] = definition;
}

ItemEntityDefinition ItemDefinitions::Get(const WorldEntity* item) {
    std::lock_guard<std::mutex> hold(g_definitionsLock);
    // Uses find because operator[] would add an entry for each unknown item asked about.
    const auto found = AllDefinitions().find(item);
    return found != AllDefinitions().end() ? found->second : ItemEntityDefinition{};
}

void ItemDefinitions::Forget(const WorldEntity* item) {
    std::lock_guard<std::mutex> hold(g_definitionsLock);
    AllDefinitions().erase(item);
}
