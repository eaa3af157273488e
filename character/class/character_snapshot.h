#pragma once

// The attached state object of a character: a copy of its state that readers elsewhere in
// the game use. Derived snapshot classes register with this class as their parent.

#include <cfloat>
#include <cstdint>

#include "character/class/character_records.h"
#include "character/core/character_base_snapshot.h"
#include "engine/core/game_time.h"
#include "engine/interaction/interaction.h"
#include "engine/navigation/path_object.h"
#include "engine/spatial/zone.h"
#include "engine/world/entity.h"
#include "engine/world/location_ref.h"
#include "engine/world/transform.h"
#include "navigation/area_pool.h"
#include "targeting/pointquery/knot_curve.h"
#include "tasks/situation_record.h"
#include "world/threat_record.h"

class NavPath;
struct AreaRecordLog;
struct NavigationAgent;
struct SurroundingsRecord;

// The copy of a character's navigation query: its head, the transform it projected the
// character to and two values.
struct NavigationQueryRecord {
    uint8_t head[32];
    Transform projection;
    int32_t values[2];
};

// One entry of the character's event tracker as the snapshot copies it.
struct SnapshotTrackerEntry {
    Vec4 point;
    EntityHandle entity;
    uint8_t pointMode;
};

// The lists the situation block points to, kept by the snapshot's owner.
struct SnapshotLists {
    static constexpr uint8_t kCapacity = 64;

    ThreatRecord threats[kCapacity];
    Vec4 allyPositions[kCapacity];
    Vec4 allyPoints[kCapacity];
};

// The state a knowledge record writes of itself into a snapshot: its subject, where it was
// known, four values and a last one.
struct SnapshotRecordState {
    EntityHandle handle;
    LocationRef location;
    float values[4];
    uint32_t last;
};

// The character's item state as its snapshot copies it.
struct SnapshotItemState {
    uint8_t flags[4];
    Vec4 vectors[3];
    float value;
    const void* tables[2];
    int32_t code;
    int64_t id;
};

class CharacterSnapshot : public CharacterBaseSnapshot {
public:
    static constexpr uint64_t kTypeHash = 0xbd5df49890cb88c4;
    static constexpr uint32_t kRegistrationWord = 0x1a70;
    static constexpr uint8_t kCapacity = 32;

    // Bit of `flags`: the snapshot is left out of the world's counts.
    static constexpr uint16_t kUncountedFlag = 0x400;
    // Bit 4 of the state byte (the low byte of `flags`): the snapshot's entity is out of use.
    static constexpr uint16_t kOutOfUseFlag = 0x10;

    CharacterSnapshot();

    // The first stage of construction: every stage member cleared, the empty interaction
    // record and navigation query, the owner's handle and the capacity byte.
    static CharacterSnapshot* ConstructBase(CharacterSnapshot* snapshot, const WorldEntity* character,
                                            uint64_t type, uint8_t capacity);
    // Bit 4.6 when `which`, else bit 4.5.
    static bool PassesScreenSizeTest(const CharacterSnapshot* snapshot, bool which) {
        return (snapshot->snapshotFlags[4] & (which ? 0x40 : 0x20)) != 0;
    }

    static const TypeRecord* StaticType();
    static ClassDescriptor* Descriptor();
    // The object when its TypeRecord carries the snapshot class bit; null for null.
    static CharacterSnapshot* Cast(AttachedState* object);
    static const CharacterSnapshot* CastAny(const AttachedState* object) {
        return Cast(const_cast<AttachedState*>(object));
    }
    // The registry's factory: builds in the given block, else from the current heap (null when
    // that allocation fails). The argument is the character the snapshot is for, or null.
    static void* Create(void* argument, void* place);

    bool IsValid() const override { return valid != 0; }
    // How present the snapshot's state makes its character on screen (1: plainly).
    float presence = 1.0f;

    uint8_t team = 0;
    uint8_t valid = 1;
    // Whether characters that step out of the way count this one as a threat to step from.
    uint8_t relevance = 1;
    uint16_t flags = 0;
    // Bit 2 of flags: the character alerts those near it (bit 3 holds that back), since
    // alertSince.
    static constexpr uint16_t kAlerting = 0x04;
    static constexpr uint16_t kAlertHeld = 0x08;
    GameTime alertSince = kNeverTime;
    Vec4 sphereCentre{};  // the bounding sphere pick rays test
    float sphereRadius = 0.0f;

