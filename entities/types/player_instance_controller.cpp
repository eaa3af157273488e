/*
 * Keeps one instance entity in step with what an owner entity asks for. PlayVariant picks and
 * stores the variant, Update derives from it whether an instance is wanted, and Start or Stop then
 * makes or drops the instance through the player's context. The handle to the instance is the
 * shared state: Start fills it, Stop clears it, and the getters fall back to fixed values when it
 * no longer resolves. SyncOwner copies the owner's data into a live instance and does nothing
 * without one.
 */
#include "entities/types/player_instance_controller.h"

#include <cmath>

#include "engine/actors/secondary_actor.h"
#include "engine/animation/animation.h"
#include "engine/core/log.h"
#include "engine/core/name_hash_append.h"
#include "engine/core/random.h"
#include "engine/core/services.h"
#include "engine/core/time.h"
#include "engine/render/effect_service.h"
#include "engine/world/entity_state.h"
#include "entities/appstate/app_state.h"
#include "entities/appstate/player_data.h"

uint8_t g_playerInstanceSuspended = 0;
uint8_t g_playerInstanceDelayedStart = 0;
uint8_t g_playerInstanceLastPlay = 0;

namespace {

constexpr int32_t kAppStateServiceId = 0;
constexpr int32_t kEffectServiceId = 11;
constexpr int32_t kClockValueNotice = 59;
constexpr int32_t kClockValuePriority = 10;
constexpr uint32_t kPriorityMask = 0x2fffffff;
constexpr uint32_t kActingPriorityMask = 0x7fffffff;
constexpr uint32_t kRequestFlags = 0x10;

const uint8_t kDescriptorTable[16] = {};

// Built before the game's main code runs, registered with the engine, gone at exit.
struct DescriptorRegistration {
    DescriptorRegistration() {
        descriptor =
            InstanceDescriptor{HashName64("player_instance"), 368, kDescriptorTable, 0x30000000, 2, nullptr};
        InstanceDescriptor::Register(&descriptor);
        // The descriptor points at itself from here on, so the registration object has to stay at
        // its address. Copying it would leave the copy pointing at the first one.
        descriptor.operations = &descriptor;
    }
    ~DescriptorRegistration() { InstanceDescriptor::Unregister(&descriptor); }
    InstanceDescriptor descriptor;
};
DescriptorRegistration g_descriptor;

}  // namespace

InstanceDescriptor* GetPlayerInstanceDescriptor() {
    return &g_descriptor.descriptor;
}

PlayerInstanceController::PlayerInstanceController(WorldEntity* ownerEntity, uint32_t localPlayer)
    : owner(EntityHandle::FromEntity(ownerEntity)), player(localPlayer) {
    Transform::InitIdentity(&origin);
}

void PlayerInstanceController::LongTiming(GameTime* time, int32_t* mode) {
    *time = kLongTime;
    *mode = 3;
}

// With the delay switch set the start time is 2 seconds of world time, otherwise 0. Both cases use
// mode 1.
void PlayerInstanceController::SwitchedTiming(GameTime* time, int32_t* mode) {
    *time = g_playerInstanceDelayedStart != 0 ? SecondsToWorldTime(kSwitchedStartSeconds) : 0;
    *mode = 1;
}

InstanceEntity* PlayerInstanceController::Instance() const {
    return static_cast<InstanceEntity*>(instance.Resolve());
}

PlayerContext* PlayerInstanceController::Context() const {
    return GetPlayerContext(player);
}

