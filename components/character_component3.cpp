/*
 * Runs a character's reactions to hits: a full-body reaction on the main channel, additive and
 * partial layers over it, and the paired, link, recovery and other channels beside them. Start
 * sets up the component's times and rig values. Each frame Update posts progress events and ends
 * or cancels the full-body reaction, then LateUpdate steps the channels, fades out layers that
 * ended and moves the overlay weight and the release flags. The two passes share fullDef, the
 * full-body definition, which can be dropped while the main channel still plays, so the queries
 * weigh channel status and definition separately. Reset stops all channels under the component's
 * lock.
 */
#include "components/character_component3.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "behaviour/behaviour_module.h"
#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "components/component_frame_work.h"
#include "engine/animation/animation.h"
#include "engine/animation/rig_config.h"
#include "engine/core/name_hash.h"
#include "engine/core/run_summary.h"
#include "engine/core/time.h"
#include "engine/memory/memory.h"
#include "engine/render/effect_component.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"

namespace {

// Shared by all components of the process. This one counts calls to Start, not reactions; the
// other three are raised by NoteReaction.
std::atomic<uint64_t> g_started{0};
std::atomic<uint64_t> g_hits{0};
std::atomic<uint64_t> g_chosen{0};
std::atomic<uint64_t> g_fullBody{0};

const RunSummary::Registration kHitReactionSummary{"hit reactions", &HitReactionRunCounts::Describe};

// How fast the overlay weight follows its target, per second.
constexpr float kOverlayWeightRate = 4.0f;
// Normalised progress per second of clip, used to see the release point one frame ahead.
constexpr float kProgressRate = 1.0f;
constexpr float kStandardBlendTime = 0.2f;
constexpr float kRecoveryBlendIn = 0.5f;
constexpr uint8_t kRecoveryRequestMode = 4;
constexpr uint64_t kGenericHitKey = 0x95506fd4ee19f2e4;
// A follow-up entry with this key stands for the reaction's own key: GetFollowUpKey then leaves
// reactionKey as the answer.
constexpr uint64_t kFollowUpOwnKey = 0x3c0d17bad169557b;
constexpr uint64_t kHeavyPhaseBase = 0x60839e2395be6900;
constexpr uint64_t kHeavyPhaseFollowUp = 0x60839e2395be6901;
constexpr uint64_t kHeavyFollowUpKey = 0x60839e2395be697e;
constexpr uint32_t kMarkedInstanceFlag = 0x200;
// Request flags bytes under which the release point does not apply.
constexpr uint8_t kReleaseExemptA = 1;
// Both values are compared with the whole flags byte, not tested as bits, so a byte of 9 is not
// exempt. This value also keeps LateUpdate from ending a hold.
constexpr uint8_t kReleaseExemptB = 8;
constexpr float kEffectEventTime = -1.0f;
constexpr int32_t kEffectEventMode = 5;
constexpr float kEffectEventValue = 0.0f;

// Clips that play as fixed reactions whatever the set chose.
constexpr uint64_t kFixedClips[7] = {
    HashName64("hit_fixed_stagger"), HashName64("hit_fixed_knockdown"), HashName64("hit_fixed_getup"),
    HashName64("hit_fixed_fall"),    HashName64("hit_fixed_land"),      HashName64("hit_fixed_shove"),
    HashName64("hit_fixed_recover"),
};

AnimationComponent* OwnerAnimation(const CharacterComponent3* component) {
    return component->entity != nullptr ? Entity::GetAnimationComponent(component->entity) : nullptr;
}

bool MainPlaying(const CharacterComponent3* component) {
    return component->main.status == AnimRequest::kPlaying;
}

bool IsPlaying(const AnimRequest& channel) {
    return channel.status == AnimRequest::kPlaying;
}

// Relies on the order of the status values: whatever compares above kPlaying counts as ended, so a
// status added there would trigger the fade-outs in LateUpdate.
bool Ended(const AnimRequest& channel) {
    return channel.status > AnimRequest::kPlaying;
}

// Both bounds belong to the window. The window must not be null; callers treat a missing one
// themselves.
bool InWindow(const FloatRange* window, float p) {
    return p >= window->low && p <= window->high;
}

// Drops only the definition and its hit flags. The main channel plays on unless the caller stops
// it, and from then on CanBeInterrupted answers true.
void ClearFull(CharacterComponent3* component) {
    component->fullDef = nullptr;
    component->fullHitFlags = 0;
}

bool WeightAbove0(AnimationComponent* animation, uint64_t name) {
    const AnimWeight* weight = AnimationComponent::FindWeight(animation, name);
    return weight != nullptr && AnimWeight::IsActive(weight) && AnimWeight::GetValue(weight) > 0.0f;
}

void FadeParameter(AnimationComponent* animation, uint64_t name, float blendTime) {
    AnimParameter::SetFloat(AnimationComponent::FindParameter(animation, name), 0.0f, blendTime, 1);
}

float MainProgress(const CharacterComponent3* component) {
    return AnimRequest::GetProgress(&component->main, OwnerAnimation(component));
}

// A negative release point, as Reset leaves it, means the reaction has none.
bool ReleaseApplies(const CharacterComponent3* component) {
    return component->releasePoint >= 0.0f && component->main.flags != kReleaseExemptA &&
           component->main.flags != kReleaseExemptB;
}

// Step 2 of the update: the full-body reaction against its exit point and cancel window.
void UpdateFullReaction(CharacterComponent3* component, AnimationComponent* animation) {
    // Runs only while obstacleComputed is 0, the value Start gives it.
    if (component->obstacleComputed == 0) CharacterComponent3::ComputeObstacleLink(component);
    AnimState* own = AnimRequest::GetActiveState(&component->main, animation);
    AnimState* graphState = AnimGraph::GetActiveState(AnimationComponent::GetGraph(animation));
    // -1 stands for no instance to read. It lies below any threshold of 0 or more, so such entries
    // post no event.
    float p = -1.0f;
    bool tracked = false;
    // The reaction is tracked only while main's own state is also the graph's active one and bears
    // one of the two tracked names. Otherwise a main channel that no longer plays ends the
    // reaction, and one that still plays posts its events but skips the exit point and the cancel
    // window.
    if (own == nullptr || own != graphState ||
        (AnimState::GetNameHash(own) != CharacterComponent3::kTrackedStateA &&
         AnimState::GetNameHash(own) != CharacterComponent3::kTrackedStateB)) {
        if (!MainPlaying(component)) {
            ClearFull(component);
            return;
        }
        if (own != nullptr) p = AnimState::GetNormalisedTime(own);
    } else {
        p = AnimState::GetNormalisedTime(own);
        tracked = true;
    }
    // Comes before the exit test, so the frame that reaches the exit point still posts its event.
    if (component->currentDef != nullptr) {
        CharacterComponent3::FireProgressEvents(component, p, component->currentDef->progressEvents);
    }
    if (!tracked) return;
    if (p >= component->exitPoint) {
        // With the graph blocked the reaction is dropped and the recovery stopped, without going
        // through EndReaction.
        if (AnimGraph::IsBlocked(AnimationComponent::GetGraph(animation))) {
            ClearFull(component);
            AnimRequest::Stop(&component->recovery, animation);
            return;
        }
        // EndReaction has to run before ClearFull, which would leave it with a null fullDef and no
        // hit flags.
        CharacterComponent3::EndReaction(component);
        ClearFull(component);
        return;
    }
    const FloatRange* cancel = component->fullDef->cancelWindow;
    const Character* owner = Character::Cast(component->entity);
    // A movement request cuts the reaction short only inside the window. With a window of 0.6 to
    // 0.8, a request at 0.7 starts the recovery and stops main; at 0.5 the reaction goes on.
    if (cancel == nullptr || !InWindow(cancel, p) || owner == nullptr) return;
    if ((owner->controlFlags & CharacterComponent3::kMovementRequestBit) == 0) return;
    AnimRequest::Play(&component->recovery, animation, CharacterComponent3::kRecoveryState,
                      kRecoveryRequestMode, kRecoveryBlendIn, kStandardBlendTime, 0, 0.0f, false);
    ClearFull(component);
    AnimRequest::Stop(&component->main, animation);
}

// Step 6 of the late update.
void UpdateOverlayWeight(CharacterComponent3* component, const AnimState* inst, float dt) {
    const HitReactionDef* def = component->fullDef;
    // Without a full-body definition the weight jumps to 1 with no ramp.
    if (def == nullptr) {
        component->overlayWeight = 1.0f;
        return;
    }
    if (def->overlayWindow != nullptr && MainPlaying(component) && inst != nullptr) {
        const float target = InWindow(def->overlayWindow, AnimState::GetNormalisedTime(inst)) ? 1.0f : 0.0f;
        // The weight moves at most this far per frame and is clamped at the target. With dt 0.05
        // the step is 0.2: 0.9 rises to 1.0, not 1.1, or falls to 0.7. A full swing takes a
        // quarter of a second.
        const float step = dt * kOverlayWeightRate;
        const float weight = component->overlayWeight;
        component->overlayWeight =
            target > weight ? std::min(target, weight + step) : std::max(target, weight - step);
        return;
    }
    // Reached when the definition has no overlay window, or main has no playing instance to
    // measure against it. The option alone then decides, again without a ramp.
    component->overlayWeight = (def->options & HitReactionDef::kOptionNoOverlay) != 0 ? 0.0f : 1.0f;
}

// Step 9 of the late update: started and interruptFlag clear at the release point, a frame
// step early so the reaction stops blocking on the frame that reaches it.
void UpdateRelease(CharacterComponent3* component, AnimationComponent* animation, float dt) {
    // With main neither running nor in a heavy reaction there is no release point to wait for, so
    // interruptFlag clears at once. This path leaves started as it is.
    if (!AnimRequest::IsRunning(&component->main, animation) &&
        !CharacterComponent3::IsInHeavyReaction(component, false)) {
        component->interruptFlag = 0;
    } else if (ReleaseApplies(component)) {
        const float p = AnimRequest::GetProgress(&component->main, animation);
        const float duration = AnimRequest::GetDuration(&component->main, animation);
        if (p >= 0.0f) {
            // One frame expressed as normalised progress. With dt 0.03 and a duration of 1.5 the
            // step is 0.02, so a release point of 0.5 takes effect from 0.48. A duration of zero
            // or less gives no lead.
            const float step = duration > 0.0f ? dt * kProgressRate / duration : 0.0f;
            if (p >= component->releasePoint - std::max(step, 0.0f)) {
                component->started = 0;
                component->interruptFlag = 0;
            }
        }
    }
    // The owner is told on each late update that began this step with interruptFlag set, whether
    // or not the flag was cleared just now.
    if (Character* owner = Character::Cast(component->entity)) Character::OnHitReactionFrame(owner);
}

}  // namespace

