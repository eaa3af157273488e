#pragma once

// The character tracker: the one process-wide object that keeps, frame after frame, what
// gameplay code asks about characters that are after another entity: their ranks, the
// pursuit and group jobs with their result rings, the smoothed motion of the player's
// character, the aim lanes, the engagement lines, two counts and one bound object handle.

#include <cstdint>

#include "engine/jobs/jobs.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "world/tracker/pursuit_job.h"
#include "world/tracker/tracker_records.h"

struct MoveRequestBatch;
struct InteractionRecord;
struct LocationRef;
class Character;
struct CharacterMoveContext;

// The tuning of the motion follower and of the lanes and lines.
constexpr float MotionFollowDecay = 4.0f;
constexpr float MotionFollowStiffness = 8.0f;
constexpr float HalfFactor = 0.5f;
constexpr float AimLaneDivisor = 2.0f;
constexpr float AimLaneTargetMargin = 0.5f;
constexpr float EngagementRangeSq = 30.0f * 30.0f;
constexpr float DirectionEpsilonSq = 1.0e-6f;

class CharacterTracker {
public:
    static constexpr uint64_t kPathCostCallbackId = 0xf7ce14c7deef337b;
    static constexpr uint32_t kMaxPursuitLaunches = 3;
    static constexpr uint32_t kPursuitCapacity = 32;
    static constexpr uint32_t kPursuitResultCapacity = 32;
    static constexpr uint32_t kGroupCapacity = 32;
    static constexpr uint32_t kGroupResultCapacity = 17;
    static constexpr uint32_t kLaneCapacity = 32;
    static constexpr uint32_t kLineCapacity = 32;

    // Every record empty, both rings empty over their storage, every lock free.
    CharacterTracker();
    CharacterTracker(const CharacterTracker&) = delete;
    CharacterTracker& operator=(const CharacterTracker&) = delete;

    // Run last by the world entity manager's initialisation: the first call of the process
    // registers the pursuit path cost; every call then resets.
    static void Init(CharacterTracker* tracker);
    // The motion follower and the group data start over; the pursuit records, their ring,
    // the lanes, the lines and the bound handle stay.
    static int32_t Reset(CharacterTracker* tracker);
    // Once per frame, in the world's phase-2 step, with the world lock held shared.
    static void Update(CharacterTracker* tracker);
    static void StepMotionFollower(CharacterTracker* tracker);
    // Wait for every pursuit (group) job launched and not yet harvested.
    static void WaitForPursuitJobs(CharacterTracker* tracker);
    static void WaitForGroupJobs(CharacterTracker* tracker);
    static void WaitForAllJobs(CharacterTracker* tracker);

    // The steps of Update. Each walks the world entity manager's pool; without one they do
    // nothing.
    static void UpdateTrackedEntityRanks();
    // Harvests the pursuit jobs launched before, rebuilds the table once every record of its
    // cycle was launched, and launches up to kMaxPursuitLaunches jobs.
    static void StepPursuits(CharacterTracker* tracker);
    // Harvests the group job launched before, rebuilds the group table once every group of
    // its cycle was launched, and launches at most one group job.
    static void StepGroups(CharacterTracker* tracker);
    // Whether each grouped character keeps stepping aside, and in which direction.
    static void UpdateSideSteps(CharacterTracker* tracker);
    // The batch steering: a job per four live characters, each storing its characters' move
    // requests; returns once all have ended. Run inside Update, under its shared world lock,
    // so the pool cannot change between its two walks.
    static void UpdateMoveRequests(CharacterTracker* tracker);
    // Each character of the batch in order: its new move request, or none.
    static void UpdateMoveRequestBatch(CharacterTracker* tracker, MoveRequestBatch* batch);
    // The request of a character whose tracked entity is no group target: it keeps the
    // middle of its band from the entity.
    static void KeepDistanceRequest(CharacterTracker* tracker, CharacterMoveContext* context);
    static void UpdateAimLanes(CharacterTracker* tracker);
    static void UpdateEngagementLines(CharacterTracker* tracker);
    static void CountArmedCharacters(CharacterTracker* tracker);