// The origin and the started flag are written before the timing is known. A start that stops early
// after that point therefore still lets GetOriginIfStarted answer true.
void PlayerInstanceController::Start(const void* /*data*/) {
    PlayerContext* context = Context();
    if (context == nullptr) return;
    PlayerContext::GetOriginTransform(context, &origin);
    started = 1;
    InstanceRequest request;
    const SecondaryActor* actor = SecondaryActor::Cast(owner.Resolve());
    // The acting mask holds all the bits of the plain mask plus two more, so an actor that may act
    // now asks with the wider one.
    request.priorityMask =
        actor != nullptr && SecondaryActor::MayActNow(actor) ? kActingPriorityMask : kPriorityMask;
    GameTime time = 0;
    int32_t mode = 0;
    GetStartTiming(&time, &mode);
    // A derived class can veto the start by giving a negative time. The veto comes before
    // OnBeforeStart, so that hook does not run for a vetoed start.
    if (time < 0) return;
    OnBeforeStart();
    const InstanceTiming timing{time, kStopSpan, mode};
    GetTypeKey(&request.typeKey);
    request.flags = kRequestFlags;
    // FillRequest comes last before the creation, so a derived class can replace the mask, the
    // type key and the flags set above.
    FillRequest(&request);
    InstanceEntity* created = PlayerContext::CreateInstance(context, std::source_location::current(),
                                                            GetPlayerInstanceDescriptor(), timing, request);
    if (created == nullptr) {
        // A failed creation leaves an empty handle, which Update sees as no instance, so it tries
        // again on its next call while one is still wanted. OnStarted is skipped.
        instance.Clear();
        return;
    }
    PlayerContext::ConfigureInstance(context, created, kTypeKey, variant, timing);
    instance = EntityHandle::FromEntity(created);
    OnStarted();
}

void PlayerInstanceController::Stop() {
    EntityClock* clock = GetEntityClock();
    // A stop takes two forms. With a live instance it posts the stop request and leaves started
    // set; a later call finds the handle empty, unbinds the clock and clears started.
    if (Instance() != nullptr) {
        // The stopping instance keeps the game's time until it has gone.
        Clock::BindSource(clock, instance);
        GameTime time = 0;
        int32_t mode = 0;
        GetStopTiming(&time, &mode);
        PlayerContext::PostRequest(Context(), kTypeKey, InstanceTiming{time, kStopSpan, mode});
    } else {
        Clock::BindSource(clock, EntityHandle{});
        started = 0;
    }
    // Cleared last, because the clock binding above still needs the handle.
    instance.Clear();
}

void PlayerInstanceController::SyncOwner() {
    auto* live = static_cast<InstanceEntity*>(instance.ResolveAndTouch());
    WorldEntity* ownerEntity = owner.Resolve();
    if (live == nullptr || ownerEntity == nullptr) return;
    // The three transforms are overwritten only when the owner has keyed ones; otherwise the
    // instance keeps those of the last sync. The values, the owner and the sync count are updated
    // either way.
    if (const Transform* keyed = Entity::GetKeyedTransforms(ownerEntity, kTypeKey)) {
        for (int32_t i = 0; i < 3; ++i) live->ownerTransforms[i] = keyed[i];
    }
    live->ownerValues[0] = GetValueA();
    live->ownerValues[1] = GetValueB();
    live->owner = owner;
    ++live->syncs;
}

bool PlayerInstanceController::PlayVariant(const AnimClip* newClip, const Transform& transform, float x,
                                           float value) {
    WorldEntity* ownerEntity = owner.Resolve();
    if (ownerEntity == nullptr) return false;
    const bool changed = newClip != clip;
    // The same clip is looked at again only when the derived class asks for a refresh and time is
    // moving. The base class never asks, so there a repeated clip answers false.
    if (!changed && !(ShouldRefresh() && GetFrameDeltaTime() > 0.0f)) return false;
    variant = ChooseVariant(newClip, transform, x, value, changed);
    clip = newClip;
    const InstanceEntity* live = Instance();
    const bool none = variant == kNoVariant;
    bool result = false;
    // The track is read only when the chosen variant differs from what the instance shows: none is
    // wanted but one lives, or one is wanted and the live one is absent or different.
    if ((none && live != nullptr) || (!none && (live == nullptr || live->variant != variant))) {
        float reported = 0.0f;
        // Variants count from 0 and tracks from 1, so variant 2 reads the weight track numbered 3.
        const uint64_t track = NameHashWithNumber(kWeightTrack, static_cast<uint32_t>(variant + 1));
        AnimationComponent* animation = Entity::GetAnimationComponent(ownerEntity);
        if (newClip != nullptr &&
            AnimationComponent::QueryClipTrack(animation, newClip->key, track, &reported))
            result = std::fabs(reported) >= kTrackThreshold;
    }
    g_playerInstanceLastPlay = result ? 1 : 0;
    return result;
}