CharacterComponent3::CharacterComponent3() {
    AnimRequest::Init(&main);
    AnimRequestB::Init(&recovery);
    AnimRequest::Init(&link);
    // These three channels are tied to the weight names that LateUpdate fades when the layer ends
    // and that IsReacting reads. Use the same name in all three places.
    AnimRequestB::InitWithParameter(&additiveA, kAdditiveAWeight);
    AnimRequestB::InitWithParameter(&partial, kPartialWeight);
    AnimRequestB::InitWithParameter(&additiveB, kAdditiveBWeight);
    AnimRequestB::Init(&paired);
    AnimRequestB::Init(&extra);
    AnimRequestB::Init(&spare);
    Transform::InitIdentity(&releaseTransform);
    Transform::InitIdentity(&obstacleLink.startTransform);
    Transform::InitIdentity(&obstacleLink.obstacleTransform);
    ResetHitTimes(this);
}

// Returns null when memory ran out. The object is built in place in a block from MemAlloc, so a
// plain delete would not match it. Only the entity is set here; the rig values come with Start.
CharacterComponent3* CharacterComponent3::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent3));
    if (block == nullptr) return nullptr;
    CharacterComponent3* component = new (block) CharacterComponent3();
    component->entity = character;
    return component;
}

// The four counts are loaded one by one, so a hit noted on another thread meanwhile can show in
// one count and not in the next.
HitReactionRunCounts HitReactionRunCounts::Read() {
    return {g_started.load(std::memory_order_relaxed), g_hits.load(std::memory_order_relaxed),
            g_chosen.load(std::memory_order_relaxed), g_fullBody.load(std::memory_order_relaxed)};
}

