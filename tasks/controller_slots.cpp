/*
 * Runs two banks of slots, each holding at most one controller built in place, and reduces them to
 * one winning output per bank. Requests enter through the Activate and Reset calls, which build a
 * controller by type inside the slot; Update then ticks or replaces the controllers, searches each
 * bank from the highest index down, passes both outputs to the character and stores them for the
 * getters. A bank B slot can follow bank A, taking its output from the slot of the same index
 * there. Init has to come before activation, because the owner supplies the clock and the handle
 * given to Attach.
 */
#include "tasks/controller_slots.h"

#include <cmath>
#include <cstring>
#include <new>

#include "character/character_fwd.h"
#include "engine/core/assert.h"
#include "engine/data/named_records.h"
#include "engine/memory/memory.h"
#include "engine/world/entity_now.h"
#include "targeting/look/slot_controller.h"
#include "tasks/character_reads.h"

namespace {

GameTime OwnerNow(const EntityHandle& owner) {
    return NowOf(owner.Resolve());
}

ControllerRequest DefaultRequest() {
    return ControllerRequest{};
}

// v rotated by q (x, y, z, w): v + 2w(q x v) + 2 q x (q x v).
Vec4 Rotate(const Quat& q, const Vec4& v) {
    Transform t;
    t.rotation = q;
    return Transform::Rotate(&t, v);
}

// This equals the inverse only for a unit quaternion, which Update relies on when it moves points
// into the owner's frame.
Quat Conjugate(const Quat& q) {
    return Quat{-q.x, -q.y, -q.z, q.w};
}

// The blend's constants: points nearer the owner's head than R are pulled toward a point two
// units ahead of it; the height lane keeps the target's own value.
constexpr float kBlendRadius = 1.0f;
constexpr float kBlendUpper = 1.0f;
constexpr Vec4 kHeadOffset{0.0f, 1.7f, 0.0f, 0.0f};  // g
constexpr Vec4 kHeadScale{1.0f, 1.0f, 1.0f, 0.0f};   // k
constexpr float kAheadDistance = 2.0f;

}  // namespace

// ---- one slot ----

ControllerSlot::~ControllerSlot() {
    // Unlike Activate, this destroys the controller without calling Exit first.
    if (SlotController* controller = GetController(this)) controller->~SlotController();
    type = 0;
}

// A nonzero type is the only sign that a live controller occupies the storage, so type must change
// together with the object. The cast also needs the SlotController to begin at the first storage
// byte.
SlotController* ControllerSlot::GetController(const ControllerSlot* slot) {
    if (slot->type == 0) return nullptr;
    return std::launder(reinterpret_cast<SlotController*>(const_cast<unsigned char*>(slot->storage)));
}

void ControllerSlot::Activate(ControllerSlot* slot, const ControllerRequest& request,
                              const EntityHandle& owner, float duration, std::source_location loc) {
    // Read before the old controller goes: the request may live inside it.
    const ControllerRequest copy = request;
    if (SlotController* old = GetController(slot)) {
        old->Exit();
        old->~SlotController();
        // Marks the slot empty before the build, so that a failed build leaves no type pointing at
        // a destroyed controller.
        slot->type = 0;
    }
    // The pointer leads into the local copy, which is gone when this function returns; a
    // controller has to copy whatever parameters it keeps.
    void* params = copy.hasParams != 0 ? const_cast<uint8_t*>(copy.params) : nullptr;
    void* made = TypeRegistry::Create(copy.type, params, slot->storage, sizeof(slot->storage));
    if (!Check(made == slot->storage, "made == slot->storage", "controller type cannot be built in a slot",
               loc)) {
        // The slot stays empty and keeps its previous end time; if that time is finite, Update
        // installs the default controller once it passes.
        return;
    }
    slot->type = copy.type;
    GetController(slot)->Attach(owner);
    // A duration of 2 seconds ends at the owner's present time plus 2 seconds in ticks, and the
    // slot still runs on that exact tick because IsExpired tests with greater-than. Zero or a
    // negative duration means no end.
    slot->endTime = duration > 0.0f ? OwnerNow(owner) + SecondsToClockTicks(duration) : NeverExpires;
}

// An expired slot is only reported here, not replaced. An empty slot that has not expired returns
// true.
bool ControllerSlot::Tick(ControllerSlot* slot, const EntityHandle& owner) {
    if (IsExpired(slot, OwnerNow(owner))) return false;
    if (SlotController* controller = GetController(slot)) controller->Update();
    return true;
}

