// The participant's life: its start from the owner's properties, its per-frame step, and the
// releases and respawns of the objects it tracks.

#include <cstring>

#include "engine/core/random.h"
#include "engine/events/sequencer.h"
#include "engine/interaction/spawned_object.h"
#include "engine/world/entity_now.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "events/entity_id_set.h"
#include "events/event_entity_hooks.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/family_b_performer.h"
#include "events/family_b_switches.h"
#include "events/participant_lookup.h"
#include "options/frame_state.h"

namespace {

// Start reads these six property keys from the spawn parameters, passing 0 or false as the
// fallback for each.
constexpr uint64_t kBaseResponseSetProperty = 0x51505421c9d851da;
constexpr uint64_t kSuffixProperty = 0xaea28f795b62f362;
constexpr uint64_t kSeventhFlagProperty = 0x73567726365bdeeb;
constexpr uint64_t kNotTakingPartProperty = 0xac5cfe8eadeb045e;
constexpr uint64_t kStartKeyProperty = 0x3ad83a64aef84843;
constexpr uint64_t kStartNameProperty = 0x2d505c85921ac7c4;
constexpr uint64_t kNotifyMessage = 0x118de5aa8a51b44e;
constexpr uint64_t kSuppressionQuery = 0xe5ab96d7914c72ff;
constexpr uint64_t kSuppressMessage = 0xb6697da292e0ceb4;
constexpr uint64_t kUnsuppressMessage = 0x818a64b4178faebb;
constexpr uint64_t kHandoverWhileRunning = 0xa1ae0f2c8bfd6add;
constexpr uint64_t kReleaseBlendMessage = 0x1dcbcdbf989d638d;
// Flag words of a definition and an instance template that make a release blend.
constexpr uint64_t kInterruptBit = 0x800000;
constexpr uint64_t kChainBit = 0x10000;
// Tested against an instance's flags in ReleasePerformer. It is a different bit from
// FamilyBEntity::kActiveInstanceFlag, which is 0x08.
constexpr uint32_t kRunningInstance = 0x04;
constexpr float kReleaseBlendSeconds = 0.3f;

// The unit's own generator of idle spreads.
Random& IdleRandom() {
    static Random random;
    // The comma expression seeds the generator as part of initialising a static, so seeding
    // happens once, before the first draw. Later calls continue the same sequence.
    static const bool seeded = (Random::Seed(&random, 0x5eed), true);
    (void)seeded;
    return random;
}

FamilyBEntity* ParticipantOf(WorldEntity* entity) {
    return entity != nullptr ? static_cast<FamilyBEntity*>(entity->GetFamilyBEntity()) : nullptr;
}

// A null participant counts as not waiting, so a missing player character or one without a
// participant never holds back a start in PolicyAllowsStart.
bool Waiting(const FamilyBEntity* participant) {
    return participant != nullptr && participant->HasQueuedWork() && !participant->IsBusy();
}

// Starts unless the policy's waiting participant is waiting: bit 14 looks at the
// distinguished character's participant, bit 13 at this one; without either bit it waits.
bool PolicyAllowsStart(const FamilyBEntity* self, uint32_t flags) {
    const bool unlessPlayer = (flags & FamilyBStartRequest::kStartUnlessPlayerWaiting) != 0;
    const bool unlessSelf = (flags & FamilyBStartRequest::kStartUnlessSelfWaiting) != 0;
    // With neither bit set the request can't leave through a start and stays until Update drops
    // it. With flags 0x4000 only the player's participant is looked at; with 0x6000 both must be
    // free of waiting.
    if (!unlessPlayer && !unlessSelf) return false;
    const bool playerWaiting = unlessPlayer && Waiting(ParticipantOf(GetPlayerCharacter()));
    const bool selfWaiting = unlessSelf && Waiting(self);
    return !playerWaiting && !selfWaiting;
}

// Pads the argument list with empty values so that callers give only what a message needs. The
// reply stays as SendNamedMessage leaves it; Update reads a zero tag as no answer.
TypedValue Send(const EntityHandle& to, uint64_t message, const TypedValue& a1 = EmptyTypedValue(),
                const TypedValue& a2 = EmptyTypedValue(), const TypedValue& a3 = EmptyTypedValue()) {
    TypedValue reply;
    SendNamedMessage(&reply, to, message, EntityHandle{}, a1, a2, a3, EmptyTypedValue());
    return reply;
}

}  // namespace

// Placement new on storage the caller owns. Whatever lies there is not destroyed first, so it must
// not hold a live request. The constructor points the value vector at the inline records.
FamilyBStartRequest* FamilyBStartRequest::Construct(FamilyBStartRequest* request) {
    return new (request) FamilyBStartRequest;
}

