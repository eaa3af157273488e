/*
 * Answers what a rider is doing on its carrier (mounting, dismounting, switching seats, riding or
 * free) from the carrier handles, the state its animation graph plays and stored frame numbers.
 * Create builds the component and Start readies it: the graph parameters, both tunings, the
 * interaction and the pose record. The reset methods lean on those queries and the current tuning
 * to bring layers, parameters and the variant back to neutral or tuned values. Lookups repeated
 * during a frame are cached, so whatever changes their source also has to drop the cached result.
 */
#include "components/character_component15.h"

#include <cstring>
#include <new>

#include "animation/limb_contact.h"
#include "character/character_fwd.h"
#include "character/core/action_request_options.h"
#include "character/variants/carrier_seat_controller.h"
#include "character/variants/character_variants.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "components/ride_interaction.h"
#include "components/ride_pose_state.h"
#include "components/table_parts.h"
#include "engine/animation/anim_query.h"
#include "engine/animation/animation.h"
#include "engine/animation/attach_record.h"
#include "engine/animation/variant_channel.h"
#include "engine/core/app_state_base.h"
#include "engine/core/global_mode.h"
#include "engine/core/name_hash.h"
#include "engine/core/name_hash_append.h"
#include "engine/data/name_registry_generation.h"
#include "engine/memory/memory.h"
#include "engine/world/app_questions.h"
#include "engine/world/entity_queries.h"
#include "engine/world/entity_state.h"
#include "options/frame_state.h"

namespace {

// A limb contact finds its rider's seat track in the rider's ride component.
AlignmentTrack* SeatTrackOfRider(WorldEntity* rider) {
    // The cast leaves null when slot 15 holds another component type, and the contact then gets no
    // track.
    auto* ride = dynamic_cast<CharacterComponent15*>(
        Character::GetComponentOfOwner(Character::CastAny(rider), CharacterComponent15::kSlot));
    return ride != nullptr ? ride->GetSeatTrack() : nullptr;
}

// The comma expression makes the registration run while this bool is initialised, at static
// initialisation; the bool itself is never read, hence maybe_unused.
[[maybe_unused]] const bool g_riderTrackSourceSet =
    (LimbContact::SetRiderTrackSource(&SeatTrackOfRider), true);

}  // namespace

// The layers ResetRidingLayers returns to neutral. In this and the next three tables the bound
// comes from the header: leaving out a name without lowering the count compiles, but fills the
// tail with 0, which would then match a name of 0.
const uint64_t CharacterComponent15::kRideLayers[kRideLayerCount] = {
    HashName64("ride_layer_base"),  HashName64("ride_layer_lean"),  HashName64("ride_layer_look"),
    HashName64("ride_layer_reins"), HashName64("ride_layer_brace"), HashName64("ride_layer_idle"),
};
const uint64_t CharacterComponent15::kSeatSwitchActions[kSeatSwitchActionCount] = {
    kSwitchToSeatOne, kSwitchToSeatZero, kSwitchToSeatZeroAlt};
const uint64_t CharacterComponent15::kSeatAttachedStates[kSeatAttachedStateCount] = {
    kRidingState,
    kRidingAltState,
    kRidingSpecialState,
    kRidingTransitionA,
    kRidingTransitionB,
    HashName64("ride_state_idle"),
    HashName64("ride_state_alert"),
    HashName64("ride_state_turn_left"),
    HashName64("ride_state_turn_right"),
    HashName64("ride_state_brace"),
    HashName64("ride_state_look"),
    HashName64("ride_state_reins"),
    HashName64("ride_state_react"),
};
const uint64_t CharacterComponent15::kSeatFollowNodes[kSeatFollowNodeCount] = {
    HashName64("seat_node_00"), HashName64("seat_node_01"), HashName64("seat_node_02"),
    HashName64("seat_node_03"), HashName64("seat_node_04"), HashName64("seat_node_05"),
    HashName64("seat_node_06"), HashName64("seat_node_07"), HashName64("seat_node_08"),
    HashName64("seat_node_09"), HashName64("seat_node_10"), HashName64("seat_node_11"),
    HashName64("seat_node_12"), HashName64("seat_node_13"), HashName64("seat_node_14"),
    HashName64("seat_node_15"), HashName64("seat_node_16"), HashName64("seat_node_17"),
    HashName64("seat_node_18"), HashName64("seat_node_19"), HashName64("seat_node_20"),
    HashName64("seat_node_21"), HashName64("seat_node_22"),
};

