/*
 * Runs an interaction in which the owner and a partner use one object, as a small state machine:
 * approach, use, an optional second action, and a state that forgets the partner. Each frame the
 * tick steps the current state and then refreshes a set of candidate records, whose line of sight
 * must be clear before they can be selected. Selecting copies a record into the component, and the
 * states work from that copy, so later refreshes do not change a use in progress. State changes
 * are requested through the runner and settled by its Sync, which the tick calls at both ends.
 */
#include "components/character_component23.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

#include "character/character_fwd.h"
#include "character/core/character_definition.h"
#include "components/character_reads.h"
#include "components/component_frame_work.h"
#include "engine/actors/pair_check.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/animation.h"
#include "engine/animation/target_params.h"
#include "engine/core/assert.h"
#include "engine/core/run_summary.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_notices.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/knowledge_entry_base.h"

using namespace PairedInteraction;

// The turn limit is in degrees and is converted where it is used. The two distances are factors on
// the gap between the sockets in the clip, not lengths: a gap of 2 allows 1.6 to 2.5.
float PairedInteraction::gPartnerMaxTurn = 45.0f;
float PairedInteraction::gPartnerDistMin = 0.8f;
float PairedInteraction::gPartnerDistMax = 1.25f;

namespace {

// These counters are shared by every component of this class. They are atomic one by one, so a
// summary line may mix values from slightly different moments.
std::atomic<uint64_t> g_attached{0};
std::atomic<uint64_t> g_ticks{0};
std::atomic<uint64_t> g_idleTicks{0};
std::atomic<uint64_t> g_refreshes{0};
std::atomic<uint64_t> g_candidates{0};
std::atomic<uint64_t> g_begun{0};

std::string DescribePaired() {
    return std::to_string(g_attached.load()) + " attached; " + std::to_string(g_ticks.load()) + " ticks, " +
           std::to_string(g_idleTicks.load()) + " idle, " + std::to_string(g_refreshes.load()) +
           " refreshes, " + std::to_string(g_candidates.load()) + " candidates, " +
           std::to_string(g_begun.load()) + " begun";
}

const RunSummary::Registration kPairedSummary{"paired", &DescribePaired};

Character* CharacterOwner(const CharacterComponent23* c) {
    return CastAnyToCharacter(c->entity);
}

AnimationComponent* AnimationOf(const CharacterComponent23* c) {
    return c->entity != nullptr ? Entity::GetAnimationComponent(c->entity) : nullptr;
}

// The angle is in radians about the vertical axis, halved as a quaternion needs: a quarter turn
// gives y and w of about 0.707 each.
Quat YawRotation(float angle) {
    return Quat{0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
}

// Sends two transforms with zero positions through Transform::Multiply, so the order of rotations
// stays the one the engine uses for whole transforms.
Quat Compose(const Quat& first, const Quat& then) {
    const Transform a{Vec4{}, first};
    const Transform b{Vec4{}, then};
    Transform out;
    Transform::Multiply(&out, &a, &b);
    return out.rotation;
}

// ---- the five states ----

class PairedState : public RunnerState {
public:
    // The cast holds because OnAttach hands the component itself to the runner as its owner.
    CharacterComponent23* Component() const { return static_cast<CharacterComponent23*>(owner); }
    // The three-argument query the component forwards; no state answers it yet.
    virtual bool Query(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) const { return false; }
    // The second tick form's step; no state has one.
    virtual void SecondStep() {}
    // States without a player keep this default, so CurrentPlayer gives null for them.
    virtual const AnimActionPlayer* Player() const { return nullptr; }
};

class PairedIdle : public PairedState {
public:
    bool IsIdle() const override { return true; }
};

// S1: walks the owner to the object with the approach action.
class PairedApproach : public PairedState {
public:
    PairedApproach() { AnimActionPlayer::ConstructPlain(&player); }
    const AnimActionPlayer* Player() const override { return &player; }
    void Enter(const void* argument) override;
    bool Tick() override;
    AnimActionPlayer player;
};

// S2: the use action, aligned with the partner.
class PairedUse : public PairedState {
public:
    PairedUse() { AnimActionPlayer::ConstructPlain(&player); }
    const AnimActionPlayer* Player() const override { return &player; }
    void Enter(const void* argument) override;
    bool Tick() override;
    AnimActionPlayer player;
};

// S3: the second use action.
class PairedSecond : public PairedState {
public:
    PairedSecond() { AnimActionPlayer::ConstructPlain(&player); }
    const AnimActionPlayer* Player() const override { return &player; }
    void Enter(const void* argument) override;
    bool Tick() override;
    AnimActionPlayer player;
};

// S4: the pair no longer holds; the partner is forgotten.
class PairedPartnerLost : public PairedState {
public:
    // With the handle cleared, CanUse finds no partner until SelectRecord stores a new one.
    void Enter(const void* /*argument*/) override { Component()->partner = EntityHandle{}; }
};

// States are told apart by the address of their descriptor, as the idle count in Tick does, so
// each state needs exactly one of these.
constexpr StateDescriptor kS0 = MakeStateDescriptor<PairedIdle>("PairedIdle");
constexpr StateDescriptor kS1 = MakeStateDescriptor<PairedApproach>("PairedApproach");
constexpr StateDescriptor kS2 = MakeStateDescriptor<PairedUse>("PairedUse");
constexpr StateDescriptor kS3 = MakeStateDescriptor<PairedSecond>("PairedSecond");
constexpr StateDescriptor kS4 = MakeStateDescriptor<PairedPartnerLost>("PairedPartnerLost");

// A new state class has to join this list; otherwise the check below does not cover it and it
// could outgrow the runner's block.
constexpr size_t kLargestState = std::max({sizeof(PairedIdle), sizeof(PairedApproach), sizeof(PairedUse),
                                           sizeof(PairedSecond), sizeof(PairedPartnerLost)});
static_assert(kLargestState <= kStateBlockSize, "the runner's block holds every state");

// Requests a state, with an optional argument block for its entry. Callers that want the change
// settled before they return follow with StateRunner::Sync; the rest leave it to the next Sync in
// Tick or TickSecond.
void SwitchTo(CharacterComponent23* c, const StateDescriptor* descriptor, const void* argument = nullptr,
              size_t size = 0) {
    StateRunner::SwitchTo(&c->runner, descriptor, argument, size);
}

void PairedApproach::Enter(const void* /*argument*/) {
    CharacterComponent23* c = Component();
    if (!CharacterComponent23::StampStart(c, this)) return SwitchTo(c, &kS0);
    const PairedUseParams* params = CharacterComponent23::GetParams(c);
    // GetParams has already requested idle when the record is missing, so leaving is enough.
    if (params == nullptr) return;
    // With useFlag 1 the approach is given up for idle when the pair check already passes; with
    // other values the check is not asked.
    if (params->useFlag == 1 && CharacterComponent23::CanUse(c)) return SwitchTo(c, &kS0);
    Entity::PrepareAnimation(c->entity, params->clip, 0);
    TargetParams request{};
    TargetParams::Init(&request);
    request.target = params->placement;
    request.switches[TargetParams::kMode] = params->mode;
    request.words[0] = kOwnerSocket;
    AnimActionPlayer::Play(&player, AnimationOf(c), kApproachAction, &request, 2);
}

bool PairedApproach::Tick() {
    CharacterComponent23* c = Component();
    AnimActionPlayer::Update(&player);
    // The play begins toward the placement, and a player that reports no target is given the
    // object's own transform instead. The test repeats each tick, so a target that goes missing
    // later is supplied again.
    if (CharacterComponent23::IsPlaying(&player) && player.hasTarget == 0) {
        const PairedUseParams* params = CharacterComponent23::GetParams(c);
        if (params == nullptr) return true;
        AnimActionPlayer::SetTarget(&player, params->objectTransform);
    }
    // The reason the action stopped is not asked: finished, interrupted or never started, the next
    // state is the use.
    if (!CharacterComponent23::IsPlaying(&player)) SwitchTo(c, &kS2);
    return true;
}

void PairedUse::Enter(const void* /*argument*/) {
    CharacterComponent23* c = Component();
    // The result is not looked at, so unlike in the approach a missing clock is reported but does
    // not stop the use.
    CharacterComponent23::StampStart(c, this);
    const EngineObject* object = CharacterComponent23::PairedObject(c);
    if (object == nullptr) return SwitchTo(c, &kS0);
    if (c->useClip == 0) SwitchTo(c, &kS0);
    Entity::PrepareAnimation(c->entity, c->useClip, 0);
    TargetParams request{};
    TargetParams::Init(&request);
    // The object's transform is only the first target; Tick replaces it with one fitted to the
    // partner when the player reports none.
    request.target = CharacterComponent23::ObjectTransform(object);
    request.words[0] = kObjectKey;
    AnimActionPlayer::Play(&player, AnimationOf(c), kUseAction, &request, 2);
}

bool PairedUse::Tick() {
    CharacterComponent23* c = Component();
    AnimActionPlayer::Update(&player);
    if (CharacterComponent23::IsPlaying(&player) && player.hasTarget == 0) {
        Transform aligned;
        // When no alignment can be worked out, for instance because the partner is gone, the
        // player stays as it is and the next tick tries again.
        if (CharacterComponent23::GetPartnerAlignment(c, c->useClip, &aligned))
            AnimActionPlayer::SetTarget(&player, aligned);
    }
    // The pair check decides how the use ends: if it still passes the component goes idle and
    // keeps its partner, otherwise it goes to the state that forgets the partner.
    if (!CharacterComponent23::IsPlaying(&player)) SwitchTo(c, CharacterComponent23::CanUse(c) ? &kS0 : &kS4);
    return true;
}

void PairedSecond::Enter(const void* /*argument*/) {
    CharacterComponent23* c = Component();
    CharacterComponent23::StampStart(c, this);
    if (CharacterComponent23::PairedObject(c) == nullptr) return SwitchTo(c, &kS0);
    // A zero secondClip skips only the preparation; the second action is still requested, without
    // target parameters.
    if (c->secondClip != 0) Entity::PrepareAnimation(c->entity, c->secondClip, 0);
    AnimActionPlayer::Play(&player, AnimationOf(c), kSecondAction, nullptr, 1);
}

bool PairedSecond::Tick() {
    AnimActionPlayer::Update(&player);
    if (!CharacterComponent23::IsPlaying(&player)) SwitchTo(Component(), &kS0);
    return true;
}

PairedState* CurrentState(const CharacterComponent23* c) {
    // The cast relies on every descriptor handed to this runner being made from a PairedState
    // class. The result can be null, and callers test for it.
    return static_cast<PairedState*>(c->runner.GetCurrent());
}

// Leaves objectId and partner untouched; ReleaseSpot clears the object id itself for that reason.
void ClearSelection(CharacterComponent23* c) {
    c->selectedIndex = kNoRecord;
    c->placementClip = 0;
    c->useClip = 0;
    c->secondClip = 0;
    c->recordKey = 0;
}

// The clip keys and the record key keep their old values. That does no harm to selection, since a
// record with valid at 0 is passed over, and resetting the query drops a result that belonged to
// the former object.
void ResetRecord(InteractionCandidate* record) {
    record->objectId = ObjectId::kNone;
    record->kind = kNoRecord;
    record->valid = 0;
    LineOfSightQuery::Reset(&record->query);
}

// The point the sight is taken to: the entity's sight parameter when it has one, else its
// position raised by the fixed offset.
Vec4 SightTarget(const WorldEntity* tracked) {
    const EntityParameterSet* set = Entity::GetParameterSet(tracked);
    // kSightKeyA is asked first and so wins when the entity has both.
    for (const uint64_t key : {kSightKeyA, kSightKeyB}) {
        Vec4 value;
        if (set != nullptr && EntityParameterSet::TryGet(set, key, &value)) return value;
    }
    const Vec4 position = tracked->transform.position;
    return position + kSightTargetOffset;
}

}  // namespace

void PairedCounts::Reset() {
    g_attached = 0;
    g_ticks = 0;
    g_idleTicks = 0;
    g_refreshes = 0;
    g_candidates = 0;
    g_begun = 0;
}
uint64_t PairedCounts::Attached() {
    return g_attached.load();
}
uint64_t PairedCounts::Ticks() {
    return g_ticks.load();
}
uint64_t PairedCounts::IdleTicks() {
    return g_idleTicks.load();
}
uint64_t PairedCounts::Refreshes() {
    return g_refreshes.load();
}
uint64_t PairedCounts::Candidates() {
    return g_candidates.load();
}
uint64_t PairedCounts::Begun() {
    return g_begun.load();
}

CharacterComponent23::CharacterComponent23() = default;

CharacterComponent23::~CharacterComponent23() {
    // The runner goes before the records it might still read.
    StateRunner::Destroy(&runner);
}

CharacterComponent23* CharacterComponent23::Create(Character* character) {
    void* block = MemAlloc(sizeof(CharacterComponent23));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterComponent23));
    auto* component = new (block) CharacterComponent23();
    OnAttach(component, EntityOf(character));
    return component;
}