// Key 0 is what marks the request as empty. Priority, payload, mode and extra keep their old
// values, which does no harm because Update reads them only while the key is non-zero.
void FamilyBStartRequest::Reset(FamilyBStartRequest* request, bool cancel) {
    // The cancel has to come before SetIdle below, since the armed state it depends on is
    // overwritten there.
    if (cancel && request->slot.IsArmed()) EngineRequestSlot::Cancel(&request->slot);
    request->targetSlot = -1;
    request->target = EntityHandle{};
    request->key = 0;
    EngineRequestSlot::SetIdle(&request->slot, true);
    EventInstanceHandle::Assign(&request->instance, EventInstanceHandle::None);
    request->flags = 0;
    request->eventKind = 255;
    request->hasValues = 0;
    request->createdStamp = 0;
    request->values.lock.LockExclusive();
    // The records are reset while count still bounds the loop. Setting count to 0 afterwards keeps
    // the storage for the next request, and the exclusive lock covers both steps.
    for (uint64_t i = 0; i < request->values.vector.count; ++i) request->values.vector.items[i].value.Reset();
    request->values.vector.count = 0;
    request->values.lock.UnlockExclusive();
}

// Clears the notification queue, takes over the properties, drops tracked objects, and only then
// sets the owner and definition. With null properties the base key becomes 0, but the
// property-driven flags and startPropertyKey keep their earlier values.
void* FamilyBEntity::Start(const EntityHandle& ownerHandle, uint64_t definition,
                           const SpawnParameterSet* properties) {
    if (sequencer == nullptr) sequencer = EngineSequencer::Create();
    EngineSequencer::Init(sequencer);
    std::memset(notifyKeys, 0, sizeof(notifyKeys));
    std::memset(notifyValues, 0, sizeof(notifyValues));
    std::memset(notifyArguments, 0, sizeof(notifyArguments));
    pendingMask = 0;
    stateFlags &= static_cast<uint8_t>(~(kLinkedFlag | kType26Flag | kStreamedNameFlag));
    uint64_t baseKey = 0;
    if (properties != nullptr) {
        baseKey = SpawnParameterSet::GetU64(properties, kBaseResponseSetProperty, 0);
        // Sets or clears the bit, so a property that is false also turns off a flag left from an
        // earlier start.
        const auto setFlag = [](uint8_t& byte, uint8_t bit, bool on) {
            byte = on ? static_cast<uint8_t>(byte | bit) : static_cast<uint8_t>(byte & ~bit);
        };
        setFlag(configFlags, kSuffixFlag, SpawnParameterSet::GetBool(properties, kSuffixProperty, false));
        setFlag(configFlags, kPropertyFlag,
                SpawnParameterSet::GetBool(properties, kSeventhFlagProperty, false));
        setFlag(stateFlags, kNotTakingPartFlag,
                SpawnParameterSet::GetBool(properties, kNotTakingPartProperty, false));
        startPropertyKey = SpawnParameterSet::GetU64(properties, kStartKeyProperty, 0);
    }
    baseResponseSetKey = baseKey;
    // With 0 here GetResponseSetKey answers the default key until a key is derived again.
    responseSetKey = 0;
    if (WorldEntity* object = auxiliary.ResolveAndTouch()) {
        SpawnedObject::Despawn(object);
        auxiliary.Clear();
    }
    // The performer handle is only forgotten here, whereas the auxiliary above is despawned as
    // well.
    performer.Clear();
    stateFlags &= static_cast<uint8_t>(~kLinkedFlag);
    owner = ownerHandle;
    WorldEntity* ownerEntity = owner.ResolveAndTouch();
    if (definition != 0) {
        AssignDefinition(definition, 1);
    } else {
        // Reached only without an explicit definition. The owner's names are tried first, and
        // StartWithoutDefinition runs only when they give no streamed name.
        const bool streamed = AssignFromOwner(ownerEntity);
        stateFlags = streamed ? static_cast<uint8_t>(stateFlags | kStreamedNameFlag)
                              : static_cast<uint8_t>(stateFlags & ~kStreamedNameFlag);
        if (!streamed) StartWithoutDefinition(ownerEntity);
    }
    const uint64_t startName =
        properties != nullptr ? SpawnParameterSet::GetU64(properties, kStartNameProperty, 0) : 0;
    if (startName != 0) return StartWithName(ownerEntity, startName, false);
    return DefaultStart(ownerEntity);
}

