#pragma once

// The developer pick: a click into the game view becomes a ray from the view, and on the next
// frame with a game step an entity is spawned along it: the player character's held
// projectile (mode A) or an entity of the kind the developer chose (mode B). Phase 5 runs it
// while either mode is on.

#include <cstdint>

#include "engine/core/name_hash.h"
#include "engine/world/transform.h"

struct DeveloperPick {
    uint8_t spawnModeA;
    uint8_t spawnModeB;
    int32_t spawnKind;  // 1 to 5; any other value selects the default kind
    uint8_t spawnFlag;  // bit 0 goes into the projectile's flag byte
    uint8_t pickPending;
    int32_t pickCooldown;  // frames until the next click is taken
    Vec4 pickOrigin;
    Vec4 pickDirection;
};
DeveloperPick* GetDeveloperPick();

// Service 1's pick bit: a click this frame.
constexpr uint32_t kPickClickBit = 0x2;
constexpr int32_t kPickCooldownFrames = 9;
// Pointer pixels times the view scale, over these, give the screen point 0 to 1.
constexpr float kPointerDivisorX = 1920.0f;
constexpr float kPointerDivisorY = 1080.0f;
// What a mode-B spawn's body is sent off with: the ray's direction times this, per axis.
constexpr Vec4 kPickSpeed = {20.0f, 20.0f, 20.0f, 0.0f};
constexpr float kProjectileScale = 1.0f;

// Type keys and the spawn parameters the pick sets.
constexpr uint64_t kDefaultSpawnKind = 0x2a3164cb4a1c95d9;
constexpr uint64_t kSpawnKinds[5] = {0xf9236d1e24832c9a, 0xe11aca4625d26fa9, 0x8502a9c43b674354,
                                     0xa2aa922866d0479d, 0xcf576d288d014eac};
constexpr uint64_t kSpawnTypeParameter = 0xed417f0ec4a41b7e;  // the type record of a mode-B spawn
constexpr uint64_t kDefaultProjectile = 0x4a1ebb0026c593d5;
constexpr uint64_t kProjectileType = 0x9914c13f77a03ad7;
constexpr uint64_t kThrowItemKey = 0x1b9e9b79cb7d05e7;         // a projectile record that throws the item
constexpr uint64_t kThrownItemParameter = 0xf52d1b0a44f01d9a;  // the thrown item's type
constexpr uint64_t kItemThrownEvent = 0xc397b7ad11977fe3;
constexpr uint64_t kProjectileParameter = HashName64(std::string_view("Projectile"));
constexpr uint64_t kProjectileFlagsParameter = HashName64(std::string_view("ProjectileFlags"));
constexpr uint64_t kProjectileScaleParameter = HashName64(std::string_view("ProjectileScale"));
constexpr uint64_t kInitialSpeedParameter = HashName64(std::string_view("InitialSpeed"));
constexpr uint64_t kSpawnSettingsParameter = HashName64(std::string_view("SpawnSettings"));
constexpr uint8_t kProjectileFlagBit = 0x2;

// The type key of a spawn kind.
uint64_t SpawnKindKey(int32_t kind);

void RunDeveloperPick();
void SpawnHeldProjectile();

// What the pick did since the last reset, for the run's summary.
struct DeveloperPickCounts {
    int64_t runs;
    int64_t rays;
    int64_t spawns;  // entities made
};
DeveloperPickCounts GetDeveloperPickCounts();
// The pick's globals and counts back to zero.
void ResetDeveloperPick();
