#pragma once

// A character's two banks of eight controller slots. Each slot holds at most one controller,
// built in the slot's own storage from a request, until its end time passes; every frame the
// slots are ticked, expired ones return to the default controller, and per bank the highest
// slot whose controller gives an output wins. Both winners go to the character.

#include <cstddef>
#include <cstdint>
#include <source_location>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "tasks/controller_request.h"

class SlotController;

// The duration every reset and every expiry replacement uses: the default controller stays.
constexpr float kDefaultControllerDuration = 0.0f;
// The settings record the controllers read unless the slots name another.
constexpr uint64_t kDefaultControllerSettingsId = 0xe543a4ed62a45681;
constexpr uint64_t kControllerSettingsNamespace = 0x89c3b07b545891f;

struct ControllerSlot {
    alignas(32) unsigned char storage[kControllerStorageSize];
    uint64_t type = 0;  // 0: no controller in the storage
    GameTime endTime = NeverExpires;

    ControllerSlot() = default;
    // The controller is destroyed with the slot.
    ~ControllerSlot();
    ControllerSlot(const ControllerSlot&) = delete;
    ControllerSlot& operator=(const ControllerSlot&) = delete;

    // Exits and replaces the controller (also one of the same type) and restarts the end
    // time: now + duration for a positive duration, else never. A type the registry cannot
    // build in the storage is a failed check.
    static void Activate(ControllerSlot* slot, const ControllerRequest& request, const EntityHandle& owner,
                         float duration, std::source_location loc = std::source_location::current());
    // False when the slot has expired at the owner's time; otherwise updates its controller.
    static bool Tick(ControllerSlot* slot, const EntityHandle& owner);
    static bool IsExpired(const ControllerSlot* slot, GameTime now) {
        return slot->endTime != NeverExpires && now > slot->endTime;
    }
    static SlotController* GetController(const ControllerSlot* slot);
    static void Relocate(ControllerSlot* slot, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    static void ReplaceHandle(ControllerSlot* slot, const EntityHandle& oldHandle,
                              const EntityHandle& newHandle);
};

struct ControllerSlotB : ControllerSlot {
    static constexpr uint8_t kFollowsBankA = 0x01;

    uint8_t flags = 0;

    bool FollowsBankA() const { return (flags & kFollowsBankA) != 0; }
    static void SetFollowsBankA(ControllerSlotB* slot, bool follow);
    static void ActivateWithFlag(ControllerSlotB* slot, const ControllerRequest& request,
                                 const EntityHandle& owner, float duration, bool follow,
                                 std::source_location loc = std::source_location::current());
};

class ControllerSlots {
public:
    static constexpr int32_t kSlotCount = 8;
    static constexpr uint8_t kApplyFlag = 0x01;

    // A new object from the current heap, zero-filled and constructed; null when memory ran out.
    static ControllerSlots* Create();
    static void Release(ControllerSlots* slots);

    static void Init(ControllerSlots* slots, const EntityHandle& owner);
    static void SetApplyFlag(ControllerSlots* slots, bool flag);
    static bool GetApplyFlag(const ControllerSlots* slots) { return (slots->flags & kApplyFlag) != 0; }

    static void ActivateBankA(ControllerSlots* slots, int32_t index, const ControllerRequest& request,
                              float duration, std::source_location loc = std::source_location::current());
    static void ActivateBankB(ControllerSlots* slots, int32_t index, const ControllerRequest& request,
                              float duration, bool follow,
                              std::source_location loc = std::source_location::current());
    // Bank A, then bank B following bank A.
    static void ActivateInBothBanks(ControllerSlots* slots, int32_t index, const ControllerRequest& request,
                                    float duration,
                                    std::source_location loc = std::source_location::current());
    static void ResetBankA(ControllerSlots* slots, int32_t index,
                           std::source_location loc = std::source_location::current());
    static void ResetBankB(ControllerSlots* slots, int32_t index,
                           std::source_location loc = std::source_location::current());
    static void ResetBothBanks(ControllerSlots* slots, int32_t index,
                               std::source_location loc = std::source_location::current());

    // Once a frame, while the character may act.
    static void Update(ControllerSlots* slots);

    static uint64_t* GetCurrentType(const ControllerSlots* slots, uint64_t* out);
    static uint64_t* GetCurrentTypeB(const ControllerSlots* slots, uint64_t* out);
    static SlotController* GetCurrentController(const ControllerSlots* slots);
    static SlotController* GetCurrentControllerB(const ControllerSlots* slots);
    static GameTime* GetOwnerTime(const ControllerSlots* slots, GameTime* out);
    // The settings record the controllers read (see kDefaultControllerSettingsId); may be null.
    static void* GetSettingsRecord(const ControllerSlots* slots);

    static void Relocate(ControllerSlots* slots, ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    static void ReplaceHandle(ControllerSlots* slots, const EntityHandle& oldHandle,
                              const EntityHandle& newHandle);

    // A point p in the owner's frame pulled toward a point ahead of the owner when it lies near
    // the owner's head, so the character never looks at itself.
    static Vec4* BlendNearOwner(Vec4* out, const Vec4& p);

    EntityHandle owner;
    uint64_t settingsId = 0;
    int32_t bankBWinner = 0;
    int32_t bankAWinner = 0;
    ControllerOutput bankBOutput;
    ControllerOutput bankAOutput;
    ControllerSlot bankA[kSlotCount];
    ControllerSlotB bankB[kSlotCount];
    uint8_t flags = 0;
};
