#pragma once

// The engine's state block of an entity: 16 bytes that say where the entity stands in its
// state (its id and its block), filled from the entity and applied back to it. The
// stand-in keeps how many blocks were filled and applied.

#include <cstdint>

class WorldEntity;

struct StateBlock {
    uint64_t words[2] = {};
};

namespace StateBlocks {

void Fill(const WorldEntity* entity, StateBlock* out);
// The character's own application (mode 0), and the engine's block application.
void ApplyOwn(WorldEntity* entity, const StateBlock& block, int32_t mode);
void ApplyEngine(WorldEntity* entity, const StateBlock& block);
uint64_t Fills();
uint64_t OwnApplications();
uint64_t EngineApplications();

}  // namespace StateBlocks
