#pragma once

// The engine's players as the application's answers see them: which entity plays each local
// player index (only the distinguished character, index 0, here), the class whose entities
// count as players and as controlled objects (the game names both at start-up), the control
// object a player may have attached and the controller that drives a player.

#include <cstdint>

#include "engine/world/entity.h"

// The class bits the game names; null until it does, and then no entity has the bit.
extern const ClassDescriptor* PlayerEntityClass;
extern const ClassDescriptor* ControlledObjectClass;

// What a player controls: it answers the entity it now stands for.
class ControlObject {
public:
    virtual ~ControlObject() = default;
    virtual WorldEntity* GetCurrentEntity() const { return current.Resolve(); }

    EntityHandle current;
};

struct HeldItem;

// The controller of a player entity: two words, first and second of a pair, the item it uses
// now, where it faces and moves, and its flag word.
struct PlayerController {
    uint8_t valid = 0;
    int32_t words[2] = {};
    const HeldItem* currentItem = nullptr;  // not owned
    Vec4 facing{0.0f, 0.0f, 1.0f, 0.0f};
    Vec4 motion{};
    uint32_t flags = 0;
};

namespace PlayerEntities {

// The entity of player `index` (b is the engine's choice of view), or null.
WorldEntity* Get(int32_t index, uint8_t b);
// The index the entity plays, or -1.
int32_t IndexOf(const WorldEntity* entity, uint8_t b);
// The index when an entity plays it, else -1.
int32_t IndexFor(int32_t index, uint8_t b);
// The team byte of player `index`'s entity, or 0 without one.
int32_t EngineValue(int32_t index, uint8_t b);
bool HasPlayerClass(const WorldEntity* entity);

// The control object attached to a player, or null; the entity does not own it.
ControlObject* GetControl(const WorldEntity* entity);
void SetControl(const WorldEntity* entity, ControlObject* control);
PlayerController* GetController(const WorldEntity* entity);
void SetController(const WorldEntity* entity, PlayerController* controller);
// The entity leaves: its links go with it.
void Forget(const WorldEntity* entity);
void Reset();

}  // namespace PlayerEntities