    // ---- what the point queries and point tests read ----
    static constexpr int32_t kReferencePoints = 14;
    static constexpr int32_t kTargetPoint = 0;
    static constexpr int32_t kExcludedPoints = 64;
    // Distances and vectors (in x, y and z) equal to this are not set.
    static constexpr float kUnset = 3.0e38f;
    static constexpr uint8_t kMarkedForFocus = 0x04;             // markerFlags
    static constexpr uint8_t kHeadingValid = 0x01;               // headingFlags
    static constexpr uint8_t kTargetRelativeTests = 0x40;        // scoringFlags
    static constexpr uint8_t kPathMeasureTest = 0x04;            // capabilityFlags
    static constexpr uint8_t kMayUseKindZero = 0x08;             // capabilityFlags
    static constexpr uint8_t kMayUseKindTwo = 0x10;              // capabilityFlags
    static constexpr uint8_t kHeadingTests = 0x02;               // behaviourFlags
    static constexpr uint8_t kDefaultGeneratorForTwelve = 0x20;  // behaviourFlags
    static constexpr uint8_t kRoaming = 0x10;                    // roamingFlags

    // The stored context frame: four vectors and four flags (the second its valid flag).
    struct ContextFrame {
        Vec4 vectors[4];
        uint8_t flags[4];
    };

    uint8_t markerFlags = 0;
    Vec4 lookPoint{};
    Quat rotation{};
    uint32_t referencePointMask = 0;  // bit i: reference point i valid (0 is the target point)
    Vec4 referencePoints[kReferencePoints]{};
    uint8_t headingFlags = 0;
    Vec4 heading{};
    const NavPath* path = nullptr;
    EntityHandle linkedEntity;
    EntityHandle pursuitTarget;  // the entity the character pursues: its pursuit results are the pair's
    uint8_t linkedFlag = 0;
    uint8_t scoringFlags = 0;
    float defaultScore = 0.0f;
    const NavigationAgent* navAgent = nullptr;
    float navReadiness = 0.0f;
    float valueV1 = 0.0f;
    float valueV2 = 0.0f;
    uint8_t capabilityFlags = 0;
    AreaHandle area = {~0u, 0};
    const ZoneObject* regionObject = nullptr;
    ZoneRef zone{};
    TrackedZoneRef tracked{};
    int32_t trackedValue = 0;
    GameTime areaLogStart = 0;
    float radiusR = 0.0f;  // the radius of the boundary-angle and reference-distance tests
    float radiusR0 = 0.0f;
    float radiusR1 = 0.0f;
    uint64_t keyedCollectionKey = 0;
    float radiusR715 = 0.0f;
    AreaRecordLog* areaLog = nullptr;
    ContextFrame contextFrame{};
    float maxApproachDistance = 0.0f;
    uint8_t behaviourFlags = 0;
    uint8_t roamingFlags = 0;

    // ---- what the position tests read ----
    uint64_t pointRecordKey = 0;  // the querier's key in the engine's world query registry
    Vec4 directionR{};
    uint32_t referenceVectorMask = 0;
    Vec4 referenceVectors[4]{};
    uint8_t surroundingsCount = 0;  // at most 32
    const SurroundingsRecord* surroundings = nullptr;
    float storedDistance = 0.0f;  // to reference point 8; 0 or the unset value: not stored
    float ringRadiusScale = 1.0f;
    Vec4 referenceX1{kUnset, kUnset, kUnset, 0.0f};
    Vec4 referenceX2{kUnset, kUnset, kUnset, 0.0f};
    uint16_t currentPoint = 0xffff;
    int32_t levelThreshold = 0;
    Vec4 aim{kUnset, kUnset, kUnset, 0.0f};
    KnotCurve routeCurve{};
    KnotCurve walkedCurve{};
    Vec4 facing{};
    int32_t movementMode = 0;
    int32_t nearPointCount = 0;
    const Vec4* nearPoints = nullptr;
    int32_t sphereCount = 0;
    const Vec4* spheres = nullptr;  // centre x, y, z and radius
    uint16_t excludedPoints[kExcludedPoints]{};
    uint8_t flagsF1 = 0;
    uint8_t flagsF2 = 0;

