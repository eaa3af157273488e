#pragma once

// The linked-item action task: a prepare phase that starts the action on the character's
// equip object, then a release phase that spawns the linked item object, releases it toward
// the linked point and waits for the release to end. Its record's linked point follows a
// linked entity's snapshot while the point is not frozen.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "tasks/state_task.h"

class Character;

struct Task51FAParams {
    static constexpr uint64_t kTypeId = 0x51faf47de841adef;
    uint64_t type = kTypeId;
    uint64_t itemKey = 0;    // picks the animation set; handed to the item spawn
    uint64_t itemValue = 0;  // handed to the item spawn
    // From here to `point`: the linked point's record.
    float pointParam = 0.0f;     // interpolation parameter of the linked point
    uint8_t notifyTarget = 0;    // announced; the end also clears the tracker's target record
    uint8_t extraNotice = 0;     // announced; a second notice and more scheduled notices
    uint8_t alreadySpawned = 0;  // the item object exists: start with the release
    uint8_t fourthFlag = 0;
    // While non-zero the point stays where it is; its low byte is the target's point mode
    // (1: the record names a point, 0: the linked entity).
    uint64_t pointFrozen = 0;
    EntityHandle linkedEntity;
    float pointLift = 0.0f;  // added to the point's height
    uint8_t endFlag = 0;
    Vec4 point{};

    // Every field cleared; the type set.
    static Task51FAParams* Init(Task51FAParams* params) {
        *params = Task51FAParams{};
        return params;
    }
    // Copies a tracker's target spec, field by field.
    template <typename Spec>
    static void FromSpec(Task51FAParams* params, const Spec& spec) {
        params->itemKey = spec.values[0];
        params->itemValue = spec.values[1];
        params->pointParam = spec.value;
        params->notifyTarget = spec.bytes[0];
        params->extraNotice = spec.bytes[1];
        params->alreadySpawned = spec.bytes[2];
        params->fourthFlag = spec.bytes[3];
        params->pointFrozen = spec.pointMode;
        params->linkedEntity = spec.entity;
        params->pointLift = spec.secondValue;
        params->endFlag = spec.flag;
        params->point = spec.point;
    }
};

namespace LinkedPoint {
// Moves the record's point along its linked entity's snapshot; nothing while the point is
// frozen or the entity is gone.
void Update(Task51FAParams* record);
}  // namespace LinkedPoint

class Task51FA : public StateTask {
public:
    static constexpr uint64_t kTypeId = Task51FAParams::kTypeId;
    // Why the task ended without success.
    static constexpr uint64_t kActionBlocked = 0xa5bc226742558d67;
    static constexpr uint64_t kPrepareNotStarted = 0x5c1c2a248f7ccdc8;
    static constexpr uint64_t kReleaseNotStarted = 0x15ff8bd50d32bf8c;
    // The event the announcement raises, and its keys.
    static constexpr uint64_t kAnnounceEvent = 0x1eceebf96ae51d47;
    static constexpr uint64_t kCharacterKey = 0xfbf1ac4d96ebd022;
    static constexpr uint64_t kLinkedKey = 0x16f3e46051eee3e8;
    static constexpr uint64_t kNotifyKey = 0x893f76db4704525b;
    static constexpr uint64_t kExtraKey = 0x1e634a50f269cd5d;
    // Each phase lasts at least this long.
    static constexpr GameTime kLeastPhase = 0x300000000;
    // The animation set slot the item's set goes into.
    static constexpr int32_t kItemSetSlot = 1;

    explicit Task51FA(const Task51FAParams* record);
    ~Task51FA() override = default;
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void Update() override;
    void OnEnd() override;
    void StartRunner() override;
    size_t GetStateBlockSize() const override;
    void EnterInitialState() override;
    void EnterPrepareState();
    void EnterReleaseState();

    Character* OwnerCharacter() const;
    // The name of the animation set for the item key: one of four known sets, else the default.
    static uint64_t AnimationSetFor(uint64_t itemKey);
    // Whether the phase's action is still going: the linked component's with a target, else
    // the item action's.
    bool IsActionBusy(const Character* character) const;

    static bool IsSpawned(const Task51FA* node) { return node->spawned != 0; }
    static void EnsureSpawned(Task51FA* node);
    static bool IsAnnounced(const Task51FA* node) { return node->announced != 0; }
    static void Announce(Task51FA* node);
    // The release: once, the release flag is set and the release event raised with the
    // character's script id.
    static constexpr uint64_t kReleaseEvent = 0x6d1e0c58b2a7f394;
    static bool IsReleased(const Task51FA* node) { return node->released != 0; }
    static void Release(Task51FA* node);

    Task51FAParams params;
    uint8_t spawned = 0;
    uint8_t announced = 0;
    uint8_t hasTarget = 0;
    uint8_t released = 0;
};