namespace {

// The class constants kMountRight and kMountLeft are the second and fourth entries here, and
// kDismountOtherSide and kDismountSideOne hold the same places in the dismount table. The state
// queries compare against these tables only, so a new mount or dismount action must be added here
// to be recognised.
constexpr uint64_t kMountActions[4] = {0x08c138a029d69f46, 0x8a8ef45575111e01, 0x9b0642af3af79da1,
                                       0xf6b6a482041be962};
constexpr uint64_t kDismountActions[4] = {0x5b3c3033267e42fa, 0x8f62f225b275a185, 0xaf271bbba71405bd,
                                          0xff33269aa8b0e41e};
// The names the alert variant is built from, after the owner's voice value.
constexpr const char* kVariantPrefix = "ride_alert_";
constexpr const char* kVariantOn = "_on";
constexpr const char* kVariantOff = "_off";

// This overload takes its length from the array type, while the one below serves the class tables,
// which pass their declared count.
template <size_t N>
bool IsIn(const uint64_t (&names)[N], uint64_t name) {
    for (uint64_t candidate : names)
        if (candidate == name) return true;
    return false;
}

bool IsIn(const uint64_t* names, int32_t count, uint64_t name) {
    for (int32_t i = 0; i < count; ++i)
        if (names[i] == name) return true;
    return false;
}

// Riders take the alternative tuning in the engine's alternative mode, or while the
// application's alternative-tuning word is 0.
bool AlternativeTuningHolds() {
    // The engine's mode decides first; the application's word matters only outside that mode.
    // Without an application state of the expected type the answer is false, so the main tuning is
    // used.
    if (Engine::IsAlternativeMode()) return true;
    const auto* app = dynamic_cast<const AppStateBase*>(GetAppInterface());
    return app != nullptr && app->alternativeTuningWord == 0;
}

void AddRideParameter(AnimationComponent* animation, uint64_t name) {
    // The search comes first so that a second Start on the same animation component does not add
    // the parameter again.
    if (animation == nullptr || AnimationComponent::FindParameter(animation, name) != nullptr) return;
    AnimationComponent::AddParameter(animation, name);
}

// Does nothing when the owner, its animation component or the parameter is absent, so a value set
// before Start has added the parameters is lost without notice.
void SetParameter(const WorldEntity* owner, uint64_t name, float value) {
    AnimationComponent* animation = owner != nullptr ? Entity::GetAnimationComponent(owner) : nullptr;
    AnimParameter* parameter =
        animation != nullptr ? AnimationComponent::FindParameter(animation, name) : nullptr;
    if (parameter != nullptr) AnimParameter::SetFloat(parameter, value, 0.0f, 1);
}

}  // namespace

CharacterComponent15::CharacterComponent15() {
    Transform::InitIdentity(&seatPoint0);
    Transform::InitIdentity(&seatPoint1);
    Transform::InitIdentity(&carrierPoint);
    Transform::InitIdentity(&reactionTransform);
    ObjectLink::Construct(&heldRequest);
    NamedRef::InitEmpty(&tuningRef);
    NamedRef::InitEmpty(&altTuningRef);
    // The mask clears the four flags2 bits the class names, 0x01 to 0x08, and leaves the upper
    // four as they are.
    flags2 &= 0xf0;
    AlignmentTrack::Construct(&seatTrack);
}

