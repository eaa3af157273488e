/*
 * Maps entities to their attachment components by address, under one lock that each access takes.
 * The table holds bare pointers and deletes none of them, so a component must be taken out with a
 * null set before it is destroyed.
 */
#include "engine/actors/attachment_component.h"

#include <mutex>
#include <unordered_map>

namespace {

struct Components {
    std::mutex lock;
    std::unordered_map<const WorldEntity*, AttachmentComponent*> byEntity;
};

Components& GetComponents() {
    static Components components;
    return components;
}

}  // namespace

namespace Entity {

AttachmentComponent* GetAttachmentComponent(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    Components& components = GetComponents();
    const std::lock_guard hold(components.lock);
    const auto found = components.byEntity.find(entity);
    return found != components.byEntity.end() ? found->second : nullptr;
}

void SetAttachmentComponent(const WorldEntity* entity, AttachmentComponent* component) {
    if (entity == nullptr) return;
    Components& components = GetComponents();
    const std::lock_guard hold(components.lock);
    // Null is erased, not stored, so an entry that is found holds a component.
    if (component == nullptr) {
        components.byEntity.erase(entity);
        return;
    }
    components.byEntity[entity] = component;
}

void ResetAttachmentComponents() {
    Components& components = GetComponents();
    const std::lock_guard hold(components.lock);
    components.byEntity.clear();
}

}  // namespace Entity