CharacterComponent23* CharacterComponent23::Of(const Character* character) {
    if (character == nullptr || EntityOf(character)->componentTable == nullptr) return nullptr;
    // The dynamic cast yields null for an empty slot as well as for a slot holding a component of
    // another class.
    return dynamic_cast<CharacterComponent23*>(ComponentTable::Get(EntityOf(character)->componentTable, 23));
}

void CharacterComponent23::OnAttach(CharacterComponent23* c, WorldEntity* owner) {
    ClearSelection(c);
    c->entity = owner;
    // The last size is room for one PairedUseParams, the argument an approach is entered with. If
    // the runner cannot be set up, no state is entered and the component is not counted as
    // attached.
    if (!StateRunner::Init(&c->runner, c, kStateBlockSize, sizeof(PairedUseParams))) return;
    // The component steps its runner from its own frame work.
    StateRunner::SetOwnerTicks(&c->runner, true);
    SwitchTo(c, &kS0);
    // Settles the first switch at once, so the component is idle before its first frame.
    StateRunner::Sync(&c->runner);
    ++g_attached;
}

void CharacterComponent23::Reset(CharacterComponent23* c) {
    ClearSelection(c);
    SwitchTo(c, &kS0);
    StateRunner::Sync(&c->runner);
}

// Drops the candidates but keeps the selection fields. With the records invalid,
// IsLinkedObjectCurrent can then hold only through the object in the owner's hand, until a refresh
// validates a record again.
void CharacterComponent23::ResetAll(CharacterComponent23* c) {
    for (InteractionCandidate& record : c->records) ResetRecord(&record);
    SwitchTo(c, &kS0);
    StateRunner::Sync(&c->runner);
}