    // ---- the situation block (the world's situation writer fills it each frame) ----
    static constexpr int32_t kNamedPoints = 18;
    static constexpr int32_t kAwayDirections = 4;
    static constexpr int32_t kNamedRotations = 6;
    static constexpr int32_t kAllyPlayerBits = 128;
    static constexpr int32_t kObstacleCapacity = 32;
    static constexpr int32_t kRegistryPointCapacity = 64;
    static constexpr int32_t kTrackerEntryCount = 64;
    static constexpr int32_t kRecordBytes = 68;
    // statusBits
    static constexpr uint16_t kEngagedObject = 0x1;
    static constexpr uint16_t kInteractionValid = 0x2;
    static constexpr uint16_t kSignFlag = 0x10;
    static constexpr uint16_t kSituationValid = 0x40;
    static constexpr uint16_t kNotProjected = 0x80;
    static constexpr uint16_t kCharacterFlag = 0x100;
    static constexpr uint16_t kFocusChosen = 0x800;
    static constexpr uint16_t kPlayerTargetOffsetValid = 0x1000;
    static constexpr uint16_t kLocalPlayerFlag = 0x2000;
    static constexpr uint8_t kBusy = 0x10;        // situationFlags
    static constexpr uint8_t kThreatNear = 0x40;  // situationFlags
    static constexpr uint8_t kTaskFlag = 0x01;    // taskFlags
    static constexpr uint8_t kTaskParameterId = 0x02;
    static constexpr uint8_t kFocusVeto = 0x02;     // focusFlags
    static constexpr uint8_t kGoalValid = 0x40;     // goalFlags
    static constexpr uint8_t kLinkedObject = 0x02;  // linkFlags
    static constexpr uint8_t kLinkedState = 0x08;
    static constexpr uint8_t kHeldItemOwned = 0x10;

    float targetHoldTime = 0.0f;
    uint8_t threatCount = 0;
    uint8_t listCapacity = 0;
    uint8_t allyCount = 0;
    uint8_t allyPointCount = 0;
    uint64_t activeModuleId = 0;
    SituationRecord situationRecord;  // the character's, as its situation operation copies it
    Vec4 focusPosition{};
    uint32_t pointMaskA = 0;
    Vec4 pointsA[kNamedPoints]{};
    uint32_t pointMaskB = 0;
    Vec4 pointsB[kAwayDirections]{};
    uint32_t pointMaskC = 0;
    Quat pointsC[kNamedRotations]{};
    Vec4 engagedPosition{};
    int32_t engagedState = -1;
    Vec4* allyPositions = nullptr;
    uint64_t allyIsPlayer[kAllyPlayerBits / 64] = {};
    Vec4* allyPoints = nullptr;
    uint8_t primaryRecordCopy[kRecordBytes] = {};
    ThreatRecord* threats = nullptr;
    float nearestThreatDistance = 0.0f;
    float nearestKnownDistance = FLT_MAX;
    float nearestAllyDistance = FLT_MAX;
    Vec4 playerTargetOffset{};
    Vec4 observedAimPoint{};
    Vec4 trackerPoint{};
    uint16_t statusBits = 0;
    InteractionRecord interactionRecordCopy{};
    Vec4 interactionPoint{};
    NavigationQueryRecord navigationBlock{};
    float itemValue = 0.0f;
    int32_t maxThreatClass = 0;
    float secondsSinceStampA = 0.0f;
    float secondsSinceStampB = 0.0f;
    Vec4 playerApproachDirection{};
    float baseExposure = 0.0f;
    float exposure = 0.0f;
    uint8_t taskRecordA[kRecordBytes] = {};
    uint8_t taskRecordB[kRecordBytes] = {};
    float taskValue = FLT_MAX;
    Vec4 playerMotionDirection{};
    int32_t engineCount = 0;
    Vec4 obstaclePoints[kObstacleCapacity]{};
    float obstacleClearances[kObstacleCapacity]{};
    int32_t obstacleCount = 0;
    int32_t registryPointCount = 0;
    Vec4 registryPoints[kRegistryPointCapacity]{};
    SnapshotTrackerEntry trackerEntries[kTrackerEntryCount]{};
    uint8_t situationFlags = 0;
    uint8_t taskFlags = 0;
    Transform engagedTransform{};
    Vec4 engagedGoalPosition{};
    Vec4 engagedExtra{};
    uint8_t hasEngaged = 0;
    uint8_t engagedLowKind = 0;
    uint8_t engagedOpen = 0;
    uint64_t payloadValue = 0;
    Transform goal{};
    Transform linkedTransform{};
    Vec4 pathPoint{};
    uint8_t focusFlags = 0;
    uint8_t goalFlags = 0;
    uint8_t linkFlags = 0;

