#pragma once

// A request put to a character: its kind, and the entity that asks (null: nobody in
// particular). The character's AcceptsRequest answers whether it takes it now.

#include <cstdint>

class WorldEntity;

struct CharacterRequest {
    int32_t kind = 0;
    const WorldEntity* requester = nullptr;
};
