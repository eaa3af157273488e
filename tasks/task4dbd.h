#pragma once

// The follow-object task: binds a follow target to a world object and walks the character to
// it with a move-to sub-task built from the record's movement settings. It completes when the
// locomotion stops while the follow target is no longer the character's current target, and
// fails when the move ends otherwise.

#include <cstddef>
#include <cstdint>

#include "engine/navigation/move_settings.h"
#include "engine/navigation/object_follow_target.h"
#include "engine/world/entity_targets.h"
#include "engine/world/location_ref.h"
#include "tasks/move_to_task.h"
#include "tasks/state_task.h"

class Character;

struct Task4DBDParams {
    static constexpr uint64_t kTypeId = 0x4dbd38d0af826c2e;
    uint64_t type = kTypeId;
    MoveSettings settings;
    uint32_t objectId = ObjectId::kNone;
    LocationRef targetLocation;
    float limitA = -1.0f;
    uint32_t flags = 0;  // bit 1: the character follows its animation to the object
    static Task4DBDParams* Init(Task4DBDParams* params);
};

class Task4DBD : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task4DBDParams::kTypeId;
    // Results.
    static constexpr uint64_t kObjectGone = 0x46f50acc1a7a1388;
    static constexpr uint64_t kTargetInvalid = 0x4de49fa13e17587a;
    static constexpr uint64_t kMoveEnded = 0xa1115a5505de89e9;
    // The slot-13 item kind whose showing and going the task notes.
    static constexpr uint64_t kWatchedItemKind = 0x112e5f48b23f7920;
    // The distance answered while there is no valid follow target.
    static constexpr float kNoTargetDistance = 1.0e6f;
    static constexpr uint8_t kItemShown = 0x01;
    static constexpr uint8_t kItemGone = 0x02;

    explicit Task4DBD(const Task4DBDParams* record);
    ~Task4DBD() override;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void StartRunner() override;
    void OnStart() override;
    void OnEnd() override;
    void Update() override;
    void Relocate(ptrdiff_t delta, const void* low, const void* high) override;
    size_t GetStateBlockSize() const override;
    void EnterFollowState();

    void SetMoveMode(int32_t mode);
    void SetIntSettingB(int32_t value);
    static float GetFollowTargetDistance(const Task4DBD* node);
    static bool IsFollowTargetCurrent(const Task4DBD* node);
    static ObjectFollowTarget* SetTargetLocation(Task4DBD* node, const LocationRef& location);
    static bool ItemGone(const Task4DBD* node) { return (node->itemFlags & kItemGone) != 0; }
    static bool GetFlag1(const Task4DBD* node) { return (node->params.flags & 0x2u) != 0; }

    Character* OwnerCharacter() const;
    // The running move-to sub-task, or null.
    MoveToTask* MoveSubTask() const;

    Task4DBDParams params;  // the record as pushed
    MoveToTaskParams move;
    ObjectFollowTarget* followTarget = nullptr;
    uint8_t itemFlags = 0;
};
