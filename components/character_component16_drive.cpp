// The engaged point's animation: the listed clips that tell its phase, the drive that aligns
// the carrier to it, the animation it starts, the facing it holds; and the optional work of the
// point kinds 6 and 7, the forwards to the engaged point and the flags built on them.

#include <algorithm>
#include <cmath>

#include "character/variants/character_variants.h"
#include "components/character_component16.h"
#include "engine/actors/component_table.h"
#include "engine/animation/animation.h"
#include "engine/core/time.h"
#include "engine/motion/facing_object.h"
#include "engine/world/entity_state.h"

namespace {

// The rider is looked up anew on each call, so no link outlives a change of rider in slot 0. A
// component without an owner answers null, which callers must test before they read the link.
ControllerLink* RiderLink(const CharacterComponent16* c) {
    return c->owner != nullptr ? ControllerLinks::Get(CharacterVariantB::GetOccupantOfTypeX(c->owner, 0))
                               : nullptr;
}

bool FlatForward(const CharacterVariantB* carrier, Vec4* out) {
    const Vec4 forward = Transform::Forward(&carrier->transform);
    const Vec4 flat{forward.x, 0.0f, forward.z, 0.0f};
    const float length = Length3(flat);
    // Forward is almost vertical here and has no usable horizontal direction, so out stays
    // untouched and the caller has to stop. Writing the test as a negated comparison also turns
    // away a NaN length.
    if (!(length > 1.0e-6f)) return false;
    *out = flat * (1.0f / length);
    return true;
}

// The pass of one kind over the rider's query: its points updated for the carrier, the
// processors run, then every point's pass after it.
void QueryPass(CharacterComponent16* c, int32_t kind, int32_t capacity, const int32_t* processors,
               int32_t processorCount) {
    // Without a rider whose link offers a query the kind's points get neither their update nor
    // their pass afterwards.
    ControllerLink* link = RiderLink(c);
    if (link == nullptr || link->offersQuery == 0) return;
    ControllerLink::QueryRecord records[64];
    // The capacity is capped at the size of the local array, so a larger request can't write past
    // it. Only the count is handed on, to the points and the processors.
    const int32_t count = ControllerLink::Query(link, records, std::min(capacity, 64), 0x2000000,
                                                CharacterComponent16::kSecondRadius);
    Vec4 forward{};
    if (!FlatForward(c->owner, &forward)) return;
    const Vec4 position = c->owner->transform.position;
    // Disabled points are updated here as well; the enabled test in RunKindSixAndSeven covers only
    // the refresh. The last argument tells a point whether it is the engaged one.
    for (int32_t i = 0; i < c->pointSet.counts[kind]; ++i) {
        CarrierInteractionPoint* point = c->pointSet.points[kind][i];
        point->UpdateForOwner(c->owner, position, forward, 1.0f, count, point == c->activePoint);
    }
    const WorldEntity* rider = CharacterVariantB::GetOccupantOfTypeX(c->owner, 0);
    for (int32_t i = 0; i < processorCount; ++i)
        if (CarrierPointProcessor* processor = c->pointProcessors[processors[i]])
            processor->Process(rider, position, forward, link->queryValue, count);
    // This comes last so that PostUpdate finds every point of the kind updated and the processors
    // already run.
    CharacterComponent16::PostUpdateKind(c, kind);
}

}  // namespace

// The listed clips' names are the project's own: the clips an interaction point may play.
const uint64_t CharacterComponent16::kListedClips[kListedClipCount] = {
    0x3b1c6a2f90d4e801, 0x3b1c6a2f90d4e802, 0x3b1c6a2f90d4e803, 0x3b1c6a2f90d4e804, 0x3b1c6a2f90d4e805,
    0x3b1c6a2f90d4e806, 0x3b1c6a2f90d4e807, 0x3b1c6a2f90d4e808, 0x3b1c6a2f90d4e809, 0x3b1c6a2f90d4e80a,
    0x3b1c6a2f90d4e80b, 0x3b1c6a2f90d4e80c, 0x3b1c6a2f90d4e80d, 0x3b1c6a2f90d4e80e, 0x3b1c6a2f90d4e80f,
    0x3b1c6a2f90d4e810, 0x3b1c6a2f90d4e811, 0x3b1c6a2f90d4e812, 0x3b1c6a2f90d4e813, 0x3b1c6a2f90d4e814,
    0x3b1c6a2f90d4e815, 0x3b1c6a2f90d4e816, 0x3b1c6a2f90d4e817, 0x3b1c6a2f90d4e818, 0x3b1c6a2f90d4e819,
    0x3b1c6a2f90d4e81a, 0x3b1c6a2f90d4e81b, 0x3b1c6a2f90d4e81c};

