#pragma once

// A character's knowledge of other entities and events. The world update ticks it once
// per frame through the character that holds it.

class Character;

class ActorKnowledge {
public:
    virtual ~ActorKnowledge() = default;

    // The per-frame tick, run with the character that holds this object.
    virtual void Tick(Character* character);
};
