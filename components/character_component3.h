#pragma once

// The hit reaction component in slot 3 of every character's table: the channels its
// reactions play on, the reaction in progress and its points of progress, the hit ring, and
// the answers the rest of the game asks of it (is it reacting, does it block, since when).

#include <atomic>
#include <cstdint>
#include <string>

#include "character/class/character_component_table.h"
#include "components/hit_info.h"
#include "components/hit_reaction_def.h"
#include "engine/animation/anim_clip.h"
#include "engine/animation/anim_request.h"
#include "engine/animation/pose_query.h"
#include "engine/core/game_time.h"
#include "engine/core/name_hash.h"
#include "engine/interaction/interaction.h"
#include "engine/sync/sync.h"
#include "engine/world/transform.h"

class Character;
struct AnimationComponent;
struct HeldItem;
struct ReactionLink;

// One evaluated definition of a set: the clip it resolved, when and how it starts.
struct ReactionCandidate {
    const AnimClip* clip;
    const HitReactionDef* def;
    int32_t index;
    float startTime;
    float blendTime;
    float poseDistance;
    uint8_t mirror;
    Transform startTransform;
};

struct CandidateRank {
    uint32_t priority;
    uint32_t candidate;
    float poseDistance;
};

// The owner's pose at the hit, built once per selection: three skeleton points relative to
// the owner, each with the clip track that corresponds to it, and the query the clip's
// pose-match search reads.
struct PoseReference {
    static constexpr int32_t kPointCount = 3;
    struct Point {
        Vec4 position;
        Quat rotation;
        uint64_t track;
    };
    Point points[kPointCount];
    const HitInfo* hit;
    PoseQuery query;
    float speed;
    int32_t modeCode;
};

struct PoseDistanceResult {
    float largest;
    float first;
};

// What a reaction may carry the owner into: an interaction point and the object it is on.
struct ReactionObstacle {
    InteractionRecord record;
    EngineObject* object;
};

// A start of a reaction, built for each start.
struct ReactionStartRecord {
    uint64_t clip = 0;
    Transform startTransform;
    float startTime = 0.0f;
    float releasePoint = 1.0f;
    float blendIn = -1.0f;
    float blendOut = -1.0f;
    float rate = 1.0f;
    uint64_t stateKey = 0;
    uint64_t targetKey = 0;
    uint64_t tag = 0;
    uint8_t mirror = 0;
    uint8_t physicsRelease = 0;
    int32_t noticeKind = 1;          // 0 none, 1 a start notice, 2 one of the owner's move mode
    AnimRequest* channel = nullptr;  // null: the main channel
};

// The partial reactions of a table: each entry's clip, the attacker filter its action
// controller applies (0: none) and the point on the owner (in its frame) the entry answers.
struct PartialReactionEntry {
    uint64_t clip;
    uint64_t filter;
    Vec4 point;
};

struct PartialReactionTable {
    int32_t count;
    const PartialReactionEntry* entries;

    static const PartialReactionTable* Find(uint64_t tableId);
    // Files the table (null removes it); the caller keeps it alive while filed.
    static void Register(uint64_t tableId, const PartialReactionTable* table);
};

// How well a partial entry answers a hit: the nearer the hit lands to the entry's point, the
// higher.
float HitPartScore(const Vec4& position, const Vec4& direction, uint64_t key, const WorldEntity* owner,
                   const PartialReactionEntry& entry);

struct ActionController;
struct EngineObject;

// How a reaction claims the object it carries the owner into.
namespace ReactionObject {
// Whether the object takes the owner as its user now.
bool AcceptsUser(const EngineObject* object, const WorldEntity* owner);
// Claims the object for the owner for the span; false when another holds it.
bool TryAccept(EngineObject* object, const WorldEntity* owner, GameTime span);
// Whether the object is held for the owner.
bool Admits(const EngineObject* object, const WorldEntity* owner);
void Release(EngineObject* object, const WorldEntity* owner);
}  // namespace ReactionObject

// Which skeleton bone a hit's reaction key lands on, filed in the name registry.
struct HitPartMap {
    int32_t count;
    const uint64_t* keys;
    const uint64_t* bones;

    // The bone named for the key, 0 for none.
    static uint64_t FindBone(const HitPartMap* map, uint64_t key);
};

// The obstacle link chosen for the current reaction.
struct ObstacleLinkState {
    const ReactionLink* link = nullptr;
    uint32_t objectId = UINT32_MAX;
    float timingStart = -1.0f;
    float timingEnd = 0.0f;
    uint8_t timingMode = 2;
    Transform startTransform;
    Transform obstacleTransform;
    float contactTime = -1.0f;
};

