/*
 * Files borrowed source pointers in one locked slot array and finds them by entity handle. The
 * array neither owns nor copies a source, so a source has to be forgotten before it is destroyed.
 */
#include "engine/actors/stimulus_source.h"

#include <mutex>

namespace {

std::mutex g_lock;
StimulusSource* g_filed[StimulusSource::kFiledCapacity] = {};

}  // namespace

WorldEntity* StimulusSource::GetLink(const StimulusSource* source) {
    return source != nullptr ? source->link.Resolve() : nullptr;
}

StimulusSource* Entity::AsStimulusSource(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const EntityHandle handle = entity->GetHandle();
    const std::lock_guard<std::mutex> hold(g_lock);
    for (StimulusSource* source : g_filed)
        if (source != nullptr && source->entity == handle) return source;
    return nullptr;
}

bool Entity::FileStimulusSource(StimulusSource* source) {
    if (source == nullptr || !source->entity.IsSet()) return false;
    const std::lock_guard<std::mutex> hold(g_lock);
    for (StimulusSource*& slot : g_filed) {
        // Takes the first free slot without looking for the same entity, so of two sources for one
        // entity the lower slot answers.
        if (slot != nullptr) continue;
        slot = source;
        return true;
    }
    return false;
}

void Entity::ForgetStimulusSource(const StimulusSource* source) {
    const std::lock_guard<std::mutex> hold(g_lock);
    for (StimulusSource*& slot : g_filed)
        if (slot == source) slot = nullptr;
}
