/*
 * Pushes a point, given in the character's own frame, out of a circle of clearance around the
 * nearest player. It gathers the players, brings their positions into that frame, picks the
 * nearest and, if the point is too close, moves it away by at most one frame's step. With no
 * player, or none close enough, the point comes back unchanged.
 */
#include "character/class/character.h"
#include "character/core/character_base_snapshot.h"
#include "character/core/direction_math.h"
#include "engine/actors/entity_exclusion.h"
#include "engine/players/player_entities.h"
#include "engine/world/vector_math.h"
#include "entities/appstate/app_state.h"

namespace {

// How far a point stays from the nearest player: the first radius while the keep-clear option
// is off, the second while it is on.
constexpr float kKeepClearRadius = 1.2f;
constexpr float kKeepClearRadiusWide = 2.0f;
// How fast a kept-clear point may move, per second of the character's frame time.
constexpr float kKeepClearFrameFactor = 1.0f;
constexpr Vec4 kDefaultAwayDirection{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float kTooShortSquared = 1.0e-8f;
// Clock time is fixed point with 32 fraction bits, so 4294967296 ticks make one second.
constexpr double kSecondsPerTick = 1.0 / 4294967296.0;
constexpr uint64_t kKeepClearHeldFlag = 0x10;  // bit 4 of the root's state flags
constexpr int32_t kMaxPlayers = 8;

}  // namespace

uint8_t g_keepClearOption = 0;
float g_keepClearRate = 4.0f;

Vec4* Character::KeepClearOfPlayers(Character* character, Vec4* out, const Vec4& point,
                                    const void* /*unused*/) {
    AppState* app = AppState::Get();
    const int32_t count = app != nullptr ? app->GetPlayerCount(0) : 0;
    WorldEntity* players[kMaxPlayers];
    int32_t n = 0;
    for (int32_t i = 0; i < count && n < kMaxPlayers; ++i)
        if (WorldEntity* player = PlayerEntities::Get(i, 0)) players[n++] = player;
    *out = point;
    if (n == 0) return out;
    // While suppressed, the point stays as given and the held flag is raised; this function does
    // not lower it again.
    if (character->IsKeepClearSuppressed()) {
        character->stateFlags |= kKeepClearHeldFlag;
        return out;
    }
    const float radius = g_keepClearOption == 0 ? kKeepClearRadius : kKeepClearRadiusWide;
    int32_t nearest = -1;
    Vec4 nearestPosition{};
    float nearestSquared = 0.0f;
    for (int32_t i = 0; i < n; ++i) {
        // The first player is measured even when excluded, so nearest is always set after the
        // loop; the exclusion test below then covers that case.
        if (i > 0 && IsEntityExcluded(players[i])) continue;
        const CharacterBaseSnapshot* snapshot = CharacterBaseSnapshot::Cast(players[i]->attachedState);
        const Vec4 world = snapshot != nullptr ? snapshot->transform.position : Vec4{};
        const Vec4 local =
            Transform::InverseRotate(&character->transform, world - character->transform.position);
        const float squared = DistanceSquared3(point, local);
        if (nearest < 0 || squared < nearestSquared) {
            nearest = i;
            nearestPosition = local;
            nearestSquared = squared;
        }
    }
    // Distances stay squared: with the 1.2 radius, a squared distance of 1.44 or more leaves the
    // point alone.
    if (!(radius * radius > nearestSquared) || IsEntityExcluded(players[nearest])) return out;
    character->OnTooCloseToPlayer(nearestPosition, nearestSquared);
    // A point almost on top of the player gives no usable direction, so the fixed forward axis
    // stands in.
    const Vec4 away = DistanceSquared3(point, nearestPosition) < kTooShortSquared
                          ? kDefaultAwayDirection
                          : Normalise(point - nearestPosition, kDefaultAwayDirection);
    const Vec4 target = nearestPosition + away * radius;
    // A negative rate turns the limit off and the point jumps straight to the edge of the radius.
    if (g_keepClearRate < 0.0f) {
        *out = target;
        return out;
    }
    const double frameSeconds =
        character->clock != nullptr ? static_cast<double>(character->clock->elapsed) * kSecondsPerTick : 0.0;
    Vec4 step;
    // At rate 4 a frame of 0.05 seconds allows a step of 0.2; without a clock the limit is zero.
    ClampVectorLength(&step, target - point, Vec4{},
                      static_cast<float>(frameSeconds) * kKeepClearFrameFactor * g_keepClearRate);
    *out = point + step;
    return out;
}
