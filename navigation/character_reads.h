#pragma once

// What the navigation reads of a character beyond its class's own operations.

class Character;
struct BodyShape;

// The shape of the character's body parts, or null.
const BodyShape* BodyShapeOf(const Character* character);
