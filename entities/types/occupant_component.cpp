/*
 * Keeps one occupant's tie to a seat or carrier, from taking a target through entry, alignment and
 * exit to detaching. SetTarget stores the request, wipes the per-target state through Reset,
 * submits an animation query and assigns the seat; Detach stops the animations, posts the leave
 * message and clears the target. The ground probe runs apart from this: StartGroundProbe submits
 * it and ProbeDone later writes the outcome into the component's probe record. That record is
 * shared between threads, so its own mutex guards its contents and a global table tells which
 * records still exist. Create and Destroy keep that table in step.
 */
#include "entities/types/occupant_component.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <new>
#include <vector>

#include "engine/actors/carrier_seating.h"
#include "engine/animation/animation.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/motion/entity_attachment.h"
#include "engine/players/player_entities.h"
#include "engine/spatial/segment_probe.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

// The same -1 that ResetRequestRecord puts in a blank record's value, so a detached component and
// a blank request hold the same targetValue.
constexpr float kEngineDefaultFloat = -1.0f;
// The animation query the target is asked about at SetTarget.
constexpr uint64_t kQueryWords[8] = {3, 0, 0x5ae9eac9344ce1f7, 0, 0, 0x43391a0572202ed4, 0xa0b610205f2c6e01,
                                     0};

// The probe records of live components. The completion comes from a job after the frame
// flipped: it finds its record here, so a record whose component went meanwhile is never
// written.
std::mutex g_probeRecordsMutex;
std::vector<GroundProbeRecord*> g_probeRecords;

// Passed as raw bytes and read back with memcpy, so it must stay trivially copyable. The record
// pointer may be stale on arrival and is only compared until the table confirms it.
struct ProbeContext {
    EntityHandle owner;
    GroundProbeRecord* record;
};

void ProbeDone(const SegmentProbeResult* result, const void* context, const Vec4& /*start*/) {
    ProbeContext copy;
    std::memcpy(&copy, context, sizeof(copy));
    WorldEntity* owner = copy.owner.ResolveAndTouch();
    if (owner == nullptr) return;
    // The table lock comes before the record's own lock and is held until the write ends, so
    // Destroy cannot free the record halfway through. Code that needs both locks must take them in
    // this order.
    std::lock_guard<std::mutex> table(g_probeRecordsMutex);
    if (std::find(g_probeRecords.begin(), g_probeRecords.end(), copy.record) == g_probeRecords.end()) return;
    std::lock_guard<std::mutex> lock(copy.record->mutex);
    // State 1 is a pending probe. Reset clears the owner and sets state 0, so a result that
    // arrives after it is dropped here instead of landing in the new target's state.
    if (copy.record->owner != copy.owner || copy.record->state != 1) return;
    if (result != nullptr && result->hit != 0) {
        copy.record->state = 3;
        copy.record->hitPoint = result->point;
    } else {
        copy.record->state = 2;
    }
}

}  // namespace

OccupantComponent::OccupantComponent() {
    AnimRequestSlot::Construct(&animSlotA);
    AnimRequestSlot::Construct(&animSlotB);
    AnimRequestSlot::Construct(&animSlotC);
    AnimAlignSlot::Construct(&alignSlot);
    AnimAlignSlot::Construct(&entrySlot);
    seatLoad = Vec4{};
    lastSeatPointVelocity = Vec4{};
    reactionDirection = Vec4{};
    probe.start = probe.offset = probe.hitPoint = Vec4{};
}

// Returns null when the allocation fails. The record enters the table only after construction,
// because ProbeDone locks the record's mutex once it finds it there. The raw block must go back
// through Destroy, which runs the destructor by hand and frees the same size.
OccupantComponent* OccupantComponent::Create() {
    void* block = MemAlloc(sizeof(OccupantComponent));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(OccupantComponent));
    OccupantComponent* component = new (block) OccupantComponent();
    std::lock_guard<std::mutex> table(g_probeRecordsMutex);
    g_probeRecords.push_back(&component->probe);
    return component;
}

void OccupantComponent::Destroy(OccupantComponent* component) {
    if (component == nullptr) return;
    {
        // Unregistering comes first: once this lock is released, no completion is still writing
        // the record and none can find it again.
        std::lock_guard<std::mutex> table(g_probeRecordsMutex);
        std::erase(g_probeRecords, &component->probe);
    }
    AnimQueryObject::Release(Entity::GetAnimQueryObject(component->owner), component->animTicket);
    component->~OccupantComponent();
    MemFree(component, sizeof(OccupantComponent));
}

