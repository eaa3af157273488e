/*
 * Turns a developer's click into a ray through the view and spawns an entity at its origin.
 * RunDeveloperPick is the per-frame step: TakeClick stores the ray in g_pick, and the same call or
 * a later one uses it up through SpawnHeldProjectile or SpawnChosenKind. Both build a transform
 * from the stored ray and create the entity through Spawn. The modes and the kind to spawn are
 * also read from g_pick, which callers reach through GetDeveloperPick.
 */
#include "app/frame/developer_pick.h"

#include <atomic>
#include <cmath>

#include "app/character_reads.h"
#include "app/frame/frame_record.h"
#include "character/character_fwd.h"
#include "character/core/item_data.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "engine/render/view_frustum.h"
#include "engine/spatial/simulation.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "navigation/inventory.h"
#include "options/frame_state.h"

namespace {

constexpr Vec4 kUp = {0.0f, 1.0f, 0.0f, 0.0f};

DeveloperPick g_pick = {};
std::atomic<int64_t> g_runs{0};
std::atomic<int64_t> g_rays{0};
std::atomic<int64_t> g_spawns{0};

Transform PickTransform(bool aimed) {
    Transform transform;
    Transform::InitIdentity(&transform);
    transform.position = {g_pick.pickOrigin.x, g_pick.pickOrigin.y, g_pick.pickOrigin.z, 1.0f};
    if (aimed) Quat::FromDirection(&transform.rotation, g_pick.pickDirection, kUp, Quat::kLookAlong);
    return transform;
}

// Callers set their parameters first, because Init and the spawn follow here in one step. A null
// result is passed on and not counted.
WorldEntity* Spawn(SpawnParams* params) {
    SpawnParams::Init(params);
    WorldEntity* entity = SpawnEntity(params);
    if (entity != nullptr) g_spawns.fetch_add(1, std::memory_order_relaxed);
    return entity;
}

void TakeClick(FrameState* clock) {
    clock->clickValue = 0;
    int32_t pixelX = 0;
    int32_t pixelY = 0;
    PlatformMouse::GetPointerPixels(&pixelX, &pixelY);
    // A pointer at pixel kPointerDivisorX maps to viewScaleX, and one at half of that to half the
    // scale.
    const float x = static_cast<float>(pixelX) * clock->viewScaleX / kPointerDivisorX;
    const float y = static_cast<float>(pixelY) * clock->viewScaleY / kPointerDivisorY;
    Vec4 origin;
    Vec4 direction;
    ViewRayFromScreen(GetViewRecord(0), x, y, &origin, &direction);
    g_pick.pickOrigin = origin;
    g_pick.pickDirection = direction;
    g_pick.pickPending = 1;
    g_pick.pickCooldown = kPickCooldownFrames;
    g_rays.fetch_add(1, std::memory_order_relaxed);
}

void SpawnChosenKind() {
    const uint64_t key = SpawnKindKey(g_pick.spawnKind);
    ClassDescriptor* type = TypeRegistry::Find(key);
    if (type == nullptr) return;
    SettingsWithTransform settings;
    SettingsWithTransform::Init(&settings);
    SpawnParams params;
    SpawnParams::ConstructAt(&params, key, GetSimulationWorld(), PickTransform(false));
    settings.spawnTransform = params.transform;
    SpawnParameterSet::Set(&params.parameters, kSpawnTypeParameter, TypedValue::MakePointer(type));
    // The settings are passed by address from this stack frame, so they must be filled before
    // Spawn and stay in scope until it returns.
    SpawnParameterSet::Set(&params.parameters, kSpawnSettingsParameter, TypedValue::MakePointer(&settings));
    WorldEntity* entity = Spawn(&params);
    // An entity without a first body part, or whose part has no physics, gets no launch velocity.
    if (entity == nullptr || entity->physicsParts == nullptr || entity->physicsParts->count < 1) return;
    BodyPart& body = entity->physicsParts->parts[0];
    if (body.physics == nullptr) return;
    const Vec4& d = g_pick.pickDirection;
    body.velocity = {d.x * kPickSpeed.x, d.y * kPickSpeed.y, d.z * kPickSpeed.z, 0.0f};
}

const InventoryItem* PlayerHeldItem(const Character* player) {
    Inventory* inventory = CharacterInventoryOf(player);
    return inventory != nullptr ? Inventory::GetSelectedItem(inventory) : nullptr;
}

void ThrowItem(const InventoryItem* item, const ItemData* data) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, item->typeName, GetSimulationWorld(), PickTransform(true));
    SpawnParameterSet::Set(&params.parameters, kThrownItemParameter, TypedValue::MakeKey(item->typeName));
    // The data holds the square of the speed, so 400 gives 20. A negative value becomes 0 before
    // the root is taken.
    const float speed = std::sqrt(std::fmax(data->launchSpeedSquared, 0.0f));
    SpawnParameterSet::Set(&params.parameters, kInitialSpeedParameter, TypedValue::MakeFloat(speed));
    WorldEntity* entity = Spawn(&params);
    // A throw that made nothing tells no one.
    if (entity == nullptr) return;
    EventQueue::PostNamed(GetGlobalMessageQueue(), kItemThrownEvent,
                          TypedValue::MakeHandle(entity->GetHandle()));
}

}  // namespace