// Readiness is computed first because the base MayStart reads the ready bit. A waiting start
// request takes precedence over idle requests, and notifications come after both, so a performer
// started in this step already receives them.
void FamilyBEntity::Update() {
    WorldEntity* ownerEntity = owner.Resolve();
    // The signed cast keeps kind 255, meaning none, out of the range: it becomes -1 and fails the
    // test, while 26 passes.
    const bool linkedStart = startRequest.key != 0 && static_cast<int8_t>(startRequest.eventKind) >= 26;
    // An excluded owner still takes part for a linked start, provided that bit 0 of its flags is
    // clear.
    const bool takesPart = !IsExcluded(ownerEntity) ||
                           (ownerEntity != nullptr && (ownerEntity->flags & 0x01) == 0 && linkedStart);
    // The rest period runs on the owner's clock; request age, idle timing and the companion
    // refresh use the frame time read below.
    const GameTime ownerNow = ownerEntity != nullptr ? NowOf(ownerEntity) : kNeverTime;
    const bool resting = ownerNow - restUntilStamp < kParticipantTimeTolerance;
    const bool busyInstance = instance.IsLive() && EventInstance::GetKind(&instance) != 0 &&
                              (instance.instance->flags & EventInstance::kFinished) == 0;
    const bool ready = EventParticipantsHeld == 0 && (stateFlags & kNotTakingPartFlag) == 0 && takesPart &&
                       !ResponseFlags::Hold() && !resting && !EngineActivity::IsActive(0, 0) && !busyInstance;
    stateFlags = ready ? static_cast<uint8_t>(stateFlags | kReadyFlag)
                       : static_cast<uint8_t>(stateFlags & ~kReadyFlag);
    // Losing readiness also ends a running performance, not just new starts.
    if (IsBusy() && !MayStart()) StopActivity();
    const GameTime now = GetFrameTime();
    if (startRequest.key != 0) {
        // A request is dropped, with its armed slot cancelled, once it reaches its lifetime or as
        // soon as the owner may no longer take part.
        if (now - startRequest.createdStamp >= SecondsToTime(kStartRequestLifetimeSeconds) || !takesPart) {
            FamilyBStartRequest::Reset(&startRequest, true);
        } else if (PolicyAllowsStart(this, startRequest.flags)) {
            StartRequest request;
            request.key = startRequest.key;
            request.target = startRequest.target;
            // This copy is paired with the Release after the reset; a new early exit between them
            // must release it too.
            EventInstanceHandle::Copy(&request.instance, startRequest.instance);
            // The request borrows the stored vector instead of copying it, so the reset, which
            // empties that vector, must come after SubmitStart.
            request.values = startRequest.hasValues != 0 ? &startRequest.values : nullptr;
            request.priority = startRequest.priority;
            request.payload = startRequest.payload;
            request.targetSlot = startRequest.target.IsLive() ? startRequest.targetSlot : -1;
            request.immediate = 1;
            request.mode = startRequest.mode;
            request.extra = startRequest.extra;
            SubmitStart(request);
            // The stored request is emptied whatever SubmitStart returned, so a refused start is
            // not tried again.
            FamilyBStartRequest::Reset(&startRequest, false);
            EventInstanceHandle::Release(&request.instance);
        }
    } else {
        uint64_t key = overrideRequestKey != 0 ? overrideRequestKey : idleRequestKey;
        // The override is used up once read, whether or not a start follows in this step. While a
        // start request waits, this branch is not entered and the override is kept.
        overrideRequestKey = 0;
        if (key != 0) {
            // A different key ends the current activity so that the new one can start below; an
            // unchanged key lets it play on.
            if (IsBusy() && key != lastIdleRequestKey) StopActivity();
            if (now >= nextIdleStamp && !IsBusy() && MayStart() && !HasQueuedWork()) {
                StartRequest request;
                request.key = key;
                request.mode = StartRequest::kQuietMode;
                SubmitStart(request);
                const double spread =
                    static_cast<double>(Random::NextFloat(&IdleRandom())) * kIdleSpreadSeconds;
                // The next attempt is pushed back even when SubmitStart refused, which keeps a
                // failing idle key from being evaluated every step. The random part varies the gap
                // between attempts.
                nextIdleStamp = now + SecondsToTime(kIdleIntervalSeconds + spread);
            }
            lastIdleRequestKey = key;
        }
    }
    if (performer.IsLive()) {
        performerSeenStamp = now;
        for (int32_t i = 0; i < kNotificationSlots; ++i) {
            // The mask is 64 bits wide, so the shift is done in that type; slot 5 is bit 0x20. A
            // bit is cleared only after its message was sent, so entries queued without a
            // performer wait for the next one.
            const uint64_t bit = uint64_t{1} << i;
            if ((pendingMask & bit) == 0) continue;
            Send(performer, kNotifyMessage, TypedValue::MakeInt(notifyKeys[i]),
                 TypedValue::MakeFloat(notifyValues[i]), TypedValue::MakeInt(notifyArguments[i]));
            pendingMask &= ~bit;
        }
    }
    bool suppressed = settings != nullptr && (settings->flagByte & 0x01) != 0;
    if (EventSelectionFilter != 0 && ownerEntity != nullptr && !EntityIdSet::Allows(ownerEntity->GetHandle()))
        suppressed = true;
    if (companion.ResolveAndTouch() == nullptr) return;
    // Measures how long no performer was seen. With a refresh of 10 seconds and a performer last
    // seen at 100, the companion is respawned on the first step later than 110 plus the tolerance.
    if (now - performerSeenStamp >
        SecondsToTime(companionRefreshSeconds + kCompanionRefreshToleranceSeconds)) {
        RespawnCompanion();
        return;
    }
    const TypedValue reply = Send(companion, kSuppressionQuery);
    // An empty reply counts as not suppressed. A message goes out only when the companion's state
    // differs from the wanted one, so a steady state costs just the query.
    const bool current = reply.tag != 0 && reply.payload[0] != 0;
    if (current != suppressed) Send(companion, suppressed ? kSuppressMessage : kUnsuppressMessage);
}