void CharacterComponent23::Begin(CharacterComponent23* c, uint32_t id, const PairedUseParams& params) {
    // Set before the switch because the use states find their object through this id, not through
    // the parameters.
    c->objectId = id;
    SwitchTo(c, &kS1, &params, sizeof(params));
    StateRunner::Sync(&c->runner);
    ++g_begun;
}

// Unlike Begin, this keeps the current objectId, does not count as begun and leaves the switch to
// a later Sync.
void CharacterComponent23::BeginWith(CharacterComponent23* c, const PairedUseParams& params) {
    SwitchTo(c, &kS1, &params, sizeof(params));
}

void CharacterComponent23::GoUse(CharacterComponent23* c) {
    SwitchTo(c, &kS2);
}
void CharacterComponent23::GoSecond(CharacterComponent23* c) {
    SwitchTo(c, &kS3);
}
void CharacterComponent23::GoS4(CharacterComponent23* c) {
    SwitchTo(c, &kS4);
}
void CharacterComponent23::GoIdle(CharacterComponent23* c) {
    SwitchTo(c, &kS0);
}

// Takes the lowest-numbered valid record whose bit is set in the mask: mask 2 passes over record 0
// even when that one is valid. When nothing fits, the earlier selection stays as it was.
bool CharacterComponent23::SelectRecord(CharacterComponent23* c, uint32_t mask) {
    const Character* owner = CharacterOwner(c);
    if (owner == nullptr) return false;
    for (int32_t i = 0; i < kRecordCount; ++i) {
        const InteractionCandidate& record = c->records[i];
        if ((mask & (1u << i)) == 0 || record.valid == 0) continue;
        c->selectedIndex = i;
        c->placementClip = record.placementClip;
        c->useClip = record.useClip;
        c->secondClip = record.secondClip;
        c->recordKey = record.key;
        c->objectId = record.objectId;
        // The partner is fixed at selection; if the owner tracks someone else later, the use still
        // refers to this one.
        c->partner = EntityHandle::FromEntity(FallbackTrackedEntityOf(owner));
        return true;
    }
    return false;
}