uint8_t CharacterComponent16::kindSixSwitch = 0;
uint8_t CharacterComponent16::kindSevenSwitch = 0;

// Key 0 stands for no clip or state and is refused before the search, so callers may pass an id of
// 0 without a test of their own.
bool CharacterComponent16::IsListedClip(uint64_t key) {
    return key != 0 &&
           std::find(std::begin(kListedClips), std::end(kListedClips), key) != std::end(kListedClips);
}

const AnimGraph::ClipNode* CharacterComponent16::EarliestListedClip(const CharacterComponent16* c) {
    if (c->owner == nullptr) return nullptr;
    const AnimGraph* graph = AnimationComponent::GetGraphB(Entity::GetAnimationComponent(c->owner));
    if (graph == nullptr) return nullptr;
    const AnimGraph::ClipNode* earliest = nullptr;
    // All listed clips are looked up, since several may have a node in the graph at once. With
    // phases 0.6, 0.2 and 0.2 the second node is kept: the strict comparison doesn't let an equal
    // phase replace it.
    for (uint64_t clip : kListedClips) {
        const AnimGraph::ClipNode* node = AnimGraph::FindClipNode(graph, clip);
        if (node != nullptr && (earliest == nullptr || node->phase < earliest->phase)) earliest = node;
    }
    return earliest;
}

Transform CharacterComponent16::AlignTransformFor(CharacterComponent16* c,
                                                  const AnimGraph::ClipNode* earliest) {
    // Composing with the identity rotation keeps the point's transform as it is.
    return c->activePoint->GetAlignTransform(c->owner, earliest != nullptr ? earliest->clip : 0);
}

void CharacterComponent16::AlignDrive(CharacterComponent16* c, const AnimGraph::ClipNode* earliest) {
    PointDrive* drive = &c->pointDrive;
    // A drive that is not running leaves the engaged point alone, even when activePoint is null,
    // so the clean-up below happens only while the drive is active.
    if (drive->state == 0 || !PointDrive::IsActive(drive)) return;
    if (c->activePoint == nullptr) {
        // The point went away while its drive was still active. Both are ended together, so the
        // drive doesn't go on pulling the carrier toward a point that is no longer engaged.
        PointDrive::Reset(drive);
        EndActivePoint(c);
        return;
    }
    PointDrive::Record* record = PointDrive::GetRecord(drive);
    if (record == nullptr) return;
    // The transform is asked for with the node key stored by StartPointAnimation, not with the
    // earliest clip; that clip only goes into the record below.
    const Transform aligned = c->activePoint->GetAlignTransform(c->owner, c->activeNodeKey);
    // The new record is built from the current one and then gets this frame's transform, clip and
    // key. It is written back whole before the drive is handed the same transform, so record and
    // carrier agree.
    PointDrive::Record blend =
        PointDrive::FillBlendRecord(*record, kAlignKey, kDriveWeights[0], kDriveWeights[1], 2);
    blend.transform = aligned;
    blend.clip = earliest != nullptr ? earliest->clip : 0;
    blend.key = c->activePoint->GetNodeKey();
    *record = blend;
    PointDrive::Hand(drive, c->owner, aligned);
}

// The owner must be bound and a point chosen before this runs, because owner is read without a
// test. The drive is started first and the request then posted through it, both with the same node
// key.
void CharacterComponent16::StartPointAnimation(CharacterComponent16* c, uint64_t nodeKey, const void* data) {
    AnimationComponent* animation = Entity::GetAnimationComponent(c->owner);
    PointDrive::Start(&c->pointDrive, animation, nodeKey, data, 1);
    // AlignDrive reads this key in later updates to get the point's transform, so it has to change
    // together with the drive's node.
    c->activeNodeKey = nodeKey;
    PointDrive::Request request{};
    request.key = nodeKey;
    request.weight = 1.0f;
    request.defaultValue = kRequestDefault;
    const AnimGraph* graph = AnimationComponent::GetGraph(animation);
    // Taking the first free layer keeps the request off layers already in use; without a graph it
    // falls back to layer 0.
    request.layer = graph != nullptr ? AnimGraph::FirstFreeLayer(graph) : 0;
    request.tag = kRequestTag;
    PointDrive::PostRequest(&c->pointDrive, request, 730);
    if (c->owner->componentTable != nullptr) ComponentTable::Refresh(c->owner->componentTable);
    // The facing kept from before the point is dropped here; ApplyHeldFacing sets a new one once
    // the point is held.
    if (FacingObject* facing = c->owner->GetFacingObject()) FacingObject::Reset(facing);
}