// Sets the fields that outlive a change of target, then calls Reset for the rest. SetTarget calls
// Reset alone, so suppressUntil and holdCountdown, for example, carry over from one target to the
// next.
void OccupantComponent::Init(WorldEntity* entity, OccupantPolicy* newPolicy) {
    owner = entity;
    policy = newPolicy;
    seatLoad = Vec4{};
    holdCountdown = 0;
    smoothValue[0] = smoothValue[1] = 0.0f;
    stateWord = 0;
    requestActive = 0;
    holdForced = 0;
    targetTime = kNeverTime;
    suppressUntil = kNeverTime;
    alignFrame = -1;
    Reset();
}

// Leaves the target handle, the seat fields and the query ticket alone, which lets SetTarget store
// the request before calling it.
void OccupantComponent::Reset() {
    targetKind = 0;
    announced = joined = entryBusy = 0;
    nameWord = 0;
    AnimRequestSlot::Clear(&animSlotA);
    AnimRequestSlot::Clear(&animSlotB);
    AnimRequestSlot::Clear(&animSlotC);
    AnimAlignSlot::Clear(&alignSlot);
    AnimAlignSlot::Clear(&entrySlot);
    poseOverride = OccupantPoseRecord{};
    reactionPending = 0;
    aligned = 0;
    fastToggleTime = kNeverTime;
    {
        std::lock_guard<std::mutex> lock(probe.mutex);
        // StartGroundProbe checks this owner, so it has to be filled in again before the next
        // probe.
        probe.owner.Clear();
        probe.state = 0;
        probe.start = probe.offset = probe.hitPoint = Vec4{};
    }
    alignAnim = 0;
    entryKind = 0;
    GetAnimParameters()->phase = 0.0f;
    animSetName = 0;
}

void OccupantComponent::SetTarget(const OccupantTargetRequest* request, int32_t /*a*/, int32_t /*b*/) {
    // A request with neither a handle nor a seat key is ignored and the present target stays.
    if (request->handle.id == 0 && request->seatKey == 0) return;
    target = request->handle;
    requestWord = request->requestWord;
    seatIndex = request->seatIndex;
    requestWordB = request->requestWordB;
    targetFlag = request->targetFlag;
    seatKey = request->seatKey;
    targetValue = request->value;
    // Sampled after the request is stored but before Reset, and this one value picks the label
    // below.
    const int32_t kind = GetMode();
    Reset();
    const WorldEntity* live = target.Resolve();
    // Has to follow Reset, which zeroes targetKind. It stays 0 for a target that is gone or
    // inactive.
    if (live != nullptr && !live->IsInactive()) targetKind = live->definitionName;
    if (AnimQueryObject* queries = Entity::GetAnimQueryObject(owner)) {
        // The new target's query replaces the last one, so the object never fills up.
        AnimQueryObject::Release(queries, animTicket);
        std::memcpy(animQuery, kQueryWords, sizeof(animQuery));
        animTicket = AnimQueryObject::Submit(queries, animQuery);
    }
    targetTime = NowOf(owner);
    const char* label = nullptr;
    if (kind == 0) {
        const SeatRecord* seat = FindSeatRecord();
        if (seat == nullptr) return;
        label = seat->label;
    } else if (kind >= 1 && kind <= 3) {
        // Modes 1 to 3 index the labels from 0, so mode 2 takes kModeLabels[1]. Any other nonzero
        // mode returns with the target stored but no seat assigned.
        label = kModeLabels[kind - 1];
    } else {
        return;
    }
    AssignSeat(live != nullptr ? target : EntityHandle{}, label);
    // Reached only when a label was found; the early returns keep the older handle.
    previousTarget = request->handle;
}

bool OccupantComponent::Detach(bool /*flag*/) {
    UpdateLean(true);
    StopOperation();
    const WorldEntity* live = target.Resolve();
    if (joined != 0) {
        const EntityHandle self = EntityHandle::FromEntity(owner);
        QueueNamedMessage(self, GetGlobalMessageQueue(), kLeftMessage, EntityHandle{},
                          TypedValue::MakeKey(owner != nullptr ? owner->scriptId : 0),
                          TypedValue::MakeHandle(target));
    }
    // For a player on a carrier, an unblocked carrier gives true and the attachment is left as it
    // is. Otherwise, a blocked carrier included, the owner's attachment transform is set to
    // identity and that call's result is returned.
    bool answer = false;
    const SeatedEntity* carrier =
        HandleToTaggedEntity(target) != nullptr ? SeatedEntity::Cast(live) : nullptr;
    if (PlayerEntities::HasPlayerClass(owner) && carrier != nullptr) answer = carrier->blocked == 0;
    if (!answer && owner != nullptr) {
        Transform identity;
        Transform::InitIdentity(&identity);
        answer = Entity::SetAttachmentTransform(owner, identity);
    }
    // Cleared last, since the leave message and the carrier lookup above still need the handle.
    target.Clear();
    requestWord = 0;
    seatIndex = 0;
    requestWordB = 0;
    targetValue = kEngineDefaultFloat;
    return answer;
}

