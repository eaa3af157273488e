#pragma once

// The engine's main component of an entity (WorldEntity::mainComponent when the entity has one):
// its status value, the state it is in, the count it keeps of the messages it is asked about, and
// its enter and trigger operations. The engine gives one to every entity it spawns with an
// animation component, and frees it with the entity.

#include <cstdint>

#include "engine/core/game_time.h"

class WorldEntity;

struct EntityComponent {
    // A triggered component stays in this state until it is entered again.
    static constexpr int32_t kStateTriggered = 4;

    int32_t statusValue = 0;
    int32_t state = 0;
    int32_t enterOption = 0;
    uint32_t enters = 0;
    uint64_t countedMessage = 0;
    int32_t messageCount = 0;
    int32_t lastTrigger = 0;
    uint32_t triggers = 0;
    // The count its completion query answers (a reaction's end reads it).
    int32_t completionCount = 0;
    // Whether the component holds its owner back now, and when its state last changed (the
    // engine stamps both; a character asked to notice something the same frame declines).
    uint8_t blocked = 0;
    GameTime lastChange = kNeverTime;

    static int32_t GetStatusValue(const EntityComponent* component) { return component->statusValue; }
    // Entering: the component takes state `state` with the option.
    static void Enter(EntityComponent* component, int32_t state, int32_t option);
    // What the component's state query answers; only query 0 (its state) is kept, others are 0.
    static int32_t QueryState(const EntityComponent* component, int32_t query);
    // Counts the message and answers how often it was asked about it since it was last
    // triggered (a different message starts the count again).
    static int32_t QueryCount(EntityComponent* component, uint64_t message);
    // Triggered with the value: the count starts again and the state is kStateTriggered.
    static void Trigger(EntityComponent* component, int32_t value);
};

namespace Entity {

// The entity's main component, or null.
EntityComponent* GetMainComponent(const WorldEntity* entity);
// Gives the entity a main component of its own (the one it has when called again); null when
// memory runs out. Release frees only a component made here.
EntityComponent* CreateMainComponent(WorldEntity* entity);
void ReleaseMainComponent(WorldEntity* entity);

}  // namespace Entity