CharacterComponent15::~CharacterComponent15() {
    AlignmentTrack::Destroy(&seatTrack);
    // The per-entity records this component wrote end with it.
    Entity::ForgetLayerStack(entity);
    Entity::ForgetAttachRecord(entity);
    VariantChannel::Forget(entity);
    delete interaction;
    delete pose;
}

CharacterComponent15* CharacterComponent15::Of(const Character* character) {
    if (character == nullptr) return nullptr;
    return dynamic_cast<CharacterComponent15*>(Character::GetComponentOfOwner(character, kSlot));
}

CharacterComponent15* CharacterComponent15::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent15));
    if (block == nullptr) return nullptr;
    // The clearing must come before the construction: done afterwards it would wipe the virtual
    // table pointer, the identity transforms and defaults such as kNoFrame.
    std::memset(block, 0, sizeof(CharacterComponent15));
    auto* component = new (block) CharacterComponent15();
    component->argument = character;
    component->entity = EntityOf(character);
    return component;
}

void CharacterComponent15::Start(WorldEntity* owner, int32_t argument) {
    // A null owner keeps the entity Create stored; everything below works on whichever entity
    // results.
    if (owner != nullptr) entity = owner;
    animation = entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
    layers = Entity::GetLayerStack(entity);
    attach = Entity::GetAttachRecord(entity);
    AddRideParameter(animation, kRideParamC);
    AddRideParameter(animation, kRideParamB);
    AddRideParameter(animation, kRideParamA);
    // A character names its two tunings; anything else rides on the default name for both.
    Character* character = Owner();
    const uint64_t ownMain = character != nullptr ? RideTuningNameOf(character, 0) : 0;
    const uint64_t ownAlt = character != nullptr ? RideTuningNameOf(character, 1) : 0;
    // A name of 0 means the character has none of its own. Both fallbacks are read before
    // SetTuning overwrites tuningName: on a first Start with its default still in place, a
    // character naming only a main tuning X gets X as main and kDefaultTuningName, not X, as the
    // alternative.
    const uint64_t mainName = ownMain != 0 ? ownMain : tuningName;
    const uint64_t altName = ownAlt != 0 ? ownAlt : tuningName;
    SetTuning(mainName);
    SetAltTuning(altName);
    // The companions survive a repeated Start and are only attached or reset again, so neither is
    // allocated twice.
    if (interaction == nullptr) interaction = new RideInteraction();
    interaction->Attach(entity, argument);
    if (pose == nullptr) pose = new RidePoseState();
    RidePoseState::Reset(pose, entity, this);
    LimbContact::BindTrack(character, &seatTrack);
}

void CharacterComponent15::OnDetach() {
    // The contact object is the owner's child and goes with it; the handles are let go.
    for (EntityHandle& handle : contactHandles) handle.Clear();
    Entity::ForgetLayerStack(entity);
    // The kept pointer goes with the forgotten record, so Layers() looks the stack up afresh
    // instead of returning the old one.
    layers = nullptr;
    // The channel is forgotten too, so the next WriteVariant has to write even if the name equals
    // the last one.
    variantWritten = 0;
    VariantChannel::Forget(entity);
}

// Shifts the companion pointers when the memory they point into has moved. Only addresses from
// oldBegin up to, but not including, oldEnd change: with the range 0x1000 to 0x2000 and a delta of
// 0x500, 0x1800 becomes 0x1d00 and 0x2000 stays.
void CharacterComponent15::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto oldLow = reinterpret_cast<uintptr_t>(oldBegin);
    const auto oldHigh = reinterpret_cast<uintptr_t>(oldEnd);
    auto moved = [&](auto* pointer) {
        const auto at = reinterpret_cast<uintptr_t>(pointer);
        return at >= oldLow && at < oldHigh ? reinterpret_cast<decltype(pointer)>(at + delta) : pointer;
    };
    interaction = moved(interaction);
    pose = moved(pose);
    // The pose record points back at its component and needs the present address. This writes
    // through pose, so it must follow the shift of pose itself.
    if (pose != nullptr) pose->ride = this;
}

