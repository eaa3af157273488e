#pragma once

// What gameplay code asks the character tracker: the distance bands a character keeps, the
// sectors around a pursued entity and the members' places in them, the group's axis and
// ground, the engagement lines and aim lanes, the bound object handle, and the small tests
// beside those queries.

#include <cstdint>

#include "engine/actors/actor_settings.h"
#include "engine/navigation/query_filter.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class ActorState;
class Character;
class CharacterTracker;
struct EngagementLine;
struct HeldItem;
struct TargetGroupResult;

// The tuning of the sectors and bands.
constexpr float FullTurn = 6.28318530718f;
constexpr float SectorAngle = FullTurn / 16.0f;
constexpr float SectorScale = 16.0f;
constexpr float SectorRoundBias = 0.5f;
constexpr Vec4 SectorReferenceAxis{0.0f, 0.0f, 1.0f, 0.0f};
constexpr Vec4 SectorReferenceDefault{0.0f, 0.0f, 1.0f, 0.0f};
constexpr float SectorClearanceMargin = 0.25f;
constexpr float RadiansToDegrees = 57.2957795f;
constexpr float BandFixed = 2.0f;
constexpr float BandFarDefault = 8.0f;
constexpr float BandFarWithActor = 12.0f;
constexpr float BandItemNearA = 3.0f;
constexpr float BandItemFarA = 10.0f;
constexpr float BandItemNearB = 2.0f;
constexpr float BandItemFarB = 6.0f;
constexpr float BandVariantFlagged = 0.1f;
// Descriptor flags of a held item: raises the band of whoever is after its holder; keeps its
// holder out of the sectors.
constexpr uint32_t kItemRaisesBand = 0x1000;
constexpr uint32_t kItemKeepsOutOfSectors = 0x2;
// The key a character's coordinator must allow before the character is after a guarded actor.
constexpr uint64_t kTrackedPermissionKey = 0x3452d12a5fdb629e;

// ---- distance bands ----

// The first or second band of the character's settings record; {0, 0, 0} without one.
DistanceBand* GetCharacterDistanceBandA(const void* ignored, DistanceBand* out, const Character* character);
DistanceBand* GetCharacterDistanceBandB(const void* ignored, DistanceBand* out, const Character* character);
// The band the character's placement selects (fixed, first or second), raised for an item the
// tracked actor holds; {0, 0, 0} without a character or a settings record, and for a band mode
// that selects none.
DistanceBand* GetCharacterDistanceBand(const void* ignored, DistanceBand* out, const Character* character);
const ActorSettingsRecord* GetActorSettingsRecord(const void* ignored, const Character* character);

// ---- sectors and groups ----

// The sector (0 to 15) of a direction: its signed angle about the vertical from the reference
// axis, rounded to the nearest sector with ties to even.
int32_t SectorIndexRounded(const Vec4& direction);
// The group job's form: the angle made non-negative and truncated after the round bias. A
// direction of no length is sector 0.
int32_t SectorIndexOf(const Vec4& direction);

// The newest group result of the target, or null; the caller holds the group lock.
const TargetGroupResult* FindGroupResult(CharacterTracker* tracker, const EntityHandle& target);
// The direction of the sector the character should stand in around the entity it is after,
// and its angle (degrees) from the group's axis; false when the character takes no sector.
bool ChooseSectorDirection(CharacterTracker* tracker, const EntityHandle& character, Vec4* outDirection,
                           float* outAngle);
bool ChooseSectorDirectionLocked(CharacterTracker* tracker, const EntityHandle& character, Vec4* outDirection,
                                 float* outAngle);
// The sector of `direction` when it has the required clearance, else the nearest one either
// way with more; under the group lock.
bool ChooseSectorForDirection(CharacterTracker* tracker, const EntityHandle& character, const Vec4& direction,
                              Vec4* out, float required);
// The group's axis, or the direction from the tracked entity to the character without a group
// result; false unless both resolve.
bool GetGroupAxis(CharacterTracker* tracker, const EntityHandle& character, Vec4* out);
bool GetGroupAxisLocked(CharacterTracker* tracker, const EntityHandle& character, Vec4* out);
bool GetGroupGroundLocation(CharacterTracker* tracker, const EntityHandle& character, NavLocation* out);
bool GetGroupGroundLocationLocked(CharacterTracker* tracker, const EntityHandle& character, NavLocation* out);
// The character's candidate slot in the newest group result of its tracked entity.
bool GetMemberSlotDirection(CharacterTracker* tracker, const EntityHandle& character, Vec4* outDirection,
                            float* outAngle);
bool GetMemberSlotDirectionLocked(CharacterTracker* tracker, const EntityHandle& character,
                                  Vec4* outDirection, float* outAngle);

// ---- lanes and lines ----

// Copies, in order, the engagement lines of characters other than `excluded` (null excludes
// the lines of id 0), at most `capacity`; returns how many.
uint32_t CopyEngagementLines(CharacterTracker* tracker, EngagementLine* out, uint32_t capacity,
                             const WorldEntity* excluded);
// Whether the segment a-b comes within margin + lane radius of the aim lane of a character
// other than `excluded`.
bool IsSegmentNearAimLane(CharacterTracker* tracker, float margin, const Vec4& a, const Vec4& b,
                          const EntityHandle& excluded);

// ---- the bound object handle ----

// out := the bound handle while its snapshot exists with state bit 4 clear, else empty.
EntityHandle* GetBoundObjectHandleIfActive(CharacterTracker* tracker, EntityHandle* out);
int32_t ClearBoundObjectHandle(CharacterTracker* tracker);

// ---- small tests ----

// The agent's area mask: its override mask up to and including the override stamp, then 0
// with the no-default flag, else the default mask.
uint16_t GetTimedValue16(const NavAgentSettings* settings);
// True when the item's definition has a category record of kind 20.
bool IsDescriptorKind20(const HeldItem* item);
// True when the handle resolves and the entity's type carries the type's class bit.
bool HasClassBit(const EntityHandle& handle, const TypeRecord* type);
namespace CharacterHandles {
// out := the handle when it resolves to a character, else the empty handle.
EntityHandle* AsCharacterHandle(EntityHandle* out, const EntityHandle& handle);
// The entity's attached state when it is valid and an actor state (or of a class derived from
// it); null otherwise, and for a handle that does not resolve.
ActorState* GetActorState(const EntityHandle& handle);
}  // namespace CharacterHandles
// Whether the character may be after its tracked entity: for a tracked actor whose state is an
// actor state, only when its coordinator allows the permission key. False for null.
bool IsTrackedPermissionGranted(const void* ignored, const Character* character);
bool ReturnFalse(const void* a, const void* b, const void* c, const void* d);
