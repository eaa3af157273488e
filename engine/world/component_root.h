#pragma once

// The root of the components the engine attaches to an owner and updates by their own
// operations. Its two words are the logic component's back-links (the owner and the creation
// argument). A component's table starts it by attaching it and runs its update as the frame
// work; every other operation has a default body: six answer false, one answers 0 and eleven
// do nothing. Destroying one restores the root's table; the deleting destructor frees the
// block with its size.

#include <cstddef>
#include <cstdint>

#include "engine/world/entity.h"

class ComponentRoot : public LogicComponent {
public:
    ~ComponentRoot() override = default;

    // The engine's attach: the component learns its owner and its creation argument.
    virtual void Attach(WorldEntity* owner, void* creationArgument) {
        entity = owner;
        argument = creationArgument;
    }
    virtual void Update() {}

    void Start(WorldEntity* owner, int32_t /*b*/) override { Attach(owner, argument); }
    void FrameWork() override { Update(); }

    // ---- the defaults ----
    bool IsActive() const override { return false; }
    virtual bool IsBusy() const { return false; }
    virtual bool BlocksOwner() const { return false; }
    virtual bool WantsLateStep() const { return false; }
    virtual bool TakesEvent(uint64_t /*key*/) const { return false; }
    virtual bool IsVisible() const { return false; }
    virtual uint64_t GetStateKey() const { return 0; }
    void Tick() override {}
    void Refresh() override {}
    void LateFrameWork() override {}
    virtual void Detach() {}
    virtual void Suspend() {}
    virtual void Resume() {}
    virtual void Reset() {}
    virtual void OnEvent(uint64_t /*key*/) {}
    virtual void OnOwnerMoved(const Vec4& /*offset*/) {}
    virtual void DebugDraw() const {}
    virtual void Relocate(ptrdiff_t /*delta*/, const void* /*oldBegin*/, const void* /*oldEnd*/) {}
};
