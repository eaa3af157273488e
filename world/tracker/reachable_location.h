#pragma once

// Spatial questions the character tracker answers for a character: a requested place turned
// into one the character can really reach, points kept on the navigation surface or inside an
// area, where a moving target will be, and whether anything stands in the wedge between a
// character's facing and another entity.

#include <cstdint>

#include "engine/interaction/interaction.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"

class Character;
class ListReference;
struct Area;
struct ListedPoint;

// The search extents of the resolution: the height a search uses without a character, the
// margin above a character's agent, how far across it searches, how far up or down a found
// node may lie from the asked point, and the height of the service's first fallback search.
constexpr float ResolveDefaultHeight = 2.0f;
constexpr float ResolveHeightMargin = 0.5f;
constexpr float ResolveSearchRadius = 4.0f;
constexpr float ResolveHeightTolerance = 1.0f;
constexpr float ResolveFallbackHeight = 1.0f;
constexpr float SettleTolerance = 0.5f;
// The lateral lead: below this squared distance the target counts as where the pursuer is;
// the travel assumed without a navigation distance, the slowest speed assumed and the
// longest lead in seconds.
constexpr float LeadEpsilonSq = 1.0e-4f;
constexpr float LeadDefaultDistance = 10.0f;
constexpr float LeadMinSpeed = 1.0f;
constexpr float LeadMaxTime = 2.0f;
// The interaction point kind a resolution asks the character for.
constexpr int32_t kResolveInteractionKind = 57;
// The keyed value that lets a character keep a location its areas would refuse.
constexpr uint64_t kResolveAcceptKey = 0xae3028b4736a6a08;
// Regions of this size value or less never keep a location as asked.
constexpr uint32_t kKeptRegionSize = 32;

// The point list's three choices, by where the tracked entity stands from the reference's
// contact point: kind 0 when it is near and not above it, kind 1 when it is well above it but
// within reach, kind 2 when it is far; kinds 1 and 2 only while the reference rises no more than
// ListMaxRise from its end point.
constexpr float ListKind0Height = 0.5f;
constexpr float ListKind0DistanceSq = 4.0f;
constexpr float ListKind1Height = 1.5f;
constexpr float ListKind1DistanceSq = 25.0f;
constexpr float ListKind2DistanceSq = 100.0f;
constexpr float ListMaxRise = 0.5f;
constexpr int32_t kListedPointSlots = 3;

// When set, a character's keyed value kResolveAcceptKey may accept a location its areas refuse.
extern uint8_t ResolveAcceptOption;

// Turns `requested` into a location the character (null: none) can reach. kind: 0 for a
// nearest-point or fallback result, 2 for a free interaction point found, 1 when none was.
// False when none is found; the out fields are then as far as the search got.
bool ResolveReachableLocation(const void* ignored, const Character* character, const NavLocation& requested,
                              NavLocation* out, uint8_t* changed, InteractionRecord* interaction,
                              int32_t* kind);
// The same inside a profiling scope.
bool ResolveReachableLocationProfiled(const void* ignored, const Character* character,
                                      const NavLocation& requested, NavLocation* out, uint8_t* changed,
                                      InteractionRecord* interaction, int32_t* kind);

// *out := the point, or the nearest surface point when the query cannot project it; true when
// the point needed no change.
bool ProjectToNavigation(const void* ignored, const void* query, const Vec4& point, Vec4* out);
// *out := the point kept inside the area's circle and volume; true when it needed no change
// (also for an area that does not resolve).
bool ClampToArea(const void* ignored, const Area* area, const Vec4& point, Vec4* out);
// The point on the character's navigation, inside its assigned area, settled on the surface;
// false without a coordinator or when any step changed it.
bool ClampToCharacterArea(const void* ignored, const Character* character, const Vec4& point, Vec4* out);
// Where the target will be, led sideways by its motion across the pursuer's line for the
// time the pursuer needs to get there; the origin without a pursuer. Returns out.
Vec4* PredictLateralLead(const void* ignored, Vec4* out, const Character* pursuer, const WorldEntity* target,
                         float scale);
// False when an entity stands in front of the character, on the other entity's side of its
// facing and nearer the facing than the other entity; false when either is null. The caller
// holds the world lock or runs inside the world update.
bool IsWedgeToEntityClear(const void* ignored, const Character* character, const WorldEntity* other);
// Chooses entries of the character's point list (its data record's list key) into the slot of
// their kind by where the tracked entity's actor state stands from the reference; a later entry
// overwrites an earlier one of its kind, and slots chosen from no entry stay as they were. False
// when none was chosen, or without a tracked actor state or a list.
bool ClassifyListedPoints(const void* ignored, const Character* character, const ListReference* reference,
                          ListedPoint* out);
