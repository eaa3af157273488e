#pragma once

// Which side of an object the local player stands on, as a move toward the object reads it.

#include <cstdint>

class Character;
struct EngineObject;

// 0 without a local player; else 1 when the player stands in front of the object (along the
// way it faces) and 2 when behind it.
int32_t GetSideOfLocalPlayer(const Character* character, const EngineObject* object);