// What the hit reaction components did over a run, for its end-of-run line.
struct HitReactionRunCounts {
    uint64_t started;
    uint64_t hits;      // hits React took up
    uint64_t chosen;    // of them, those a reaction was chosen for
    uint64_t fullBody;  // of those, full-body reactions that started
    static HitReactionRunCounts Read();
    static void Reset();
    // "<s> started; <h> hits, <c> reactions chosen, <f> full-body started"
    static std::string Describe();
};

class CharacterComponent3 : public TableComponent {
public:
    // Weight parameters of the additive and partial channels.
    static constexpr uint64_t kAdditiveAWeight = 0x764e07dbc79175ba;
    static constexpr uint64_t kPartialWeight = 0x26aa6d884613382d;
    static constexpr uint64_t kAdditiveBWeight = 0x953b9b5b3bf4ed65;
    static constexpr uint64_t kRecoveryState = 0x28874edbe610815;
    static constexpr uint64_t kExtraState = 0xde6524d5848c8cfc;
    static constexpr uint64_t kHoldEndTarget = 0xe79e4d608e807965;
    // The two full-body states whose progress the update follows.
    static constexpr uint64_t kTrackedStateA = 0x9d40ca58acc32304;
    static constexpr uint64_t kTrackedStateB = 0x2f5dd40ad407404e;
    static constexpr uint64_t kPartialConfigKey = 0xbf9b5f93321417d1;
    static constexpr uint64_t kPartialEndModeKey = 0xe7c1d88fa75bab38;
    static constexpr int32_t kNoHitType = 0x40000000;
    static constexpr int32_t kTurnHitType = 0x20000000;
    static constexpr int32_t kUnblockingHitType = 0x800000;
    static constexpr int32_t kHeavyHitTypes = 0x181e00;
    static constexpr uint8_t kHeavyReactionFlag = 0x10;
    static constexpr uint8_t kMovementRequestBit = 0x02;
    static constexpr int32_t kHitRingSize = 16;

    CharacterComponent3();

    // A new component for the character from the current heap, or null when memory ran out.
    static CharacterComponent3* Create(Character* character);

    // ---- life cycle ----
    static void Start(CharacterComponent3* component, WorldEntity* entity, int32_t b);
    static void Reset(CharacterComponent3* component);
    static void Relocate(CharacterComponent3* component, intptr_t delta, uintptr_t lo, uintptr_t hi);
    static void Update(CharacterComponent3* component);
    static void LateUpdate(CharacterComponent3* component);
    // The life cycle as the owner's component table runs it: Start once, then each frame the
    // update and the late update.
    void Start(WorldEntity* owner, int32_t b) override { Start(this, owner, b); }
    void FrameWork() override;
    void LateFrameWork() override;