// Only modes 2 and 3 have a side; the rest give -1, so test for a negative before using the result
// as an index.
int32_t OccupantComponent::ModeToSide(int32_t mode) {
    if (mode == 2) return 0;
    if (mode == 3) return 1;
    return -1;
}

OccupantState* OccupantComponent::GetPolicyState() const {
    return policy != nullptr ? policy->GetState(owner) : nullptr;
}

// Indices 0 to 9 are valid. A 0 can mean a zero byte, a bad index or a target that is not live.
uint8_t OccupantComponent::GetSeatCapability(int32_t byte) const {
    const SeatCapabilities* caps = GetSeatCapabilities();
    return caps != nullptr && byte >= 0 && byte < 10 ? caps->bytes[byte] : 0;
}

// Also counts as done up to and including alignFrame: with alignFrame 10, frame 10 passes and
// frame 11 needs the aligned flag. The initial -1 lets no frame from 0 up pass.
bool OccupantComponent::IsAlignDone() const {
    return IsAlignedNow() || static_cast<int64_t>(GetEntityClock()->frame) <= alignFrame;
}

// Acts in two of four cases: a busy entry is ended when now is false, and an idle one is cleared
// when now is true. The other two change nothing.
void OccupantComponent::Exit(bool now) {
    if (entryBusy != 0) {
        if (!now) ExitWhileBusy();
        return;
    }
    if (now) PlainExit();
}

bool OccupantComponent::ClearEntrySlot() {
    // Read before the clear, so the caller learns whether there was an entry to drop.
    const bool active = AnimRequestSlot::HasActive(&entrySlot);
    AnimAlignSlot::Clear(&entrySlot);
    return active;
}

void OccupantComponent::StopRequest() {
    PlaySeatPose(false);
    entryBusy = 0;
}

// Does not reset announced, so a second call posts the message again.
void OccupantComponent::PostFinishMessage() {
    if (announced == 0 || owner == nullptr) return;
    if (IsOfClass(owner->typeRecord, TypeRegistry::Find(kNoFinishFlagClass))) return;
    QueueNamedMessage(EntityHandle::FromEntity(owner), GetGlobalMessageQueue(), kEnteredMessage, target);
}

// Swaps one word of the stored query and keeps the others from SetTarget. The old ticket is
// released first, so the component holds one at a time. The word must be a valid index into
// animQuery.
void OccupantComponent::Requery(int32_t word, uint64_t filter) {
    AnimQueryObject* queries = Entity::GetAnimQueryObject(owner);
    if (queries == nullptr) return;
    AnimQueryObject::Release(queries, animTicket);
    animQuery[word] = filter;
    animTicket = AnimQueryObject::Submit(queries, animQuery);
}

void OccupantComponent::RequeryAnimation(uint64_t filter) {
    Requery(kQueryTwinFilterWord, filter);
}

const AnimQueryResult* OccupantComponent::GetQueryResult() const {
    return AnimQueryObject::GetResult(Entity::GetAnimQueryObject(owner), animTicket);
}

uint64_t OccupantComponent::QueryAlignSlot() {
    // Binding comes first, so the value read belongs to the owner's current animation component.
    AnimRequestSlot::Bind(&alignSlot, Entity::GetAnimationComponent(owner));
    return alignSlot.active;
}

// True means preparation was requested, not that the resource is ready.
bool OccupantComponent::RequestTargetResource(uint64_t source, int32_t a) {
    const uint64_t resource = GetTargetResource(source, a);
    if (resource == 0 || owner == nullptr) return false;
    Entity::PrepareAnimation(owner, resource, a);
    return true;
}

void OccupantComponent::ResetRequestRecord(OccupantTargetRequest* record) {
    *record = OccupantTargetRequest{};
    record->value = -1.0f;
}

