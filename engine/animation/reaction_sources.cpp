#include "engine/animation/reaction_sources.h"

#include <map>
#include <mutex>
#include <utility>

#include "engine/world/entity.h"
#include "engine/world/entity_key.h"

namespace {

std::mutex g_lock;
// A map's nodes stay where they are, so a source found stays readable while others are filed.
std::map<EntityKey, ReactionSource> g_sources;

}  // namespace

const ReactionSource* ReactionSources::Find(const WorldEntity* entity) {
    if (entity == nullptr) return nullptr;
    const std::lock_guard<std::mutex> hold(g_lock);
    const auto found = g_sources.find(KeyOfEntity(entity));
    return found != g_sources.end() ? &found->second : nullptr;
}

void ReactionSources::File(const WorldEntity* entity, const ReactionSource& source) {
    if (entity == nullptr) return;
    const std::lock_guard<std::mutex> hold(g_lock);
    g_sources[KeyOfEntity(entity)] = source;
}

void ReactionSources::Reset() {
    const std::lock_guard<std::mutex> hold(g_lock);
    g_sources.clear();
}
