/*
 * Keeps one controller per local player slot in a table behind a mutex and steps it against the
 * entity that now stands for the player. Step is the only place that makes controllers; it
 * replaces one whose entity has changed, hands it the current clip and updates it. The clip comes
 * from the active state of the entity's animation graph, and ChooseVariant turns a change of clip
 * into a new variant.
 */
#include "entities/types/local_player_instance.h"

#include <memory>
#include <mutex>
#include <string>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/core/run_summary.h"
#include "engine/players/player_entities.h"
#include "engine/world/entity_state.h"

namespace {

struct LocalPlayers {
    // Guards the controllers and the counts together. It is not recursive, so nothing that Step
    // runs while holding it may call Get, GetCounts or Reset.
    std::mutex mutex;
    std::unique_ptr<LocalPlayerInstanceController> controllers[PlayerContext::kMaxPlayers];
    LocalPlayerInstances::Counts counts;
};

LocalPlayers& Players() {
    // Built on first use, so it does not depend on the order of static initialisation.
    static LocalPlayers players;
    return players;
}

// The clip of the state the entity's graph plays, or null.
const AnimClip* CurrentClip(const WorldEntity* entity) {
    AnimationComponent* animation = Entity::GetAnimationComponent(entity);
    const AnimState* state = AnimGraph::GetActiveState(AnimationComponent::GetGraph(animation));
    if (state == nullptr || state->clipKey == 0) return nullptr;
    ClipHandle handle;
    if (AnimationComponent::FindClip(animation, &handle, state->clipKey) == nullptr) return nullptr;
    return ResourceHandle::Resolve(&handle);
}

std::string DescribeLocalPlayers() {
    const LocalPlayerInstances::Counts c = LocalPlayerInstances::GetCounts();
    return std::to_string(c.made) + " controllers made, " + std::to_string(c.updates) + " updates, " +
           std::to_string(c.dropped) + " dropped";
}

const RunSummary::Registration kLocalPlayerSummary{"player instances", &DescribeLocalPlayers};

}  // namespace

// An unchanged clip returns the variant already held, so calling this every frame does not draw
// again.
int32_t LocalPlayerInstanceController::ChooseVariant(const AnimClip* chosen, Transform /*transform*/,
                                                     float /*x*/, float /*value*/, bool clipChanged) {
    if (!clipChanged) return variant;
    return chosen != nullptr ? RandomVariant(chosen->key) : kNoVariant;
}

namespace LocalPlayerInstances {

void Step(uint32_t player) {
    if (player >= PlayerContext::kMaxPlayers) return;
    LocalPlayers& players = Players();
    const std::lock_guard hold(players.mutex);
    std::unique_ptr<LocalPlayerInstanceController>& controller = players.controllers[player];
    WorldEntity* entity = PlayerEntities::Get(static_cast<int32_t>(player), 0);
    if (controller != nullptr && controller->owner.Resolve() != entity) {
        // Stop comes before the reset because it needs the controller alive; a new entity then
        // gets a fresh controller further down in this same call.
        controller->Stop();
        controller.reset();
        ++players.counts.dropped;
    }
    if (entity == nullptr) return;
    if (controller == nullptr) {
        controller = std::make_unique<LocalPlayerInstanceController>(entity, player);
        ++players.counts.made;
    }
    // Without a clip only the play is skipped; the controller is still updated.
    if (const AnimClip* clip = CurrentClip(entity))
        controller->PlayVariant(clip, entity->transform, 0.0f, 0.0f);
    controller->Update(nullptr);
    ++players.counts.updates;
}

// The table keeps ownership, and the pointer is good only until Step or Reset drops that
// controller.
LocalPlayerInstanceController* Get(uint32_t player) {
    if (player >= PlayerContext::kMaxPlayers) return nullptr;
    const std::lock_guard hold(Players().mutex);
    return Players().controllers[player].get();
}

Counts GetCounts() {
    const std::lock_guard hold(Players().mutex);
    return Players().counts;
}

void Reset() {
    const std::lock_guard hold(Players().mutex);
    for (auto& controller : Players().controllers) controller.reset();
    Players().counts = Counts{};
}

}  // namespace LocalPlayerInstances
