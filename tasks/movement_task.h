#pragma once

// The movement settings every movement request carries, and the abstract base of the two
// movement tasks: the setters and getters both offer over their settings and facing point.

#include <cstdint>

#include "engine/world/transform.h"
#include "tasks/state_task.h"

struct ControllerRequest;

struct MoveSettings {
    Vec4 direction{};  // valid while hasDirection is set
    uint64_t groupStateHash = 0;
    uint64_t engineKey = 0;
    uint64_t engineValue = 0;
    uint32_t engineVector[4] = {};
    float floatSetting = 0.0f;
    int32_t moveMode = 1;  // 3 passed to the destination setters keeps the stored mode
    int32_t intSettingA = 0;
    int32_t intSettingB = 0;
    int32_t groupValue = -1;  // -1: taken from the character's group at request time
    float floatSettingB = 0.0f;
    float floatSettingC = 0.5f;
    float floatSettingD = -1.0f;
    int32_t modeValue = 0;
    uint8_t hasDirection = 0;
    uint8_t flagA = 0;
    uint8_t flagB = 0;
    uint8_t flagC = 0;
};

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