bool CharacterComponent23::IsLinkedObjectCurrent(const CharacterComponent23* c) {
    if (c->objectId == ObjectId::kNone) return false;
    const EngineObject* inHand = c->entity != nullptr ? Entity::GetTargetObject(c->entity) : nullptr;
    if (inHand != nullptr && inHand->id == c->objectId) return true;
    // The upper bound also turns away kNoRecord, the index ClearSelection leaves.
    if (c->selectedIndex < 0 || c->selectedIndex >= kNoRecord) return false;
    const InteractionCandidate& record = c->records[c->selectedIndex];
    // The key is compared because a refresh can refill the same slot with another candidate while
    // the index stays the same.
    return record.valid != 0 && record.key == c->recordKey;
}

bool CharacterComponent23::CanUse(const CharacterComponent23* c) {
    const Character* owner = CharacterOwner(c);
    if (owner == nullptr) return false;
    // The pair check refuses a partner that is gone.
    return PairCheck::Passes(EntityOf(owner), c->partner.ResolveAndTouch(), c->recordKey);
}

// Resolves the id anew on each call, so an object that is gone or of another kind gives null
// instead of a stale pointer.
EngineObject* CharacterComponent23::PairedObject(const CharacterComponent23* c) {
    EngineObject* object = ObjectId::Resolve(c->objectId);
    return object != nullptr && object->kind == kPairedObjectKind ? object : nullptr;
}

