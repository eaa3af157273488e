#include "engine/animation/reaction_sources.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/world/entity.h"

namespace {

using Key = std::pair<const HandleSlot*, int32_t>;

std::mutex g_lock;
// A map's nodes stay where they are, so a source found stays readable while others are filed.
std::map<Key, ReactionSource> g_sources;

Key KeyOf(const WorldEntity* entity) {
    const EntityHandle handle = entity->GetHandle();
    return Key{handle.slot, handle.id};
}

}  // namespace

const ReactionSource* ReactionSources::Find(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_sources.find(KeyOf(entity));
    return found != g_sources.end() ? &found->second : nullptr;
}

void ReactionSources::File(const WorldEntity* entity, const ReactionSource& source) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    g_sources[KeyOf(entity)] = source;
}

void ReactionSources::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_sources.clear();
}