    // ---- the intermediate stage ----
    // Bits of validFlags: the vector below was written.
    static constexpr uint32_t kKnownPositionValid = 1u << 11;
    static constexpr uint32_t kApproachPointValid = 1u << 12;
    static constexpr uint32_t kEventPointAValid = 1u << 13;
    static constexpr uint32_t kHandPointSelfValid = 1u << 14;
    static constexpr uint32_t kHandPointPairedValid = 1u << 15;
    EntityHandle owner;
    uint8_t capacity = 0;
    uint32_t validFlags = 0;
    Vec4 knownPosition{};
    Vec4 approachPoint{};
    Vec4 eventPointA{};
    Vec4 handPointSelf{};
    Vec4 handPointPaired{};
    uint32_t eventPointValid = 0;
    Vec4 eventPointB{};
    uint64_t spatialLayer = 0;
    PathObject pathResult;  // the character's path as the last write copied it
    uint32_t probeValue = 0;
    float playerNavDistance = 0.0f;
    Transform spatialTransform{};
    uint8_t knowingCount = 0;
    uint8_t baseFlagsA = 0;
    uint8_t baseFlagsB = 0;

    // ---- what the character writes of itself ----
    EntityHandle fallbackTrackedHandle;
    EntityHandle trackedHandle;
    EntityHandle carrierHandle;
    EntityHandle heldItemHandle;
    AreaHandle areaHandle{~0u, 0xffff};
    EntityHandle componentLink;
    uint8_t fallbackTrackedTeam = 255;
    const void* areaObject = nullptr;
    LocationRef primaryRecordLocation{};
    LocationRef moduleLocation{};
    float moduleLocationAge = FLT_MAX;
    GameTime primaryRecordStamp = 0;
    float primaryRecordRadius = 0.0f;
    int64_t definitionKey = -1;
    uint32_t definitionValues[3] = {0, 0, 0};
    int32_t taskMarker = 0;
    int32_t coordinatorIndex = 0;
    int32_t activeModuleIndex = 0;
    uint32_t reportedModuleIndex = 0;
    int32_t actionValue = 0;
    int32_t componentValue = 0;
    SnapshotRecordState secondaryRecordState{};
    int32_t indexedRecordIndex = 0;
    const void* indexedRecordObject = nullptr;
    float targetDistance = 0.0f;
    Vec4 rootBonePosition{};
    float actionFloat = 0.0f;
    SnapshotItemState itemState{{}, {kDefaultVector, kDefaultVector, kDefaultVector}, -1.0f, {}, 41, -1};
    int32_t typeCode = 0;
    uint8_t snapshotFlags[5] = {};
    // Bits 3 and 2 of the fourth flag byte.
    static bool GetFlagBit3(const CharacterSnapshot* s) { return (s->snapshotFlags[3] & 0x08) != 0; }
    static bool GetFlagBit2(const CharacterSnapshot* s) { return (s->snapshotFlags[3] & 0x04) != 0; }
    // out := the second handle the character writes of itself (its tracked entity).
    static EntityHandle* GetHandleB(const CharacterSnapshot* s, EntityHandle* out) {
        *out = s->trackedHandle;
        return out;
    }

    static bool GetFlag(const CharacterSnapshot* s, int32_t byte, int32_t bit) {
        return (s->snapshotFlags[byte] >> bit & 1u) != 0;
    }
    static void SetFlag(CharacterSnapshot* s, int32_t byte, int32_t bit, bool on) {
        const uint8_t mask = static_cast<uint8_t>(1u << bit);
        s->snapshotFlags[byte] =
            static_cast<uint8_t>(on ? s->snapshotFlags[byte] | mask : s->snapshotFlags[byte] & ~mask);
    }

    static bool IsAllyPlayer(const CharacterSnapshot* snapshot, int32_t i) {
        return i >= 0 && i < kAllyPlayerBits && (snapshot->allyIsPlayer[i / 64] >> (i % 64) & 1u) != 0;
    }

    // Whether reference point i is valid.
    static bool HasReferencePoint(const CharacterSnapshot* snapshot, int32_t i) {
        return i >= 0 && i < kReferencePoints && (snapshot->referencePointMask >> i & 1u) != 0;
    }
};
