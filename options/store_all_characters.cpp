/*
 * Holds one registered function in an atomic and runs it over the world's entities.
 */
#include "options/store_all_characters.h"

#include <atomic>

#include "engine/world/entity.h"

namespace {

std::atomic<EntityStoreOperation> g_storeOperation{nullptr};

}  // namespace

void SetEntityStoreOperation(EntityStoreOperation operation) {
    g_storeOperation.store(operation, std::memory_order_release);
}

void StoreAllCharacters() {
    // Loaded once per pass, so a registration made meanwhile counts from the next pass.
    EntityStoreOperation operation = g_storeOperation.load(std::memory_order_acquire);
    if (operation == nullptr) return;
    ForEachEntity(
        [](WorldEntity* entity, void* context) {
            // A captureless lambda can't hold the function, so it travels as the context pointer.
            reinterpret_cast<EntityStoreOperation>(context)(entity);
            return true;
        },
        reinterpret_cast<void*>(operation));
}