void ControllerSlot::Relocate(ControllerSlot* slot, ptrdiff_t delta, const void* oldBegin,
                              const void* oldEnd) {
    if (SlotController* controller = GetController(slot)) controller->Relocate(delta, oldBegin, oldEnd);
}

void ControllerSlot::ReplaceHandle(ControllerSlot* slot, const EntityHandle& oldHandle,
                                   const EntityHandle& newHandle) {
    if (SlotController* controller = GetController(slot)) controller->ReplaceHandle(oldHandle, newHandle);
}

void ControllerSlotB::SetFollowsBankA(ControllerSlotB* slot, bool follow) {
    slot->flags = static_cast<uint8_t>(follow ? slot->flags | kFollowsBankA : slot->flags & ~kFollowsBankA);
}

void ControllerSlotB::ActivateWithFlag(ControllerSlotB* slot, const ControllerRequest& request,
                                       const EntityHandle& owner, float duration, bool follow,
                                       std::source_location loc) {
    ControllerSlot::Activate(slot, request, owner, duration, loc);
    // The flag is set even when the build failed, since following depends on bank A's controller
    // and not on this slot's own.
    SetFollowsBankA(slot, follow);
}

// ---- the two banks ----

ControllerSlots* ControllerSlots::Create() {
    // The alignment matches the slots' storage, and Release must free with the same size and
    // alignment.
    void* block = MemAllocAligned(sizeof(ControllerSlots), 32);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(ControllerSlots));
    return new (block) ControllerSlots;
}

void ControllerSlots::Release(ControllerSlots* slots) {
    if (slots == nullptr) return;
    slots->~ControllerSlots();
    MemFreeAligned(slots, sizeof(ControllerSlots), 32);
}

// Slots and stored outputs are left alone. Until Update finds a winner, the current-type and
// current-controller getters read slot 0, which may be empty.
void ControllerSlots::Init(ControllerSlots* slots, const EntityHandle& owner) {
    slots->owner = owner;
    slots->flags = static_cast<uint8_t>(slots->flags & ~kApplyFlag);
    slots->settingsId = kDefaultControllerSettingsId;
    slots->bankAWinner = 0;
    slots->bankBWinner = 0;
}

void ControllerSlots::SetApplyFlag(ControllerSlots* slots, bool flag) {
    slots->flags = static_cast<uint8_t>(flag ? slots->flags | kApplyFlag : slots->flags & ~kApplyFlag);
}

void ControllerSlots::ActivateBankA(ControllerSlots* slots, int32_t index, const ControllerRequest& request,
                                    float duration, std::source_location loc) {
    if (!Check(index >= 0 && index < kSlotCount, "index < kSlotCount", "controller slot index", loc)) return;
    ControllerSlot::Activate(&slots->bankA[index], request, slots->owner, duration, loc);
}

void ControllerSlots::ActivateBankB(ControllerSlots* slots, int32_t index, const ControllerRequest& request,
                                    float duration, bool follow, std::source_location loc) {
    if (!Check(index >= 0 && index < kSlotCount, "index < kSlotCount", "controller slot index", loc)) return;
    ControllerSlotB::ActivateWithFlag(&slots->bankB[index], request, slots->owner, duration, follow, loc);
}

// Builds two separate controllers from one request. Both are updated each frame, but while bank B
// follows, only bank A's is asked for output.
void ControllerSlots::ActivateInBothBanks(ControllerSlots* slots, int32_t index,
                                          const ControllerRequest& request, float duration,
                                          std::source_location loc) {
    ActivateBankA(slots, index, request, duration, loc);
    ActivateBankB(slots, index, request, duration, true, loc);
}

void ControllerSlots::ResetBankA(ControllerSlots* slots, int32_t index, std::source_location loc) {
    ActivateBankA(slots, index, DefaultRequest(), kDefaultControllerDuration, loc);
}

void ControllerSlots::ResetBankB(ControllerSlots* slots, int32_t index, std::source_location loc) {
    // Passing false also ends any following, so the slot answers with its own default controller
    // again.
    ActivateBankB(slots, index, DefaultRequest(), kDefaultControllerDuration, false, loc);
}

void ControllerSlots::ResetBothBanks(ControllerSlots* slots, int32_t index, std::source_location loc) {
    ResetBankB(slots, index, loc);
    ResetBankA(slots, index, loc);
}

