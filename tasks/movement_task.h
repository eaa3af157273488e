#pragma once

// The abstract base of the two movement tasks: the setters and getters both offer over their
// movement settings (the record every movement request hands the locomotion) and their facing
// point.

#include <cstdint>

#include "engine/navigation/move_settings.h"
#include "engine/world/transform.h"
#include "tasks/state_task.h"

struct ControllerRequest;

// Bits of the character's locomotion hint flags that movement tasks set.
constexpr uint8_t kHintNotInside = 0x10;
constexpr uint8_t kHintHold = 0x20;
constexpr uint8_t kHintNoFocus = 0x80;

class MovementTask : public StateTask {
public:
    static constexpr uint64_t kTypeId = 0xdf35320bd5e69a43;

    MovementTask() : MovementTask(kTypeId) {}
    explicit MovementTask(uint64_t typeId) : StateTask(typeId) {}
    static const TaskTypeDescriptor* StaticType();

    // Each setter stores a value that differs and then marks the task changed.
    virtual void SetMoveMode(int32_t mode) = 0;
    virtual int32_t GetMoveMode() const = 0;
    virtual void SetIntSettingA(int32_t value) = 0;
    virtual int32_t GetIntSettingA() const = 0;
    virtual void SetIntSettingB(int32_t value) = 0;
    virtual int32_t GetIntSettingB() const = 0;
    virtual void SetGroupStateHash(uint64_t hash) = 0;
    virtual uint64_t* GetGroupStateHash(uint64_t* out) const = 0;
    virtual void SetFacingPoint(const Vec4& point) = 0;
    virtual bool GetFacingPoint(Vec4* out) const = 0;
    virtual void ClearFacingPoint() = 0;
    virtual void ApplyControllerRequest(const ControllerRequest& request) = 0;
    virtual void IssueMoveRequest() = 0;
};
