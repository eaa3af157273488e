/*
 * Keeps a table from entities to their physics bodies, with one mutex around each access to it.
 * Bind holds at most one entry per entity, which lets Of stop at the first match. The table stores
 * bare pointers and owns neither side, so a body has to be unbound before it goes away.
 */
#include "engine/spatial/scene_body.h"

#include <mutex>

namespace {

struct Binding {
    const WorldEntity* entity;
    const SceneBody* body;
};

struct BindingStore {
    std::mutex mutex;
    Binding bindings[SceneBodies::kCapacity];
    int32_t count = 0;
};

BindingStore& Store() {
    static BindingStore store;
    return store;
}

}  // namespace

void SceneBodies::Bind(const WorldEntity* entity, const SceneBody* body) {
    BindingStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.bindings[i].entity != entity) continue;
        if (body != nullptr) {
            store.bindings[i].body = body;
        } else {
            // The last entry fills the gap, so order is not kept: unbinding A from A, B, C leaves
            // C, B.
            store.bindings[i] = store.bindings[--store.count];
        }
        return;
    }
    // Unbinding an unknown entity does nothing, and a new one is not stored once the table is
    // full.
    if (body != nullptr && store.count < kCapacity) store.bindings[store.count++] = {entity, body};
}

const SceneBody* SceneBodies::Of(const WorldEntity* entity) {
    BindingStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    for (int32_t i = 0; i < store.count; ++i) {
        if (store.bindings[i].entity == entity) return store.bindings[i].body;
    }
    return nullptr;
}

int32_t SceneBodies::QueryScene(const PhysicsScene* scene, const Vec4& /*localPosition*/) {
    return scene->pointAnswer;
}

uint8_t SceneBodies::CurrentContextFlag() {
    return 0;
}

void SceneBodies::Reset() {
    BindingStore& store = Store();
    std::lock_guard<std::mutex> hold(store.mutex);
    store.count = 0;
}