// ---- tuning ----

const RideTuning* CharacterComponent15::GetTuning() const {
    // The cached record holds for one pairing of registry generation and tuning mode; a change in
    // either brings a new lookup.
    const bool alternative = AlternativeTuningHolds();
    const uint64_t generation = NameRegistry::Generation();
    // The records stay where they are until the registry changes; the frame asks often.
    if (generation == tuningGeneration && alternative == (tuningWasAlternative != 0)) return cachedTuning;
    tuningWasAlternative = alternative ? 1 : 0;
    const void* record = alternative ? NamedRef::Get(&altTuningRef) : nullptr;
    // An alternative tuning without a record falls back to the main one, so null comes back only
    // when the main reference has no record either.
    if (record == nullptr) record = NamedRef::Get(&tuningRef);
    cachedTuning = static_cast<const RideTuning*>(record);
    // A null result is cached as well, so a missing record is not searched for again until the
    // generation or the mode changes.
    tuningGeneration = generation;
    return cachedTuning;
}

void CharacterComponent15::WriteVariant(uint64_t name) {
    // Comparing names is not enough: variantName starts at 0, and without variantWritten a first
    // write of name 0 would be skipped.
    if (name == variantName && variantWritten != 0) return;
    variantName = name;
    variantWritten = 1;
    VariantChannel::SetVariant(entity, name);
}

AnimationComponent* CharacterComponent15::CarrierAnimation(const WorldEntity* ridden) const {
    if (ridden == nullptr) return nullptr;
    // The address alone could belong to a new entity at a reused place, so the carrier handle's id
    // is compared too. That makes ridden expected to be the entity the carrier handle names. A
    // null animation component is also kept until the carrier changes.
    if (ridden != cachedCarrier || carrier.id != cachedCarrierId) {
        cachedCarrier = ridden;
        cachedCarrierId = carrier.id;
        cachedCarrierAnimation = Entity::GetAnimationComponent(ridden);
    }
    return cachedCarrierAnimation;
}

void CharacterComponent15::SetTuning(uint64_t name) {
    tuningName = name;
    NamedRef::Init(&tuningRef, name, RideTuning::kGroup);
    // A new tuning drops any value given through SetBlendOverride.
    blendOverrideSet = 0;
    // Sends the next GetTuning past its cache, which relies on the registry's generation not being
    // 0.
    tuningGeneration = 0;
}

void CharacterComponent15::SetAltTuning(uint64_t name) {
    altTuningName = name;
    NamedRef::Init(&altTuningRef, name, RideTuning::kGroup);
    blendOverrideSet = 0;
    tuningGeneration = 0;
}

const RideActionEntry* CharacterComponent15::FindActionEntry(uint64_t key) const {
    const RideTuning* tuning = GetTuning();
    if (tuning == nullptr || tuning->actionEntries == nullptr) return nullptr;
    // The first entry with the key wins, and the pointer returned leads into the tuning record's
    // own array, not to a copy.
    for (int32_t i = 0; i < tuning->actionEntryCount; ++i)
        if (tuning->actionEntries[i].actionKey == key) return &tuning->actionEntries[i];
    return nullptr;
}

// ---- queries ----

AnimationComponent* CharacterComponent15::Animation() const {
    // Falls back to a lookup when Start found no animation component or has not run; the result is
    // not stored, so each such call looks it up again.
    if (animation != nullptr) return animation;
    return entity != nullptr ? Entity::GetAnimationComponent(entity) : nullptr;
}

LayerStack* CharacterComponent15::Layers() const {
    return layers != nullptr ? layers : Entity::GetLayerStack(entity);
}

AttachRecord* CharacterComponent15::Attach() const {
    return attach != nullptr ? attach : Entity::GetAttachRecord(entity);
}

Character* CharacterComponent15::Owner() const {
    return Character::CastAny(entity);
}

