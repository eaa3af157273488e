/*
 * Keeps one local view component and hands it out only for player -1 while an entity is set.
 * Setting null withholds the component again, and the viewed entity is resolved from its handle on
 * each request.
 */
#include "engine/render/view_system.h"

WorldEntity* ViewComponent::GetEntity(const ViewComponent* component) {
    return component != nullptr ? component->viewed.Resolve() : nullptr;
}

ViewSystem* ViewSystem::Get() {
    static ViewSystem system{};
    return &system;
}

const ViewComponent* ViewSystem::GetViewComponent(const ViewSystem* system, int32_t player) {
    if (player != -1 || system->hasLocalView == 0) return nullptr;
    return &system->localView;
}

void ViewSystem::SetLocalView(ViewSystem* system, const WorldEntity* viewed) {
    system->hasLocalView = viewed != nullptr ? 1 : 0;
    system->localView.viewed = EntityHandle::FromEntity(viewed);
}
