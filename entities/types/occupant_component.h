#pragma once

// Lets a character (its owner) occupy a carrier or an anchor: approach it, take one of its
// entry points, align to it, stay on it while both move, and leave. The target is kept as a
// handle and resolved at every use. The owner's character component creates the component,
// hands it a policy object (the occupant's shared state and the notifications it takes) and
// calls Update every frame. The ground probe is the only part touched off the main flow: its
// completion arrives on a job, so its state and hit point are used under its own mutex.

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "engine/animation/anim_query.h"
#include "engine/animation/anim_slots.h"
#include "engine/animation/graph_action.h"
#include "engine/core/game_time.h"
#include "engine/world/entity.h"
#include "engine/world/messages.h"
#include "engine/world/transform.h"

struct AnimationComponent;
struct BodyPart;
struct NamedMessage;
struct SeatRecord;

// The per-owner state the policy keeps and the component writes.
struct OccupantState {
    float leanValue = 0.0f;
    uint64_t reactionName = 0;
    uint64_t requestWord = 0;
    int32_t mode = 0;
    uint8_t occupied = 0;
    float leanWeights[5] = {};
    float smoothedLean = 0.0f;
    uint8_t flag = 0;
    uint8_t fast = 0;
    uint64_t entryAnimName = 0;
    float layeredWeight = 0.0f;
};

// The creator's object: the occupant's state and the notifications the component hands on.
class OccupantPolicy {
public:
    virtual ~OccupantPolicy() = default;
    virtual OccupantState* GetState(WorldEntity* owner) = 0;
    virtual uint64_t GetSeatName(WorldEntity* owner, uint64_t clip) = 0;
    virtual bool IsOccupying(WorldEntity* owner) = 0;
    virtual void SetTargetNotify(WorldEntity* owner, uint64_t value) = 0;
    virtual void CommitNotify(WorldEntity* owner, int32_t kind, uint64_t value) = 0;
    virtual bool Accepts(WorldEntity* owner, WorldEntity* target, int32_t a) = 0;
    virtual void ChangeAnimSet(WorldEntity* owner, uint64_t oldName, uint64_t newName) = 0;
};

// What a SetTarget request carries: the target, its words, the seat and a value (below 0:
// the request's fallback applies).
struct OccupantTargetRequest {
    EntityHandle handle;
    uint32_t requestWord = 0;
    int32_t seatIndex = 0;
    uint64_t requestWordB = 0;
    uint8_t targetFlag = 0;
    uint64_t seatKey = 0;
    float value = -1.0f;
};

// The asynchronous ground probe's record.
struct GroundProbeRecord {
    std::mutex mutex;
    EntityHandle owner;
    ptrdiff_t offsetFromOwner = 0;
    int32_t state = 0;  // 0 idle, 1 pending, 2 finished without hit, 3 finished with hit
    Vec4 start;
    Vec4 offset;
    Vec4 hitPoint;
};

// The pose parameters a message sets.
struct OccupantPoseRecord {
    uint64_t firstName = 0;
    uint64_t secondName = 0;
    uint64_t words[2] = {};
    int32_t values[2] = {};
    uint8_t flag = 0;
    uint8_t choice = 0;
};

// The animation parameter record the pose override is copied into, with the phase word.
struct OccupantAnimParameters {
    uint64_t firstName = 0;
    uint64_t secondName = 0;
    uint8_t flag = 0;
    uint64_t words[2] = {};
    int32_t value = 0;
    float phase = 0.0f;
};

// The flag bytes a seat offers (bytes 0, 1, 3, 4, 5, 6 and 9 are read).
struct SeatCapabilities {
    uint8_t bytes[10] = {};
};

// The component's tuning: the lean spring's two rates and, fifth, its exponent.
struct OccupantTuning {
    float values[5] = {4.0f, 8.0f, 0.0f, 0.0f, 1.5f};
};

// The candidate an entry may be made from: its kind and its transform relative to the seat.
struct EntryCandidate {
    uint64_t kind = 0;
    Transform local;
};

struct CandidateRequest {
    uint8_t tableChoice = 0;
    int32_t mode = 0;
    const EntryCandidate* preferred = nullptr;
    uint8_t ignoreRange = 0;
    uint8_t hasRange = 1;
};