DeveloperPick* GetDeveloperPick() {
    return &g_pick;
}

uint64_t SpawnKindKey(int32_t kind) {
    // Kinds 1 to 5 use entries 0 to 4; 0, 6 or a negative kind gives the default.
    return kind >= 1 && kind <= 5 ? kSpawnKinds[kind - 1] : kDefaultSpawnKind;
}

void RunDeveloperPick() {
    g_runs.fetch_add(1, std::memory_order_relaxed);
    FrameState* clock = GetFrameState();
    if (clock == nullptr) return;
    // The call that takes a click does not lower the cooldown. From a cooldown of 3, the next
    // three calls count down to 0 and the fourth can take a click. Paused frames count too, since
    // the pause test comes later.
    if ((clock->pickInput & kPickClickBit) != 0 && g_pick.pickCooldown == 0) {
        TakeClick(clock);
    } else if (g_pick.pickCooldown > 0) {
        --g_pick.pickCooldown;
    }
    // A paused game keeps the ray until a frame steps.
    if (g_pick.pickPending == 0 || clock->frameStepSeconds == 0.0f) return;
    // Cleared before the modes are tested, so a ray is dropped when neither is on. Mode A wins
    // over mode B.
    g_pick.pickPending = 0;
    if (g_pick.spawnModeA != 0) {
        SpawnHeldProjectile();
    } else if (g_pick.spawnModeB != 0) {
        SpawnChosenKind();
    }
}

// The held item's first type key decides: kThrowItemKey throws the item itself, another nonzero
// key spawns nothing, and 0 goes on to a projectile. A nonzero projectileType then replaces the
// default, which also serves when there is no player or item data.
void SpawnHeldProjectile() {
    uint64_t key = kDefaultProjectile;
    if (const Character* player = CastToCharacter(GetPlayerCharacter())) {
        const InventoryItem* item = PlayerHeldItem(player);
        const ItemData* data = Item::GetData(item);
        const uint64_t throwKey = data != nullptr ? data->projectile.typeKeys[0] : 0;
        if (throwKey == kThrowItemKey) {
            ThrowItem(item, data);
            return;
        }
        if (throwKey != 0) return;
        if (data != nullptr && data->projectileType != 0) key = data->projectileType;
    }
    SpawnParams params;
    SpawnParams::ConstructAt(&params, kProjectileType, GetSimulationWorld(), PickTransform(true));
    // Only the lowest bit of spawnFlag gets through: 3 adds 1, and 2 adds nothing.
    const uint8_t flags = kProjectileFlagBit | (g_pick.spawnFlag & 0x1);
    SpawnParameterSet::Set(&params.parameters, kProjectileFlagsParameter, TypedValue::MakeInt(flags));
    SpawnParameterSet::Set(&params.parameters, kProjectileScaleParameter,
                           TypedValue::MakeFloat(kProjectileScale));
    SpawnParameterSet::Set(&params.parameters, kProjectileParameter, TypedValue::MakeKey(key));
    Spawn(&params);
}

DeveloperPickCounts GetDeveloperPickCounts() {
    // Three separate loads, so counts taken while a frame runs may not belong to the same moment.
    return {g_runs.load(), g_rays.load(), g_spawns.load()};
}

// Also drops a pending ray, the cooldown and the chosen modes, as they all live in g_pick.
void ResetDeveloperPick() {
    g_pick = {};
    g_runs = 0;
    g_rays = 0;
    g_spawns = 0;
}