uint64_t* ControllerSlots::GetCurrentType(const ControllerSlots* slots, uint64_t* out) {
    *out = slots->bankA[slots->bankAWinner].type;
    return out;
}

// Reads bank B's own slot, even when it follows and the winning output came from bank A's
// controller.
uint64_t* ControllerSlots::GetCurrentTypeB(const ControllerSlots* slots, uint64_t* out) {
    *out = slots->bankB[slots->bankBWinner].type;
    return out;
}

SlotController* ControllerSlots::GetCurrentController(const ControllerSlots* slots) {
    return ControllerSlot::GetController(&slots->bankA[slots->bankAWinner]);
}

SlotController* ControllerSlots::GetCurrentControllerB(const ControllerSlots* slots) {
    return ControllerSlot::GetController(&slots->bankB[slots->bankBWinner]);
}

GameTime* ControllerSlots::GetOwnerTime(const ControllerSlots* slots, GameTime* out) {
    *out = OwnerNow(slots->owner);
    return out;
}

void* ControllerSlots::GetSettingsRecord(const ControllerSlots* slots) {
    NamedEntry entry{};
    // An id of zero and an id that is not registered both fall back to the default record; null
    // means that one is missing too.
    if (slots->settingsId != 0 &&
        NameRegistry::FindNamed(kControllerSettingsNamespace, slots->settingsId, &entry))
        return entry.record;
    if (NameRegistry::FindNamed(kControllerSettingsNamespace, kDefaultControllerSettingsId, &entry))
        return entry.record;
    return nullptr;
}

void ControllerSlots::Relocate(ControllerSlots* slots, ptrdiff_t delta, const void* oldBegin,
                               const void* oldEnd) {
    for (int32_t i = 0; i < kSlotCount; ++i) {
        ControllerSlot::Relocate(&slots->bankB[i], delta, oldBegin, oldEnd);
        ControllerSlot::Relocate(&slots->bankA[i], delta, oldBegin, oldEnd);
    }
}

void ControllerSlots::ReplaceHandle(ControllerSlots* slots, const EntityHandle& oldHandle,
                                    const EntityHandle& newHandle) {
    for (int32_t i = kSlotCount - 1; i >= 0; --i)
        ControllerSlot::ReplaceHandle(&slots->bankA[i], oldHandle, newHandle);
    for (int32_t i = kSlotCount - 1; i >= 0; --i) {
        // A following slot is passed over because its output comes from bank A, whose slots were
        // handled in the loop above.
        if (!slots->bankB[i].FollowsBankA())
            ControllerSlot::ReplaceHandle(&slots->bankB[i], oldHandle, newHandle);
    }
}

// Distance is measured from the head point (0, 1.7, 0). For p = (0, 1.2, 0), d is 0.5, ahead is
// (0, 1.2, 2) and t is 0.5, giving (0, 1.2, 1). At d = 1 the pull has faded to nothing, so the
// result does not jump at the radius. Update passes the same vector as out and p, so out must be
// written last.
Vec4* ControllerSlots::BlendNearOwner(Vec4* out, const Vec4& p) {
    // In the owner's frame the owner stands at the origin facing +z.
    const Vec4 centre{kHeadOffset.x * kHeadScale.x, kHeadOffset.y * kHeadScale.y,
                      kHeadOffset.z * kHeadScale.z, 0.0f};
    const Vec4 delta = p - centre;
    const float d = std::sqrt(Dot3(delta, delta));
    if (!(d < kBlendRadius)) {
        *out = p;
        return out;
    }
    Vec4 ahead{centre.x, centre.y, centre.z + kAheadDistance, p.w};
    ahead.y = p.y;  // the lane the blend leaves to the target
    float t = d * (1.0f / kBlendRadius);
    // With the present constants t already lies in 0 to 1; the clamp matters once the radius or
    // the upper limit is changed.
    t = t < 0.0f ? 0.0f : (t > kBlendUpper ? kBlendUpper : t);
    *out = ahead + (p - ahead) * t;
    return out;
}