// An alignment request: its word, its secondary word, its fallback value and its notify word.
struct OccupantAlignRequest {
    uint64_t word = 0;
    uint64_t secondaryWord = 0;
    float fallbackValue = 0.0f;
    int32_t notifyWord = 0;
};

// What the occupants did in this run: "N updates, N seat loads measured, N entered, N joined,
// N on carriers, N on anchors, N keyed events, N entries begun" (updates that took the
// carrier's or the anchor's path; keyed events queued for a carrier; entries onto a carrier).
struct OccupantCounts {
    uint64_t updates;
    uint64_t seatLoadsMeasured;
    uint64_t entered;
    uint64_t joined;
    uint64_t carrierUpdates;
    uint64_t anchorUpdates;
    uint64_t keyedEvents;
    uint64_t entriesBegun;
};
OccupantCounts GetOccupantCounts();
void ResetOccupantCounts();
// One entry begun onto a carrier (BeginEntry's count).
void CountOccupantEntry();

// Off: the lean weights read a zero load. Off: no balance transition is available.
extern uint8_t g_occupantLeanEnabled;
extern uint8_t g_occupantTransitionsEnabled;

// What the lean's layered weight is folded with: a source counts the unit value when the
// policy names a seat for its clip, else 0; each fold moves t of the way to the source.
class SeatEvaluator : public LayeredValueEvaluator {
public:
    static constexpr float kUnit = 1.0f;
    SeatEvaluator(OccupantPolicy* policy, WorldEntity* owner) : policy_(policy), owner_(owner) {}
    bool Accept(const GraphNode* node, float* value) override;
    float Combine(float accumulated, float value, float t) override {
        return (kUnit - t) * accumulated + t * value;
    }

private:
    OccupantPolicy* policy_;
    WorldEntity* owner_;
};

// What the lean event and its like carry to the carrier: the event's name and up to five
// keyed values, owned by the message that carries it.
class KeyedEventRecord : public OwnedRecord {
public:
    static constexpr int32_t kCapacity = 5;
    struct Pair {
        uint64_t key = 0;
        TypedValue value;
    };
    uint64_t eventName = 0;
    int32_t count = 0;
    Pair pairs[kCapacity];

    // A new record from the current heap; null when memory ran out.
    static KeyedEventRecord* Create(uint64_t eventName);
    // Adds the pair unless its key is 0 or the record is full.
    static bool Insert(KeyedEventRecord* record, uint64_t key, const TypedValue& value);
    // The value under the key, or null.
    static const TypedValue* Find(const KeyedEventRecord* record, uint64_t key);
    OwnedRecord* Clone() const override;
    void Release() override;
};

// The never value of the frame a seat point was last sampled in.
constexpr int64_t kNoSeatFrame = -999999999;

class OccupantComponent {
public:
    // Message and event ids.
    static constexpr uint64_t kQueryMessage = 0x250783950333313a;
    static constexpr uint64_t kEnteredMessage = 0xc95104297cdba334;
    static constexpr uint64_t kJoinedMessage = 0x5461d514837eb759;
    static constexpr uint64_t kJoinedEvent = 0xbf2d68b03cd9d2dd;
    static constexpr uint64_t kLeftMessage = 0xa5d26a6157311df8;
    static constexpr uint64_t kKeyedEventMessage = 0x3781fb6a94e6bb72;
    static constexpr uint64_t kTransitionEvent = 0x1d8b837f351ea8f6;
    static constexpr uint64_t kTransitionRequest = 0xffcdd69be2f92475;
    static constexpr uint64_t kSpecialKind = 0x855d561ae4c0be85;
    static constexpr uint64_t kNoFinishFlagClass = 0x35c1933e705ebae1;
    static constexpr GameTime kFastToggleGap = 0x12c00000000;  // 300 s
    static constexpr GameTime kLeaveDelay = SecondsToWorldTime(600);
    static constexpr GameTime kSuppressTime = SecondsToWorldTime(60);
    // The acceleration the seat load is measured in (the y axis is up).
    static constexpr float kSeatLoadUnit = 9.81f;

    // From the current heap, cleared, with the constructor values; null when memory ran out.
    static OccupantComponent* Create();
    static void Destroy(OccupantComponent* component);
    virtual ~OccupantComponent() = default;