// Shifts pointers into a moved block by delta bytes; the old end is exclusive. With an old range
// of 0x1000 to 0x1100 and delta 0x500, 0x1040 becomes 0x1540 while 0x1100 stays. A negative delta
// works through unsigned wraparound.
void OccupantComponent::RelocateTargetRecord(void** pointers, int32_t count, ptrdiff_t delta,
                                             const void* oldBegin, const void* oldEnd) {
    const auto begin = reinterpret_cast<uintptr_t>(oldBegin);
    const auto end = reinterpret_cast<uintptr_t>(oldEnd);
    for (int32_t i = 0; i < count; ++i) {
        const auto at = reinterpret_cast<uintptr_t>(pointers[i]);
        if (at >= begin && at < end)
            pointers[i] = reinterpret_cast<void*>(at + static_cast<uintptr_t>(delta));
    }
}

void OccupantComponent::StartGroundProbe() {
    std::lock_guard<std::mutex> lock(probe.mutex);
    // One probe per Reset: a pending or finished record is not started again.
    if (probe.state != 0) return;
    WorldEntity* probeOwner = probe.owner.Resolve();
    Check(probeOwner != nullptr && probeOwner == owner, "probe owner",
          "the probe record belongs to its owner");
    // The component is allocated apart from its owner, so this byte distance can be negative.
    // Going through integers avoids subtracting pointers into different objects.
    probe.offsetFromOwner =
        static_cast<ptrdiff_t>(reinterpret_cast<uintptr_t>(&probe) - reinterpret_cast<uintptr_t>(probeOwner));
    // Set before submitting, because ProbeDone accepts only state 1. The record lock is held
    // throughout, so a completion waits until a failed submit has been turned into state 2, the
    // same as a miss.
    probe.state = 1;
    SegmentProbe request;
    const SegmentProbeSettings settings{1, 32, 0, {-1, -1, -1}};
    const ProbeContext context{probe.owner, &probe};
    SegmentProbe::Init(&request, settings, 0x20, ProbeDone, &context, sizeof(context));
    // The offset is relative: start (0, 2, 0) with offset (0, -3, 0) ends at (0, -1, 0).
    SegmentProbe::SetSegment(&request, probe.start, probe.start + probe.offset);
    if (SegmentProbe::Submit(&request))
        CountOccupantGroundProbe();
    else
        probe.state = 2;
    SegmentProbe::Destroy(&request);
}

// ---- operations without a body of their own in the record's description ----

int32_t OccupantComponent::CollectCandidates(const CandidateRequest* /*request*/,
                                             const EntryCandidate** /*out*/) {
    // The out pointer is not written, so callers must go by the count.
    return 0;
}

Transform* OccupantComponent::GetCandidateTransform(Transform* out, const EntryCandidate* candidate,
                                                    const Transform* seat) {
    // The candidate's transform is relative to the seat, so it is the left operand; swapping the
    // two would give a different place once the seat is turned.
    Transform::Multiply(out, &candidate->local, seat);
    return out;
}

bool OccupantComponent::IsActive() const {
    return IsTargetLive();
}

void OccupantComponent::AssignSeat(const EntityHandle& handle, const char* label) {
    SeatedEntity* seated = SeatedEntity::Cast(handle.Resolve());
    // Only mode 1 registers the owner with the carrier; the label is stored in every mode.
    if (seated != nullptr && GetMode() == 1)
        SeatedEntity::AddOccupant(seated, EntityHandle::FromEntity(owner));
    assignedLabel = label;
}

void OccupantComponent::PlainExit() {
    AnimAlignSlot::Clear(&entrySlot);
}

void OccupantComponent::ExitWhileBusy() {
    AnimAlignSlot::Clear(&entrySlot);
    entryBusy = 0;
}

bool OccupantComponent::IsAlignedNow() const {
    return aligned != 0;
}

// Slot B is left running; Reset clears all three.
void OccupantComponent::StopOperation() {
    AnimRequestSlot::Clear(&animSlotA);
    AnimRequestSlot::Clear(&animSlotC);
}

// Null once the target is no longer live, so fetch it again for each use.
const SeatCapabilities* OccupantComponent::GetSeatCapabilities() const {
    return IsTargetLive() ? &capabilities : nullptr;
}

uint64_t OccupantComponent::GetTargetResource(uint64_t source, int32_t /*a*/) {
    return source;
}

bool OccupantComponent::IsSeatReady() const {
    return IsTargetLive() && !AnimRequestSlot::HasActive(&entrySlot);
}

// Drops alignment and entry but keeps the target and the three animation slots, which Detach and
// StopOperation deal with.
void OccupantComponent::Cancel() {
    AnimAlignSlot::Clear(&alignSlot);
    AnimAlignSlot::Clear(&entrySlot);
    entryBusy = 0;
}
