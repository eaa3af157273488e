#pragma once

// The group job: for one pursued entity and up to four characters after it, the ground around
// the entity in sixteen sectors (how far each is clear, which face the group, lie out of view,
// are taken or lie in an armed target's facing cone) and a sector for each member, kept apart
// from the others and reachable without a long detour. Also the class pursued entities must
// be of for a group to form.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "world/tracker/tracker_records.h"

class CharacterTracker;

// The tuning of the sectors: the clearance a sector needs, the cosine above which it faces
// the group, how far in front of the camera its clear end must lie, the cosine of an armed
// target's facing cone, the spread of a group without a spacing list, the unit of a member's
// angle, the margin under a member's band, how far members turn apart, the width of a sector
// in spacing units, the view's look height and pitch floor, the detour a path may make, the
// clearance below which a fresh member takes cover beside a sector, and the length under
// which a path segment counts as a point.
constexpr float SectorMinClearance = 1.0f;
constexpr float SectorFacingCos = 0.7f;
constexpr float SectorViewMargin = 0.5f;
constexpr float FacingConeCos = 0.8f;
constexpr float SpacingFullAngle = 3.14159265f;
constexpr float AngleUnitScale = 1.0f;
constexpr float SectorBandMargin = 0.5f;
constexpr float SpacingTurnScale = 1.0f;
constexpr float SpacingSectorWidth = 6.28318530718f / 16.0f;
constexpr float ViewLookHeight = SectorMinClearance;
constexpr float ViewPitchFloor = SectorBandMargin;
constexpr float PathDetourSlack = SectorBandMargin;
constexpr float PathDetourFactor = 0.5f;
constexpr float CoverClearance = 2.0f;
constexpr float SegmentEpsilonSq = 1.0e-6f;
// The longest near point a sector keeps.
constexpr float SectorNearPointLength = 1.5f;
// Entities that are out of action and were active this recently (32.32) take their sector.
constexpr GameTime kOccupancyWindow = GameTime{1500} << 32;
// How close (squared) to the ground point such an entity must stand.
constexpr float kOccupancyRangeSq = 16.0f;
// A member that was tracked this recently (32.32) may lead the group.
constexpr GameTime kLeadWindow = GameTime{60} << 32;
// The spacing list: group and key of the keyed float list, and its registry tag.
constexpr uint64_t kSpacingListGroup = 0x4559735375dde230;
constexpr uint64_t kSpacingListKey = 0xfb588ec3fe6b3807;
constexpr uint64_t kKeyedFloatListTag = 0x6b65796564666c74;  // "keyedflt"

// The entity class a pursued entity must be of for the characters after it to form a group.
constexpr uint64_t kGroupTargetTypeHash = 0xb850664a71845585;
constexpr uint64_t kGroupTargetParentHash = 0xabfe23c45dfe3050;
ClassDescriptor* GroupTargetClass();
// Whether the entity's type carries GroupTargetClass's bit; false for null.
bool IsGroupTarget(const WorldEntity* entity);

// A keyed list of floats filed in the name registry under kKeyedFloatListTag.
struct KeyedFloatList {
    int32_t count;
    const float* values;
};

// The job entry handed to PrepareJob: the record's address as the argument.
void RunTargetGroupJob(uint64_t record);
// Fills record->result; its valid byte stays 0 when the group cannot be laid out.
void ComputeTargetGroup(CharacterTracker* tracker, TargetGroupRecord* record);