AnimGraph* CharacterComponent15::OwnerGraph() const {
    AnimationComponent* animation = Animation();
    return animation != nullptr ? AnimationComponent::GetGraph(animation) : nullptr;
}

uint64_t CharacterComponent15::CurrentStateId() const {
    // Starts at 0 so that a call that writes nothing yields 0, which is in neither the mount nor
    // the dismount table.
    uint64_t id = 0;
    AnimGraph::GetCurrentStateHash(OwnerGraph(), &id);
    return id;
}

int64_t CharacterComponent15::CurrentFrame() {
    const FrameState* state = GetFrameState();
    // Even the fallback of 0 lies above kNoFrame (-1000), so a mountFrame that was never set does
    // not pass for a current mount.
    return state != nullptr ? static_cast<int64_t>(state->frameCounter) : 0;
}

int64_t CharacterComponent15::CurrentCycle() {
    return CurrentFrame();
}

CharacterVariantB* CharacterComponent15::GetCarrierB() const {
    return CharacterVariantB::CastAny(GetCarrier());
}

WorldEntity* CharacterComponent15::GetCarrier() const {
    return carrier.ResolveAndTouch();
}

WorldEntity* CharacterComponent15::GetPreviousCarrier() const {
    return previousCarrier.ResolveAndTouch();
}

RidePoseState* CharacterComponent15::GetPoseState() const {
    const Character* character = Owner();
    return character != nullptr && character->poseReactions != 0 ? pose : nullptr;
}

void CharacterComponent15::GetSeatPoint(Transform* out, uint8_t* found) const {
    *found = 0;
    auto* source = CharacterVariantB::CastAny(carrier.Resolve());
    // The previous carrier stands in, so a rider that has already left still gets a point for its
    // seat number. With neither, the result is the identity and found stays 0.
    if (source == nullptr) source = CharacterVariantB::CastAny(previousCarrier.Resolve());
    if (source == nullptr) {
        Transform::InitIdentity(out);
        return;
    }
    *found = 1;
    *out = CharacterVariantB::GetReferencePoint(source, seat);
}

bool CharacterComponent15::IsMountAction(uint64_t name) {
    return IsIn(kMountActions, name);
}

bool CharacterComponent15::IsDismountAction(uint64_t name) {
    return IsIn(kDismountActions, name);
}

bool CharacterComponent15::IsSeatSwitchAction(uint64_t name) {
    return IsIn(kSeatSwitchActions, kSeatSwitchActionCount, name);
}

bool CharacterComponent15::IsSeatFollowNode(uint64_t typeKey) {
    return IsIn(kSeatFollowNodes, kSeatFollowNodeCount, typeKey);
}

bool CharacterComponent15::IsMounting() const {
    if (carrier.Resolve() == nullptr) return false;
    // The frame number covers the time before the graph reaches the mount state: with mountFrame
    // 120 the answer is true through frame 120, and from 121 on it depends on the state.
    return IsMountAction(CurrentStateId()) || mountFrame >= CurrentFrame();
}

bool CharacterComponent15::IsDismounting() const {
    // Unlike IsMounting this does not ask for a carrier, so a dismount still playing after the
    // carrier handle is gone counts.
    return IsDismountAction(CurrentStateId());
}

bool CharacterComponent15::IsSwitchingSeat() const {
    // The frame must match exactly, so a recorded switch counts for that one frame and afterwards
    // only the playing action does.
    return static_cast<int64_t>(switchFrame) == CurrentCycle() || IsSeatSwitchAction(CurrentStateId());
}

bool CharacterComponent15::IsRiding(bool includeMount, bool includeDismount) const {
    // A live carrier settles it whatever the two arguments say; they matter only once the handle
    // no longer resolves. The two transition states count in either case.
    if (carrier.Resolve() != nullptr) return true;
    const uint64_t state = CurrentStateId();
    if (state == kRidingTransitionA || state == kRidingTransitionB) return true;
    if (includeMount && IsMountAction(state)) return true;
    if (includeDismount && IsDismountAction(state)) return true;
    return state == kRidingState || state == kRidingAltState;
}

