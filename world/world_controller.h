#pragma once

// The world controller: one engine entity of its own type that stands for the world. It
// forwards the engine's world-wide named events to the entities of the pool, resets the
// world's registries when the engine resets the world and picks the entity under the
// camera's ray in developer frames. The frame-time ring its update feeds lives here too.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "entities/base/registered_object.h"

class WorldEntityManager;

// Named events the controller acts on besides forwarding them.
namespace WorldEvent {
constexpr uint64_t ResetModuleMasks = 0x29129e13420929be;
constexpr uint64_t RefreshComponents = 0x57656c997cf518b7;
constexpr uint64_t NotifyPlayer = 0xc70a75ed3a5ae3c2;
constexpr uint64_t ComponentEvent = 0xc4b3a0f769421ebb;
}  // namespace WorldEvent

// Sent to the player's character on WorldEvent::NotifyPlayer.
constexpr uint64_t kPlayerNotifyMessage = 0x1cffadc7e0028b11;

class WorldControllerEntity : public RegisteredObject {
public:
    static constexpr uint64_t kTypeHash = 0x94343bf2cab7e5ac;
    static constexpr uint32_t kRegistrationValue = 1024;
    static constexpr uint8_t kMovedClearedFlag = 0x80;  // second flag byte
    static constexpr uint8_t kMovedSetFlag = 0x02;      // third flag byte

    static ClassDescriptor descriptor;

    WorldControllerEntity();

    // The registered factory: builds in `memory`, or in fresh 32-byte aligned cleared memory.
    static void* Create(void* engineData, void* memory);
    // Destroys the object; bit 0 of flags also frees its memory.
    static void Destroy(WorldControllerEntity* object, uint32_t flags);

    static void OnEvent(uint64_t event, uint64_t a, uint64_t b,
                        std::source_location loc = std::source_location::current());
    static void OnComponentEvent(uint64_t event, uint64_t a, uint64_t b, uint64_t x, uint64_t y, uint64_t z,
                                 std::source_location loc = std::source_location::current());
    static void OnWorldReset(uint64_t a, uint64_t b);
    // Spawns the controller unless the stored handle still resolves.
    static void EnsureSpawned();
    // out := the nearest entity hit by the ray (the direction's length is the ray's).
    static EntityHandle* PickAlongRay(EntityHandle* out, const Vec4& origin, const Vec4& direction);
    // The per-frame update: the frame-time ring, then developer picking.
    static void UpdatePicking(uint64_t a, uint64_t b);
    // The engine's per-frame update of the controller is its picking update.
    void FrameUpdate() override { UpdatePicking(0, 0); }
    // The frame's update of the spawned controller; nothing while none is spawned.
    static void UpdateSpawned();
    static void MarkMoved(WorldControllerEntity* object, const Transform& transform, uint64_t argument);
    static void ReleaseEngineObject();

    // The class's empty operation and the one that answers 0.
    void Idle() {}
    int32_t AnswerZero() const { return 0; }

    uint8_t flags3 = 0;  // third flag byte
};

// The handle of the spawned controller; empty at start.
extern EntityHandle worldControllerHandle;

// A ring of per-frame counts: the newest at the tail, the oldest dropped when full.
struct FrameTimeRing {
    static constexpr uint32_t kCapacity = 64;

    uint32_t head;
    uint32_t tail;
    uint32_t count;
    uint64_t* storage;
    uint32_t capacity;

    // lastFrameStep := the frame step; while the game clock runs, pushes FrameTimeCounter
    // and clears it.
    static void Update(WorldEntityManager* manager);
    static void Push(FrameTimeRing* ring, uint64_t value);
    // The i-th oldest value.
    static uint64_t At(const FrameTimeRing* ring, uint32_t i);
    static void Reset(FrameTimeRing* ring);
};

FrameTimeRing* GetFrameTimeRing();
// The per-frame counter the ring takes.
extern uint64_t FrameTimeCounter;

// Casts the engine's ray: the entity hit and its distance, or false. Tests set it.
using PickRayCast = bool (*)(const Vec4& origin, const Vec4& direction, EntityHandle* hit, float* distance);
void SetPickRayCast(PickRayCast cast);
