#pragma once

// The use-object task: walks the character to a usable world object (kind 2), uses it for a
// time through the character's object use and steps away again. A stop message cuts the use
// short; a release message ends a use that has no time limit.

#include <cstddef>
#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/entity_targets.h"
#include "tasks/controller_request.h"
#include "tasks/state_task.h"

class Character;

struct TaskF192Params {
    static constexpr uint64_t kTypeId = 0xf192cc218694ae19;
    uint64_t type = kTypeId;
    uint32_t object = ObjectId::kNone;
    uint64_t linkedEntityId = 0;
    int32_t moveMode = 0;
    uint64_t groupStateHash = 0;
    ControllerRequest controllerRequest;
    GameTime useDuration = 0;  // 0 or below: the object's own duration
    // The object's id, and its linked entity from its configuration.
    static TaskF192Params* Init(TaskF192Params* params, uint32_t object = ObjectId::kNone,
                                int32_t moveMode = 0);
    // The nearest kind-2 object among the engine's spatial query around `point` (at most
    // kNearestQueryCount results); a character with state bit 1 uses it until released.
    static TaskF192Params* InitNearest(TaskF192Params* params, const WorldEntity* character,
                                       const Vec4& point, float radius, int32_t moveMode);
    static constexpr int32_t kNearestQueryCount = 128;
    static constexpr uint8_t kUsableKind = 2;
    // The entity state bit (bit 1) under which a use lasts until it is released.
    static constexpr uint8_t kReleaseOnlyState = 1u << 1;
    // The configuration key of the entity told when the character steps away.
    static constexpr uint64_t kLinkedEntityKey = 0xaf4b74f5c561e389;
};

// A use duration with no time limit: the use lasts until it is released.
inline constexpr GameTime UseUntilReleased = NeverStamp;

class TaskF192 : public StateTask {
public:
    static constexpr uint64_t kTypeId = TaskF192Params::kTypeId;
    // Results.
    static constexpr uint64_t kObjectMissing = 0x8d4f019e78f680cb;
    static constexpr uint64_t kApproachFailed = 0x331a5c1f97d5aef3;
    static constexpr uint64_t kNotUsable = 0x7a0ba2755480359f;
    static constexpr uint64_t kObjectFlagged = 0xa9e75abf2223ea3;
    // Messages.
    static constexpr uint64_t kStopMessage = 0x5f8dcdf58fde240d;
    static constexpr uint64_t kReleaseMessage = 0x8375a0b64bed6bdb;
    // Slot 2's controller: this request type asks for the look at the object instead.
    static constexpr int32_t kControllerSlot = 2;
    static constexpr uint64_t kLookAtObjectRequest = 0x669b18c6d2d9c95b;
    static constexpr uint64_t kLookController = 0x91dad8e488ad7ddd;
    // The object flags (bits 0 and 3) that end a use.
    static constexpr uint32_t kEndingFlags = 0x09;
    // The approach's floatSettingD.
    static constexpr float kApproachFloatD = 0.5f;
    static constexpr float StopBlend = 0.2f;

    explicit TaskF192(const TaskF192Params* record);
    static TaskNode* Create(const void* params, void* memory);
    static const TaskTypeDescriptor* StaticType();

    void OnStart() override;
    void OnEnd() override;
    void OnMessage(NamedMessage* message) override;
    size_t GetStateBlockSize() const override;
    void EnterApproachState();
    void EnterUseState();
    void EnterLeaveState();
    void EnterDoneState();

    // The object while its id resolves to a kind-2 object, else null.
    EngineObject* GetObject() const;
    // Puts a look at the object's position into the slot (both banks) when admitted.
    void ApplyObjectController(int32_t slot);
    Character* OwnerCharacter() const;

    TaskF192Params params;
    GameTime remainingUse = 0;
    EntityHandle linkedEntity;
    uint8_t stopRequested = 0;
    uint8_t releaseRequested = 0;
};