bool CharacterComponent15::IsFree(bool ignoreMount, bool ignoreDismount) const {
    auto* ridden = CharacterVariantB::CastAny(GetCarrier());
    // No carrier of this type means free, even while a dismount action is still playing.
    if (ridden == nullptr) return true;
    if (!ignoreMount && IsMounting()) return false;
    if (!ignoreDismount && IsDismounting()) return false;
    // The two ignore arguments do not reach these tests: a seat switch, a carrier whose sequence
    // is at its end or either of its holds keeps the rider from being free.
    if (IsSwitchingSeat() || Character::IsSequenceAtEnd(ridden)) return false;
    const CarrierHoldComponent* hold = CarrierHoldComponent::Of(ridden);
    return !CarrierHoldComponent::HoldsA(hold) && !CarrierHoldComponent::HoldsB(hold);
}

bool CharacterComponent15::CanTakeControl(bool force) const {
    // Only seat 0 may take control, and force does not lift this or the transition tests; it skips
    // only the control component's own say.
    if (seat != 0 || IsMounting() || IsDismounting() || IsSwitchingSeat()) return false;
    if (force) return true;
    const Character* character = Owner();
    const CharacterComponentTable* table = character != nullptr ? character->GetComponentTable() : nullptr;
    const ControlComponent* control = table != nullptr ? table->GetControlComponent() : nullptr;
    return control == nullptr || control->MayTakeControl();
}

bool CharacterComponent15::CanSwitchSeatNow() const {
    if (IsDismounting()) return false;
    if (!IsMounting()) return true;
    // During a mount the switch waits for half of the action: at a normalised time of 0.4 the
    // answer is false, at 0.5 true. When IsMounting holds by frame number alone and the active
    // state is no mount action, switching is allowed.
    const AnimState* active = AnimGraph::GetActiveState(OwnerGraph());
    return !(active != nullptr && IsMountAction(active->nameHash) &&
             active->normalisedTime < kSwitchAfterMount);
}

bool CharacterComponent15::IsJustMounted() const {
    if (mountFrame >= CurrentFrame()) return true;
    const AnimGraph* graph = OwnerGraph();
    if (graph == nullptr) return false;
    if (graph->activeState != nullptr && IsMountAction(graph->activeState->nameHash)) return true;
    // A mount action may still sit in a layer without being the active state, so every layer's
    // states are searched. Both loops are bounded by the array sizes as well as by the stored
    // counts.
    for (int32_t l = 0; l < graph->layerCount && l < AnimGraph::kMaxLayers; ++l) {
        const AnimGraphLayer* layer = graph->layers[l];
        if (layer == nullptr) continue;
        for (int32_t s = 0; s < layer->count && s < AnimGraphLayer::kMaxStates; ++s)
            if (layer->states[s] != nullptr && IsMountAction(layer->states[s]->nameHash)) return true;
    }
    return false;
}

void CharacterComponent15::SetAltExit(bool on) {
    flags2 = on ? (flags2 | kAlternativeSide) : (flags2 & ~kAlternativeSide);
}

uint64_t CharacterComponent15::RideLayerMask() const {
    // Bit 48 is always set and the top byte tells the seat: seat 0 gives 0x0101000000000000, seat
    // 1 gives 0x0401000000000000, and any other seat leaves the top byte 0.
    const uint64_t seatByte = seat == 1 ? 4 : seat == 0 ? 1 : 0;
    return (uint64_t{1} << 48) | (seatByte << 56);
}

bool CharacterComponent15::DismountHolding(WorldEntity* target, int32_t value) {
    // Arguments are checked before the dismount is asked for, so a refused call starts nothing;
    // the held request is stored only once the dismount was accepted.
    if (carrier.Resolve() == nullptr || target == nullptr || value < 0) return false;
    if (!RequestDismount(false)) return false;
    ObjectLink::Set(&heldRequest, EntityHandle::FromEntity(target), value);
    return true;
}