    // ---- the operations table ----
    virtual void Init(WorldEntity* owner, OccupantPolicy* policy);
    // Up to 32 candidates the request may enter from; answers how many.
    virtual int32_t CollectCandidates(const CandidateRequest* request, const EntryCandidate** out);
    // The candidate's transform in the world, given the seat's.
    virtual Transform* GetCandidateTransform(Transform* out, const EntryCandidate* candidate,
                                             const Transform* seat);
    virtual EntityHandle GetTargetHandle() const { return target; }
    virtual bool IsActive() const;
    virtual int32_t GetMode() const { return seatIndex; }
    // A seated occupant (no entry move running) forwards its phase to what its target links.
    virtual bool IsForwarding() const { return IsSeatReady(); }
    virtual void PlaySeatPose(bool force);
    virtual Vec4 GetSeatLoad() const { return seatLoad; }
    virtual void AssignSeat(const EntityHandle& handle, const char* label);
    virtual void PlainExit();
    virtual void ExitWhileBusy();
    virtual bool IsAlignedNow() const;
    virtual void StopOperation();
    virtual OccupantAnimParameters* GetAnimParameters() { return &animParameters; }
    virtual const SeatCapabilities* GetSeatCapabilities() const;
    virtual const OccupantTuning* GetTuning() const { return &tuning; }
    virtual bool IsSeatReady() const;
    virtual void Cancel();
    virtual Transform* GetSeatTransform(Transform* out, const WorldEntity* target);
    // The component's resource operation: the resource of the source it asks the owner's
    // animation resources for (the source itself here; 0 names none).
    virtual uint64_t GetTargetResource(uint64_t source, int32_t a);

    // ---- lifecycle ----
    void Reset();
    void SetTarget(const OccupantTargetRequest* request, int32_t a, int32_t b);
    bool Detach(bool flag);
    static int32_t ModeToSide(int32_t mode);

    // ---- small accessors ----
    bool HasTarget() const { return target.slot != nullptr; }
    bool IsTargetLive() const { return target.Resolve() != nullptr; }
    OccupantState* GetPolicyState() const;
    static Vec4 GetDefaultVector() { return Vec4{}; }
    bool IsAlignBusy() const { return alignSlot.requestCount > 1; }
    bool IsPoseOverrideClear() const { return poseOverride.choice == 0; }
    uint8_t GetSeatCapability(int32_t byte) const;
    bool IsTargetKindSpecial() const { return IsTargetLive() && targetKind == kSpecialKind; }
    bool IsAlignDone() const;
    bool IsActiveAndHeld() const { return IsActive() && entryBusy != 0; }
    void Exit(bool now);
    bool ClearEntrySlot();
    void StopRequest();
    void PostFinishMessage();
    // The owner's animation query object asked again with the query's twin filter word set
    // (0 or kQueryTwinFilter): the old ticket is released, the new one kept. Nothing without
    // the object.
    void RequeryAnimation(uint64_t filter);
    // The query object's answer for the ticket; null without the object or a held query.
    const AnimQueryResult* GetQueryResult() const;
    // The alignment slot's query, bound to the owner's animation component: its active request.
    uint64_t QueryAlignSlot();
    // The nearest point of the owner's surface under the key (searching the areas and the
    // world when the owner carries none), `steps` search steps out from the origin.
    Transform* FindOwnerSurfacePoint(Transform* out, uint64_t key, const Transform& origin, int32_t steps);
    // Asks the resource operation for a resource of the source; when it names one, the owner's
    // animation resources request it. False when it names none.
    bool RequestTargetResource(uint64_t source, int32_t a);
    static void ResetRequestRecord(OccupantTargetRequest* record);
    // Pointers of a record that lay in [oldBegin, oldEnd) move by delta.
    static void RelocateTargetRecord(void** pointers, int32_t count, ptrdiff_t delta, const void* oldBegin,
                                     const void* oldEnd);

    // ---- the ground probe ----
    // Traces from `start` along `offset` while the probe is idle; the answer comes back a
    // frame later. A completion after the owner went is dropped.
    void StartGroundProbe();