// Does nothing when the performer no longer resolves, not even the handover message. An entity
// that is not a FamilyBPerformer skips the blend and the next instance but is still despawned.
void FamilyBEntity::ReleasePerformer(const EventInstanceHandle& next) {
    WorldEntity* entity = performer.ResolveAndTouch();
    if (entity == nullptr) return;
    FamilyBPerformer* played = FamilyBPerformer::Cast(entity);
    const ResponseDefinition* definition = played != nullptr ? played->definitionRef.definition : nullptr;
    const bool nextLive = next.IsLive();
    const auto* nextTemplate =
        nextLive ? static_cast<const ResponseDefinition*>(next.instance->definition) : nullptr;
    const uint64_t nextKey = nextLive ? next.instance->eventKey : 0;
    if (definition != nullptr && nextTemplate != nullptr) {
        // An interrupt needs the bit on both definitions and a different response key; a chain
        // needs only its bit on both. Replaying the same key therefore blends only through the
        // chain bit.
        const bool interrupt = (definition->flags & kInterruptBit) != 0 &&
                               (nextTemplate->flags & kInterruptBit) != 0 &&
                               nextKey != played->definitionRef.responseKey;
        const bool chain = (definition->flags & kChainBit) != 0 && (nextTemplate->flags & kChainBit) != 0;
        if (interrupt || chain)
            Send(performer, kReleaseBlendMessage, TypedValue::MakeFloat(kReleaseBlendSeconds));
    }
    // Announced only when a running instance gives way to a live one with another non-zero event
    // key. The message carries the old key, the new instance's id and the owner's script id, or 0
    // without an owner.
    if (instance.IsLive() && nextLive && instance.instance->eventKey != nextKey && nextKey != 0 &&
        (instance.instance->flags & kRunningInstance) != 0) {
        const WorldEntity* ownerEntity = owner.Resolve();
        EventQueue::PostNamed(GetGlobalMessageQueue(), kHandoverWhileRunning,
                              TypedValue::MakeKey(instance.instance->eventKey),
                              TypedValue::MakeInt(next.instance->id.load()),
                              TypedValue::MakeKey(ownerEntity != nullptr ? ownerEntity->scriptId : 0));
    }
    // The next instance must be handed over before the despawn, as the blend message was, and the
    // handle is cleared last.
    if (played != nullptr) played->SetNextInstance(next);
    SpawnedObject::Despawn(entity);
    stateFlags &= static_cast<uint8_t>(~kLinkedFlag);
    performer.Clear();
}

// ReleasePerformer takes no lock of its own; this form holds the event lock for the whole release.
void FamilyBEntity::ReleasePerformerLocked(const EventInstanceHandle& next) {
    EventLockScope lock;
    ReleasePerformer(next);
}

void FamilyBEntity::RespawnCompanion() {
    WorldEntity* object = companion.ResolveAndTouch();
    if (object == nullptr) return;
    // An unknown definition key still removes the companion; only the closing object is left out.
    const CompanionDefinition* definition = FindCompanionDefinition(companionDefinitionKey);
    SpawnedObject::Despawn(object);
    companion.Clear();
    if (definition == nullptr) return;
    EntityHandle closing;
    SpawnCompanion(&closing, definition->closingKey);
}

void FamilyBEntity::ReleaseAuxiliary() {
    if (WorldEntity* object = auxiliary.ResolveAndTouch()) {
        SpawnedObject::Despawn(object);
        auxiliary.Clear();
    }
}

void FamilyBEntity::ReleaseAuxiliaryLocked() {
    EventLockScope lock;
    ReleaseAuxiliary();
}
