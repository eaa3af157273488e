#pragma once

// The event post: what a coordinator's group has already reported about the entities its
// members perceive, so that reports and alerts come once per occasion, plus the group's
// engagement stamps. One post per coordinator; one subject table shared by every post, which
// says which teams have not taken notice of each subject yet.

#include <cstdint>

#include "engine/core/game_time.h"
#include "engine/events/event_completion.h"
#include "engine/sync/sync.h"
#include "engine/world/entity.h"

class Character;
class KnowledgeEntry;
class KnowledgeEntryBase;
struct ActorCoordinator;

struct EventPostRecord {
    EntityHandle subject;
    uint8_t alertRequested = 0;
    uint8_t reportArmed = 1;
    uint8_t alertAllowed = 1;
    uint8_t reported = 0;
    Vec4 reportedPosition = {0.0f, 0.0f, 0.0f, 0.0f};
    Vec4 reportedRotation = {0.0f, 0.0f, 0.0f, 1.0f};
    GameTime reportTime = kNeverTime;
    GameTime reactionTime = 0;
    GameTime alertTime = kNeverTime;

    // Back to the initial values, the reaction time kept.
    static void Reset(EventPostRecord* record);
};

struct EventPostSubject {
    EntityHandle subject;
    GameTime alertSuppressedUntil = kNeverTime;
    GameTime markerAllowedAt = kNeverTime;
    uint64_t unawareTeams = ~uint64_t{0};  // bit t: team t has not noticed the subject
};

struct EventPost {
    static constexpr int32_t kCapacity = 64;

    ActorCoordinator* owner = nullptr;
    EventPostRecord records[kCapacity];
    uint32_t count = 0;
    GameTime firstEngagedTime = kNeverTime;
    GameTime stamp = NeverStamp;  // the engaged time: set each time the group becomes engaged
    GameTime disengagedTime = kNeverTime;
    uint8_t engaged = 0;
    uint8_t sighted = 0;
    uint8_t alertRaised = 0;
    GameTime mark = kNeverTime;
    // The second stamp the engage test compares a subject's reaction with.
    GameTime secondStamp = NeverStamp;
    const EntityClock* clock = nullptr;  // the coordinator's clock; null reads the engine's
    uint64_t engineKey = 0;              // the key the engine filed the post under (0: none)

    // What the group's engagement claims told the post: the engagement requests, the subjects
    // lost (state 4) and searched for (state 3), and the moves of an engaged subject, each with
    // its latest subject.
    struct EngagementReports {
        uint32_t requests = 0;
        uint32_t lost = 0;
        uint32_t searched = 0;
        uint32_t moves = 0;
        EntityHandle lastSubject;
        uint8_t lastFirst = 0;
        uint8_t lastFlags = 0;
        Vec4 lastFrom{};
        Vec4 lastTo{};
    };
    EngagementReports engagement;

    static bool PassesKeyTest(const EventPost* record, uint64_t key) {
        return key != 0 && record->engineKey == key;
    }

    static void Init(EventPost* post, ActorCoordinator* owner);
    // Under the class lock: every record reset (reaction times kept), the stamps unset.
    static void Reset(EventPost* post);
    // Null for a key that does not resolve to an actor or when 64 records are in use.
    static EventPostRecord* FindOrAddRecord(EventPost* post, const EntityHandle& key);
    // The class-wide entry of the key, added when missing; the caller holds the class lock.
    static EventPostSubject* FindOrAddSubject(const EntityHandle& key);

    // The report-armed and reported bytes of the actor's record; 1 without a record.
    static uint8_t GetFlagForActor(EventPost* post, const Character* actor);
    static uint8_t GetReportedFlagForActor(EventPost* post, const Character* actor);
    static void AllowAlert(EventPost* post, const EntityHandle& key);
    static void BlockAlert(EventPost* post, const EntityHandle& key);
    static void MarkNow(EventPost* post);
    // True when the mark is unset or more than the duration old.
    static bool HasElapsedSinceMark(const EventPost* post, GameTime duration);

    static GameTime* GetEngagedTime(const EventPost* post, GameTime* out);
    static GameTime* GetDisengagedTime(const EventPost* post, GameTime* out);
    // Coordinator clock minus the stamp; NeverExpires while the stamp is unset.
    static GameTime* ElapsedSinceStamp(const EventPost* post, GameTime* out);
    static GameTime* ElapsedSinceDisengaged(const EventPost* post, GameTime* out);
    // Since the latest alert (reaction) time over the records in use.
    static GameTime* ElapsedSinceLatest(const EventPost* post, GameTime* out);
    static GameTime* ElapsedSinceLatestReaction(const EventPost* post, GameTime* out);

    // The owner coordinator's per-frame step: gone subjects dropped, reports re-armed, the
    // engagement swept and stamped, a first sighting announced.
    static void Update(EventPost* post);
    static void RemoveStaleRecords(EventPost* post);
    static void RearmReports(EventPost* post);
    static void UpdateEngagement(EventPost* post);
    // Once per frame whatever the number of callers: which teams noticed which subject.
    static void UpdateSubjects();

    // A confirmed entry whose owner's team has already noticed its subject.
    static bool IsSubjectKnownToTeam(const KnowledgeEntry* entry);
    static void SuppressAlertsForAll(const GameTime* duration);
    static void SuppressAlertsFor(const EntityHandle& key, const GameTime* duration);
    static void SuppressMarkersForAll(const GameTime* duration);
    static void SuppressMarkersFor(const EntityHandle& key, const GameTime* duration);
    static void SetMarker(const EntityHandle& handle);

    // The actor announces the entry's subject (the distinguished character without an entry):
    // the announcement event is posted about the actor with bits 2 and 0 of `flags`, and the
    // first time the actor's team notices the subject (at most once per 900 units per subject,
    // or whenever forced) a marker entity is spawned. True when the marker step ran.
    static constexpr uint64_t kAnnounceEvent = 0x8d0750df78828f7f;
    static constexpr uint64_t kMarkerType = 0xdded8477bb675322;
    static bool Send(const Character* actor, const KnowledgeEntryBase* entry, bool forced,
                     const uint8_t* flags);
    // Raises the report event about the entry's subject for the character, once until the
    // character's record (else the entry's second handle's) is re-armed, or whenever forced;
    // the event names the group's leader when a member with an active status is linked to a
    // live entity. True when the report was raised.
    static constexpr uint64_t kReportEvent = 0x67f171c8af871497;
    static bool ReportSubject(EventPost* post, const Character* character, const KnowledgeEntryBase* entry,
                              EventCompletionCallback callback, bool forced);
    // A claim's engagement request about the entry's subject; 1 when the post took it (it keeps
    // a record for the subject), else 0.
    static int32_t RequestEngagement(EventPost* post, const KnowledgeEntryBase* entry, bool first,
                                     const Character* character, uint8_t reportFlags, int32_t a, int32_t b);
    static void NotifyStateFour(EventPost* post, const EntityHandle& subject);
    static void NotifyStateThree(EventPost* post, const EntityHandle& subject);
    static void NotifyMoved(EventPost* post, const Vec4& from, const Vec4& to, const Character* character,
                            const void* unused);
    static bool IsMarkerOlderThan(GameTime duration);

    // The class-wide subject table, and its clearing for tests that start clean.
    struct SubjectTable {
        RwLock lock;
        EventPostSubject subjects[kCapacity];
        uint32_t count = 0;
        uint64_t lastUpdateFrame = ~uint64_t{0};
        EntityHandle marker;
    };
    static SubjectTable* Subjects();
    static void ResetSubjects();
};
