/*
 * Answers the sub-queries that reach an occupant inside kQueryMessage, and decides whether it may
 * leave its seat now. HandleMessage reads the sub-query key from the first argument and either
 * changes the component or writes message->result before it returns. Several cases store fields
 * that act later, when the component's Update reads them: the fast-flag suppression, the hold
 * countdown and the pose override. Sub-queries with no case leave the message without a reply.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/animation/animation.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "entities/types/occupant_component.h"

namespace {

constexpr HeapTag kReplyTag = {18, 0};
constexpr uint64_t kPhaseStateA = 0xd7a3edaf36614e3c;
constexpr uint64_t kPhaseStateB = 0xd293294766425a18;
constexpr uint64_t kPoseChoiceState = 0x83a55d5eb7f55794;
constexpr uint64_t kPoseState = 0xc471e78bcdd8a734;
// Below this difference the forwarded phase leaves the play position alone.
constexpr float kPhaseDeadZone = 0.05f;
constexpr float kDefaultHoldTime = 0.0f;

// The clip keys during which the occupant may not leave.
constexpr uint64_t kNoLeaveClips[36] = {
    0x34e8cecbdb77bad0, 0x34e8cfcbdb77bc83, 0x34e8d1cbdb77bfe9, 0x66259983ca634d54, 0x66259a83ca634f07,
    0x66259b83ca6350ba, 0x669ee8c4194f2fdc, 0x669ee9c4194f318f, 0x669eeac4194f3342, 0x8820c65f751a7370,
    0x8820c75f751a7523, 0x8820c85f751a76d6, 0x920a2cd7f2d4ef23, 0x920a2dd7f2d4f0d6, 0x920a2ed7f2d4f289,
    0xa8584b433b217ea7, 0xa8584c433b21805a, 0xa8584d433b21820d, 0xac841998d944d3ac, 0xac841a98d944d55f,
    0xac841b98d944d712, 0xba50d68f74f42910, 0xba50d78f74f42ac3, 0xba50d98f74f42e29, 0xbe3e271325eb3ccf,
    0xbe3e281325eb3e82, 0xbe3e291325eb4035, 0xcd978a5504ba0734, 0xcd978b5504ba08e7, 0xcd978c5504ba0a9a,
    0xf094c92f20d93187, 0xf094ca2f20d9333a, 0xf094cb2f20d934ed, 0xf559635aac48a290, 0xf559655aac48a5f6,
    0xf559665aac48a7a9};

AnimGraph* GraphOf(const WorldEntity* owner) {
    return AnimationComponent::GetGraph(Entity::GetAnimationComponent(owner));
}

// The engine's exit test: the side source plays no clip, so nothing holds the occupant.
bool ExitTestPasses(const AnimSideSource* source) {
    // A null source fails the test, so an owner without a side source gets no permission to leave
    // from here.
    return source != nullptr && AnimSideSource::GetClipKey(source) == 0;
}

}  // namespace

void OccupantComponent::HandleMessage(NamedMessage* message) {
    if (message->id != kQueryMessage) return;
    uint64_t sub = 0;
    // The key starts at 0 and no case matches 0, so a message without a usable first argument ends
    // in the default branch.
    EventArg::GetInt(message->Arg(0), &sub, 0);
    AnimGraph* graph = GraphOf(owner);
    AnimSideSource* source = AnimGraph::GetSideSource(graph);
    switch (sub) {
        case 0x260eaaba44d3675:
            Cancel();
            return;
        case 0x83b0a244831e996: {
            const float phase = message->Arg(1).GetFloat();
            // The phase is stored even when the checks below leave the play position alone.
            // ForwardAnimPhase on another occupant sends this sub-query with its own play position
            // as the second argument.
            GetAnimParameters()->phase = phase;
            const uint64_t state = AnimSideSource::GetStateName(source);
            if (source == nullptr || (state != kPhaseStateA && state != kPhaseStateB)) return;
            const float d = phase - source->playPosition;
            if (std::fabs(d) <= kPhaseDeadZone) return;
            const EntityClock* clock = owner->clock != nullptr ? owner->clock : GetEntityClock();
            // The correction is limited to the seconds elapsed this frame. At position 0.2 with a
            // forwarded phase of 0.5 and a step of 0.016, the position moves to 0.216. The floor
            // of zero keeps the clamp's lower bound from exceeding its upper one, which std::clamp
            // does not allow.
            const float e = std::max(0.0f, static_cast<float>(TimeToSeconds(clock->elapsed)));
            source->playPosition += std::clamp(d, -e, e);
            return;
        }
        case 0x11fe8a1e79759f97: {
            // The reply points to a heap block because a local would be gone once this call
            // returns. If the allocation fails, the reply carries a null pointer.
            auto* vector = static_cast<Vec4*>(MemAllocTagged(sizeof(Vec4), &kReplyTag));
            if (vector != nullptr) *vector = GetSeatLoad();
            message->result = TypedValue::MakePointer(vector, ValueTag::Vector);
            return;
        }
        case 0x2366d0ee7dbe17ce: {
            const float time = EventArg::GetFloat(message->Arg(1), kDefaultHoldTime);
            const float blend = EventArg::GetFloat(message->Arg(2), 0.0f);
            // A negative time or a side source without a clip drops the request before the slot is
            // touched.
            if (time < 0.0f || AnimSideSource::GetClipKey(source) == 0) return;
            AnimRequestSlot::Bind(&animSlotA, Entity::GetAnimationComponent(owner));
            if (AnimRequestSlot::Play(&animSlotA, AnimGraph::GetActiveStateId(graph), 0, blend)) {
                // The slot takes over the clip the side source is playing and the requested time,
                // but just after a successful Play; a refused one keeps the old values.
                animSlotA.clip = AnimSideSource::GetClipKey(source);
                animSlotA.phase = time;
            }
            return;
        }
        case 0x4209386ce4c82533:
            message->result = TypedValue::MakeBool(GetSeatCapability(0) != 0);
            return;
        case 0x45861b3ed2efd82f:
            message->result = TypedValue::MakeBool(GetSeatCapability(1) != 0);
            return;
        case 0x6b3413a8f00076d6: {
            auto* mode = static_cast<int32_t*>(MemAllocTagged(sizeof(int32_t), &kReplyTag));
            if (mode != nullptr) *mode = GetMode();
            message->result = TypedValue::MakePointer(mode, ValueTag::Record);
            return;
        }
        case 0x7c448ade43ec039d: {
            const auto* text = static_cast<const char*>(message->Arg(1).GetPointer());
            // Null text empties the override. strncpy writes no terminator when the text fills the
            // space, hence the explicit one below.
            std::strncpy(labelOverride, text != nullptr ? text : "", sizeof(labelOverride) - 1);
            labelOverride[sizeof(labelOverride) - 1] = '\0';
            UpdateAnimSet();
            return;
        }
        case 0x93bc0fc6c692ad76:
            // Until this time has passed, Update does not want the fast flag, whatever the
            // carrier's motion.
            suppressUntil = NowOf(owner) + kSuppressTime;
            return;
        case 0xb30f502d14ac8236:
            message->result = TypedValue::MakeHandle(announcedTarget);
            return;
        case 0xc13dbc0d58b90642:
            // Update lowers this once per carrier update, so the hold lasts two of them. A message
            // without the second argument also clears holdForced.
            holdCountdown = 2;
            holdForced = 0;
            if (message->argCount >= 2) holdForced = EventArg::GetBool(message->Arg(1), false) ? 1 : 0;
            return;
        case 0xc783dfe4c05793c3:
            message->result = TypedValue::MakeBool(MayLeaveNow());
            return;
        case 0xdd40269c8a2f28b7: {
            const auto* record = static_cast<const OccupantPoseRecord*>(message->Arg(1).GetRecord());
            if (record == nullptr) return;
            // The old name is read before the record overwrites it. A record with the same name
            // still replaces the stored values but does not restart the state, and one with a zero
            // name removes the override.
            const uint64_t previous = poseOverride.firstName;
            poseOverride = *record;
            if (record->firstName == 0 || record->firstName == previous) return;
            ApplyPoseOverride();
            if (graph != nullptr)
                AnimGraph::RequestState(graph, record->choice != 0 ? kPoseChoiceState : kPoseState, 0.0f,
                                        0.0f, 0);
            return;
        }
        case 0xeddcfafd89198696: {
            EntityHandle asked;
            EventArg::GetHandle(message->Arg(1), &asked);
            // Once the target is gone, the question is answered against the previous one. The
            // answer is true just while an entry request is active.
            const EntityHandle& compared = IsTargetLive() ? target : previousTarget;
            message->result =
                TypedValue::MakeBool(asked == compared && AnimRequestSlot::HasActive(&entrySlot));
            return;
        }
        case 0xffc82743aae8550b:
            message->result = TypedValue::MakeBool(GetMode() == 1);
            return;
        case 0xffd1e8f7f0dedbc6: {
            const WorldEntity* live = target.Resolve();
            message->result = TypedValue::MakeKey(live != nullptr ? live->scriptId : 0);
            return;
        }
        default:
            return;
    }
}

// The tests run in a fixed order: the delay since targetTime, then the blocking clips, then
// capability 9, then the engine's exit test. Capability 9 therefore lets the occupant leave during
// any clip outside the list, but does not override the list or the delay.
bool OccupantComponent::MayLeaveNow() const {
    if (NowOf(owner) - targetTime < kLeaveDelay) return false;
    const AnimSideSource* source = AnimGraph::GetSideSource(GraphOf(owner));
    const uint64_t clip = AnimSideSource::GetClipKey(source);
    if (source != nullptr &&
        std::find(std::begin(kNoLeaveClips), std::end(kNoLeaveClips), clip) != std::end(kNoLeaveClips))
        return false;
    if (GetSeatCapability(9) != 0) return true;
    return ExitTestPasses(source);
}
