#pragma once

// Actor coordinators and their registry: each coordinator keeps the relation table of what its
// members share about their subjects.

#include <cstdint>
#include <limits>

#include "engine/actors/actor_coordinator_base.h"
#include "engine/actors/member_set.h"
#include "engine/core/game_time.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"
#include "knowledge/coordinator_roles.h"
#include "knowledge/events/event_post.h"
#include "knowledge/interaction_candidate.h"
#include "knowledge/relation_table.h"

class Character;

// The entities a coordinator associates with keys; a new key takes the first free place.
struct KeyedEntity {
    uint64_t key = 0;
    EntityHandle entity;
};

// A byte count the members share, read and raised under its own lock.
struct LockedCounter {
    SpinLock lock;
    uint8_t value = 0;

    static uint8_t Get(LockedCounter* counter);
    static void Increment(LockedCounter* counter);
};

class KnowledgeEntryBase;

// One role's scores for one player slot: each member slot's score as an IEEE 754 half, stored
// by truncation so that a score read back never exceeds the one written.
struct RoleScoreRecord {
    static constexpr int32_t kEntryCount = 32;
    struct Entry {
        uint16_t memberIndex;
        uint16_t score;
    };

    uint32_t a;
    uint32_t b;
    uint32_t kindValue;
    Entry entries[kEntryCount];

    // Magnitudes of 65,536 and more become infinity and those below 2^-14 zero; the sign stays.
    static uint16_t FloatToHalf(float value);
    // A half with every exponent bit set reads as infinity or NaN.
    static float HalfToFloat(uint16_t half);
};

// The role kinds every coordinator scores, as {kind hash, value}; the value of kind i is what a
// reset copies into every score record of kind i.
struct RoleKindEntry {
    uint64_t key;
    uint32_t value;
};
constexpr int32_t kRoleKindCount = 19;
extern RoleKindEntry g_roleKinds[kRoleKindCount];

// Which area each member is assigned to: the member handles that hold an assignment.
struct MemberAreaAssignment {
    static constexpr int32_t kCapacity = 32;
    EntityHandle handles[kCapacity];
    int32_t count = 0;

    // False when the handle holds one already or the table is full.
    static bool Add(MemberAreaAssignment* area, const EntityHandle& handle);
    // Removes the first entry equal to the handle (an empty handle removes an empty entry).
    static void Remove(MemberAreaAssignment* area, const EntityHandle& handle);
    static void Reset(MemberAreaAssignment* area);
};

// The engine-side companion of a coordinator: its owner, then its own part.
struct CoordinatorAuxiliary {
    void* owner = nullptr;
    SpinLock lock;
    int32_t capacity = 0;
    uint8_t alliedWithLocalPlayer = 0;
    uint32_t steps = 0;

    static void Init(CoordinatorAuxiliary* auxiliary, int32_t capacity, bool alliedWithLocalPlayer);
    static void Reset(CoordinatorAuxiliary* auxiliary);
    static void Step(CoordinatorAuxiliary* auxiliary);
};

// The hand-over of the group's lead role: three stamps and the latest member time value.
struct Role3452Tracker {
    void* owner = nullptr;
    GameTime stamps[3] = {};
    GameTime latestMemberTime = 0;

    static void ResetTimes(Role3452Tracker* tracker);
    static void DebugHook(Role3452Tracker* /*tracker*/) {}
};

// A group alert as its callback receives it: who raised it and about whom.
struct GroupAlertRequest {
    EntityHandle sender;
    EntityHandle subject;
};
// Called once the alert is delivered: `context` is what the poster gave, `failed` is set when
// the subject was gone by then.
using GroupAlertCallback = void (*)(void* context, bool failed, const GroupAlertRequest* request);

// The group's one alert in flight: posted in one frame, delivered in a later one.
struct GroupAlert {
    GroupAlertRequest request;
    GroupAlertCallback callback = nullptr;
    void* context = nullptr;
    uint64_t postFrame = 0;
    uint8_t pending = 0;
};

struct ActorCoordinator : ActorCoordinatorBase {
    static constexpr int32_t kKeyedCapacity = 8;
    // Two secondary records about one subject are the same matter this close in duration, or
    // this close in place.
    static constexpr GameTime kSameSubjectDuration = GameTime{30} << 32;
    static constexpr float kSameSubjectDistance = 5.0f;

