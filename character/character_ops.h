#pragma once

#include "character/character_fwd.h"

// The class's own operations that several folders call, as free functions, so that a caller
// that only calls them does not include the whole class. Each forwards to the operation it
// names; code with the class in front may call either.

// The character's navigation flags (bit 2: its reference is locked; bit 7: the navigation flag).
uint8_t& NavigationFlagsOf(Character* character);
uint8_t NavigationFlagsOf(const Character* character);

struct CharacterTypeRef;
struct NavAgentSettings;

// The navigation settings of the character's agent.
const NavAgentSettings* NavAgentSettingsOf(const Character* character);
// The character's type: its definition, profile and type record.
const CharacterTypeRef* TypeRefOf(const Character* character);
// Character::NavTestPoint: whether the character's agent can reach the point; false while unbound.
bool NavTestPointOf(const Character* character, const Vec4& point, int32_t flag);
// How the character pursues (bit 2: it keeps no path).
uint8_t MoveFlagsOf(const Character* character);

struct EntityHandle;
struct NavAgentRecord;

// Whether the character's navigation projects its points (Character::HasNavigationProjection).
bool HasNavigationProjectionOf(const Character* character);
// The character's navigation agent.
NavAgentRecord& NavAgentOf(Character* character);
const NavAgentRecord& NavAgentOf(const Character* character);
// Character::NavTryDistanceTo: *out := the navigation distance to `point`; whether there is one.
bool NavTryDistanceOf(const Character* character, const Vec4& point, float* out);
// out := the handle of the entity the character tracks (Character::GetTrackedHandle); returns out.
EntityHandle* TrackedHandleOf(const Character* character, EntityHandle* out);

class PathObject;

// The path object the character moves along.
PathObject* PathOf(Character* character);
const PathObject* PathOf(const Character* character);
// The mode of the character's agent in the world's navigation.
int32_t& NavAgentModeOf(Character* character);
int32_t NavAgentModeOf(const Character* character);

struct TuningRecord;

// The entity the character is linked to, resolved; null without a live link.
WorldEntity* LinkedEntityOf(const Character* character);
// The character's tuning record, or null while it has none.
const TuningRecord* TuningRecordOf(const Character* character);

struct NavigationQuery;

// The query the character's navigation projects its points with: its mode, origin and radius.
const NavigationQuery* NavigationQueryOf(const Character* character);
