#pragma once

// Keyed aim points: before a shot's point is derived geometrically, the shot is offered one
// of the target entries a character's target slots hold under the keyed-aim key. The entry
// nearest the wanted point that lies close to the line of fire is taken, and every choice is
// remembered program-wide, so no entry is chosen again while it is among the last 32 choices.

#include <cstdint>

#include "engine/world/transform.h"

class WorldEntity;
struct EntityHandle;
struct TargetEntry;
struct TargetSlots;

constexpr uint64_t kKeyedAimKey = 0xe55f2bce9095ebd;

// Decides about a candidate point in place of the geometric test.
class AimPointFilter {
public:
    virtual ~AimPointFilter() = default;
    // True when the filter decided, `accepted` holding its decision; false hands the point to
    // the geometric test.
    virtual bool JudgePoint(const Vec4& point, uint8_t* accepted) = 0;
};

// True when an entry was chosen: `targetPoint` then holds its position and, when asked for,
// `outEntity` the entity behind it (null for a registered point or a handle that no longer
// resolves).
bool SelectKeyedTargetNearSegment(const EntityHandle& shooter, TargetSlots* slots, const Vec4& origin,
                                  Vec4* targetPoint, WorldEntity** outEntity, AimPointFilter* filter);

// 1 when the history holds an entry of the same type and identity, else 0.
int32_t IsRecentAimEntry(const TargetEntry* entry);
// The choice history: appended by each choice, the oldest dropped once 32 are held.
void AppendRecentAimEntry(const TargetEntry* entry);
// How many choices the history holds, and every choice made since the start.
int32_t RecentAimEntryCount();
uint64_t KeyedAimChoiceCount();
// Tests: back to the start-up state.
void ResetRecentAimEntries();