Transform CharacterComponent23::ObjectTransform(const EngineObject* object) {
    Transform out;
    Transform::InitIdentity(&out);
    if (object == nullptr) return out;
    out.position = object->position;
    out.position.w = 1.0f;
    out.rotation = object->rotation;
    return out;
}

Transform CharacterComponent23::ObjectPlacement(const EngineObject* object) {
    Transform out = ObjectTransform(object);
    if (object == nullptr) return out;
    // Across the ground the use position, the height the object's own.
    const Vec4 use = object->position + object->anchorOffset;
    // With the object at (2, 1, 5) and an anchor offset of (0.5, 0.3, -1), the placement is (2.5,
    // 1, 4): the offset's height is ignored.
    out.position = Vec4{use.x, object->position.y, use.z, 1.0f};
    return out;
}

// Works out the use record from the selected placement clip and the object. Nothing is written to
// out until every check has passed, so a false return leaves it unchanged. The useFlag and mode
// read by the approach are not set here and keep what the caller gave them.
bool CharacterComponent23::FillUseParams(const CharacterComponent23* c, const EngineObject* object,
                                         PairedUseParams* out) {
    if (object == nullptr || object->kind != kPairedObjectKind || c->entity == nullptr ||
        c->placementClip == 0)
        return false;
    AnimationComponent* animation = AnimationOf(c);
    const AnimClip* clip = AnimationComponent::GetResource(animation, c->placementClip);
    Transform start;
    Transform::InitIdentity(&start);
    Transform sampled = start;
    if (!AnimClip::SampleRootMotion(AnimationComponent::GetRigId(animation), clip, 1.0f, start, kObjectKey,
                                    &sampled))
        return false;
    const Transform placement = ObjectPlacement(object);
    out->objectId = object->id;
    out->queryPoints[0] = placement.position;
    out->queryPoints[1] = Vec4{0.0f, 0.0f, 0.0f, static_cast<float>(kRadiusCode)};
    // The rotation the clip's root motion yields for the object key is combined with the object's
    // own, which brings it from the clip's frame into the world.
    out->rotation = Compose(sampled.rotation, object->rotation);
    out->clipWord = clip->frameCount;
    out->placement = placement;
    out->objectTransform = ObjectTransform(object);
    out->clip = c->placementClip;
    out->ready = 1;
    return true;
}