bool CharacterComponent15::RequestCarrierAction(WorldEntity* target, int32_t value,
                                                const CarrierActionRecord& record) {
    if (target == nullptr || value < 0) return false;
    Character* rider = Owner();
    // The carrier told here is the one the record names, which need not be the one this component
    // holds.
    if (auto* named = CharacterVariantB::CastAny(record.carrier.ResolveAndTouch())) {
        if (CarrierSeatController* control = CharacterVariantB::GetControlInterface(named))
            control->NotifyExit(rider, 1);
    }
    ++carrierRequests;
    // An owner that is not a character still answers true: the request was counted and the carrier
    // told, but no action is requested.
    if (rider == nullptr) return true;
    ActionRequestOptions options{};
    options.index = -1;
    // The first blend travels as playRate and the second as tolerance; both are -1 unless the
    // caller filled them in.
    options.playRate = record.blends[0];
    options.tolerance = record.blends[1];
    Character::RequestAction3(rider, record.transform, options, value, record.flags, 0, target->transform, 0,
                              0, false);
    rider->controlHandle = target->GetHandle();
    return true;
}

void CharacterComponent15::PlaceCarrierRequest() {
    AnimQueryObject* queries = Entity::GetAnimQueryObject(entity);
    if (queries == nullptr) return;
    const uint64_t query[AnimQueryResult::kWords] = {3, kCarrierRequestKey, 0, 0, 0, 0, 0, 0};
    const AnimQueryTicket ticket = AnimQueryObject::Submit(queries, query);
    // A refused submission leaves carrierRequest as it was.
    if (ticket.word == AnimQueryTicket::kNone) return;
    // The index is the low 32 bits of the ticket word and the id the whole word, so
    // 0x0000000500000007 gives index 7. This overwrites the only record of an earlier ticket, so
    // that one must be released first.
    carrierRequest = CarrierRequest{static_cast<int32_t>(ticket.word & 0xffffffffu), ticket.word};
}

void CharacterComponent15::ReleaseCarrierRequest() {
    // An index of -1 marks that nothing is held, which makes a second release do nothing.
    if (carrierRequest.index < 0) return;
    if (AnimQueryObject* queries = Entity::GetAnimQueryObject(entity))
        AnimQueryObject::Release(queries, AnimQueryTicket{carrierRequest.id, 0});
    // Cleared even when the query object is gone, so the stale ticket is not tried again.
    carrierRequest = CarrierRequest{-1, 0};
}

// ---- parameters and layers ----

void CharacterComponent15::ResetReactionLayer(float blend) {
    if (LayerStack* stack = Layers()) LayerStack::Stop(stack, reactionKey, blend);
    reactionState = LayerRecord{};
    // A negative blend keeps the default blend time of a fresh LayerRecord.
    if (blend >= 0.0f) reactionState.blendTime = blend;
    // A mount or seat switch in progress keeps the variant that is showing.
    if (!IsMounting() && !IsSwitchingSeat()) WriteVariant(kResetVariant);
}

void CharacterComponent15::ResetFirstParameter(float blend) {
    const RideTuning* tuning = GetTuning();
    // A negative argument selects the tuning's layerValue, or 0 without a tuning; from 0 up the
    // argument itself becomes the parameter's value, so 0.2 writes 0.2.
    SetParameter(entity, kRideParamA, blend >= 0.0f ? blend : tuning != nullptr ? tuning->layerValue : 0.0f);
}