    static constexpr int32_t kMultiSlotCount = 64;
    // Every score record starts with this in a and b.
    static constexpr uint32_t kRecordStartValue = 0;
    // What role scoring gives a member it excludes; it survives the half store unchanged.
    static constexpr float kNoScore = -std::numeric_limits<float>::infinity();
    static constexpr uint64_t kLeadRoleKind = 0x3452d12a5fdb629e;

    static constexpr float kRankingTolerance = 0.05f;
    static constexpr const char* kDebugName = "actor coordinator";

    ActorCoordinator();
    ~ActorCoordinator() override;
    ActorCoordinator(const ActorCoordinator&) = delete;
    ActorCoordinator& operator=(const ActorCoordinator&) = delete;

    // Hooks of the engine base that the coordinator has no work for.
    void OnStartUp() override {}
    void OnRoleGranted(const WorldEntity* /*member*/, uint64_t /*kind*/) override {}
    void OnRoleRevoked(const WorldEntity* /*member*/, uint64_t /*kind*/) override {}
    void OnTeamChanged(uint8_t /*team*/) override {}
    void OnRanked(uint64_t /*kind*/) override {}
    void OnDebugSelected(bool /*selected*/) override {}
    // Signals are the base's business: they pass on as they came.
    void OnGroupSignal(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override {
        ActorCoordinatorBase::OnGroupSignal(a, b, c, d);
    }
    void OnMemberSignal(uint64_t a, uint64_t b, uint64_t c, uint64_t d) override {
        ActorCoordinatorBase::OnMemberSignal(a, b, c, d);
    }
    bool AcceptsRoleRequests() const override { return true; }
    float GetRankingTolerance() const override { return kRankingTolerance; }
    const char* GetDebugName() const override { return kDebugName; }

    static int32_t KindCount(const ActorCoordinator* /*coordinator*/) { return kRoleKindCount; }
    // The record of the slot and kind; null when the hash is no role kind.
    static const RoleScoreRecord* GetScoreRecord(const ActorCoordinator* coordinator, uint32_t slot,
                                                 uint64_t kind);
    static RoleScoreRecord* GetScoreRecord(ActorCoordinator* coordinator, uint32_t slot, uint64_t kind);
    static const RoleScoreRecord* GetScoreRecordFor(const ActorCoordinator* coordinator,
                                                    const WorldEntity* entity, uint64_t kind);
    static RoleScoreRecord* GetScoreRecordFor(ActorCoordinator* coordinator, const WorldEntity* entity,
                                              uint64_t kind);
    // No range check: callers pass 0..18.
    static uint64_t* KindKeyAt(uint64_t* out, uint32_t index);
    // 0xffffffff when the hash is no role kind.
    static uint32_t KindIndexOf(uint64_t kind);
    // The engine base's clock and the player slot an entity's scores are kept under.
    static GameTime Now(const ActorCoordinator* coordinator);
    static uint32_t GetScoreSlot(const ActorCoordinator* coordinator, const WorldEntity* entity);

    static void Init(ActorCoordinator* coordinator, int32_t a, int32_t b, int32_t c);
    static void Reset(ActorCoordinator* coordinator, int32_t a, int32_t b, int32_t c);
    static void ResetState(ActorCoordinator* coordinator);
    // How often any coordinator's state (its score table with it) was reset since the start.
    static uint64_t StateResetCount();
    static void StampA(ActorCoordinator* coordinator) { coordinator->stampA = Now(coordinator); }
    static void StampB(ActorCoordinator* coordinator) { coordinator->stampB = Now(coordinator); }
    static void StampD(ActorCoordinator* coordinator) { coordinator->stampD = Now(coordinator); }
    static GameTime* ElapsedSinceStampA(const ActorCoordinator* coordinator, GameTime* out) {
        *out = Now(coordinator) - coordinator->stampA;
        return out;
    }
    static GameTime* ElapsedSinceStampB(const ActorCoordinator* coordinator, GameTime* out) {
        *out = Now(coordinator) - coordinator->stampB;
        return out;
    }
    // Null is ignored.
    static void OnMemberAdded(ActorCoordinator* coordinator, Character* character);
    static void OnMemberRemoved(ActorCoordinator* coordinator, WorldEntity* entity);
    static void StepAuxiliary(ActorCoordinator* coordinator);
    static void ReleaseMembers(ActorCoordinator* coordinator);

    MemberSet members;
    uint8_t team = 0;
    RelationTable relations;
    CoordinatorRoles roles;
    GroupAlert alert;
    // How many members have reported already; the rest are the ones still to tell.
    int32_t reportedCount = 0;
    KeyedEntity keyed[kKeyedCapacity];
    LockedCounter sharedCounter;
    // When the group last announced an investigation, and when its roles last changed hands.
    GameTime announceStamp = kNeverTime;
    GameTime roleTime = kNeverTime;
    // Three stamps the members' option steps keep: the third is set when a member starts an option.
    GameTime optionStamps[3] = {kNeverTime, kNeverTime, kNeverTime};
    // Stamp C: a member's stand-down reported near an allied controller holds it at least 1800
    // units past the coordinator's now.
    GameTime stampC = kNeverTime;
    // What the group has already reported; a member reaches it as its coordinator entry.
    EventPost post;
    // The interactive entity the group has a member use, and that member.
    EntityHandle useTarget;
    EntityHandle useUser;
    // When a member last took a close action and last evaded.
    GameTime lastActionTime = kNeverTime;
    GameTime lastEvadeTime = kNeverTime;

    static int32_t MemberCount(const ActorCoordinator* coordinator) {
        return MemberSet::Count(&coordinator->members);
    }
    // The engine's record count as the coordinator last read it: a member's end refreshes it,
    // so the group sees the records that end left.
    int32_t cachedRecordValue = 0;
    uint32_t endSteps = 0;
    static void EndStep(ActorCoordinator* coordinator);
    // The link driver one member set up for the group, and that member; while the driver lives
    // no member sets up another. assignedCount: members the group has handed work.
    EntityHandle linkDriver;
    EntityHandle linkOwner;
    int32_t assignedCount = 0;

    // The paired interactions the group offers its members, in the order they were offered.
    static constexpr int32_t kOfferCapacity = 8;
    InteractionOffer offers[kOfferCapacity];
    int32_t offerCount = 0;
    // False when every place is taken.
    static bool OfferInteraction(ActorCoordinator* coordinator, const InteractionOffer& offer);
    // out[0..2] := the first three offers for the character, those for the object it already
    // links first; the rest have no object. False (out untouched) without a coordinator.
    static bool FillInteractionCandidates(const ActorCoordinator* coordinator, const WorldEntity* character,
                                          uint32_t linkedObjectId, InteractionCandidate out[3]);

    // The post-update's status: the group is allied with the local player's team, and a
    // member runs the module that marks the group.
    uint8_t alliedWithLocalPlayer = 0;
    uint8_t moduleMemberPresent = 0;
    static constexpr uint64_t kMarkingModuleId = 0x39376ea8e8c7f06c;
    // The frame's update: which teams noticed which subject.
    static void Update(ActorCoordinator* coordinator);
    // The frame's post-update: the status bytes, the target assignment, the group's reports.
    static void PostUpdate(ActorCoordinator* coordinator);
    // The handle kept for the key (key 0 names nothing); an empty handle when none is kept.
    static EntityHandle FindKeyedEntity(const ActorCoordinator* coordinator, uint64_t key);
    // Replaces the key's entity, else takes a free place; false when all places are taken.
    static bool SetKeyedEntity(ActorCoordinator* coordinator, uint64_t key, const EntityHandle& entity);

    // Group roles, keyed by name hash; a member is given by any entity of it.
    static bool HasRole(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key);
    // The group wants the member in the role: it holds it, or the role has room and the member
    // is a candidate for it.
    static bool IsRoleWanted(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key);
    // The role is full of other holders.
    static bool IsRoleBlocked(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key);
    // True when the member holds the role afterwards; false when it is blocked or no holding
    // is free.
    static bool TakeRole(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key,
                         int32_t flag);
    static void DropRole(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key);
    // The member's number among the role's holders (1 for the first to take it); -1 when it
    // does not hold it.
    static int32_t GetRoleNumber(const ActorCoordinator* coordinator, const WorldEntity* member,
                                 uint64_t key);
    static int32_t CountRoleHolders(const ActorCoordinator* coordinator, uint64_t key);
    // The role's data: what it is about for the group, what the group assigned a member for
    // it and whether it confirmed the member there. The reads give an empty handle for none and,
    // with `touch`, mark a live target touched.
    static EntityHandle* GetRoleTarget(const ActorCoordinator* coordinator, uint64_t key, EntityHandle* out,
                                       int32_t touch);
    static EntityHandle* GetMemberRoleTarget(const ActorCoordinator* coordinator, const WorldEntity* member,
                                             uint64_t key, EntityHandle* out, int32_t touch);
    static bool IsRoleConfirmed(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key);
    // False when no more role targets can be kept.
    static bool SetRoleTarget(ActorCoordinator* coordinator, uint64_t key, const EntityHandle& target);
    // False when no more member targets can be kept.
    static bool SetMemberRoleTarget(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key,
                                    const EntityHandle& target, bool confirmed);
    // Drops the role's holdings of members that no longer live, so the living close up.
    static void RefreshRole(ActorCoordinator* coordinator, uint64_t key);
    // out := how long the member has held the role by its clock; the never distance while it
    // does not hold it. Returns out.
    static GameTime* GetRoleElapsed(const ActorCoordinator* coordinator, const WorldEntity* member,
                                    uint64_t key, GameTime* out);
    // The member's place in the group's member set, -1 for none.
    static int32_t GetMemberNumber(const ActorCoordinator* coordinator, const WorldEntity* member);
    // Slots: the member joins the slot under its member number (once); out gives the slot's
    // count afterwards, the member's place in it (from 1) and its number. False when full.
    static bool JoinSlot(ActorCoordinator* coordinator, const EntityHandle& member, uint64_t key,
                         int32_t number, int32_t mode, int32_t out[3]);
    // out gives the slot's count afterwards, then 0 and 0.
    static void LeaveSlot(ActorCoordinator* coordinator, const EntityHandle& member, uint64_t key,
                          int32_t out[3]);
    // The live members in the slot; out gives that count, the lowest and highest member number
    // (-1 for an empty slot) and the seats kept for members that are gone.
    static int32_t CountSlot(const ActorCoordinator* coordinator, uint64_t key, int32_t out[4]);
    // Posts the group's alert about the record's subject for delivery in a later frame; false
    // without a subject, or while one is pending and `forced` is clear.
    static bool PostAlert(GroupAlert* alert, const WorldEntity* character, const KnowledgeEntryBase* record,
                          GroupAlertCallback callback, void* context, bool forced);
    // Delivers an alert posted before `frame`; the callback learns whether its subject is gone.
    static void DeliverAlert(GroupAlert* alert, uint64_t frame);
    // How many members the role admits (at least 1); false when no more limits can be kept.
    static bool SetRoleLimit(ActorCoordinator* coordinator, uint64_t key, int32_t holders);
    // A live member character of `team` holds, in its knowledge (read under that knowledge's
    // lock), a valid active entry of `kind`.
    static bool AnyMemberHasEntry(const ActorCoordinator* coordinator, uint8_t team, int32_t kind);
    // A live member character of `team` holds, in its knowledge (read under that knowledge's
    // lock), a valid entry about `subjectTeam` that is confirmed or suspected.
    static bool TeamMemberHasEntry(const ActorCoordinator* coordinator, uint8_t team, uint8_t subjectTeam);
    // The group marked the member for the key: it assigned the member a target under it.
    static bool HasMarkFor(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key);
    // A live member character's active behaviour module is the watched one.
    static constexpr uint64_t kWatchedModuleId = 0xa2410893a449b952;
    static bool AnyMemberRunsModule(const ActorCoordinator* coordinator);
    // Under the world lock taken shared: the world's pool holds the character live and it is
    // a member of the group.
    static bool ScanWorldFor(const ActorCoordinator* coordinator, const WorldEntity* character);
    // The group's stamp becomes the engine's now.
    static void StampNow(ActorCoordinator* coordinator);
    GameTime stamp = kNeverTime;
    // The character is a member character and ranks first among the members for the near
    // key: it holds that key with the lowest holder number (on equal numbers the later member
    // in the group's order); false for null.
    static constexpr uint64_t kAcceptKey = 0xefa24f00ad9295c8;
    static bool AcceptsMember(const ActorCoordinator* coordinator, const WorldEntity* character);
    // The record exists, its subject's team is hostile to the group's, its query holds and it
    // is of kind 2, 3, 4 or 7.
    static bool IsEngageableRecord(const ActorCoordinator* coordinator, const KnowledgeEntryBase* record);
    // A live member other than the excluded one, idle and not held back by its link, has a
    // primary knowledge record with the key.
    static bool AnyOtherReadyMemberWithKey(const ActorCoordinator* coordinator, uint64_t key,
                                           const EntityHandle& excluded);
    // How many live members have a primary knowledge record with the key.
    static int32_t CountWithKey(const ActorCoordinator* coordinator, uint64_t key);
    // A live member's primary knowledge record is about the handle's entity.
    static bool AnyMemberPrimaryAbout(const ActorCoordinator* coordinator, const EntityHandle& subject);
    // A live member's newest record about the entity passes that record's reach test; false for
    // a null entity.
    static bool AnyMemberKnowsAbout(const ActorCoordinator* coordinator, const WorldEntity* entity);
    // The least time since any member's newest record about the handle's entity was stamped
    // (each member's primary record for the empty handle); far future when none has one.
    static GameTime* MinElapsedSinceKnown(const ActorCoordinator* coordinator, GameTime* out,
                                          const EntityHandle& subject);
    // The least age of the live members' primary records about the target: how freshly the
    // group knows it. Far future when no member's primary record is about it.
    static GameTime* MinRecordValueFor(const ActorCoordinator* coordinator, GameTime* out,
                                       const EntityHandle& target);
    // True vetoes a positioning role against the subject: it is no player, or its player
    // record is not in use.
    static bool TestSubject(const ActorCoordinator* coordinator, const EntityHandle& subject);
    // out := the coordinator's now minus the time its post reported the subject (never while
    // it has not); returns out.
    static GameTime* ElapsedSinceMemberStamp(const ActorCoordinator* coordinator, GameTime* out,
                                             const EntityHandle& subject);
    // Whether the group wants the candidate in the role: a live candidate that holds it or
    // that the role still has room for; false for no candidate.
    static bool IsEligible(const ActorCoordinator* coordinator, const WorldEntity* candidate, uint64_t role);
    // The member is the character, or the secondary records of both are about one subject
    // and close in duration or in place.
    static bool SameSecondarySubject(const ActorCoordinator* coordinator, const Character* character,
                                     const Character* member);
    // out := the first live member, in member order, that shares the character's secondary
    // subject and that the group wants in the role; empty when there is none or the
    // character has no secondary record.
    static EntityHandle* PickMemberForRole(const ActorCoordinator* coordinator, EntityHandle* out,
                                           const Character* character, uint64_t role, int32_t flag);
    // Keys, as the characters' code asks about roles: a key is a role that the group hands
    // out. Until members are ranked, the group's choice for a key is the member holding it.
    static bool HasKeyFor(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return HasRole(coordinator, member, key);
    }
    static bool TestKeyFor(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return HasRole(coordinator, member, key);
    }
    // The member's number among the key's holders; -1 while it holds none.
    static int32_t CountKeyFor(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return GetRoleNumber(coordinator, member, key);
    }
    // The member may take the key: it holds it or the key has room.
    static bool KeyAvailableFor(const ActorCoordinator* coordinator, const WorldEntity* member,
                                uint64_t key) {
        return IsRoleWanted(coordinator, member, key);
    }
    static bool MayHoldKey(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return !IsRoleBlocked(coordinator, member, key);
    }
    static bool TryTakeKey(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return TakeRole(coordinator, member, key, 0);
    }
    static void ReleaseKey(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        DropRole(coordinator, member, key);
    }
    // A module's key: the member takes it (false while the key is full) and drops it; whether
    // the member holds it, whether any member does, and whether a member other than it does.
    static bool AddKey(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return TakeRole(coordinator, member, key, 0);
    }
    static void RemoveKey(ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        DropRole(coordinator, member, key);
    }
    static bool HasKey(const ActorCoordinator* coordinator, const WorldEntity* member, uint64_t key) {
        return HasRole(coordinator, member, key);
    }
    static bool IsKeyHeld(const ActorCoordinator* coordinator, const WorldEntity* /*member*/, uint64_t key) {
        return CountRoleHolders(coordinator, key) > 0;
    }
    static bool IsKeyHeldByOther(const ActorCoordinator* coordinator, const WorldEntity* member,
                                 uint64_t key) {
        return CountRoleHolders(coordinator, key) > (HasRole(coordinator, member, key) ? 1 : 0);
    }
    // When the group last announced an investigation: what a lost search's report compares
    // with the stamp of the group's last lost report.
    static GameTime GetGroupStamp(const ActorCoordinator* coordinator) { return coordinator->announceStamp; }
    GameTime lostReportStamp = kNeverTime;
    // Developer reports of the members' searches.
    uint8_t debugReports = 0;
    // The first holder of the key; an empty handle while nobody holds it.
    static EntityHandle GetKeyHolder(const ActorCoordinator* coordinator, uint64_t key);
    // The group lets the character act as one of its members: it is in the member set.
    static bool AllowsMember(const ActorCoordinator* coordinator, const WorldEntity* character);

    // The first live member whose primary record is absent or not active (and, unless
    // `anyBusy`, that is not busy)
    // and whose timed status is active; null when none is.
    static Character* FindFirstWithActiveStatus(const ActorCoordinator* coordinator, Character** out,
                                                bool anyBusy);

    MemberAreaAssignment area;
    CoordinatorAuxiliary auxiliary;
    uint8_t debugDrawing = 0;
    Role3452Tracker leadTracker;
    // kind count x player slot count records; null when the allocation failed.
    RoleScoreRecord* scoreRecords = nullptr;
    uint32_t playerSlotCount = 1;
    GameTime stampA = kNeverTime;
    // Per player slot, when the group last noticed that player; null when the allocation failed.
    GameTime* playerNoticeStamps = nullptr;
    GameTime stampB = kNeverTime;
    // Limits how many members may hold the lead-by-time role.
    GameTime stampD = kNeverTime;
    uint8_t resetByte = 0;
    uint8_t spawnRequest = 0;
    int32_t variantAMemberCount = 0;
    EntityHandle nearestMemberToPlayer;
    EntityHandle handleB;
    EntityHandle handleC;
    EntityHandle firstFlaggedMember;
};

// Up to 64 coordinators, taken in the order of the set bits of the occupancy word. The game
// starts a few of its own at set-up; a bit of the word is set once its coordinator is given out.
struct CoordinatorRegistry {
    static constexpr int32_t kCapacity = 64;
    static constexpr int32_t kStartCount = 4;