void HitReactionRunCounts::Reset() {
    for (std::atomic<uint64_t>* count : {&g_started, &g_hits, &g_chosen, &g_fullBody})
        count->store(0, std::memory_order_relaxed);
}

std::string HitReactionRunCounts::Describe() {
    const HitReactionRunCounts counts = Read();
    return std::to_string(counts.started) + " started; " + std::to_string(counts.hits) + " hits, " +
           std::to_string(counts.chosen) + " reactions chosen, " + std::to_string(counts.fullBody) +
           " full-body started";
}

// Call once per hit: the hit counts even when no reaction was chosen. The two flags are counted
// independently of each other.
void CharacterComponent3::NoteReaction(bool chosen, bool fullBody) {
    g_hits.fetch_add(1, std::memory_order_relaxed);
    if (chosen) g_chosen.fetch_add(1, std::memory_order_relaxed);
    if (fullBody) g_fullBody.fetch_add(1, std::memory_order_relaxed);
}

// Sets times, flags and rig values but does not stop channels or clear the definitions; that is
// the work of Reset.
void CharacterComponent3::Start(CharacterComponent3* component, WorldEntity* entity, int32_t b) {
    (void)b;
    g_started.fetch_add(1, std::memory_order_relaxed);
    component->entity = entity;
    // LateUpdate ends a hold once holdUntil < now, so the starting value has to compare above any
    // game time.
    component->holdUntil = NeverExpires;
    component->recordedClip = 0;
    component->requestPriority = 0;
    component->started = 0;
    component->interruptFlag = 0;
    component->obstacleComputed = 0;
    component->lastHeavyTime = NeverStamp;
    component->lastRequestTime = NeverStamp;
    component->lastReactionTime = NeverStamp;
    component->lastFullStartTime = NeverStamp;
    component->ragdollSettleTime = NeverStamp;
    component->protectTime = -1.0f;
    component->typeXClip = 0;
    ResetHitTimes(component);
    const RigConfig* table = RigConfig::Get();
    component->partialConfig = RigConfig::GetInt(table, kPartialConfigKey);
    component->partialEndMode = RigConfig::GetInt(table, kPartialEndModeKey);
    // The record named by partialConfig supplies both the blend and the fade time of the partial
    // layer; without a record both are 0.1.
    const RigConfig::Record* record = RigConfig::GetRecord(table, component->partialConfig);
    component->partialBlend = record != nullptr ? record->value : 0.1f;
    component->partialFade = record != nullptr ? record->value : 0.1f;
}

