// The end-of-run line on what the characters' full updates keep beside their stamps: how often
// their event memory was updated, and how many animated characters named their parameter in
// their graph.

#include <cstdint>
#include <string>

#include "character/class/character.h"
#include "character/pool_walks.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/animation.h"
#include "engine/core/run_summary.h"
#include "engine/world/entity_state.h"
#include "knowledge/event_tracker.h"
#include "world/world_entity_manager.h"

namespace {

// "8400 event-memory updates by 14 characters; 14 of 14 animated characters named their
// parameter in the graph; 0 uses begun"
std::string DescribeCharacterUpdate() {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return "";
    uint64_t updates = 0;
    uint32_t tracking = 0;
    uint32_t animated = 0;
    uint32_t named = 0;
    uint64_t uses = 0;
    WalkCharacters(manager, &manager->worldLock, [&](Character* c) {
        if (c->eventTracker != nullptr) {
            updates += c->eventTracker->updates;
            ++tracking;
        }
        uses += c->usesBegun;
        AnimationComponent* animation = Entity::GetAnimationComponent(c);
        if (animation == nullptr) return;
        ++animated;
        if (animation->graph.nameCount > 0) ++named;
    });
    return std::to_string(updates) + " event-memory updates by " + std::to_string(tracking) +
           " characters; " + std::to_string(named) + " of " + std::to_string(animated) +
           " animated characters named their parameter in the graph; " + std::to_string(uses) + " uses begun";
}

const RunSummary::Registration kCharacterUpdateSummary{"character update", &DescribeCharacterUpdate};

}  // namespace
