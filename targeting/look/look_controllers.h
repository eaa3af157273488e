#pragma once

// The look controllers of the controller slots, one class per controller type. The default
// controller gives no output and the look-nowhere controller asks for none; those whose look
// sources are not written yet give no output either.

#include <cstdint>

#include "engine/core/game_time.h"
#include "targeting/look/slot_controller.h"

class SlotController3D73 : public TypedSlotController<0x3d73e626382f15f4> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // The distinguished character's eyes.
    void GetOutput(ControllerOutput* out) override;
};
class SlotController9DBF : public TypedSlotController<0x9dbfcd852f971c7c> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // The owner's own local point, placed in the world.
    void GetOutput(ControllerOutput* out) override;
};
class SlotController6D0B : public TypedSlotController<0x6d0bde01f5e48721> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // Ahead of the owner's own eyes.
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerECD5 : public TypedSlotController<0xecd50a2ea37c336e> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // The point the engine's look starts from.
    void GetOutput(ControllerOutput* out) override;
};
class SlotController4143 : public TypedSlotController<0x4143be03ec5f658b> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // Two units along the owner's look.
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerA88E : public TypedSlotController<0xa88ef206a99b07fd> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotControllerE6F6 : public TypedSlotController<0xe6f6650598473e2b> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotController9FC2 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x9fc27288b32d54b6;
    static ClassDescriptor descriptor;
    // The named point a part is looked at by when the request names no point.
    static constexpr uint64_t kDefaultPoint = 0x9571c9e6999977c3;
    // The request's parameters: an entity, the part looked at and the point that stands for it.
    struct Params {
        EntityHandle entity;
        uint64_t part;
        uint64_t point;
    };
    // A part of an entity: a vector its model holds under the part's name, else the bone of that
    // name, else the named point; an entity without a model is looked at where it stands.
    explicit SlotController9FC2(const void* params = nullptr);
    void GetOutput(ControllerOutput* out) override;

    EntityHandle entity;
    uint64_t part = 0;
    uint64_t point = 0;
};
class SlotController8871 : public TypedSlotController<0x8871e1d46b886b68> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // Status 3: no look point, so the slots flag the character.
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerC92E : public TypedSlotController<0xc92e387fc4a96e1d> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotController16A9 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x16a962aeb1c17010;
    static ClassDescriptor descriptor;
    // The entity's look point: the player's own for the player's character.
    static constexpr uint64_t kPlayerPoint = 0x5604300c8447e4cb;
    static constexpr uint64_t kEntityPoint = 0x51135e2ed62c85c3;
    explicit SlotController16A9(const void* params = nullptr);
    void GetOutput(ControllerOutput* out) override;

    EntityHandle entity;
};
class SlotController0176 : public TypedSlotController<0x176112caa3b9e8c> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotController91DA : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x91dad8e488ad7ddd;
    static ClassDescriptor descriptor;
    // A fixed point, always valid.
    explicit SlotController91DA(const void* params = nullptr);
    void GetOutput(ControllerOutput* out) override;

    Vec4 point{};
};
class SlotControllerCAB5 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xcab545d530a2d822;
    static ClassDescriptor descriptor;
    // A glance among the known entities, picked by weight again once the interval has passed
    // (at once when the picked one is no longer among them).
    static constexpr int32_t kCandidateCapacity = 12;
    explicit SlotControllerCAB5(const void* params = nullptr);
    void Update() override;
    void GetOutput(ControllerOutput* out) override;

    uint8_t pickIndex = 0;
    GameTime interval = 0;
    GameTime lastPick = kNeverTime;
};
class SlotControllerF510 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xf510967cc8904a63;
    static ClassDescriptor descriptor;
    // A random point ahead of the owner, drawn again once the interval has passed and kept in
    // the owner's frame, so it turns with the owner; stale after `validityFactor` intervals.
    explicit SlotControllerF510(const void* params = nullptr);
    void Update() override;
    void GetOutput(ControllerOutput* out) override;

    Vec4 localPoint{};
    GameTime interval = 0;
    GameTime lastPick = kNeverTime;
    float validityFactor = 1.05f;
};
class SlotController23DF : public TypedSlotController<0x23dfcc0b7c7bb7dd> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotController2118 : public TypedSlotController<0x2118ed24947fa80b> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotController8029 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x80293dc76e049d6f;
    static ClassDescriptor descriptor;
    // The byte of the owner's definition record that lets it look at its tracked character.
    static constexpr int32_t kLooksAtTrackedByte = 2;
    // The tracked character while the owner may look at it and it does not veto, else along the
    // owner's path, else nowhere.
    explicit SlotController8029(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerA1B0 : public TypedSlotController<0xa1b073aa819d8bc9> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
    // Runs the owner's target request: a user of it while in the slot.
    void Attach(const EntityHandle& handle) override;
    void Exit() override;
    void Update() override;
    // Nowhere while the owner may not look; otherwise the request's stored output, nowhere
    // without one.
    void GetOutput(ControllerOutput* out) override;
};
class SlotController9374 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x93745e76465586c3;
    static ClassDescriptor descriptor;
    // Runs the owner's target request under its own look settings; without a stored output it
    // looks straight ahead.
    static constexpr uint64_t kSettingsKey = 0x2b1cd42da31330b9;
    static constexpr float kLookDistance = 5.0f;
    explicit SlotController9374(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void Attach(const EntityHandle& handle) override;
    void Exit() override;
    void Update() override;
    void GetOutput(ControllerOutput* out) override;
};
// The controller an interaction point's walk and use hand their tasks: the character's look
// while it goes to and uses a point. Like the others it gives no output until its look source
// is written.
class SlotController6A77 : public TypedSlotController<0x6a771318f6fe2cb8> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
class SlotController610C : public TypedSlotController<0x610cea8978324e30> {
public:
    using TypedSlotController::TypedSlotController;
    static ClassDescriptor descriptor;
};
