#pragma once

// What the components read of a character beyond its class's own operations.

class Character;
class PathObject;

// The path object the character moves along.
PathObject* PathOf(Character* character);