    // ---- the per-frame update ----
    void Update();
    Vec4 ComputeSeatLoad(const WorldEntity* seatTarget);
    static void SpringStep2D(float velocity[2], float out[2], const float current[2], const float goal[2],
                             float dt, float rate);
    void ComputeLeanWeights(OccupantState* state, float a, float b) const;
    void UpdateLean(bool stop);
    void UpdateLean2D(float out[2]);
    void UpdateAnimSet();
    void UpdateAlignment();
    int32_t GetAlignAvailability() const;
    void StartTransition(int32_t kind, uint64_t a, uint64_t b);
    bool ApplyPoseOverride();
    void UpdateEntryAlignment();
    bool PlayReaction(uint64_t name);
    // Gestures on slot C: mode 1 one fixed gesture, other modes two that alternate on success.
    bool PlayAlternatingGesture();
    // One of two gestures of the mode group, by one random bit.
    bool PlayRandomGesture(int32_t a);
    bool PlayModeGesture();
    // A reaction to an event at the position, by its direction in the carrier's frame; at
    // most one per hold time. Nothing for the zero position or without a live carrier.
    void PlayDirectionalReaction(const Vec4& eventPosition);
    // The reaction names of the two sector tables for a direction's angle; 0 for none.
    static uint64_t SectorReaction(int32_t table, int32_t mode, float angle);
    // The primary occupant of a linked-use target forwards its side source's play position.
    void ForwardAnimPhase();
    // Queues the keyed event, with every pair whose key is not 0, for the handle's entity;
    // nothing when the handle is stale.
    void PostKeyedEvent(const EntityHandle& handle, uint64_t eventName, const KeyedEventRecord::Pair* pairs,
                        int32_t count);

    // ---- messages ----
    void HandleMessage(NamedMessage* message);
    // The leave query's answer: 600 s after SetTarget, outside the clips that hold the
    // occupant, when the seat lets it go or the exit test passes.
    bool MayLeaveNow() const;

    // ---- entry choice and target points ----
    uint64_t ChooseEntryKind(const WorldEntity* entryTarget, uint64_t preferred) const;
    static uint64_t EntryAnimName(int32_t mode, uint64_t kind);
    const EntryCandidate* ChooseNearestCandidate(const CandidateRequest* request);
    const SeatRecord* FindSeatRecord() const;
    // Appends matching seats of the target; answers the new count.
    int32_t CollectMatchingSeats(const WorldEntity* seatTarget, uint8_t secondary, uint32_t mask,
                                 const uint64_t selection[2], const SeatRecord* preferred,
                                 const SeatRecord** out, int32_t count, int32_t capacity, int32_t a) const;
    const char* GetSeatLabel() const;
    bool IsCarrierEnterable() const;
    bool CanEnter() const { return (IsCarrierEnterable() && holdCountdown == 0) || holdForced != 0; }
    bool CanLeave() const;
    void BeginEntry(uint64_t preferred);
    // The request's alignment onto the seat (offset by `offset` when given) and its notices.
    void BeginAlign(const OccupantAlignRequest* request, const Transform* offset);
    void PlayMountAccent();
    // The carrier's seat-parameter value for the current label; null without a live carrier.
    const float* GetSeatLabelValue() const;
    bool IsEntryDone() const;
    // The policy's seat name for the owner's current clip; 0 without a side source or clip.
    uint64_t GetPolicySeatName() const;
    static BodyPart* GetNamedPointRecord(const WorldEntity* entity);
    static Transform* GetNamedPointTransform(Transform* out, const WorldEntity* entity);
    static WorldEntity* HandleToTaggedEntity(const EntityHandle& handle);
    static WorldEntity* HandleToAnchor(const EntityHandle& handle);
    static uint64_t GetNamedPointName(const WorldEntity* entity);
    // The name hash of the seat object behind the handle, formatted with `a` and the owner's
    // name; 0, said in a line, without a seat object or a name.
    uint64_t MakeSeatName(const EntityHandle& handle, int32_t a) const;
    // The point of a surface nearest the origin within `steps` steps of it: the surface under
    // the key of `surface`, else (with `search`) of the areas near the origin, else of the
    // first flagged entity of the world that carries one. With `flatten` the point keeps the
    // origin's height along its up axis. Not found: the origin, found 0.
    static Transform* FindNearestSurfacePoint(Transform* out, const AnimationComponent* surface, uint64_t key,
                                              const Transform& origin, int32_t steps, bool flatten,
                                              bool search, uint8_t* found);
    // The world walk of FindNearestSurfacePoint: the first live entity of the world's pool
    // (walked under the world lock, shared) that `match` accepts for the key. The world
    // registers it; null until then.
    using SurfaceOwnerWalk = const WorldEntity* (*)(bool (*match)(const WorldEntity*, uint64_t),
                                                    uint64_t key);
    // Answers the walk it replaces.
    static SurfaceOwnerWalk SetSurfaceOwnerWalk(SurfaceOwnerWalk walk);
    static constexpr uint64_t kSurfaceQueryKind = 0x5fed8d7a1d8cf89;
    // The entity flag of an entity whose surfaces the world walk may use.
    static constexpr uint8_t kSurfaceOwnerFlag = 0x02;
    // The query's two filter words: the first one the update sets, the twin's the second.
    static constexpr int32_t kQueryFirstFilterWord = 5;
    static constexpr int32_t kQueryTwinFilterWord = 6;
    static constexpr uint64_t kQueryFirstFilter = 0x43391a0572202ed4;
    static constexpr uint64_t kQueryTwinFilter = 0xa0b610205f2c6e01;
    // The range within which a player's entry move reaches its seat.
    static constexpr float kEntryReach = 4.0f;
    // The seat-kind source: a tagged record whose first word is an id.
    static void SetSeatKindTable(const uint32_t* record);
    static constexpr uint64_t kSeatKindTag = 0xe5dfb8878d567150;
    // The three labels SetTarget picks for modes 1 to 3, and the seat labels.
    static constexpr const char* kModeLabels[3] = {"seat.primary", "seat.left", "seat.right"};
    static constexpr const char* kDefaultLabel = "seat.default";
    static constexpr const char* kLabelA = "seat.net";
    static constexpr const char* kLabelB = "seat.side";
    // The networked-game kind whose seats take label A, and the carrier's entry parameter.
    static constexpr int32_t kNetworkedLabelKind = 3;
    static constexpr uint64_t kEntryParameter = 0x86447a78daee11cd;