// The exclusive lock and lockWord enclose the whole teardown and are released in reverse order at
// the end. An early return in between would leave both held. Time stamps and hit times are kept;
// Start resets those.
void CharacterComponent3::Reset(CharacterComponent3* component) {
    component->lock.LockExclusive();
    component->lockWord.store(1);
    AnimationComponent* animation = OwnerAnimation(component);
    component->started = 0;
    component->interruptFlag = 0;
    component->recordedClip = 0;
    // A channel added to the component must join this list and the one in LateUpdate, or it would
    // keep playing after a reset or not be stepped.
    for (AnimRequest* channel :
         {static_cast<AnimRequest*>(&component->recovery), static_cast<AnimRequest*>(&component->additiveA),
          static_cast<AnimRequest*>(&component->additiveB), static_cast<AnimRequest*>(&component->partial),
          static_cast<AnimRequest*>(&component->paired), static_cast<AnimRequest*>(&component->extra),
          static_cast<AnimRequest*>(&component->spare), &component->link, &component->main}) {
        AnimRequest::Stop(channel, animation);
    }
    component->currentDef = nullptr;
    ClearFull(component);
    component->releasePoint = -1.0f;
    component->useLocalTarget = 0;
    component->reactionKey = 0;
    component->lockWord.store(0);
    component->lock.UnlockExclusive();
}

void CharacterComponent3::Relocate(CharacterComponent3* component, intptr_t delta, uintptr_t lo,
                                   uintptr_t hi) {
    // Adjusts the two definition pointers when the memory in [lo, hi) moves by delta. With lo
    // 0x1000, hi 0x2000 and delta 0x500, a pointer 0x1800 becomes 0x1d00, while 0x2000 lies
    // outside and stays. The pointers are not dereferenced, and a negative delta works through
    // unsigned wrap-around.
    for (const HitReactionDef** def : {&component->fullDef, &component->currentDef}) {
        const uintptr_t at = reinterpret_cast<uintptr_t>(*def);
        if (*def == nullptr || at < lo || at >= hi) continue;
        *def = reinterpret_cast<const HitReactionDef*>(at + static_cast<uintptr_t>(delta));
    }
}

void CharacterComponent3::Update(CharacterComponent3* component) {
    AnimationComponent* animation = OwnerAnimation(component);
    if (IsPairedPlaying(component) && component->pairedFlag != 0) CheckBump(component, component->entity);
    // A full-body reaction takes the whole branch, so the additive layers drive the events only
    // when fullDef is null. Of those, additiveA goes before additiveB, and a single progress value
    // is used per update.
    if (component->fullDef != nullptr) {
        UpdateFullReaction(component, animation);
    } else if (component->currentDef != nullptr) {
        if (IsPlaying(component->additiveA)) {
            FireProgressEvents(component, AnimRequest::GetProgress(&component->additiveA, animation),
                               component->currentDef->progressEvents);
        } else if (IsPlaying(component->additiveB)) {
            FireProgressEvents(component, AnimRequest::GetProgress(&component->additiveB, animation),
                               component->currentDef->progressEvents);
        }
    }
    // Raised again on each update of a playing heavy reaction; nothing here lowers it.
    if (MainPlaying(component) && (component->currentHitType & kHeavyHitTypes) != 0) {
        if (Character* owner = Character::Cast(component->entity)) owner->reactionFlags |= kHeavyReactionFlag;
    }
}

void CharacterComponent3::FrameWork() {
    ComponentFrameWork::Note(CharacterComponentTable::kHitReactionSlot);
    Update(this);
}

void CharacterComponent3::LateFrameWork() {
    ComponentFrameWork::NoteLate(CharacterComponentTable::kHitReactionSlot);
    LateUpdate(this);
}