int32_t PlayerInstanceController::RandomVariant(uint64_t clipKey) const {
    WorldEntity* ownerEntity = owner.Resolve();
    if (ownerEntity == nullptr) return kNoVariant;
    ClipHandle handle;
    if (AnimationComponent::FindClip(Entity::GetAnimationComponent(ownerEntity), &handle, clipKey) == nullptr)
        return kNoVariant;
    const AnimClip* found = ResourceHandle::Resolve(&handle);
    if (found == nullptr) return kNoVariant;
    uint32_t n = 0;
    // Counting ends at the first missing number: with tracks 1, 2 and 4 present, n is 2 and track
    // 4 is never drawn.
    while (n < kMaxVariants &&
           AnimClip::FindTrack(found, NameHashWithNumber(kVariantTrack, n + 1)) != nullptr)
        ++n;
    if (n == 0) return kNoVariant;
    // The result is an index from 0 to n - 1. With three tracks, a draw of 7 gives 7 % 3 = 1,
    // which stands for track 2.
    return static_cast<int32_t>(RandomUInt() % n);
}

bool PlayerInstanceController::GetInstanceValue(int32_t* out) const {
    const InstanceEntity* live = Instance();
    *out = live != nullptr ? live->value : 0;
    return live != nullptr;
}

bool PlayerInstanceController::GetInstanceFrame(Vec4 out[2]) const {
    if (const InstanceEntity* live = Instance()) {
        out[0] = live->frame[0];
        out[1] = live->frame[1];
        return true;
    }
    out[0] = Vec4{};
    out[1] = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    return false;
}

bool PlayerInstanceController::GetOriginIfStarted(Transform* out) const {
    if (started == 0) return false;
    Transform::GetWorld(&origin, out);
    return true;
}

bool PlayerInstanceController::IsInstanceAlive() const {
    return instance.IsLive();
}

void PlayerInstanceController::StopPath() {
    Stop();
}

void PlayerInstanceController::Update(const void* data) {
    WorldEntity* ownerEntity = owner.Resolve();
    // Without its owner the controller only posts a reset and forgets the instance. It returns
    // before the frame is derived, since that reads the owner's transform.
    if (ownerEntity == nullptr) {
        PlayerContext::PostRequest(Context(), PlayerContext::kResetRequest, InstanceTiming{});
        instance.Clear();
        return;
    }
    const InstanceFrameData frame{ownerEntity->transform,
                                  Entity::GetAnimationComponent(ownerEntity) != nullptr,
                                  variant,
                                  GetValueA(),
                                  GetValueB(),
                                  owner};
    InstanceFrameResult result;
    DeriveInstanceFrame(frame, &result);
    const PlayerContext* context = Context();
    if (context != nullptr && context->traces != 0)
        LogToChannel(2, "player instance: active %d, variant %d", result.active ? 1 : 0, variant);
    // The suspension switch overrides all else. Otherwise the derived frame has to be active with
    // a weight of at least 0.5.
    const bool want = g_playerInstanceSuspended == 0 && result.active && result.weight >= kWeightThreshold;
    uint64_t key = 0;
    GetTypeKey(&key);
    const InstanceEntity* live = Instance();
    if (want && live != nullptr) {
        // A live instance is not changed in place: another variant or type key means stopping it
        // and starting a new one.
        if (live->variant != result.wantedVariant || live->typeKey != key) {
            StopPath();
            Start(data);
        }
    } else if (want) {
        Start(data);
    } else {
        StopPath();
    }
    // The player data and the effect notice below are for wanted instances only.
    if (!want) return;
    if (auto* state = ServiceLocator::GetAs<AppState>(kAppStateServiceId))
        HandPlayerData(state, key, result.wantedVariant, Entity::GetKeyedTransforms(ownerEntity, key));
    if (Clock::GetNamedValue(GetEntityClock(), kClockValue, kClockValuePriority, 1.0f) != 1.0f) {
        if (auto* effects = ServiceLocator::GetAs<EffectService>(kEffectServiceId))
            EffectService::Notify(effects, kClockValueNotice, 1);
    }
}
