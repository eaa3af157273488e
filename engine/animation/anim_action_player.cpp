/*
 * Runs a player's action from start to end. Signal, Play and PlayBound go through Begin, which
 * resets the play and takes a new id; Play then asks the graph for the state, while PlayBound
 * starts a transition on a graph parameter. Update, called once a frame, ends the play when the
 * graph is no longer blocked or, for a bound player, when the clip's length has run.
 */
#include "engine/animation/anim_action_player.h"

#include <atomic>

#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/time.h"

namespace {

// Characters start actions on several workers at once: each start takes its own id.
std::atomic<uint32_t> g_nextPlayId{0};

// Ids run from 1 and wrap back to 1: no play is id 0.
uint32_t TakePlayId() {
    // Relaxed order is enough: the counter only has to give distinct numbers and publishes no
    // other data.
    uint32_t id = g_nextPlayId.load(std::memory_order_relaxed);
    uint32_t next = 0;
    // A failed exchange reloads id, so next is worked out afresh. If two workers both read 7, one
    // takes 8 and the other retries from 8 and takes 9.
    do {
        next = id == UINT32_MAX ? 1 : id + 1;
    } while (!g_nextPlayId.compare_exchange_weak(id, next, std::memory_order_relaxed));
    return next;
}

void Begin(AnimActionPlayer* player, AnimationComponent* animation, uint64_t action) {
    player->animation = animation;
    player->action = action;
    player->elapsed = 0.0f;
    player->lastSignal = 0;
    player->hasAlignment = 0;
    // Without an animation component nothing can play.
    player->state = animation != nullptr ? AnimActionPlayer::kPlaying : 0;
    // A start without a component keeps the id of the last play, so a new id always means that a
    // play began.
    if (animation == nullptr) return;
    player->id = TakePlayId();
}

// Playing an action asks the owner's graph for its state.
void RequestOnGraph(AnimationComponent* animation, uint64_t action, const TargetParams* params) {
    // Without parameters both blends are -1 and the mode is 0.
    const float blendIn = params != nullptr ? params->blendIn : -1.0f;
    const float blendOut = params != nullptr ? params->blendOut : -1.0f;
    const uint8_t mode = params != nullptr ? params->RequestMode() : 0;
    AnimGraph::RequestState(AnimationComponent::GetGraph(animation), action, blendIn, blendOut, mode);
}

}  // namespace

void AnimActionPlayer::Signal(AnimActionPlayer* player, AnimationComponent* animation, uint64_t state,
                              int32_t /*a*/, int32_t /*b*/, float /*blend*/, uint64_t /*id*/) {
    Begin(player, animation, state);
}

bool AnimActionPlayer::Play(AnimActionPlayer* player, AnimationComponent* animation, uint64_t action,
                            const TargetParams* params, int32_t kind) {
    Begin(player, animation, action);
    if (animation != nullptr) RequestOnGraph(animation, action, params);
    player->kind = kind;
    player->startTime = params != nullptr ? params->startTime : 0.0f;
    // The record is copied, so the source need not outlive the call. Without a source the player
    // keeps the record it had.
    if (params != nullptr && params->blendSource != nullptr) player->blendRecord = *params->blendSource;
    return player->state == kPlaying;
}

bool AnimActionPlayer::Signal(AnimActionPlayer* player, uint64_t signal, int32_t /*mode*/,
                              const Transform* /*transform*/) {
    if (player->state != kPlaying) return false;
    player->lastSignal = signal;
    // A missing graph skips only this second store; the signal still counts as taken.
    if (AnimGraph* graph = AnimationComponent::GetGraph(player->animation)) graph->lastSignal = signal;
    return true;
}

bool AnimActionPlayer::PlayBound(AnimActionPlayer* player, AnimationComponent* animation, uint64_t clip,
                                 float start, float /*blend*/, int32_t /*variant*/, int32_t /*a*/,
                                 int32_t /*b*/, int32_t kind) {
    // Both lookups come before Begin, so a failed start stops the current play but leaves its
    // action, id and elapsed time as they were.
    AnimParameter* parameter = AnimationComponent::FindParameter(animation, player->boundParameter);
    const AnimClip* asset = AnimationComponent::GetResource(animation, clip);
    if (parameter == nullptr || asset == nullptr) {
        player->state = 0;
        return false;
    }
    Begin(player, animation, clip);
    player->kind = kind;
    player->startTime = start;
    player->boundDuration = asset->duration;
    AnimParameter::StartTransition(parameter, clip, asset);
    return true;
}

void AnimActionPlayer::Update(AnimActionPlayer* player) {
    ++player->updates;
    if (player->state != kPlaying) return;
    if (player->boundParameter != 0) {
        player->elapsed += GetFrameDeltaTime();
        // With a length of 1.0 and frames of 0.4, elapsed reads 0.4, 0.8, then 1.2, and the third
        // update ends the play. The overshoot is kept.
        if (player->elapsed < player->boundDuration) return;
        player->state = kEnded;
        // A transition still running when the time is up is finished along with the play.
        if (AnimParamTransition* running = AnimParameter::IsTransitioning(
                AnimationComponent::FindParameter(player->animation, player->boundParameter)))
            AnimParamTransition::Finish(running, 1);
        return;
    }
    if (!AnimGraph::IsBlocked(AnimationComponent::GetGraph(player->animation))) {
        // The frame that ends a graph play adds no time, unlike the bound form above.
        player->state = kEnded;
        return;
    }
    player->elapsed += GetFrameDeltaTime();
}

void AnimActionPlayer::Abort(AnimActionPlayer* player) {
    // Only the state word changes: the graph and a running transition are not told, and the id and
    // elapsed time stay readable.
    player->state = 0;
}

AnimState* AnimActionPlayer::GetActiveNode(const AnimActionPlayer* player) {
    // Begin sets kPlaying only with a component, so past this check the animation pointer is set.
    if (player->state != kPlaying) return nullptr;
    return AnimGraph::GetActiveState(AnimationComponent::GetGraph(player->animation));
}
