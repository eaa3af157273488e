/*
 * Runs a character's end as a state: Enter marks the character ended and decides whether an end
 * request is still owed, Update carries the end forward, and Exit clears a flag on the property
 * holder. Each update posts the owed request, reads the ground, raises the end event, applies a
 * pending collapse, runs the timed end once its delay has passed and stores the settled body. The
 * one-time steps keep their marks in different places: requestDone and frames belong to the state
 * and are set afresh by Enter, while holdEventRaised and stampC stay on the character.
 */
#include "character/core/character_end_state.h"

#include "character/class/animation_driver.h"
#include "character/class/character.h"
#include "character/core/character_slot_registry.h"
#include "engine/actors/step_attachment.h"
#include "engine/actors/step_driver.h"
#include "engine/core/random.h"
#include "engine/interaction/item_definitions.h"
#include "engine/world/entity_now.h"
#include "engine/world/placed_object.h"
#include "entities/types/entity_request_slots.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"

namespace {

constexpr uint64_t kEndedFact = 0xae0fc45e037bec5e;
constexpr uint64_t kQuietEndNames[] = {0xc9bef0bec1f165ba, 0xd0e9c4d4bb6577d1};
constexpr uint64_t kDefaultEndMarker = 0x48372f989dc9d75a;
constexpr uint64_t kVariantEndName = 0x545b26172b9f448f;
constexpr uint64_t kEndVariants[] = {0xd5bfad052c58c182, 0xcad07e7044a9a925, 0x75c4e485db302444,
                                     0x37dc15a0b4ec2a5d, 0xfc3dd1ed5897352e};
// The named end variant plays on the animation graph, which is told of the end first.
constexpr uint64_t kEndGraphValue = 255;
constexpr uint64_t kEndGraphEvent = 0x44b587fec5b6de77;
constexpr uint32_t kClearsFlag2Bit1 = 47;   // use item definition flag
constexpr uint8_t kReleaseHeld = 0x04;      // entityFlags2 bit 2
constexpr uint8_t kCollapsePending = 0x01;  // probeFlags
constexpr uint8_t kCollapseDecided = 0x02;
constexpr uint8_t kDownFlag = 0x01;  // entityFlags2 bit 0
constexpr float kChangeTime = 0.2f;
constexpr float kResetTime = 0.5f;
constexpr double kReleaseDelaySeconds = 5.0;
constexpr GameTime kStoreDelay = GameTime{1041} << 32;
constexpr int32_t kReleaseAfterFrames = 3;  // release once more updates than this ran
// The end event, raised once the body lies still in the driver's hold: a strong first end
// effect names the end itself (and marks the entity), otherwise the character's name does.
constexpr uint64_t kEndEvent = 0x99eae79e20e235fb;
constexpr uint64_t kEndEventNameKey = 0x8f01cb73ae66853c;
constexpr uint64_t kStrongEndName = 0x82371d43e16fa0b2;
constexpr float kStrongEndStrength = 0.75f;
constexpr uint64_t kStrongEndStateBit = uint64_t{1} << 49;
// A pinned body rests on level ground whatever the probes found.
constexpr Vec4 kPinnedNormal{0.0f, 1.0f, 0.0f, 0.0f};

bool IsQuietEndName(uint64_t name) {
    return name == kQuietEndNames[0] || name == kQuietEndNames[1];
}

void PostEndRequestOnce(CharacterEndState* s, Character* c) {
    // An active reaction only postpones the request: requestDone stays 0, so a later update tries
    // again.
    if (s->requestDone != 0 || c->IsReactionActive()) return;
    // The unit the end level is held against is the strength the request is posted with.
    if (c->endLevel < EntityRequest::kDefaultStrength) {
        EntityRequest request{};
        request.target = c->GetHandle();
        request.targetId = c->scriptId;
        request.pointName = c->lastHitZone != 0 ? c->lastHitZone : kDefaultEndMarker;
        request.strength = EntityRequest::kDefaultStrength;
        request.effectParameter = EntityRequest::kDefaultRate;
        request.probeIndex = -1;
        if (EntityRequestSlots* slots = GetEntityRequestSlots()) EntityRequestSlots::Add(slots, request);
    }
    // Reached without a post too, when the end level already equals or exceeds the default
    // strength or there are no request slots; neither case is tried again.
    s->requestDone = 1;
}

// While the body settles the engine refines where it rests; otherwise the probes say.
void ReadGround(Character* c) {
    if (!c->IsBodySettling() || c->IsBodySettled()) {
        Character::ReadGroundProbes(c);
        return;
    }
    Vec4 point{};
    Vec4 normal{};
    c->GetRestPoint(&point);
    c->GetRestNormal(&normal);
    // The flags are computed from the engine's own normal; the level one for a pinned body is put
    // in only afterwards.
    c->groundHitFlags = c->ComputeRestingGround(&point, &normal);
    c->groundContactPoint = point;
    c->groundNormal = c->IsReactionPinned() ? kPinnedNormal : normal;
}

void RaiseEndEventOnce(Character* c) {
    if (c->holdEventRaised != 0 || c->GetBodyObjectState() != 0) return;
    const StepDriver* driver = c->GetStepDriver();
    if (driver == nullptr || !driver->IsHolding()) return;
    // Marked before the event goes out, so a call made while it is being raised returns at the
    // first test.
    c->holdEventRaised = 1;
    // The count is tested before the first strength is read. The limit itself is not strong: 0.75
    // takes the character's name, 0.8 the strong one.
    const bool strong =
        c->endedFlag != 0 && c->endEffectCount >= 1 && c->endEffectStrength[0] > kStrongEndStrength;
    uint64_t name = kStrongEndName;
    if (strong)
        c->stateFlags |= kStrongEndStateBit;
    else
        Character::GetEffectiveNameHash(c, &name);
    // The vector works on this stack storage, so it has room for 32 entries and must not be used
    // after this function returns.
    KeyedValue storage[32];
    LockedKeyVector values;
    values.vector.items = storage;
    values.vector.capacity = 32;
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(&values, &out, &kEndEventNameKey,
                                    TypedValue::MakeKey(name, ValueTag::Key));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, c->GetHandle(), 1, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kEndEvent, &context, &values, nullptr, 0);
    SortedKeyVector::Free(&values.vector);
}