void ControllerSlots::Update(ControllerSlots* slots) {
    // One time is read for all slots, so controllers with equal end times expire in the same
    // frame.
    const GameTime now = OwnerNow(slots->owner);
    for (int32_t i = 0; i < kSlotCount; ++i) {
        ControllerSlot* a = &slots->bankA[i];
        if (ControllerSlot::IsExpired(a, now)) {
            // The replacement gets no Update this frame, though it is asked for output below. Its
            // zero duration means it never expires, so this happens once and not every frame.
            ControllerSlot::Activate(a, DefaultRequest(), slots->owner, kDefaultControllerDuration);
        } else if (SlotController* controller = ControllerSlot::GetController(a)) {
            controller->Update();
        }
        ControllerSlotB* b = &slots->bankB[i];
        if (ControllerSlot::IsExpired(b, now)) {
            ControllerSlotB::ActivateWithFlag(b, DefaultRequest(), slots->owner, kDefaultControllerDuration,
                                              false);
        } else if (SlotController* controller = ControllerSlot::GetController(b)) {
            controller->Update();
        }
    }
    WorldEntity* ownerEntity = slots->owner.ResolveAndTouch();
    Character* character = CastToCharacter(ownerEntity);

    ControllerOutput outA;
    ControllerOutput outB;
    int32_t winnerA = -1;
    int32_t winnerB = -1;
    // Higher slots take priority, and the banks are decided independently: bank A may win at 5
    // while bank B wins at 6. The search stops once both have a winner.
    for (int32_t j = kSlotCount - 1; j >= 0 && (winnerA < 0 || winnerB < 0); --j) {
        if (winnerA < 0) {
            if (SlotController* controller = ControllerSlot::GetController(&slots->bankA[j])) {
                ControllerOutput candidate;
                controller->GetOutput(&candidate);
                if (candidate.kind != kOutputNone) {
                    outA = candidate;
                    winnerA = j;
                }
            }
        }
        if (winnerB >= 0) continue;
        ControllerOutput candidate;
        const ControllerSlotB* b = &slots->bankB[j];
        // If bank A won at this very index, its output is reused and not requested twice. If bank
        // A won higher up, its slot j was skipped above and is asked here for the first time.
        if (b->FollowsBankA() && winnerA == j) {
            candidate = outA;
        } else if (SlotController* controller =
                       ControllerSlot::GetController(b->FollowsBankA() ? &slots->bankA[j] : b)) {
            controller->GetOutput(&candidate);
        }
        if (candidate.kind != kOutputNone) {
            outB = candidate;
            winnerB = j;
        }
    }
    // This runs before the pull away from the head, so bank A's points are passed as its
    // controller gave them. It also runs when neither bank has an output.
    if (character != nullptr) ApplyControllerOutputsTo(character, outB, outA);

    if (outA.kind != kOutputNone) {
        // This kind carries no point to transform, so it is stored as it came, and the entity's
        // focus point is cleared only under the apply flag.
        if (outA.kind == kOutputLookNowhere) {
            if (GetApplyFlag(slots) && ownerEntity != nullptr) WorldEntity::ClearFocusPoint(ownerEntity);
        } else if (ownerEntity != nullptr) {
            // Into the owner's frame with the inverse rotation, and out again with the rotation.
            const Transform& frame = ownerEntity->transform;
            const Quat inverse = Conjugate(frame.rotation);
            Vec4 local0 = Rotate(inverse, outA.point0 - frame.position);
            Vec4 local1 = Rotate(inverse, outA.point1 - frame.position);
            BlendNearOwner(&local0, local0);
            BlendNearOwner(&local1, local1);
            bool flagged = false;
            if (character != nullptr) TestLookAheadPointsOf(character, &flagged);
            // Only bank A's stored kind changes; the output already passed to the character had
            // the controller's own kind.
            if (flagged) outA.kind = kOutputFlagged;
            outA.point0 = Rotate(frame.rotation, local0) + frame.position;
            outA.point1 = Rotate(frame.rotation, local1) + frame.position;
            outA.point0.w = local0.w;
            outA.point1.w = local1.w;
            // The focus point is given in the owner's frame, after the pull, while the stored
            // output is in world space.
            if (GetApplyFlag(slots)) WorldEntity::SetFocusPoint(ownerEntity, local0);
        }
        // Reached only with an output, so in a silent frame the getters keep reporting the last
        // winner.
        slots->bankAWinner = winnerA;
        slots->bankAOutput = outA;
    }
    // Bank B's points are stored without the pull toward the point ahead.
    if (outB.kind != kOutputNone) {
        slots->bankBWinner = winnerB;
        slots->bankBOutput = outB;
    }
}