// Fits the use to where the partner really stands. It compares the line between the two sockets at
// the clip's start with the line to the partner, turns the placement toward the partner within a
// limit, then slides it so that the gap stays within a window around the authored one. False when
// the owner, object, partner or a socket sample is missing, with out untouched.
bool CharacterComponent23::GetPartnerAlignment(const CharacterComponent23* c, uint64_t clipKey,
                                               Transform* out) {
    const EngineObject* object = PairedObject(c);
    const WorldEntity* partner = c->partner.ResolveAndTouch();
    if (c->entity == nullptr || object == nullptr || partner == nullptr) return false;
    AnimationComponent* animation = AnimationOf(c);
    const AnimClip* clip = AnimationComponent::GetResource(animation, clipKey);
    const uint32_t rig = AnimationComponent::GetRigId(animation);
    Transform ownSocket;
    Transform partnerSocket;
    if (!AnimClip::SampleJoint(rig, clip, kOwnerSocket, 0.0f, &ownSocket, false, 0, 0) ||
        !AnimClip::SampleJoint(rig, clip, kPartnerSocket, 0.0f, &partnerSocket, false, 0, 0))
        return false;
    const Transform placement = ObjectPlacement(object);
    // Heights are left out, so the window depends only on the distance across the ground. A reach
    // of 1.2 gives a window from 0.96 to 1.5.
    const float reach = HorizontalDistance(ownSocket.position, partnerSocket.position);
    const float nearest = reach * gPartnerDistMin;
    const float farthest = reach * gPartnerDistMax;
    // Turn the use about the vertical so that the socket line points at the partner.
    const Vec4 own = Transform::TransformPoint(&placement, ownSocket.position);
    const Vec4 socketLine = Transform::TransformPoint(&placement, partnerSocket.position) - own;
    const Vec4 toPartner = partner->transform.position - own;
    // Taking x before z measures the angle from the z axis toward x, the same sense as YawRotation
    // and the sine and cosine below; swapping them would turn the owner the wrong way.
    const float have = std::atan2(socketLine.x, socketLine.z);
    const float want = std::atan2(toPartner.x, toPartner.z);
    // Wraps the difference into half a turn either way, so the short way round is taken. With want
    // 3.0 and have -3.0 the raw 6.0 becomes about -0.28.
    float turn = std::remainder(want - have, 6.2831853f);
    const float limit = gPartnerMaxTurn * kDegreesToRadians;
    // A partner 60 degrees off the line is met by a turn of 45 only, at the default limit.
    turn = std::clamp(turn, -limit, limit);
    Transform result = placement;
    result.rotation = Compose(placement.rotation, YawRotation(turn));
    // Then move it along the turned line so that the partner stands at its distance, kept
    // inside the window.
    const float direction = have + turn;
    const Vec4 along{std::sin(direction), 0.0f, std::cos(direction), 0.0f};
    // With a reach of 1 and the partner 2 away, the distance becomes 1.25, which moves the owner
    // closer; a partner at 1.1 keeps that distance.
    const float distance =
        std::clamp(HorizontalDistance(own, partner->transform.position), nearest, farthest);
    const Vec4 partnerAt = partner->transform.position;
    const Vec4 ownAt = partnerAt - along * distance;
    // The socket, not the origin, has to land at ownAt, so its offset is taken with the new
    // rotation and subtracted. Using the old rotation would miss the spot by the turn.
    const Vec4 offset = Transform::Rotate(&result, ownSocket.position);
    result.position = Vec4{ownAt.x - offset.x, placement.position.y, ownAt.z - offset.z, 1.0f};
    *out = result;
    return true;
}

