#pragma once

// The base of every controller a character's controller slots hold: its registered type,
// the owner it was attached to, and the operations the slots call. Each class is registered
// under its type hash with its size and built by the type registry inside a slot's storage.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include "engine/core/object_base.h"
#include "engine/memory/memory.h"
#include "engine/world/entity.h"
#include "tasks/controller_request.h"

class SlotController : public ObjectBase {
public:
    SlotController();
    ~SlotController() override;
    SlotController(const SlotController&) = delete;
    SlotController& operator=(const SlotController&) = delete;
    // Controllers built and not yet destroyed, for the shutdown check.
    static int64_t LiveCount();

    // typeHash stored, the registry's record of it looked up, owner empty.
    static void Construct(SlotController* controller, uint64_t typeHash);

    // In the order of the slots' calls.
    virtual void Attach(const EntityHandle& owner) { this->owner = owner; }
    virtual void Exit() {}
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
        (void)delta, (void)oldBegin, (void)oldEnd;
    }
    virtual void Update() {}
    // Kind 0 (no output) unless the class says otherwise.
    virtual void GetOutput(ControllerOutput* out) { *out = ControllerOutput{}; }
    virtual bool IsReady() const { return true; }
    // What a controller class answers when its owner asks it directly.
    virtual bool AnswerQuery() const { return answer != 0; }
    virtual void ReplaceHandle(const EntityHandle& oldHandle, const EntityHandle& newHandle) {
        (void)oldHandle, (void)newHandle;
    }
    // What a controller class draws of its own after DrawDebug; `a` is DrawDebug's.
    virtual void DrawDebugHook(int32_t a) { (void)a; }

    // The controller's output into `out`; when it has a point, a marker there and a line to it
    // from the owner's look, in debug colour `colourIndex`; then the controller's own hook.
    static void DrawDebug(SlotController* controller, ControllerOutput* out, int32_t a, uint32_t colourIndex,
                          const EntityHandle& owner);

    uint64_t typeHash = 0;
    const TypeRecord* typeRecord = nullptr;
    uint8_t answer = 0;
    EntityHandle owner;
};

// A controller type whose parameters are none of its own: its constructor only names its type.
template <uint64_t TypeHash>
class TypedSlotController : public SlotController {
public:
    static constexpr uint64_t kTypeHash = TypeHash;
    explicit TypedSlotController(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
};

// The registry's factory of controller class T: built from the request's parameters (or
// none) in the slot's storage, or in zero-filled memory of the current heap; the result is
// the SlotController root.
template <typename T>
void* CreateSlotController(void* params, void* place) {
    if (place != nullptr) return static_cast<SlotController*>(new (place) T(params));
    void* block = MemAllocAligned(sizeof(T), 32);
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(T));
    return static_cast<SlotController*>(new (block) T(params));
}
