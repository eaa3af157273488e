#pragma once

// The look controllers of the controller slots, one class per controller type. The default
// controller gives no output and the look-nowhere controller asks for none; those whose look
// sources are not written yet give no output either.

#include <cstdint>

#include "engine/core/game_time.h"
#include "targeting/look/slot_controller.h"

class SlotController3D73 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x3d73e626382f15f4;
    static ClassDescriptor descriptor;
    // The distinguished character's eyes.
    explicit SlotController3D73(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void GetOutput(ControllerOutput* out) override;
};
class SlotController9DBF : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x9dbfcd852f971c7c;
    static ClassDescriptor descriptor;
    // The owner's own local point, placed in the world.
    explicit SlotController9DBF(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void GetOutput(ControllerOutput* out) override;
};
class SlotController6D0B : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x6d0bde01f5e48721;
    static ClassDescriptor descriptor;
    // Ahead of the owner's own eyes.
    explicit SlotController6D0B(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerECD5 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xecd50a2ea37c336e;
    static ClassDescriptor descriptor;
    // The point the engine's look starts from.
    explicit SlotControllerECD5(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void GetOutput(ControllerOutput* out) override;
};
class SlotController4143 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x4143be03ec5f658b;
    static ClassDescriptor descriptor;
    // Two units along the owner's look.
    explicit SlotController4143(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerA88E : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xa88ef206a99b07fd;
    static ClassDescriptor descriptor;
    explicit SlotControllerA88E(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
};
class SlotControllerE6F6 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xe6f6650598473e2b;
    static ClassDescriptor descriptor;
    explicit SlotControllerE6F6(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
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
class SlotController8871 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x8871e1d46b886b68;
    static ClassDescriptor descriptor;
    explicit SlotController8871(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
    // Status 3: no look point, so the slots flag the character.
    void GetOutput(ControllerOutput* out) override;
};
class SlotControllerC92E : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xc92e387fc4a96e1d;
    static ClassDescriptor descriptor;
    explicit SlotControllerC92E(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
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
class SlotController0176 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x176112caa3b9e8c;
    static ClassDescriptor descriptor;
    explicit SlotController0176(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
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
class SlotController23DF : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x23dfcc0b7c7bb7dd;
    static ClassDescriptor descriptor;
    explicit SlotController23DF(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
};
class SlotController2118 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x2118ed24947fa80b;
    static ClassDescriptor descriptor;
    explicit SlotController2118(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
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
class SlotControllerA1B0 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0xa1b073aa819d8bc9;
    static ClassDescriptor descriptor;
    // Runs the owner's target request: a user of it while in the slot.
    explicit SlotControllerA1B0(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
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
class SlotController6A77 : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x6a771318f6fe2cb8;
    static ClassDescriptor descriptor;
    explicit SlotController6A77(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
};
class SlotController610C : public SlotController {
public:
    static constexpr uint64_t kTypeHash = 0x610cea8978324e30;
    static ClassDescriptor descriptor;
    explicit SlotController610C(const void* params = nullptr) {
        (void)params;
        SlotController::Construct(this, kTypeHash);
    }
};