void CharacterComponent23::Tick(CharacterComponent23* c) {
    ++g_ticks;
    ComponentFrameWork::Note(kSlot);
    // Settles switches requested since the last frame, so the tick below runs in the state they
    // asked for.
    StateRunner::Sync(&c->runner);
    StateRunner::TickCurrent(&c->runner);
    if (c->runner.GetCurrentDescriptor() == &kS0) ++g_idleTicks;
    const Character* owner = CharacterOwner(c);
    const KnowledgeEntryBase* primary = owner != nullptr ? PrimaryKnowledgeRecordOf(owner) : nullptr;
    // Without a primary knowledge record, or while that record blocks interaction, the candidates
    // are not refreshed and keep their last contents.
    if (primary != nullptr && !primary->BlocksInteraction(EntityOf(owner))) RefreshRecords(c);
    StateRunner::Sync(&c->runner);
}

void CharacterComponent23::TickSecond(CharacterComponent23* c) {
    StateRunner::Sync(&c->runner);
    if (PairedState* state = CurrentState(c)) state->SecondStep();
    StateRunner::Sync(&c->runner);
}

void CharacterComponent23::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    TableComponent::Relocate(delta, oldBegin, oldEnd);
    // The runner keeps a pointer to this component as its owner, so it has to be shifted along
    // with the base part when the memory moves.
    runner.Relocate(delta, oldBegin, oldEnd);
}

// Brings the records in line with the coordinator's fresh candidates, slot by slot. A slot
// normally alternates between two steps: one call submits a sight query, and a later call that
// finds it finished takes the result and frees the query for the next round.
void CharacterComponent23::RefreshRecords(CharacterComponent23* c) {
    Character* owner = CharacterOwner(c);
    if (owner == nullptr) return;
    const CharacterDefinition* definition = DefinitionOf(owner);
    const EventPost* entry = RegistryEntryOf(owner);
    if (definition == nullptr || definition->pairedInteraction == 0 || entry == nullptr) return;
    ++g_refreshes;
    InteractionCandidate fresh[kRecordCount];
    const bool filled =
        ActorCoordinator::FillInteractionCandidates(entry->owner, EntityOf(owner), c->objectId, fresh);
    const WorldEntity* tracked = FallbackTrackedEntityOf(owner);
    for (int32_t i = 0; i < kRecordCount; ++i) {
        InteractionCandidate& slot = c->records[i];
        const InteractionCandidate& next = fresh[i];
        // A failed fill counts as no candidates, so every slot is emptied.
        if (!filled || next.objectId == ObjectId::kNone) {
            ResetRecord(&slot);
            continue;
        }
        if (next.objectId == slot.objectId && LineOfSightQuery::IsFinished(&slot.query)) {
            slot.valid = LineOfSightQuery::IsBlocked(&slot.query) ? 0 : 1;
            LineOfSightQuery::Reset(&slot.query);
            // Counts each clear result, so one object that stays in sight adds to the total again
            // and again.
            if (slot.valid != 0) ++g_candidates;
            continue;
        }
        // A record found clear stays selectable while its next query is under way, but only for
        // the same object: 1 & 1 keeps it, while a changed id gives 1 & 0 and it must be seen
        // afresh.
        slot.valid &= static_cast<uint8_t>(next.objectId == slot.objectId);
        slot.objectId = next.objectId;
        slot.kind = next.kind;
        slot.placementClip = next.placementClip;
        slot.useClip = next.useClip;
        slot.secondClip = next.secondClip;
        slot.key = next.key;
        if (!LineOfSightQuery::IsRunning(&slot.query)) LineOfSightQuery::Reset(&slot.query);
        ConfigureQuery(&slot, tracked, ObjectId::Resolve(slot.objectId));
    }
}