void CharacterComponent3::LateUpdate(CharacterComponent3* component) {
    AnimationComponent* animation = OwnerAnimation(component);
    const float dt = GetFrameDeltaTime();
    const GameTime now = NowOf(component->entity);
    if (IsInHeavyReaction(component, false)) {
        component->lastHeavyTime = now;
        // Once the hold time has passed, the definition is dropped and main is steered to the
        // hold-end target instead of being stopped.
        if (MainPlaying(component) && component->holdUntil < now &&
            component->main.flags != kReleaseExemptB) {
            ClearFull(component);
            AnimRequest::SetTargetTransform(&component->main, animation, kHoldEndTarget, nullptr, -1.0f);
        }
    }
    // All channels step before the checks below, so a layer that ends in this step starts its fade
    // in the same frame.
    for (AnimRequest* channel :
         {static_cast<AnimRequest*>(&component->recovery), &component->main, &component->link,
          static_cast<AnimRequest*>(&component->additiveA), static_cast<AnimRequest*>(&component->partial),
          static_cast<AnimRequest*>(&component->additiveB), static_cast<AnimRequest*>(&component->paired),
          static_cast<AnimRequest*>(&component->extra), static_cast<AnimRequest*>(&component->spare)}) {
        AnimRequest::Update(channel, animation);
    }
    // IsReacting also counts weights that are still fading, so the stamp covers the tail of a
    // layer and GetTimeSinceActive starts counting after it.
    if (IsReacting(component) || IsAdditiveBPlaying(component) || IsPairedPlaying(component)) {
        component->lastActiveTime = now;
    }

    // Fade time of both additive layers: the current definition's blend-out, with negative values
    // raised to 0, or 0.1 without a definition. The partial layer uses its rig value instead.
    const float fade =
        component->currentDef != nullptr ? std::max(component->currentDef->blendOutTime, 0.0f) : 0.1f;
    if (Ended(component->additiveA)) {
        FadeParameter(animation, kAdditiveAWeight, fade);
        AnimRequest::Stop(&component->additiveA, animation);
    }
    if (Ended(component->partial)) {
        // The partial layer's weight is the value of a sub-graph, so its fade is set there, with
        // the end mode from the rig table. The request is stopped even when no sub-graph is found.
        if (AnimSubGraph* subGraph = AnimationComponent::FindSubGraph(animation, kPartialWeight)) {
            subGraph->value = 0.0f;
            subGraph->blendTime = component->partialFade;
            subGraph->stateMode = component->partialEndMode;
        }
        AnimRequest::Stop(&component->partial, animation);
    }
    if (Ended(component->additiveB)) {
        FadeParameter(animation, kAdditiveBWeight, fade);
        AnimRequest::Stop(&component->additiveB, animation);
    }
    // This channel was set up without a weight name, so there is nothing to fade.
    if (Ended(component->extra)) AnimRequest::Stop(&component->extra, animation);

    AnimState* inst = AnimRequest::GetActiveState(&component->main, animation);
    // Catches a main request that finished in the step above, so the overlay weight below already
    // sees no definition and returns to 1.
    if (inst == nullptr && component->fullDef != nullptr && !MainPlaying(component)) ClearFull(component);
    UpdateOverlayWeight(component, inst, dt);
    if (component->fullDef != nullptr &&
        (component->fullDef->options & HitReactionDef::kOptionMarkInstance) != 0 && MainPlaying(component) &&
        inst != nullptr) {
        // The mark sits on the instance, so it is set each frame on whichever instance is active
        // then.
        inst->flags |= kMarkedInstanceFlag;
    }
    UpdateRagdollBlend(component);
    if (component->interruptFlag != 0) UpdateRelease(component, animation, dt);
}

// A stopped layer still counts while its weight is above 0, so the answer stays true through the
// fade-out. The paired, link and recovery channels are not asked.
bool CharacterComponent3::IsReacting(CharacterComponent3* component, int32_t, int32_t, int32_t) {
    if (MainPlaying(component) || IsPlaying(component->additiveA) || IsPartialPlaying(component) ||
        IsAdditiveBPlaying(component)) {
        return true;
    }
    AnimationComponent* animation = OwnerAnimation(component);
    return WeightAbove0(animation, kAdditiveAWeight) || WeightAbove0(animation, kPartialWeight) ||
           WeightAbove0(animation, kAdditiveBWeight);
}

bool CharacterComponent3::IsBlocking(CharacterComponent3* component) {
    if (IsPairedPlaying(component) || component->link.status == AnimRequest::kPlaying) return true;
    if (!MainPlaying(component)) return false;
    if (component->fullDef != nullptr && component->exitPoint >= 0.0f) return false;
    if (!ReleaseApplies(component)) return true;
    const float p = MainProgress(component);
    return !(p >= 0.0f && p >= component->releasePoint);
}