    uint64_t occupancy = 0;
    ActorCoordinator* slots[kCapacity] = {};
    // The coordinators the registry made itself, given out in index order.
    ActorCoordinator* started[kCapacity] = {};
    int32_t startedCount = 0;

    // Puts the coordinator in the lowest free slot; -1 when all 64 are taken.
    static int32_t Add(CoordinatorRegistry* registry, ActorCoordinator* coordinator);
    // Makes `count` coordinators of its own (once; they live until the program ends).
    static void Start(CoordinatorRegistry* registry, int32_t count);
    // The index of the coordinator the character joins: the lowest given-out one that accepts
    // it, else the lowest started one not given out yet (it takes the character's team); -1
    // when every started coordinator is given out and none accepts the character.
    static int32_t FindOrAllocate(CoordinatorRegistry* registry, const Character* character);
    // Empties every slot; the registry's own coordinators start afresh, with no members.
    static void Clear(CoordinatorRegistry* registry);
    // Every given-out coordinator's update, then every one's post-update.
    static void StepAll(CoordinatorRegistry* registry);
};

CoordinatorRegistry* GetCoordinatorRegistry();

// What knowledge asks of a character's coordinator: its member set (null without one), and
// whether a member holds a role there.
namespace CoordinatorQueries {

const MemberSet* MembersOf(const Character* character);
bool TestMember(const Character* character, const Character* member, uint64_t key);

}  // namespace CoordinatorQueries