void Collapse(Character* c) {
    // The down flag set below makes this a single step: later updates stop here even if the
    // pending bit stays set.
    if ((c->probeFlags & kCollapsePending) == 0 || (c->flags2 & kDownFlag) != 0) return;
    // The animation graph's remaining length decides the collapse; a character without a
    // current graph state has nothing left to play.
    c->probeFlags |= kCollapseDecided;
    c->flags2 |= kDownFlag;
}

void TimedEnd(CharacterEndState* s, Character* c, double t) {
    c->BeginStateChange(true, 0.0f, kChangeTime, false);
    if (c->IsSlot5Holding()) return;
    AnimationDriver* graph = c->GetAnimationDriver();
    // Update raises frames last, so 1 means the second update after Enter. If the end delay runs
    // out later than that, the variant is not played.
    if (s->frames == 1 && c->nameHash == kVariantEndName && graph != nullptr) {
        graph->SetValue(kEndGraphValue);
        // The modulus must match the number of entries in kEndVariants, or the index could pass
        // its end or leave some unused.
        c->ApplyNamedVariant(kEndVariants[RandomUInt() % 5], 0);
        SendAnimationDriverRequest(c, kEndGraphEvent);
    }
    if (c->IsEndHeld()) return;
    // With a limit of 3 the first update to get past this is the fifth, where frames is 4. The
    // held flag blocks the release only while actions are not allowed.
    if (s->frames > kReleaseAfterFrames && !c->IsReactionActive() &&
        (c->IsActionAllowed() || (c->flags2 & kReleaseHeld) == 0)) {
        // The motion reset below runs on every update that gets here; the body is switched off as
        // well only once the end is more than 5 seconds old.
        if (t > kReleaseDelaySeconds) c->EnableBody(false);
        c->ResetMotion(kResetTime, 0.0f, false);
    }
}

void StoreWhenSettled(Character* c) {
    if (!c->IsBodySettled()) return;
    const GameTime now = NowOf(c);
    // A stamp below the threshold means no store is due yet: the first settled update sets the due
    // time, and later ones wait until the clock has passed it.
    if (c->stampC < kNeverThreshold) {
        c->stampC = now + kStoreDelay;
        return;
    }
    if (c->stampC >= now) return;
    // A failed store leaves the stamp in the past, so the next settled update tries again. Success
    // moves it to the far future, which stops further stores.
    if (!CharacterSlotRegistry::StoreCharacterState(GetCharacterSlotRegistry(), c)) return;
    c->OnSlotRegistryChanged();
    c->stampC = kFarFuture;
}

}  // namespace

void CharacterEndState::Enter(CharacterEndState* s) {
    Character* c = s->character;
    c->PrepareEnd(0);
    s->frames = 0;
    const auto* item = static_cast<const WorldEntity*>(c->GetUseItem());
    if (item != nullptr && ItemDefinitions::Get(item).HasFlag(kClearsFlag2Bit1))
        c->flags2 &= static_cast<uint8_t>(~0x02u);
    uint64_t name = 0;
    // Starting at 1 suppresses the request for this whole run of the state, since
    // PostEndRequestOnce then returns at once.
    s->requestDone = c->endRequestAllowed == 0 || c->hitFeedbackFlag != 0 ||
                             IsQuietEndName(*Character::GetEffectiveNameHash(c, &name))
                         ? 1
                         : 0;
    c->endedFlag = 1;
    SortedKeyInsertResult out;
    const TypedValue fact = TypedValue::MakeInt(0);
    LockedKeyVector::InsertOrAssign(Character::GetFactTable(c), &out, &kEndedFact, fact);
    // A character with a timed end is not retired here, as Update still has to run TimedEnd for
    // it.
    if (!c->IsReactionActive() && !c->IsInOverrideState() && !c->HasTimedEnd() && c->CanRetire()) c->Retire();
}

void CharacterEndState::Update(CharacterEndState* s) {
    Character* c = s->character;
    TickObject::BaseStep(s);
    if (!c->IsActionAllowed()) {
        if (StepAttachment* attachment = c->GetStepAttachment()) StepAttachment::Step(attachment);
    }
    c->OnStepEnd();
    PostEndRequestOnce(s, c);
    ReadGround(c);
    RaiseEndEventOnce(c);
    // Taken once, so the delay test and the release inside TimedEnd judge the same age.
    const double t = TimeToSeconds(c->GetEndAge());
    Collapse(c);
    if (c->HasTimedEnd() && t >= c->GetEndDelay()) TimedEnd(s, c, t);
    StoreWhenSettled(c);
    ++s->frames;
}

PlacedObject* CharacterEndState::Exit(CharacterEndState* s) {
    PlacedObject* holder = s->character->GetPropertyHolder();
    // Clears bit 7 alone and keeps the holder's other flags; the caller gets null when there is no
    // holder.
    if (holder != nullptr) holder->flags &= static_cast<uint8_t>(~0x80u);
    return holder;
}
