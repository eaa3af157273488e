#pragma once

// The shared settings record of the character class: its built-in record, or the record a
// run-time override names while that override resolves.

#include <cstdint>

struct Curve;
struct NamedRef;

struct SharedSettingsRecord {
    // The record's own value that the integer override stands in for.
    int32_t firstValue;
    // Capacities of detail tiers 0, 1 and 2.
    uint16_t tierCapacities[3];
    // What knowledge entries read: the range and reach of a subject that is no character, and
    // how a search grows (per second) between its smallest and largest radius.
    float defaultRange;
    float defaultReach;
    float searchGrowth;
    float minSearchRadius;
    float maxSearchRadius;
    // What sight reads: the distance cap (negative: none), the factors of the view scale and of
    // special-team targets, how far short of its end a blocked alternate ray may stop, the
    // distance within which inactive allies stay candidates, and whether two characters in one
    // navigation region of type 3 count as partly occluded.
    float sightDistanceCap;
    float sightFactor;
    float specialTeamFactor;
    float alternateRayTolerance;
    float allyDistance;
    uint8_t sameRegionSwitch;
    // How near a group member must be to support another's engagement.
    float supportDistance;
    // What the awareness states read: how long a suspicion lasts (seconds) and how near a
    // subject must come to be noticed at once; whether alerted characters pursue (and pursue
    // subjects of kind 7); how long sight may be lost, how long a pursuit lasts, when it is
    // given up and when a pursuer retreats (seconds); after how long a far subject counts as
    // moved far, and how far it must move (near, far, or for a variant E owner); how fast a
    // stand-down point follows its subject; and within what range a kind-12 entry stays 12.
    float suspectTime;
    float suspectRadius;
    uint8_t pursuitFlag;
    uint8_t pursueKind7;
    float lostSightTime;
    float pursuitTime;
    float giveUpTime;
    float retreatTime;
    float farTime;
    float nearDistance;
    float farDistance;
    float variantEDistance;
    float smoothingRate;
    float engageRange;
    // What module 40 reads: the minimum evade distance, the look-ahead time (seconds), the
    // cone's full angle (degrees) and the height limit above the host entity.
    float evadeMinDistance;
    float evadeLookAhead;
    float evadeConeAngle;
    float evadeHeightLimit;
    // The value GetSharedSettingsFloat reads of an override's record.
    float sharedValue;
    // Set: the watcher query counts only watchers tracking the character while it follows or
    // is watched by its primary record's subject in the global mode.
    uint8_t watchRule;
    // What group investigation reads: within what distance an unavailable or role-B member
    // keeps a member investigating, and within what distance the investigated record's
    // position does (negative: not asked).
    float investigationPartnerDistance;
    float investigationRecordDistance;
    // Whether a character uses the carried option when nothing it carries forces it.
    uint8_t carriedOptionDefault;
    // After how long (seconds) a group may report a subject again that it reported once.
    float reportRearmTime;
    // How many members a group's cover slots take at once (module 14); how long (seconds) a
    // member must have held its role before it takes a role point, and whether the count of
    // members after one subject is left unchecked (module 37).
    int32_t memberLimit;
    float roleDelay;
    uint8_t countCheck;
    // The speed value characters share (Character::GetSharedSpeedValue).
    float speedValue;
    // In a networked session: the hit chance's difficulty factor by the number of players
    // (none: the factor is 1).
    const Curve* playerCurve = nullptr;
    // The name of the team history's limits (window, count, curve) among the named records.
    uint64_t historyKey = 0;
    // Set: the idle life keeps a character's own navigation filter while it picks entities.
    uint8_t keepNavFilter = 0;
    // Watching outward from an area (module 28): the two watch times (seconds), the longer of
    // which a watch lasts.
    float areaWatchTimeA = 20.0f;
    float areaWatchTimeB = 30.0f;
    // Moving a group to a better area (module 27): how long (seconds) a character must have
    // stayed inside its area, how many of its area it takes along, how near its target an
    // area may lie when it counts as beside the target, by how much nearer to the target than
    // the own area it must lie, and whether activation turns the character to its default facing.
    float areaSettleTime = 60.0f;
    int32_t areaGroupLimit = 4;
    float areaMinTargetDistance = 10.0f;
    float areaApproachMargin = 5.0f;
    uint8_t areaActivationFlag = 0;
    // Engaging from points (module 30): a hurried approach first checks for a crowd at the
    // point.
    uint8_t approachHurryCheck = 1;
    // How near a member must stand to a hit ally to be told of the attack (m).
    float alertRadius = 20.0f;
    // Set: no character's look-ahead segments block its item use.
    uint8_t lookAheadOff = 0;
    // Below this value a primary record counts as low; the two ranks a coordinator admits a
    // character below (IsBelowCoordinatorLimitA and B).
    float lowValueLimit = 0.25f;
    uint32_t coordinatorLimitA = 2;
    uint32_t coordinatorLimitB = 4;
    // Set: the feature gate asks the group (at least two after the same subject, none watched
    // near); clear: a coordinator's team-6 members must have an entry about the team.
    uint8_t groupRule = 1;
    // Variant-E reactions: the least time (seconds) between two spaced reactions world-wide,
    // and the chances of kind-0 and kind-2 events where a reaction record gives none.
    float reactionSpacing = 10.0f;
    float reactionChanceKindZero = 0.5f;
    float reactionChanceKindTwo = 0.5f;

    // Puts the record back to its start values.
    static void Reset(SharedSettingsRecord* record);
};

// The override's record while the override names one, else the built-in record.
SharedSettingsRecord* GetSharedSettingsRecord();
// Replaces the override; an empty reference brings the built-in record back. The float
// override goes back to the default settings value and the integer override to -1.
void SetSharedSettingsOverride(const NamedRef& ref);
// 0 for null; the integer override while it is 0 or more; else the record's first value.
int32_t GetSharedSettingsFirstValue(const SharedSettingsRecord* record);
// With an override: the float override while it is 0 or more, else the override record's
// shared value. Without one: the default settings value.
float GetSharedSettingsFloat();

// What scripts and developer tools set beside the override; plain values read without a lock.
constexpr float kDefaultSharedSettingsValue = 1.0f;
extern int32_t SharedSettingsIntOverride;
extern float SharedSettingsFloatOverride;