// Resets all three riding parameters by the rule of ResetFirstParameter; for a negative argument C
// takes the tuning's seatValueSeat0 and B the carrier's tuningValue, each 0 when its source is
// absent. Layers are touched only if a stack exists, and the reaction layer only with withContact.
void CharacterComponent15::ResetRidingParameters(float blend, bool withContact) {
    const RideTuning* tuning = GetTuning();
    SetParameter(entity, kRideParamC,
                 blend >= 0.0f       ? blend
                 : tuning != nullptr ? tuning->seatValueSeat0
                                     : 0.0f);
    LayerStack* stack = Layers();
    if (stack != nullptr) ResetRidingLayers(stack, blend);
    ResetFirstParameter(blend);
    if (withContact) ResetReactionLayer(blend);
    if (stack != nullptr) {
        LayerRecord fresh;
        if (blend >= 0.0f) fresh.blendTime = blend;
        // The top is read only now, after the resets above have worked on the stack, and the
        // neutral record goes one past it.
        LayerStack::SetLayer(stack, LayerStack::GetTop(stack) + 1, fresh);
    }
    const auto* ridden = CharacterVariantB::CastAny(carrier.Resolve());
    SetParameter(entity, kRideParamB, blend >= 0.0f ? blend : ridden != nullptr ? ridden->tuningValue : 0.0f);
}

void CharacterComponent15::ResetRidingLayers(LayerStack* stack, float blend) {
    for (uint64_t key : kRideLayers) {
        // Only layers already on the stack are set to neutral; an absent one is passed over.
        if (LayerStack::FindLayer(stack, key) == nullptr) continue;
        LayerRecord neutral;
        if (blend >= 0.0f) neutral.blendTime = blend;
        LayerStack::SetLayer(stack, key, neutral);
    }
}

void CharacterComponent15::SetAlertVariant(bool on) {
    flags = on ? (flags | kAlertVariant) : (flags & ~kAlertVariant);
    const Character* character = Owner();
    const uint64_t voice = character != nullptr ? character->voiceValue : 0;
    // The two names are hashed again only when the voice changes; the frame asks every time.
    if (voice != alertVoice || alertNames[0] == 0) {
        // The zero test is needed because alertVoice starts at 0: a voice of 0 would otherwise
        // look unchanged and the names would never be hashed. An owner that is not a character
        // also counts as voice 0.
        alertVoice = voice;
        const uint64_t prefix = ContinueNameHash(voice, kVariantPrefix);
        // Both names continue the same prefix hash, so the text added after the voice is
        // "ride_alert__off" or "ride_alert__on", with two underscores.
        alertNames[0] = ContinueNameHash(prefix, kVariantOff);
        alertNames[1] = ContinueNameHash(prefix, kVariantOn);
    }
    WriteVariant(alertNames[on ? 1 : 0]);
}

// Clears the reaction layer as well as the riding layers, where OnRideEventD leaves the reaction
// layer alone.
void CharacterComponent15::OnRideEventC() {
    stampC = CurrentFrame();
    ResetReactionLayer(kDefaultBlendTime);
    if (LayerStack* stack = Layers()) ResetRidingLayers(stack, kDefaultBlendTime);
}

void CharacterComponent15::OnRideEventD() {
    stampD = CurrentFrame();
    if (LayerStack* stack = Layers()) ResetRidingLayers(stack, kDefaultBlendTime);
}

// DebugColour lives with the ride's queries: the seat-debug colours by index.
void DebugColour(float out[4], int32_t index) {
    static constexpr float kColours[5][4] = {
        {0.5f, 0.5f, 0.5f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 0.5f, 0.0f, 1.0f},
        {1.0f, 0.0f, 1.0f, 1.0f}, {0.0f, 1.0f, 1.0f, 1.0f},
    };
    // Any index outside 0 to 4 takes entry 1, so the lookup stays inside the table.
    const float* colour = index >= 0 && index < 5 ? kColours[index] : kColours[1];
    for (int32_t i = 0; i < 4; ++i) out[i] = colour[i];
}

void CharacterComponent15::FrameWork() {
    ComponentFrameWork::Note(kSlot);
    Update();
    TickHands();
    SyncCarrierControl();
    // The carrier is resolved after the three steps above, so the hands follow the carrier those
    // steps leave, and a rider left without one skips this.
    if (carrier.Resolve() != nullptr) UpdateHands();
}