bool CharacterComponent23::ConfigureQuery(InteractionCandidate* record, const WorldEntity* tracked,
                                          const EngineObject* object) {
    if (LineOfSightQuery::IsRunning(&record->query) || tracked == nullptr || object == nullptr) return false;
    const Vec4 target = SightTarget(tracked);
    // Only a point with all three coordinates at the marker counts as missing; a single matching
    // coordinate is accepted.
    if (target.x == kInvalidMarker && target.y == kInvalidMarker && target.z == kInvalidMarker) return false;
    LineOfSightQuery::SetOptions(&record->query, kSightFlags, kSightCapacity);
    Vec4 start = object->position + kSightStartOffset;
    start.w = 1.0f;
    // The sight runs from a point offset from the object to the tracked entity, so it tests
    // whether the object can be seen from there, not from the owner.
    return LineOfSightQuery::Submit(&record->query, start, target);
}

const StateDescriptor* CharacterComponent23::StateDescriptorByKind(int32_t kind) {
    switch (kind) {
        case 1:
            return &kS1;
        case 2:
            return &kS2;
        // Kinds other than 1 and 2 give idle, 3 and 4 included; those two states are entered
        // through GoSecond, GoS4 or the end of a use.
        default:
            return &kS0;
    }
}

// The player lies inside the current state object, so the pointer should not be kept across a
// state change.
const AnimActionPlayer* CharacterComponent23::CurrentPlayer(const CharacterComponent23* c) {
    const PairedState* state = CurrentState(c);
    return state != nullptr ? state->Player() : nullptr;
}

bool CharacterComponent23::QueryState(const CharacterComponent23* c, uint64_t a, uint64_t b, uint64_t d) {
    const PairedState* state = CurrentState(c);
    return state != nullptr && state->Query(a, b, d);
}

const PairedUseParams* CharacterComponent23::GetParams(CharacterComponent23* c) {
    const void* block = c->runner.GetParameterBlock();
    // The size test catches an approach entered without its argument, where the block may exist
    // but holds no full record.
    if (block == nullptr || c->runner.enteredArgumentSize < sizeof(PairedUseParams)) {
        // A missing record is the caller's fault, not the frame's: say so and go idle.
        AssertReport("params != nullptr", "the approach began without its use record");
        SwitchTo(c, &kS0);
        return nullptr;
    }
    return static_cast<const PairedUseParams*>(block);
}

bool CharacterComponent23::StampStart(CharacterComponent23* c, RunnerState* state) {
    const EntityClock* clock = ClockOf(c->entity);
    if (clock == nullptr) {
        AssertReport("clock != nullptr", "no clock to stamp the state's start with");
        return false;
    }
    // The entry time comes from the entity's own clock, so it is to be compared with that clock's
    // later values.
    state->entryTime = clock->now;
    return true;
}

// Keeps a running minimum over visited objects, so the caller must seed inout, for example with
// 255. Levels 5, 3 and 4 then leave 3, and an id that no longer resolves changes nothing.
void CharacterComponent23::MinObjectByte(uint32_t visitedObjectId, uint8_t* inout) {
    const EngineObject* object = ObjectId::Resolve(visitedObjectId);
    if (object != nullptr && object->level < *inout) *inout = object->level;
}

void CharacterComponent23::ReleaseSpot() {
    // Cleared before Reset, which leaves the id alone, so the switch to idle already runs without
    // an object.
    objectId = ObjectId::kNone;
    Reset(this);
}

// Gives the use position of the linked object, whatever its kind, or a default location when the
// id resolves to nothing.
LocationRef CharacterComponent23::SelectedLocation(const CharacterComponent23* c) {
    const EngineObject* object = ObjectId::Resolve(c->objectId);
    return object != nullptr ? LocationRef::At(ObjectPlacement(object).position) : LocationRef{};
}