// The answer is no only while a full-body definition is set and the character reacts. A turn hit
// opens up from its interrupt point on, and only for owners that cast to CharacterVariantE; for
// others it stays closed while main plays.
bool CharacterComponent3::CanBeInterrupted(CharacterComponent3* component, int32_t, int32_t, int32_t) {
    const HitReactionDef* def = component->fullDef;
    if (!IsReacting(component) || def == nullptr) return true;
    if ((def->flags & HitReactionDef::kFlagAlwaysInterruptible) != 0) return true;
    if (component->currentHitType == kUnblockingHitType) return true;
    if (component->currentHitType != kTurnHitType || !MainPlaying(component)) return false;
    if (CharacterVariantE::CastAny(component->entity) == nullptr) return false;
    return MainProgress(component) >= component->turnRecord.interruptPoint;
}

namespace {

bool Occupied(CharacterComponent3* component, uint8_t flag) {
    const HitReactionDef* def = component->fullDef;
    // In target modes 3 and 4 a target object occupies the owner even when no channel plays.
    // UINT32_MAX means there is no object.
    if (def != nullptr && (def->targetMode == 3 || def->targetMode == 4) &&
        component->targetObjectId != UINT32_MAX) {
        return true;
    }
    if (!CharacterComponent3::IsReacting(component)) return false;
    const Character* owner = Character::Cast(component->entity);
    // With the engine mode flag set and an owner that may not act, the caller's flag is ignored
    // and only a paired reaction occupies.
    if (EngineModeFlag != 0 && owner != nullptr && !Character::MayActGate(owner)) {
        return CharacterComponent3::IsPairedPlaying(component);
    }
    return flag != 0 || CharacterComponent3::IsPairedPlaying(component);
}

// One shared bit between the hit type and bits is enough, unlike IsFullReactionWithFlags, which
// wants the whole mask.
bool HeavyWith(CharacterComponent3* component, int32_t bits, bool requireSpecial) {
    if (!MainPlaying(component) || (component->currentHitType & bits) == 0) return false;
    return !requireSpecial || component->specialAttacker != 0;
}

}  // namespace

bool CharacterComponent3::IsOccupied(CharacterComponent3* component, int32_t, int32_t, int32_t) {
    return Occupied(component, component->started);
}

// Differs from IsOccupied in the flag it reads: interruptFlag also clears when main stops running,
// while started clears in the late update only at the release point.
bool CharacterComponent3::IsOccupiedInterruptible(CharacterComponent3* component, int32_t, int32_t, int32_t) {
    return Occupied(component, component->interruptFlag);
}

bool CharacterComponent3::IsInHeavyReaction(CharacterComponent3* component, bool requireSpecial) {
    return HeavyWith(component, kHeavyHitTypes, requireSpecial);
}

bool CharacterComponent3::IsInHitType100000(CharacterComponent3* component) {
    return HeavyWith(component, 0x100000, false);
}

bool CharacterComponent3::IsInHitType80000(CharacterComponent3* component) {
    return HeavyWith(component, 0x80000, false);
}

bool CharacterComponent3::IsInHitType400(CharacterComponent3* component) {
    return HeavyWith(component, 0x400, false);
}

bool CharacterComponent3::IsInHitType400Special(CharacterComponent3* component) {
    return HeavyWith(component, 0x400, true);
}

// Without a definition, or with mask 0, any playing main reaction passes. Otherwise all bits of
// the mask must be present: flags 0x6 pass mask 0x2 but not 0x3.
bool CharacterComponent3::IsFullReactionWithFlags(CharacterComponent3* component, uint64_t mask) {
    if (!MainPlaying(component)) return false;
    if (component->fullDef == nullptr || mask == 0) return true;
    return (component->fullHitFlags & mask) == mask;
}

// True also when nothing sets a limit: main not playing, no current definition, or a definition
// without a window.
bool CharacterComponent3::IsWithinProgressWindow(CharacterComponent3* component) {
    if (!MainPlaying(component) || component->currentDef == nullptr) return true;
    const FloatRange* window = component->currentDef->progressWindow;
    return window == nullptr || InWindow(window, MainProgress(component));
}

bool CharacterComponent3::IsPlayingRecordedClip(CharacterComponent3* component) {
    if (!MainPlaying(component)) return false;
    uint64_t key = 0;
    // Start and Reset leave recordedClip at 0, so until a clip is recorded this is true only for a
    // request whose key is 0 too.
    return *AnimRequest::GetRequestKey(&component->main, &key, OwnerAnimation(component)) ==
           component->recordedClip;
}