    WorldEntity* owner = nullptr;
    OccupantPolicy* policy = nullptr;
    EntityHandle target;
    uint32_t requestWord = 0;
    int32_t seatIndex = 0;
    uint64_t requestWordB = 0;
    uint8_t targetFlag = 0;
    uint64_t seatKey = 0;
    float targetValue = -1.0f;
    Vec4 seatLoad;
    Vec4 lastSeatPointVelocity;
    int64_t lastSeatFrame = kNoSeatFrame;
    int32_t stateWord = 0;
    AnimRequestSlot animSlotA;
    AnimRequestSlot animSlotB;
    AnimRequestSlot animSlotC;
    AnimAlignSlot alignSlot;
    AnimAlignSlot entrySlot;
    GroundProbeRecord probe;
    GameTime reactionTime = 0;
    Vec4 reactionDirection;
    uint8_t reactionPending = 0;
    uint8_t holdCountdown = 0;
    uint8_t holdForced = 0;
    uint64_t animQuery[8] = {};
    AnimQueryTicket animTicket;
    float leanVelocity = 0.0f;
    float smoothVelocity[2] = {};
    float smoothValue[2] = {};
    float poseSpringVelocity = 0.0f;
    struct {
        uint8_t set = 0;
        uint64_t a = 0;
        uint64_t b = 0;
        int32_t kind = 0;
    } pendingNotify;
    uint8_t announced = 0;
    uint8_t joined = 0;
    uint8_t entryBusy = 0;
    uint64_t nameWord = 0;
    uint64_t animSetName = 0;
    OccupantPoseRecord poseOverride;
    uint8_t requestActive = 0;
    EntityHandle announcedTarget;
    EntityHandle previousTarget;
    GameTime targetTime = 0;
    uint64_t targetKind = 0;
    int64_t alignFrame = 0;
    uint8_t aligned = 0;
    GameTime fastToggleTime = 0;
    uint64_t alignAnim = 0;
    uint64_t entryKind = 0;
    GameTime suppressUntil = 0;

    // Beside the record: what the parameter-record, seat-capabilities and tuning operations
    // answer, and the seat label a message overrides.
    OccupantAnimParameters animParameters;
    SeatCapabilities capabilities;
    OccupantTuning tuning;
    char labelOverride[32] = {};
    const char* assignedLabel = nullptr;
    uint8_t reactionLock = 0;
    uint32_t gestureCounter = 0;

protected:
    OccupantComponent();

private:
    // Sets the query's filter word and asks the query object again.
    void Requery(int32_t word, uint64_t filter);
    // Whether a player's entry move reaches the seat and the way to it is walkable.
    bool CanReachSeat(const WorldEntity* entryTarget, uint64_t animation) const;
};