    // What the tracker answers of the region a character's target stands in: the distance to it
    // (valid while kDistanceValid is set), region flags A and B, a request to stamp now, and the
    // sphere the volume tests use.
    struct RegionQuery {
        EntityHandle character;
        Vec4 position;
    };
    struct RegionRecord {
        static constexpr uint8_t kDistanceValid = 0x01;
        static constexpr uint8_t kRegionA = 0x02;
        static constexpr uint8_t kRegionB = 0x04;
        static constexpr uint8_t kStampNow = 0x08;
        float distance = 0.0f;
        uint8_t flags = 0;
        Vec4 shapeCentre{};
        float shapeRadius = 0.0f;
    };
    // False for a character handle that does not resolve; else the straight distance from the
    // character to the position and a sphere of the character's radius there.
    static bool QueryRegion(CharacterTracker* tracker, const RegionQuery& query, RegionRecord* out);
    // The way the character is approached from what it tracks: the level unit direction from
    // its tracked entity to it. False when the handle does not resolve to a character with a
    // live tracked entity, or the two stand at one spot.
    static bool QueryFacing(CharacterTracker* tracker, const EntityHandle& character, Vec4* direction);
    // The candidate turned into a location the character can reach (written into *location),
    // with whether it moved, the interaction point it found and the resolution's kind; false
    // when none was found (*location then keeps its value).
    static bool ValidateReferenceLocation(CharacterTracker* tracker, const Character* character,
                                          LocationRef candidate, LocationRef* location, uint8_t* displaced,
                                          InteractionRecord* interaction, int32_t* code);

    RwLock pursuitLock;
    PursuitRecord pursuits[kPursuitCapacity];
    ResultRing<PursuitResult> pursuitResults;
    PursuitResult pursuitResultStorage[kPursuitResultCapacity];
    uint32_t pursuitHarvestCursor = 0;
    uint32_t pursuitLaunchCursor = 0;
    uint32_t pursuitCount = 0;
    RwLock groupLock;
    TargetGroupRecord groups[kGroupCapacity];
    ResultRing<TargetGroupResult> groupResults;
    TargetGroupResult groupResultStorage[kGroupResultCapacity];
    uint32_t groupHarvestCursor = 0;
    uint32_t groupLaunchCursor = 0;
    uint32_t groupCount = 0;
    Vec4 smoothedPlayerMotionRate;
    Vec4 smoothedPlayerMotion;
    RwLock aimLaneLock;
    AimLane aimLanes[kLaneCapacity];
    uint32_t aimLaneCount = 0;
    RwLock engagementLock;
    EngagementLine engagementLines[kLineCapacity];
    uint64_t engagementIds[kLineCapacity] = {};
    uint32_t engagementCount = 0;
    uint32_t armedCount = 0;
    uint32_t flaggedCount = 0;
    EntityHandle boundObjectHandle;

    // The world's character pass keeps its counts here.
    uint32_t trackedCount = 0;  // characters seen by the last character pass
    uint64_t passCount = 0;
    // Frames the tracker has run its update in.
    uint64_t updateCount = 0;

    // What the pursuit pipeline did, for the end of the run and for tests.
    struct PursuitStats {
        uint64_t launched = 0;
        uint64_t kept = 0;          // results pushed into the ring
        uint64_t pathsFound = 0;    // kept results with a path
        uint64_t followPoints = 0;  // kept results with a follow point
        uint64_t rebuilds = 0;
        uint64_t emptyRebuilds = 0;
        uint32_t lastLaunched = 0;  // jobs the last step launched
        uint32_t mostLaunched = 0;  // the most one step launched
    };
    PursuitStats pursuitStats;

    // What the group pipeline, the side steps and the move-request batches did.
    struct GroupStats {
        uint64_t launched = 0;
        uint64_t kept = 0;  // results pushed into the ring
        uint64_t rebuilds = 0;
        uint64_t emptyRebuilds = 0;
        uint64_t sideStepsStarted = 0;
        uint64_t batches = 0;
        uint64_t requestsStored = 0;  // move requests the batches stored
    };
    GroupStats groupStats;
};

CharacterTracker* GetCharacterTracker();
// Whether the pursuit path cost has been registered in this run.
bool IsPathCostRegistered();

// Binds `handle` unless another object's binding is active (its snapshot exists with state
// bit 4 clear): true when it bound, or when `handle` is the active binding itself.
bool TryBindObjectHandle(CharacterTracker* tracker, const EntityHandle& handle);

namespace WorldTracking {

// Under the world lock shared, walks the pool's live entities and updates the tracked records.
void CharacterPass(CharacterTracker* tracker);

}  // namespace WorldTracking