// Looks at the current definition, not at a channel, so it can stay true after the clip has
// stopped.
bool CharacterComponent3::IsPlayingFixedClip(const CharacterComponent3* component) {
    if (component->currentDef == nullptr) return false;
    return std::find(std::begin(kFixedClips), std::end(kFixedClips), component->currentDef->clip) !=
           std::end(kFixedClips);
}

bool CharacterComponent3::ActiveModuleBlocksReaction(const CharacterComponent3* component) {
    Character* owner = Character::Cast(component->entity);
    if (owner == nullptr) return false;
    BehaviourModule* module = Character::GetActiveModule(owner);
    return module != nullptr && !module->PermitsAction();
}

// The base key is also the answer outside a heavy reaction, so it does not prove that one is
// playing.
uint64_t* CharacterComponent3::GetHeavyPhaseKey(CharacterComponent3* component, uint64_t* out) {
    *out = kHeavyPhaseBase;
    if (!IsInHeavyReaction(component, false)) return out;
    uint64_t followUp = 0;
    if (*GetFollowUpKey(component, &followUp) == kHeavyFollowUpKey) *out = kHeavyPhaseFollowUp;
    return out;
}

// Progress times duration: 0.25 of a clip of length 2.0 gives 0.5. -1 means no heavy reaction, or
// a progress or duration that is not known.
float CharacterComponent3::GetHeavyElapsed(CharacterComponent3* component) {
    if (!IsInHeavyReaction(component, false)) return -1.0f;
    AnimationComponent* animation = OwnerAnimation(component);
    const float progress = AnimRequest::GetProgress(&component->main, animation);
    const float duration = AnimRequest::GetDuration(&component->main, animation);
    if (progress == -1.0f || duration == -1.0f) return -1.0f;
    return progress * duration;
}

uint64_t* CharacterComponent3::GetFollowUpKey(CharacterComponent3* component, uint64_t* out) {
    *out = 0;
    const HitReactionDef* def = component->fullDef;
    if (!MainPlaying(component) || def == nullptr || def->followUpCount == 0) return out;
    const float progress = MainProgress(component);
    *out = component->reactionKey;
    // Picks the first entry not yet passed, so entries must be in ascending progress. With entries
    // at 0.3 and 0.7, progress 0.3 picks the first and 0.5 the second; at 0.9 all are passed and
    // the reaction's own key remains.
    for (uint32_t i = 0; i < def->followUpCount; ++i) {
        if (def->followUps[i].progress < progress) continue;
        if (def->followUps[i].key != kFollowUpOwnKey) *out = def->followUps[i].key;
        break;
    }
    return out;
}

float CharacterComponent3::GetHoldTime(CharacterComponent3* component) {
    return MainPlaying(component) && component->fullDef != nullptr ? component->fullDef->holdTime : 0.5f;
}

uint64_t* CharacterComponent3::GetPartialKey(CharacterComponent3* component, uint64_t* out) {
    *out = 0;
    if (IsPartialPlaying(component))
        AnimRequest::GetRequestKey(&component->partial, out, OwnerAnimation(component));
    return out;
}

// Asks the channel whatever its status, whereas GetPartialKey answers 0 unless the partial layer
// plays.
uint64_t* CharacterComponent3::GetAdditiveBKey(CharacterComponent3* component, uint64_t* out) {
    return AnimRequest::GetRequestKey(&component->additiveB, out, OwnerAnimation(component));
}

uint64_t* CharacterComponent3::GetHitKey(const HitInfo& hit, uint64_t* out) {
    *out = hit.useGenericKey != 0 ? kGenericHitKey : hit.reactionKey;
    return out;
}

GameTime* CharacterComponent3::GetTimeSinceActive(const CharacterComponent3* component, GameTime* out) {
    *out = NowOf(component->entity) - component->lastActiveTime;
    return out;
}

void CharacterComponent3::SetLocalTargetPoint(CharacterComponent3* component, const Vec4& worldPoint) {
    const WorldEntity* owner = component->entity;
    if (owner == nullptr) return;
    Transform inverse{};
    const Quat& q = owner->transform.rotation;
    // The conjugate is the inverse only for a unit rotation, so the owner's rotation must be
    // normalised.
    inverse.rotation = {-q.x, -q.y, -q.z, q.w};
    component->useLocalTarget = 1;
    // Kept in the owner's space, so the target moves along with the owner. For an unrotated owner
    // at (10, 0, 0), the world point (12, 0, 3) is stored as (2, 0, 3).
    component->localTargetPoint = Transform::Rotate(&inverse, worldPoint - owner->transform.position);
}

// Lowers the weights only; the requests behind them are not stopped, so a playing layer still
// counts in IsReacting.
void CharacterComponent3::FadeAdditiveWeights(CharacterComponent3* component, float blendTime) {
    AnimationComponent* animation = OwnerAnimation(component);
    for (uint64_t name : {kAdditiveBWeight, kAdditiveAWeight, kPartialWeight})
        FadeParameter(animation, name, blendTime);
}