// SetModeOrFill has two uses: here its first argument is a mode and no buffer is given, while
// FillKindSevenRecords passes it the room left and a place to write.
void CharacterComponent16::SetKindSixMode(CharacterComponent16* c, CarrierInteractionPoint* point) {
    point->SetModeOrFill(IsWithinInterruptWindow(c) ? 7 : 4, nullptr);
}

// The count is tested first, so the first entry is never read from an empty list; without points
// of kind 6 the answer is false.
bool CharacterComponent16::QueryFirstKindSix(CharacterComponent16* c, int32_t a) {
    return c->pointSet.counts[6] > 0 && c->pointSet.points[6][0]->Query(a);
}

int32_t CharacterComponent16::FillKindSevenRecords(CharacterComponent16* c,
                                                   CarrierInteractionPoint::FilledRecord* buffer,
                                                   int32_t count) {
    // Each point is offered only the room still left, starting behind the records already written.
    // With count 5 and a first point that fills 3, the second gets room for 2 at buffer + 3, and
    // the loop stops at 5. This relies on a point never answering more than it was offered.
    int32_t total = 0;
    for (int32_t i = 0; i < c->pointSet.counts[7] && total < count; ++i)
        total += c->pointSet.points[7][i]->SetModeOrFill(count - total, buffer + total);
    return total;
}

void CharacterComponent16::PostUpdateKind(CharacterComponent16* c, int32_t kind) {
    for (int32_t i = 0; i < c->pointSet.counts[kind]; ++i) c->pointSet.points[kind][i]->PostUpdate();
}

void CharacterComponent16::RunKindSixAndSeven(CharacterComponent16* c) {
    // The mode is set before Refresh, so the refresh already works with the mode for this frame's
    // interrupt window. Disabled points keep the mode they had.
    if (kindSixSwitch != 0)
        for (int32_t i = 0; i < c->pointSet.counts[6]; ++i) {
            CarrierInteractionPoint* point = c->pointSet.points[6][i];
            if (point->enabled == 0) continue;
            SetKindSixMode(c, point);
            point->Refresh();
        }
    // Unlike kind 6, only the first point of kind 7 is refreshed, and its enabled flag alone
    // decides that.
    if (kindSevenSwitch != 0 && c->pointSet.counts[7] > 0 && c->pointSet.points[7][0]->enabled != 0)
        c->pointSet.points[7][0]->Refresh();
    static constexpr int32_t kSixProcessors[] = {1};
    static constexpr int32_t kSevenProcessors[] = {2, 3};
    // The query passes follow the refreshes above, so points and processors see the refreshed
    // state. The processor numbers follow the split given at pointProcessors.
    if (kindSixSwitch != 0) QueryPass(c, 6, 32, kSixProcessors, 1);
    if (kindSevenSwitch != 0) QueryPass(c, 7, 64, kSevenProcessors, 2);
}

// The point is asked last and only while engaged; a recent request or a fast carrier settles the
// answer without it.
bool CharacterComponent16::IsContinuing(const CharacterComponent16* c) {
    return IsRequestRecent(c) || (c->owner != nullptr && CharacterVariantB::IsFast(c->owner)) ||
           (IsEngaged(c) && c->activePoint != nullptr && c->activePoint->WantsToContinue());
}

bool CharacterComponent16::IsOwnerStateListed(const CharacterComponent16* c) {
    if (c->owner == nullptr) return false;
    // This looks at the active state of the first graph, while EarliestListedClip searches the
    // second one, so the two can differ in the same frame.
    const AnimGraph* graph = AnimationComponent::GetGraph(Entity::GetAnimationComponent(c->owner));
    return IsListedClip(AnimGraph::GetActiveStateId(graph));
}

bool CharacterComponent16::ForwardQuery(const CharacterComponent16* c, int32_t a) {
    // The engaged flags and activePoint are separate fields, so both are tested before the point
    // is called.
    return IsEngaged(c) && c->activePoint != nullptr && c->activePoint->Query(a);
}

bool CharacterComponent16::ForwardWantsToContinue(const CharacterComponent16* c) {
    return IsEngaged(c) && c->activePoint != nullptr && c->activePoint->WantsToContinue();
}
