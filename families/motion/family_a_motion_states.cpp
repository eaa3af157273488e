#include "families/motion/family_a_motion_states.h"

#include <cstring>
#include <new>

namespace {

// A state whose decisions are not built yet: it does nothing.
class FamilyAIdleState : public FamilyAMotionState {};

template <typename State>
RunnerState* Create(const StateDescriptor* /*descriptor*/, void* place) {
    return new (place) State();
}

constexpr StateDescriptor kDescriptors[FamilyAMotionStates::kCount] = {
    {&Create<FamilyAStandState>, "FamilyAStandState", FamilyAMotionStates::kStandHash,
     sizeof(FamilyAStandState)},
    {&Create<FamilyAIdleState>, "FamilyAMoveState", FamilyAMotionStates::kMoveHash, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAStartMoveState", FamilyAMotionStates::kStartMoveHash,
     sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAStopMoveState", FamilyAMotionStates::kStopMoveHash,
     sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAHoldState", FamilyAMotionStates::kHoldHash, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAAttachedState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAUseEnterState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAUseState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAUseExitState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAReactionState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyATurnInPlaceState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyATurnToPointState", 0, sizeof(FamilyAIdleState)},
    {&Create<FamilyAIdleState>, "FamilyAPlayClipState", 0, sizeof(FamilyAIdleState)},
};

}  // namespace

void FamilyAStandState::Enter(const void* argument) {
    if (argument != nullptr) std::memcpy(&blend, argument, sizeof(blend));
}

namespace FamilyAMotionStates {

const StateDescriptor* Get(int32_t order) {
    return order >= 0 && order < kCount ? &kDescriptors[order] : nullptr;
}

int32_t OrderOf(const StateDescriptor* descriptor) {
    for (int32_t order = 0; order < kCount; ++order)
        if (descriptor == &kDescriptors[order]) return order;
    return -1;
}

bool IsUseGroup(const StateDescriptor* descriptor) {
    const int32_t order = OrderOf(descriptor);
    return order >= kAttached && order <= kUseExit;
}

}  // namespace FamilyAMotionStates