void CharacterComponent3::FadeOverlayAndAdditiveWeights(CharacterComponent3* component, float blendTime) {
    AnimationComponent* animation = OwnerAnimation(component);
    for (uint64_t name : {0x932f90f311514ea0ull, 0x76add18493720b5ull, 0x81b46a69304ee2c9ull}) {
        FadeParameter(animation, name, blendTime);
    }
    FadeAdditiveWeights(component, blendTime);
}

void CharacterComponent3::FireProgressEvents(CharacterComponent3* component, float progress,
                                             const ProgressEventTable* table) {
    if (table == nullptr) return;
    uint64_t event = 0;
    // The last entry passed wins, so thresholds should ascend. With thresholds 0.2 and 0.6,
    // progress 0.7 picks the second entry and exactly 0.2 picks none. The event is set again on
    // each call while it stays the latest, and a passed entry with event 0 silences those before
    // it.
    for (int32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].threshold < progress) event = table->entries[i].event;
    }
    const Character* owner = Character::Cast(component->entity);
    if (event == 0 || owner == nullptr) return;
    EffectComponent::SetEventState(Character::GetEffectComponent(owner), event, kEffectEventTime,
                                   kEffectEventMode, kEffectEventValue, 1.0f);
}

void CharacterComponent3::ResetHitTimes(CharacterComponent3* component) {
    std::fill(std::begin(component->hitTimes), std::end(component->hitTimes), NeverStamp);
}

namespace {

// The sector bounds, in degrees of the signed angle from the owner's forward axis (positive
// toward its side axis): behind outside [-135, 135], ahead within [-45, 45], the front half
// within [-90, 90].
constexpr float kSectorA = -135.0f;
constexpr float kSectorB = 135.0f;
constexpr float kSectorC = 45.0f;
constexpr float kSectorD = -45.0f;
constexpr float kHalfE = -90.0f;
constexpr float kHalfF = 90.0f;
constexpr float kDegreesPerRadian = 57.29578f;
// Compared with the squared length, so directions with a horizontal length up to 0.001 count as
// zero.
constexpr float kDirectionEpsilon = 1.0e-6f;

}  // namespace

// Without a component or an entity the result is 0, which SectorMatches accepts only for mask 0.
uint16_t CharacterComponent3::ClassifyDirection(const CharacterComponent3* component, const HitInfo& hit) {
    if (component == nullptr || component->entity == nullptr) return 0;
    return ClassifyDirectionIn(component->entity->transform, hit.direction);
}

uint16_t CharacterComponent3::ClassifyDirectionIn(const Transform& owner, const Vec4& direction) {
    Vec4 flat{direction.x, 0.0f, direction.z, 0.0f};
    const float squared = Dot3(flat, flat);
    // A direction with almost no horizontal part becomes the zero vector instead of being divided
    // by a tiny length. Its angle is then 0, which reads as front, front half and positive side.
    flat = squared > kDirectionEpsilon ? flat * (1.0f / std::sqrt(squared)) : Vec4{};
    const Vec4 local = Transform::InverseRotate(&owner, flat);
    const float a = std::atan2(local.x, local.z) * kDegreesPerRadian;
    // Left is what the tests below leave over, the angles between -135 and -45. Their order
    // settles shared bounds: 135 is back and 45 is front, not right.
    uint16_t quadrant = kSectorLeft;
    if (a <= kSectorA || a >= kSectorB) {
        quadrant = kSectorBack;
    } else if (kSectorD <= a && a <= kSectorC) {
        quadrant = kSectorFront;
    } else if (kSectorC <= a && a <= kSectorB) {
        quadrant = kSectorRight;
    }
    // The half is judged apart from the quadrant, so 100 degrees gives right together with the
    // back half, and 60 degrees right with the front half.
    const uint16_t half = kHalfE <= a && a <= kHalfF ? kHalfFront : kHalfBack;
    const uint16_t side = a < 0.0f ? kSideNegative : kSidePositive;
    return static_cast<uint16_t>(quadrant | half | side);
}

// A mask can name a quadrant by its own bit or by the bit four places lower: quadrant 0x20 matches
// masks holding 0x20 or 0x02. Mask 0 accepts all directions. Bits of sectors outside 0xf0 matter
// only when the mask equals the whole value.
bool CharacterComponent3::SectorMatches(uint16_t sectors, uint16_t mask) {
    if (mask == 0 || mask == sectors) return true;
    const uint16_t quadrant = sectors & 0xf0;
    const auto paired = static_cast<uint16_t>(quadrant >> 4);
    return (mask & (quadrant | paired)) != 0;
}
