#pragma once

// What the gameplay units read of a character beyond its class's own operations.

class Character;
struct Vec4;