    // ---- queries ----
    static bool IsReacting(CharacterComponent3* component, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    static bool IsBlocking(CharacterComponent3* component);
    static bool CanBeInterrupted(CharacterComponent3* component, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    static bool IsOccupied(CharacterComponent3* component, int32_t a = 0, int32_t b = 0, int32_t c = 0);
    static bool IsOccupiedInterruptible(CharacterComponent3* component, int32_t a = 0, int32_t b = 0,
                                        int32_t c = 0);
    static bool IsInHeavyReaction(CharacterComponent3* component, bool requireSpecial);
    static bool IsInHitType100000(CharacterComponent3* component);
    static bool IsInHitType80000(CharacterComponent3* component);
    static bool IsInHitType400(CharacterComponent3* component);
    static bool IsInHitType400Special(CharacterComponent3* component);
    static bool IsFullReactionWithFlags(CharacterComponent3* component, uint64_t mask);
    static bool IsWithinProgressWindow(CharacterComponent3* component);
    static bool IsPlayingRecordedClip(CharacterComponent3* component);
    static bool IsPartialPlaying(const CharacterComponent3* component) {
        return component->partial.status == 1;
    }
    static bool IsAdditiveBPlaying(const CharacterComponent3* component) {
        return component->additiveB.status == 1;
    }
    static bool IsPairedPlaying(const CharacterComponent3* component) {
        return component->paired.status == 1;
    }
    static bool IsPlayingFixedClip(const CharacterComponent3* component);
    static bool IsLockHeld(const CharacterComponent3* component) { return component->lockWord.load() != 0; }
    static bool ActiveModuleBlocksReaction(const CharacterComponent3* component);
    static uint64_t* GetHeavyPhaseKey(CharacterComponent3* component, uint64_t* out);
    static float GetHeavyElapsed(CharacterComponent3* component);
    static uint64_t* GetFollowUpKey(CharacterComponent3* component, uint64_t* out);
    static float GetHoldTime(CharacterComponent3* component);
    static float GetOverlayWeight(const CharacterComponent3* component) { return component->overlayWeight; }
    static uint64_t* GetPartialKey(CharacterComponent3* component, uint64_t* out);
    static uint64_t* GetAdditiveBKey(CharacterComponent3* component, uint64_t* out);
    static uint64_t* GetHitKey(const HitInfo& hit, uint64_t* out);
    static GameTime GetLastHeavyTime(const CharacterComponent3* component) {
        return component->lastHeavyTime;
    }
    static GameTime GetLastRequestTime(const CharacterComponent3* component) {
        return component->lastRequestTime;
    }
    static uint64_t GetRequestPriority(const CharacterComponent3* component) {
        return component->requestPriority;
    }
    static uint64_t* GetTypeXClip(const CharacterComponent3* component, uint64_t* out) {
        *out = component->typeXClip;
        return out;
    }
    static GameTime* GetTimeSinceActive(const CharacterComponent3* component, GameTime* out);

    // ---- setters ----
    static void SetLastRequestTime(CharacterComponent3* component, GameTime time) {
        component->lastRequestTime = time;
    }
    static void SetPartialTable(CharacterComponent3* component, uint64_t tableId, float scale) {
        component->partialTableId = tableId;
        component->partialScale = scale;
    }
    static void SetLocalTargetPoint(CharacterComponent3* component, const Vec4& worldPoint);
    static void FadeAdditiveWeights(CharacterComponent3* component, float blendTime);
    // The three overlay parameters to 0 over the blend time, then the additive weights.
    static void FadeOverlayAndAdditiveWeights(CharacterComponent3* component, float blendTime);
    static void FireProgressEvents(CharacterComponent3* component, float progress,
                                   const ProgressEventTable* table);

    // ---- direction sectors ----
    // Quadrant, half and side bits of a hit direction seen in the owner's frame.
    static constexpr uint16_t kSectorBack = 0x10;
    static constexpr uint16_t kSectorFront = 0x20;
    static constexpr uint16_t kSectorLeft = 0x40;
    static constexpr uint16_t kSectorRight = 0x80;
    static constexpr uint16_t kHalfBack = 0x01;
    static constexpr uint16_t kHalfFront = 0x02;
    static constexpr uint16_t kSideNegative = 0x04;
    static constexpr uint16_t kSidePositive = 0x08;
    // The sector bits of the hit's direction in the owner's frame; 0 without an owner.
    static uint16_t ClassifyDirection(const CharacterComponent3* component, const HitInfo& hit);
    // The same for a direction in the world and the owner's transform.
    static uint16_t ClassifyDirectionIn(const Transform& owner, const Vec4& direction);
    // Whether the sectors' quadrant passes the mask: an empty mask, the very sectors, or a mask
    // with the quadrant's bit or the half-or-side bit paired with it.
    static bool SectorMatches(uint16_t sectors, uint16_t mask);

    // ---- the hit ring ----
    static void ResetHitTimes(CharacterComponent3* component);
    // Hit types 16, 32, 64, 256 and 512 push the current time in as the newest stamp.
    static void RecordHitTime(CharacterComponent3* component, const HitInfo& hit);

    // ---- selection ----
    static constexpr uint16_t kNoCandidate = 0xffff;
    static constexpr uint64_t kSpecialKeyTag = 0x9870e5ae4c3c014c;
    // 0, 1 or 2: how the attacker makes the hit count.
    static int32_t ClassifyAttacker(const HitInfo& hit);
    static bool MatchesFlags(uint64_t hitFlags, const HitReactionDef* def);
    // The definitions of the set that pass every test for the hit, evaluated, at most
    // `capacity` of them; mode 0 any kind, 1 partial kinds only, 2 full-body kinds only.
    static int32_t FilterCandidates(CharacterComponent3* component, const HitReactionSet* set,
                                    const HitInfo& hit, int32_t mode, float randomDraw,
                                    ReactionCandidate* out, int32_t capacity, bool protectedOnly,
                                    bool allowKind24);
    // False when the owner's pose cannot be read (a named bone is missing).
    static bool BuildPoseReference(CharacterComponent3* component, const HitInfo& hit, PoseReference* out);
    static bool EvaluateCandidate(CharacterComponent3* component, const HitReactionDef* def, int32_t index,
                                  const PoseReference& reference, bool mirror, ReactionCandidate* out);
    // -1.0 in both when a track cannot be sampled.
    static PoseDistanceResult PoseDistance(CharacterComponent3* component, uint32_t rigId,
                                           const AnimClip* clip, float time,
                                           const PoseReference::Point& point1,
                                           const PoseReference::Point& point2,
                                           const PoseReference::Point& point3, bool debugDraw);
    // The blend-in a pose distance asks for.
    static float BlendForDistance(float distance);
    static Quat* ComputeStartRotation(CharacterComponent3* component, Quat* out,
                                      const ReactionCandidate& candidate, const HitInfo& hit);
    static Vec4* ComputeStartPosition(CharacterComponent3* component, Vec4* out,
                                      const ReactionCandidate& candidate, const Quat& rotation);
    // The index of the candidate picked, or kNoCandidate.
    static uint16_t ChooseCandidate(CharacterComponent3* component, const ReactionCandidate* candidates,
                                    int32_t count, const ReactionObstacle* obstacle);
    // The developer sweep: reports each combination of hit flag, mode, quadrant, hit type and
    // key that no plain definition of the set answers. Returns how many it reported.
    struct CoverageSweep {
        uint64_t firstBit;
        uint64_t lastBit;
        uint64_t excludedBits;
        const uint64_t* keys;
        int32_t keyCount;
        int32_t modeCount;
        const uint8_t* modePresent;  // one byte per mode code below modeCount
    };
    static int32_t CheckCoverage(const HitReactionSet* set, const CoverageSweep& sweep);

    // ---- reacting ----
    // The owner's hit reaction tables when its definition names none.
    static constexpr uint64_t kFallbackHitTable = HashName64("HitReactions");
    static constexpr uint64_t kFallbackKeyListTable = HashName64("KeyListHitReactions");
    static constexpr uint64_t kReactionKeys[3] = {0x8cfb176fac89e099, 0x473bf1199ddf7edd, 0x52491719a4cf2045};
    // Turns the hit into a played reaction of any kind under the component's lock; true when a
    // full-body reaction started. A busy action controller is reported through the out
    // arguments with its holder.
    static bool React(CharacterComponent3* component, const HitInfo* hit, ActionController** outController,
                      WorldEntity** outHolder);
    static bool ReactLocked(CharacterComponent3* component, const HitInfo* hit,
                            ActionController** outController, WorldEntity** outHolder, bool* chosen);
    static bool ReactAndNotify(CharacterComponent3* component, const HitInfo* hit);
    // Counts a hit React took up for the run's line.
    static void NoteReaction(bool chosen, bool fullBody);
    static bool ReactToKeyList(CharacterComponent3* component, const HitInfo* hit, bool quiet);
    static void Play(CharacterComponent3* component, const ReactionStartRecord& record);
    // False, changing nothing, when the clip does not resolve.
    static bool PlayWithNotice(CharacterComponent3* component, const ReactionStartRecord& record);
    static void PlayNamed(CharacterComponent3* component, uint64_t clip, const Transform* transform,
                          uint64_t tag, float secondBlend);
    static void StartFromSet(CharacterComponent3* component, uint64_t tableId, uint64_t key, int32_t index,
                             float releasePoint, const Transform* transform, bool mirror);
    static void StartFromSetTimed(CharacterComponent3* component, uint64_t tableId, uint64_t key,
                                  int32_t index, float startTime, uint64_t priority,
                                  const Transform* transform);
    static void StartDefault(CharacterComponent3* component);
    static bool StartHold(CharacterComponent3* component, float seconds, int32_t hitType);
    static bool StartTurn(CharacterComponent3* component, bool side, const WorldEntity* target);
    static void PlayExtra(CharacterComponent3* component);
    static uint8_t PlayAdditiveB(CharacterComponent3* component, uint64_t clip, float weight);
    static bool StartNamedActionForOwner(CharacterComponent3* component, const HitInfo& hit);
    // What follows a full reaction at its exit point.
    static void EndReaction(CharacterComponent3* component);
    static void ComputeObstacleLink(CharacterComponent3* component);
    static ObstacleLinkState* ChooseObstacleLink(CharacterComponent3* component, ObstacleLinkState* out,
                                                 const HitReactionDef* def, const ReactionObstacle* obstacle);
    static float EvaluateLinkInPlace(CharacterComponent3* component, const ReactionLink* link,
                                     ObstacleLinkState* out);
    static float EvaluateLinkLocomotion(CharacterComponent3* component, const ReactionLink* link,
                                        ObstacleLinkState* out);
    // -1.0 when the link cannot take the owner to the obstacle from the reaction's end.
    static float EvaluateObstacleLink(CharacterComponent3* component, const ReactionLink* link,
                                      const Transform& end, const ReactionObstacle& obstacle,
                                      ObstacleLinkState* out);
    static void StartPairedBump(Character* other, Character* owner);
    static void PlayPairedOn(Character* character, uint64_t clip, const Transform& at);
    static bool BumpIntoObject(CharacterComponent3* component, WorldEntity* other, const Vec4& point,
                               const Vec4& direction);
    static float ScorePropReaction(CharacterComponent3* component, const WorldEntity* prop, Transform* out);
    // The ragdoll steps of the late update.
    static void UpdateRagdollBlend(CharacterComponent3* component);
    static bool CanReachObstacle(CharacterComponent3* component, const ReactionCandidate& candidate,
                                 const ReactionObstacle* obstacle);
    // The owner's held interaction point when it is a placed object within reach, else null.
    static EngineObject* FindReachableInteraction(CharacterComponent3* component, Character* owner,
                                                  InteractionRecord* out);
    static void ApplyHitImpulse(CharacterComponent3* component, Character* owner, const HitInfo& hit,
                                uint64_t profile, float strength);
    static void StartRagdollBlend(CharacterComponent3* component, uint64_t clip, uint64_t target);
    static bool StartNearbyPropReaction(CharacterComponent3* component);
    static bool StartSeatReaction(CharacterComponent3* component);
    // 1 when a paired reaction started.
    static int32_t CheckBump(CharacterComponent3* component, WorldEntity* owner);

    AnimRequest main;
    AnimRequestB recovery;
    AnimRequest link;
    AnimRequestB additiveA;
    AnimRequestB partial;
    AnimRequestB additiveB;
    AnimRequestB paired;
    AnimRequestB extra;
    AnimRequestB spare;
    GameTime lastHeavyTime = 0;
    GameTime lastRequestTime = 0;
    GameTime lastActiveTime = 0;
    uint64_t requestPriority = 0;
    GameTime lastReactionTime = 0;
    GameTime lastFullStartTime = 0;
    GameTime ragdollSettleTime = 0;
    GameTime holdUntil = 0;
    float releasePoint = -1.0f;
    float overlayWeight = 1.0f;
    float protectTime = -1.0f;
    uint64_t reactionKey = 0;
    const HitReactionDef* currentDef = nullptr;
    const HitReactionDef* fullDef = nullptr;
    uint64_t fullHitFlags = 0;
    float exitPoint = -1.0f;
    Vec4 localTargetPoint;
    Transform releaseTransform;
    ObstacleLinkState obstacleLink;
    uint32_t targetObjectId = UINT32_MAX;
    int32_t currentHitType = kNoHitType;
    // Nonzero while React or Reset holds `lock`.
    std::atomic<uint32_t> lockWord{0};
    RwLock lock;
    uint64_t recordedClip = 0;
    GameTime hitTimes[kHitRingSize];
    uint64_t typeXClip = 0;
    uint64_t partialTableId = 0;
    float partialScale = 0.0f;
    int32_t partialConfig = -1;
    int32_t partialEndMode = -1;
    float partialBlend = 0.0f;
    float partialFade = 0.0f;
    uint64_t ragdollTarget = 0;
    int32_t ragdollTargetDelay = 0;
    uint64_t ragdollClip = 0;
    int32_t ragdollClipDelay = 0;
    uint8_t started = 0;
    uint8_t interruptFlag = 0;
    uint8_t pairedFlag = 0;
    uint8_t useLocalTarget = 0;
    uint8_t ragdollActive = 0;
    uint8_t obstacleComputed = 0;
    uint8_t ragdollFade = 0;
    uint8_t specialAttacker = 0;
    uint8_t stance = 0;  // the stance query a turn without a target asks
    // The four reaction modes the engine sets in the low bits; while any is set the owner's
    // offset reach is its default reach.
    static constexpr uint8_t kModeBits = 0x0f;
    uint8_t modeBits = 0;
    static bool ReportsModeBit(const CharacterComponent3* component) {
        return (component->modeBits & kModeBits) != 0;
    }
    float reactionRate = 1.0f;
    // The held item whose action a started reaction interrupted, until it is taken.
    HeldItem* pendingItem = nullptr;  // not owned
    EntityHandle pendingHolder;
    struct {
        uint64_t clip;
        float interruptPoint;
        float value;
    } turnRecord{0, 1.0f, 0.0f};
};
