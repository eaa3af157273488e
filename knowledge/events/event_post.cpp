/*
 * Tracks what a group of actors has reported, engaged and been alerted about, and what whole teams
 * know of shared subjects. Per-post records are refreshed by Update, which drops dead subjects,
 * re-arms old reports and then detects changes in engagement. A second table, shared by all posts
 * and guarded by its own lock, holds a bit per team for each subject; UpdateSubjects recomputes
 * these bits at most once per frame. ReportSubject raises a report event and disarms its record
 * until Update arms it again. Send announces a subject and spawns a marker when the actor's team
 * still has its bit set and the cooldown has passed.
 */
#include "knowledge/events/event_post.h"

#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "character/variants/character_variants.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "options/frame_state.h"
#include "options/team_index.h"
#include "world/attached_state.h"
#include "world/entity_events.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// Without a settings record a reported subject may be reported again after this (seconds).
constexpr float kDefaultRearmTime = 20.0f;
// How far from a member its sighted subject may be to make it the group's first sighting.
constexpr float kSweepRadius = 100.0f;
// Two activities this close together count as one occasion of notice.
constexpr GameTime kNoticeWindow = GameTime{300} << 32;
constexpr uint64_t kFirstSightingEvent = 0x9de03b454be6e234;
constexpr uint64_t kOtherEntityKey = 0x16f3e46051eee3e8;
// A marker entity with this tag is never counted as old.
constexpr uint64_t kLastingMarkerTag = 0x379fc73608ab971;
// A team's next marker for the same subject waits this long.
constexpr GameTime kMarkerCooldown = GameTime{900} << 32;
constexpr uint32_t kMarkerSpawnValue = 0;

// A key names a live actor.
const Character* UsableKey(const EntityHandle& key) {
    return Character::Cast(key.Resolve());
}

// Two time sources are in use. Stamps in a post and its records, such as reportTime and stamp,
// come from this clock, while the mark and the shared subject table use ServiceNow. Compare a
// stamp only with the clock that wrote it, because a post may carry a clock of its own.
GameTime CoordinatorNow(const EventPost* post) {
    return (post->clock != nullptr ? post->clock : GetEntityClock())->now;
}

// The clock service's time and frame counter; the engine's clock while it is not registered.
GameTime ServiceNow() {
    const FrameState* frame = GetFrameState();
    return frame != nullptr ? frame->time : GetEntityClock()->now;
}

uint64_t ServiceFrame() {
    const FrameState* frame = GetFrameState();
    return frame != nullptr ? frame->frameCounter : GetEntityClock()->frame;
}

// A stamp at or below the threshold means the event has not happened, and it yields NeverExpires
// instead of a difference. Callers that ask whether enough time has passed therefore get a very
// long wait rather than a meaningless subtraction.
GameTime* ElapsedSince(const EventPost* post, GameTime stamp, GameTime* out) {
    *out = stamp <= kNeverThreshold ? NeverExpires : CoordinatorNow(post) - stamp;
    return out;
}

const MemberSet* MembersOf(const EventPost* post) {
    return post->owner != nullptr ? &post->owner->members : nullptr;
}

// Visits the members that resolve to a live character, in set order, and stops as soon as the
// visitor returns false. A post without an owner has no members, so the walk ends at once and
// callers keep the values they started with.
template <typename Visit>
void ForEachMember(const EventPost* post, Visit visit) {
    const MemberSet* members = MembersOf(post);
    if (members == nullptr) return;
    for (MemberSet::Iterator h = MemberSet::Begin(members); h != MemberSet::End(members); ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member != nullptr && !visit(member)) return;
    }
}

const KnowledgeEntryBase* NewestAbout(const Character* character, const EntityHandle& subject) {
    return character->knowledge != nullptr ? ActorKnowledge::FindNewestByHandle(character->knowledge, subject)
                                           : nullptr;
}

// The member's knowledge decides a re-arm: false stops the walk with the record armed.
bool MemberKeepsReport(EventPostRecord* record, const Character* member) {
    // Returning true here means this member has no say and the walk goes on. To re-arm, a member
    // must be in action and hold an entry with a position, with state D off, its second value at
    // zero or below, and state C on. One such member is enough.
    if (member->IsOutOfAction()) return true;
    KnowledgeEntryBase* entry = const_cast<KnowledgeEntryBase*>(NewestAbout(member, record->subject));
    if (entry == nullptr || !entry->HasPosition() || entry->StateTestD() || entry->GetValueB(0.0f) > 0.0f)
        return true;
    if (!entry->StateTestC()) return true;
    record->reportArmed = 1;
    return false;
}

// The single value lives in stack storage with room for exactly one item, so adding another value
// needs a larger array and capacity. The context is built around the member that saw the subject,
// and the subject itself travels as a key.
void RaiseFirstSighting(Character* member, uint64_t subjectId) {
    KeyedValue storage[1];
    LockedKeyVector values;
    values.vector.items = storage;
    values.vector.capacity = 1;
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(&values, &result, &kOtherEntityKey,
                                    TypedValue::MakeKey(subjectId, ValueTag::Key));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, member->GetHandle(), 0, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), kFirstSightingEvent, &context, &values, nullptr, 0);
}

// Whether the entity B counts as aware of the subject, and, when it noticed it recently, its
// team noticed.
bool CountsAsAware(EventPostSubject* entry, const WorldEntity* subject, uint8_t subjectTeam, Character* b) {
    // An entity out of action, busy, or on a team that fails the relation test with the subject's
    // team says nothing about awareness. Leaving here also keeps its team's bit untouched.
    if (b->IsOutOfAction() || !TeamRelations::Test(subjectTeam, b->team) || b->IsBusy()) return false;
    KnowledgeEntryBase* known = const_cast<KnowledgeEntryBase*>(NewestAbout(b, entry->subject));
    if (known == nullptr) return false;
    // Engaged counts only with the entry's first value full.
    const bool pressing = known->StateTestB() && known->GetValueA(0.0f) >= 1.0f;
    if ((!known->StateTestD() && !pressing) || known->GetSubjectEntity() == nullptr) return false;
    int64_t subjectActivity = 0;
    int64_t ownActivity = 0;
    subject->GetActivityStamp(&subjectActivity);
    b->GetActivityStamp(&ownActivity);
    // The difference is taken larger minus smaller because either side may have acted last. With
    // the subject active at 1000, B at 900 and B's clock at 1100 (whole units), the activities are
    // 100 apart and B's is 200 old. Both are under 300, so the team's bit is cleared; at a clock
    // of 1250 B's activity is 350 old and the bit stays.
    const GameTime apart =
        subjectActivity > ownActivity ? subjectActivity - ownActivity : ownActivity - subjectActivity;
    const GameTime bNow = (b->clock != nullptr ? b->clock : GetEntityClock())->now;
    // The team check keeps the shift inside the 64-bit mask, since shifting by 64 or more is
    // undefined. A set bit means the team has not noticed yet: team 3 clears the value 8. B still
    // counts as aware when the times are too far apart, because that result does not depend on the
    // bit.
    if (apart < kNoticeWindow && bNow - ownActivity < kNoticeWindow && b->team < 64)
        entry->unawareTeams &= ~(uint64_t{1} << b->team);
    return true;
}

void RemoveGoneSubjects(EventPost::SubjectTable* table) {
    // Going from the end makes the swap with the last entry sound: whatever moves into slot i has
    // already been checked. With three entries and a dead one at slot 1, slot 2 moves down, its
    // old place is cleared and the count becomes 2. Order is not kept, and pointers into the table
    // may refer to another subject afterwards.
    for (int32_t i = static_cast<int32_t>(table->count) - 1; i >= 0; --i) {
        if (UsableKey(table->subjects[i].subject) != nullptr) continue;
        table->subjects[i] = table->subjects[table->count - 1];
        table->subjects[table->count - 1] = EventPostSubject{};
        --table->count;
    }
}

EventPostSubject* FindSubject(EventPost::SubjectTable* table, const EntityHandle& key) {
    for (uint32_t i = 0; i < table->count; ++i)
        if (table->subjects[i].subject == key) return &table->subjects[i];
    return nullptr;
}

}  // namespace

// Puts the record back to its defaults except for the reaction time, which has to be saved first
// because the assignment overwrites the whole record.
void EventPostRecord::Reset(EventPostRecord* record) {
    const GameTime reaction = record->reactionTime;
    *record = EventPostRecord{};
    record->reactionTime = reaction;
}

// The function-local static gives all posts one table, created on first use. Code that reads
// entries or adds to them must hold the table's lock, as the lookups do not take it themselves.
EventPost::SubjectTable* EventPost::Subjects() {
    static SubjectTable table;
    return &table;
}

void EventPost::ResetSubjects() {
    SubjectTable* table = Subjects();
    for (EventPostSubject& subject : table->subjects) subject = EventPostSubject{};
    table->count = 0;
    // No ordinary frame number is expected to equal the all-ones value, so the next UpdateSubjects
    // call does its work even if one already ran in this frame.
    table->lastUpdateFrame = ~uint64_t{0};
    table->marker.Clear();
}

void EventPost::Init(EventPost* post, ActorCoordinator* owner) {
    post->owner = owner;
    Reset(post);
}

void EventPost::Reset(EventPost* post) {
    RwExclusiveHold hold(&Subjects()->lock);
    for (EventPostRecord& record : post->records) EventPostRecord::Reset(&record);
    post->count = 0;
    post->firstEngagedTime = kNeverTime;
    post->stamp = kNeverTime;
    post->disengagedTime = kNeverTime;
    post->mark = kNeverTime;
    // With both flags down, a group that is already engaged counts as newly engaged at its next
    // Update, which stamps the time again and may raise the first-sighting event again.
    post->engaged = post->sighted = post->alertRaised = 0;
}

// Returns null when the key does not resolve to a live character or when all slots are taken, so
// callers need to handle both. The pointer is good until RemoveStaleRecords runs, since that may
// move another record into the slot.
EventPostRecord* EventPost::FindOrAddRecord(EventPost* post, const EntityHandle& key) {
    if (UsableKey(key) == nullptr) return nullptr;
    for (uint32_t i = 0; i < post->count; ++i)
        if (post->records[i].subject == key) return &post->records[i];
    if (post->count >= kCapacity) return nullptr;
    EventPostRecord* record = &post->records[post->count++];
    EventPostRecord::Reset(record);
    record->subject = key;
    return record;
}

// Expects the caller to hold the table's lock, and an exclusive one because a missing subject is
// inserted. Null means a dead key or a full table.
EventPostSubject* EventPost::FindOrAddSubject(const EntityHandle& key) {
    if (UsableKey(key) == nullptr) return nullptr;
    SubjectTable* table = Subjects();
    if (EventPostSubject* found = FindSubject(table, key)) return found;
    if (table->count >= kCapacity) return nullptr;
    EventPostSubject* entry = &table->subjects[table->count++];
    *entry = EventPostSubject{};
    entry->subject = key;
    return entry;
}

// Asking also creates a record for a live actor that has none, so a query can use up a slot.
// Without a record, because of a null argument, a dead actor or a full post, the answer is 1.
uint8_t EventPost::GetFlagForActor(EventPost* post, const Character* actor) {
    const EventPostRecord* record =
        post != nullptr && actor != nullptr ? FindOrAddRecord(post, actor->GetHandle()) : nullptr;
    return record != nullptr ? record->reportArmed : 1;
}

uint8_t EventPost::GetReportedFlagForActor(EventPost* post, const Character* actor) {
    const EventPostRecord* record =
        post != nullptr && actor != nullptr ? FindOrAddRecord(post, actor->GetHandle()) : nullptr;
    return record != nullptr ? record->reported : 1;
}

void EventPost::AllowAlert(EventPost* post, const EntityHandle& key) {
    if (EventPostRecord* record = FindOrAddRecord(post, key)) record->alertAllowed = 1;
}

void EventPost::BlockAlert(EventPost* post, const EntityHandle& key) {
    EventPostRecord* record = FindOrAddRecord(post, key);
    if (record == nullptr) return;
    record->alertAllowed = 0;
    // The reported flag becomes the opposite of the armed flag: a record still waiting to report
    // reads as not reported, and one that has been disarmed reads as reported.
    record->reported = record->reportArmed != 0 ? 0 : 1;
}

void EventPost::MarkNow(EventPost* post) {
    post->mark = ServiceNow();
}

// A mark that was never set counts as elapsed, so the first check after a reset passes. Otherwise
// the time must be strictly longer than the duration; exactly equal is not enough.
bool EventPost::HasElapsedSinceMark(const EventPost* post, GameTime duration) {
    return post->mark <= kNeverThreshold || ServiceNow() - post->mark > duration;
}

GameTime* EventPost::GetEngagedTime(const EventPost* post, GameTime* out) {
    *out = post->stamp;
    return out;
}

GameTime* EventPost::GetDisengagedTime(const EventPost* post, GameTime* out) {
    *out = post->disengagedTime;
    return out;
}

GameTime* EventPost::ElapsedSinceStamp(const EventPost* post, GameTime* out) {
    return ElapsedSince(post, post->stamp, out);
}

GameTime* EventPost::ElapsedSinceDisengaged(const EventPost* post, GameTime* out) {
    return ElapsedSince(post, post->disengagedTime, out);
}

// Starts from the never value, so an empty post, or one whose records have no alert yet, comes out
// as NeverExpires rather than as a time since zero.
GameTime* EventPost::ElapsedSinceLatest(const EventPost* post, GameTime* out) {
    GameTime latest = kNeverTime;
    for (uint32_t i = 0; i < post->count; ++i) latest = std::max(latest, post->records[i].alertTime);
    return ElapsedSince(post, latest, out);
}

GameTime* EventPost::ElapsedSinceLatestReaction(const EventPost* post, GameTime* out) {
    GameTime latest = kNeverTime;
    for (uint32_t i = 0; i < post->count; ++i) latest = std::max(latest, post->records[i].reactionTime);
    return ElapsedSince(post, latest, out);
}

void EventPost::RemoveStaleRecords(EventPost* post) {
    // The player is put in on each update, so its record exists, if there is room, before anyone
    // asks about it.
    if (const WorldEntity* player = GetPlayerCharacter()) FindOrAddRecord(post, player->GetHandle());
    // Walks backwards so that the last record, copied into a freed slot, has already been checked.
    // When the dead record is itself the last one, it is copied onto itself and then cleared.
    for (int32_t i = static_cast<int32_t>(post->count) - 1; i >= 0; --i) {
        if (UsableKey(post->records[i].subject) != nullptr) continue;
        EventPostRecord* last = &post->records[post->count - 1];
        post->records[i] = *last;
        *last = EventPostRecord{};
        --post->count;
    }
}

void EventPost::RearmReports(EventPost* post) {
    const SharedSettingsRecord* settings = GetSharedSettingsRecord();
    const float rearm = settings != nullptr ? settings->reportRearmTime : kDefaultRearmTime;
    // Going through a whole number drops the fraction, so a setting of 20.9 behaves as 20 seconds.
    const GameTime rearmSpan = SecondsToTime(static_cast<double>(static_cast<int64_t>(rearm)));
    for (uint32_t i = 0; i < post->count; ++i) {
        EventPostRecord* record = &post->records[i];
        const WorldEntity* subject = record->subject.Resolve();
        // A record that is still armed has nothing to re-arm, and one that was never reported has
        // no time to measure from. Subjects without the attached state are left as they are.
        if (subject == nullptr || GetAttachedStateB(subject) == nullptr || record->reportArmed != 0 ||
            record->reportTime <= kNeverThreshold)
            continue;
        // Two independent ways lead back to an armed record: a member's knowledge can do it at
        // once, or the time check below does it once the span has passed. The time check runs
        // whatever the walk decided.
        ForEachMember(post, [&](Character* member) { return MemberKeepsReport(record, member); });
        if (CoordinatorNow(post) - record->reportTime > rearmSpan) record->reportArmed = 1;
    }
}

void EventPost::UpdateEngagement(EventPost* post) {
    bool engaged = false;
    bool sighted = false;
    // Distances are compared squared, which avoids a square root. A subject 30 away gives 900,
    // under the limit of 10000, and becomes the best; one at 40 gives 1600 and is then passed
    // over. A tie goes to the later member.
    float best = kSweepRadius * kSweepRadius;
    Character* bestMember = nullptr;
    uint64_t bestSubjectId = 0;
    uint8_t team6 = 0;
    GetFixedTeam6(&team6);
    ForEachMember(post, [&](Character* c) {
        if (c->IsOutOfAction() || !Character::IsKnowledgeSetFlag1(c) || c->IsBusy()) return true;
        const KnowledgeEntryBase* entry = Character::GetPrimaryKnowledgeRecord(c);
        if (entry == nullptr || !(entry->StateTestD() || entry->StateTestB())) return true;
        // Engagement needs state D or B about any team's subject, sighting also needs the subject
        // to be on the fixed team, and a candidate for the event needs state D as well. The walk
        // goes on through all members because a later one may be closer.
        engaged = true;
        uint8_t team = 0;
        if (*entry->GetSubjectTeam(&team) != team6) return true;
        sighted = true;
        if (!entry->StateTestD()) return true;
        HandleAndTransform place;
        HandleAndTransform::Init(&place);
        entry->GetPosition(&place);
        const float d2 = DistanceSquared3(place.transform.position, c->transform.position);
        if (d2 > best) return true;
        best = d2;
        bestMember = c;
        EntityHandle subject;
        const WorldEntity* resolved = entry->GetSubjectHandle(&subject)->Resolve();
        bestSubjectId = resolved != nullptr ? resolved->scriptId : 0;
        return true;
    });
    const GameTime now = CoordinatorNow(post);
    // Work happens on changes only. If a group engages at 10, stops at 25 and engages again at 40,
    // the first engaged time stays 10, the stamp goes from 10 to 40 and the disengaged time is 25.
    // The old flag has to be read before it is overwritten below.
    if (post->engaged == 0 && engaged) {
        if (post->firstEngagedTime <= kNeverThreshold) post->firstEngagedTime = now;
        post->stamp = now;
    } else if (post->engaged != 0 && !engaged) {
        post->disengagedTime = now;
    }
    post->engaged = engaged ? 1 : 0;
    uint8_t team2 = 0;
    // Raised on the step from not sighted to sighted, so a sighting that lasts over many updates
    // does not repeat it. The flag must drop to 0 before another event is possible.
    if (post->sighted == 0 && sighted && bestMember != nullptr && post->owner != nullptr &&
        TeamRelations::Test(post->owner->team, *GetTeamConst2(&team2)))
        RaiseFirstSighting(bestMember, bestSubjectId);
    post->sighted = sighted ? 1 : 0;
}

// Stale records go first so that re-arming works on live subjects, and the order matters to anyone
// holding a record pointer across this call.
void EventPost::Update(EventPost* post) {
    RemoveStaleRecords(post);
    RearmReports(post);
    UpdateEngagement(post);
}

void EventPost::UpdateSubjects() {
    SubjectTable* table = Subjects();
    RwExclusiveHold hold(&table->lock);
    const uint64_t frame = ServiceFrame();
    // Many posts can call this in one frame; the first caller does the work and the others leave.
    // The check is made under the lock so that two threads cannot both pass it.
    if (frame == table->lastUpdateFrame) return;
    table->lastUpdateFrame = frame;
    if (const WorldEntity* player = GetPlayerCharacter()) FindOrAddSubject(player->GetHandle());
    RemoveGoneSubjects(table);
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    // Taken after the table's lock and shared, as the pool is only read here. Code that needs both
    // locks should take them in the same order, or two threads could wait on each other.
    const ScopedSharedLock world(&manager->worldLock);
    for (uint32_t i = 0; i < table->count; ++i) {
        EventPostSubject* entry = &table->subjects[i];
        const WorldEntity* subject = entry->subject.Resolve();
        if (subject == nullptr || GetAttachedStateB(subject) == nullptr) continue;
        bool anyAware = false;
        EntityPoolIterator it;
        EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
        while (!it.AtEnd()) {
            const EntityHandle handle = *EntityPoolIterator::Deref(&it);
            // The call must stay on the left of the or. It also clears team bits, and with
            // anyAware first the short circuit would skip it for all entities after the first
            // aware one.
            if (Character* b = Character::Cast(handle.Resolve()))
                anyAware = CountsAsAware(entry, subject, subject->team, b) || anyAware;
            EntityPoolIterator::NextSetBit(&it);
            EntityPoolIterator::SkipFiltered(&it);
        }
        // Once nobody is aware, the subject is new to all teams again, and a later sighting can
        // lead to another marker when the cooldown allows it.
        if (!anyAware) entry->unawareTeams = ~uint64_t{0};
    }
}

bool EventPost::IsSubjectKnownToTeam(const KnowledgeEntry* entry) {
    if (!entry->StateTestD()) return false;
    // The hold is exclusive although this is a question, because the lookup below may add the
    // subject to the table.
    RwExclusiveHold hold(&Subjects()->lock);
    EntityHandle subject;
    const EventPostSubject* known = FindOrAddSubject(*entry->GetSubjectHandle(&subject));
    const WorldEntity* owner = entry->Owner.Resolve();
    if (known == nullptr || owner == nullptr || GetAttachedStateB(owner) == nullptr || owner->team >= 64)
        return false;
    // A clear bit means the team has noticed. The earlier check of the team number against 64
    // keeps this shift defined.
    return (known->unawareTeams & (uint64_t{1} << owner->team)) == 0;
}

void EventPost::SuppressAlertsForAll(const GameTime* duration) {
    SubjectTable* table = Subjects();
    RwExclusiveHold hold(&table->lock);
    for (uint32_t i = 0; i < table->count; ++i)
        table->subjects[i].alertSuppressedUntil = ServiceNow() + *duration;
}

// Subjects not yet in the table are not added, so suppressing an unknown one has no effect.
void EventPost::SuppressAlertsFor(const EntityHandle& key, const GameTime* duration) {
    SubjectTable* table = Subjects();
    RwExclusiveHold hold(&table->lock);
    if (EventPostSubject* entry = FindSubject(table, key))
        entry->alertSuppressedUntil = ServiceNow() + *duration;
}

// Overwrites the allowed time instead of extending it, so a short duration can also cut a running
// cooldown: with 700 left, a duration of 10 leaves 10. Subjects added later are not covered.
void EventPost::SuppressMarkersForAll(const GameTime* duration) {
    SubjectTable* table = Subjects();
    RwExclusiveHold hold(&table->lock);
    for (uint32_t i = 0; i < table->count; ++i) table->subjects[i].markerAllowedAt = ServiceNow() + *duration;
}

void EventPost::SuppressMarkersFor(const EntityHandle& key, const GameTime* duration) {
    SubjectTable* table = Subjects();
    RwExclusiveHold hold(&table->lock);
    if (EventPostSubject* entry = FindSubject(table, key)) entry->markerAllowedAt = ServiceNow() + *duration;
}

// A handle that does not resolve is ignored, and the previous marker stays in place.
void EventPost::SetMarker(const EntityHandle& handle) {
    if (handle.Resolve() != nullptr) Subjects()->marker = handle;
}

bool EventPost::IsMarkerOlderThan(GameTime duration) {
    const WorldEntity* marker = Subjects()->marker.Resolve();
    // False covers more than a young marker: it is also the answer when there is no live marker,
    // when the lowest flag bit is set, or when the marker has the lasting tag.
    if (marker == nullptr || (marker->flags & 1u) != 0 || HasTag(marker, kLastingMarkerTag)) return false;
    int64_t stamp = 0;
    marker->GetActivityStamp(&stamp);
    const GameTime now = (marker->clock != nullptr ? marker->clock : GetEntityClock())->now;
    return now - stamp > duration;
}

// The announcement goes out in any case; the result tells whether the marker step was carried out.
// Without an entry the player is the subject. The lock is held throughout so that checking and
// clearing the team's bit are one step.
bool EventPost::Send(const Character* actor, const KnowledgeEntryBase* entry, bool forced,
                     const uint8_t* flags) {
    SubjectTable* table = Subjects();
    RwExclusiveHold hold(&table->lock);
    EntityHandle key;
    if (entry != nullptr) {
        entry->GetSubjectHandle(&key);
    } else if (const WorldEntity* distinguished = GetPlayerCharacter()) {
        key = distinguished->GetHandle();
    }
    const GameTime now = ServiceNow();
    EventPostSubject* subject = FindOrAddSubject(key);

    const uint8_t bits = flags != nullptr ? *flags : 0;
    const EntityHandle actorHandle = actor != nullptr ? actor->GetHandle() : EntityHandle{};
    const TypedValue arguments[4] = {TypedValue::MakeBool((bits & 0x04) != 0),
                                     TypedValue::MakeBool((bits & 0x01) != 0), TypedValue::MakeHandle(key),
                                     TypedValue{}};
    PostEntityEvent(nullptr, kAnnounceEvent, &actorHandle, &arguments[0], &arguments[1], &arguments[2],
                    &arguments[3]);

    // Without an actor, or with a team of 64 or above, the bit is zero. Then no marker is due and
    // nothing is cleared, so such a call reaches the marker only when forced.
    const uint64_t teamBit = actor != nullptr && actor->team < 64 ? uint64_t{1} << actor->team : 0;
    const bool markerDue =
        subject != nullptr && (subject->unawareTeams & teamBit) != 0 && now >= subject->markerAllowedAt;
    if (!forced && !markerDue) return false;
    SpawnParams params;
    SpawnParams::InitForType(&params, kMarkerType, nullptr, kMarkerSpawnValue);
    const WorldEntity* marker = SpawnEntity(&params);
    // A failed spawn empties the stored marker, but the team's bit and the cooldown are still
    // updated and the result is still true.
    table->marker = marker != nullptr ? marker->GetHandle() : EntityHandle{};
    if (subject != nullptr) {
        subject->unawareTeams &= ~teamBit;
        subject->markerAllowedAt = now + kMarkerCooldown;
    }
    return true;
}

namespace {

// The keyed values of a subject report.
constexpr uint64_t kReportSubjectKey = 0x3a9099ab23bad1a8;
constexpr uint64_t kReportUsesLeaderKey = 0x8f04d42893c60e84;
constexpr uint64_t kReportLeaderKey = 0xbf851f3120ce8d7b;
constexpr uint64_t kReportStateKey = 0xe68aa2dcba1b6976;
constexpr uint64_t kReportSubjectKindKey = 0x2711778d13ac0ea0;
constexpr uint64_t kReportPerceivedKey = 0x1d1abcc7f2b81b8e;
constexpr uint64_t kReportSinceStampDKey = 0xbe2297c88e1399a3;
constexpr uint64_t kReportSinceStampEKey = 0xc2d4e89ebafcd8aa;
constexpr uint64_t kReportStateUnheld = 0x7ba4e207d1455e6f;
constexpr uint64_t kReportStateHeldM = 0xed2f88def7c68239;
constexpr uint64_t kReportStateHeld = 0xeb50f189e28663c9;
constexpr uint64_t kReportKindOccupant = 0x4580fab03b7eb9c0;
constexpr uint64_t kReportKindOther = 0x7d8d96a68d42bfa0;
constexpr uint64_t kReportKindNamedEvent = 0x2a3164cb4a1c95d9;
constexpr uint64_t kReportKindEvent = 0x2de6cc44ea883d00;
constexpr uint32_t kReportValueCapacity = 8;

uint64_t ReportStateValue(const KnowledgeEntryBase* entry) {
    if (!entry->StateTestH()) return kReportStateUnheld;
    return entry->StateTestM() ? kReportStateHeldM : kReportStateHeld;
}

uint64_t ReportSubjectKind(const KnowledgeEntryBase* entry, const WorldEntity* subject) {
    if (entry->Kind == 4)
        return entry->EventName == kReportKindNamedEvent ? kReportKindNamedEvent : kReportKindEvent;
    return CharacterVariantB::IsTypeX(subject) ? kReportKindOccupant : kReportKindOther;
}

float SecondsSince(const KnowledgeEntryBase* entry, GameTime stamp) {
    return static_cast<float>(static_cast<double>(entry->GetClock()->now - stamp) * kClockToSeconds);
}

// The live entity that the group's first member with an active status, a pair head, is linked
// to; null when there is none.
const Character* FindReportLeader(const Character* character, WorldEntity** linked) {
    *linked = nullptr;
    // A non-null result guarantees that linked is set as well, which lets the caller use it
    // without its own check. The result is the pair head itself; the entity it is linked to comes
    // back through the parameter.
    const EventPost* post = Character::GetRegistryEntry(character);
    if (post == nullptr || post->owner == nullptr) return nullptr;
    Character* member = nullptr;
    ActorCoordinator::FindFirstWithActiveStatus(post->owner, &member, false);
    const CharacterVariantA* head = CharacterVariantA::CastAny(member);
    if (head == nullptr) return nullptr;
    *linked = head->linkedHandle.Resolve();
    return *linked != nullptr ? head : nullptr;
}

void InsertValue(LockedKeyVector* values, uint64_t key, const TypedValue& value) {
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(values, &result, &key, value);
}

}  // namespace

// Forcing skips the armed check but not the need for a position. The record is looked up by the
// character first and, failing that, by the entry's second handle. On false no event was raised
// and the record's flags and times are unchanged.
bool EventPost::ReportSubject(EventPost* post, const Character* character, const KnowledgeEntryBase* entry,
                              EventCompletionCallback callback, bool forced) {
    if (post == nullptr || character == nullptr || entry == nullptr) return false;
    EventPostRecord* record = FindOrAddRecord(post, character->GetHandle());
    if (record == nullptr) {
        EntityHandle second;
        record = FindOrAddRecord(post, *entry->GetSecondHandle(&second));
    }
    if (record == nullptr) return false;
    if ((!forced && record->reportArmed == 0) || !entry->HasPosition()) return false;

    WorldEntity* linked = nullptr;
    const Character* leader = FindReportLeader(character, &linked);
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(
        &context, leader != nullptr ? linked->GetHandle() : character->GetHandle(), 0, 1, nullptr);
    // Checked before the completion is created, so this early return leaves no completion behind.
    if (!EventContext::HasFixedRoleKey(&context)) return false;
    EventCompletion* completion = EventCompletion::Create();
    if (completion != nullptr) {
        completion->callback = callback;
        completion->payload = character->GetHandle();
        completion->key = kReportEvent;
    }

    // The capacity is exactly what a full report uses: one value for the subject, two for the
    // leader and five that are always added. Another value needs a larger capacity.
    KeyedValue storage[kReportValueCapacity];
    LockedKeyVector values;
    values.vector.items = storage;
    values.vector.capacity = kReportValueCapacity;
    const WorldEntity* subject = entry->GetSubjectEntity();
    if (subject != nullptr) InsertValue(&values, kReportSubjectKey, TypedValue::MakeKey(subject->scriptId));
    if (leader != nullptr) {
        InsertValue(&values, kReportUsesLeaderKey, TypedValue::MakeBool(true));
        InsertValue(&values, kReportLeaderKey, TypedValue::MakeKey(leader->scriptId));
    }
    InsertValue(&values, kReportStateKey, TypedValue::MakeKey(ReportStateValue(entry)));
    InsertValue(&values, kReportSubjectKindKey, TypedValue::MakeKey(ReportSubjectKind(entry, subject)));
    InsertValue(&values, kReportPerceivedKey, TypedValue::MakeBool(entry->StateTestN()));
    GameTime stamp;
    InsertValue(&values, kReportSinceStampDKey,
                TypedValue::MakeFloat(SecondsSince(entry, *entry->StampD(&stamp, -1))));
    InsertValue(&values, kReportSinceStampEKey,
                TypedValue::MakeFloat(SecondsSince(entry, *entry->GetStampE(&stamp, -1))));
    EventService::RaiseFromContext(EventService::Get(), kReportEvent, &context, &values, completion, 0);

    HandleAndTransform position;
    const Transform& reported = entry->GetPosition(&position)->transform;
    record->reportedPosition = reported.position;
    record->reportedRotation =
        Vec4{reported.rotation.x, reported.rotation.y, reported.rotation.z, reported.rotation.w};
    record->reportTime = CoordinatorNow(post);
    // Disarming together with the fresh report time starts the wait that RearmReports ends. Until
    // then unforced reports for this record are refused.
    record->reportArmed = 0;
    record->alertAllowed = 1;
    record->reported = 1;
    return true;
}

// Counts a request and keeps the details of the latest one. The subject needs a record, so a dead
// subject or a full post returns 0 and leaves the counters alone.
int32_t EventPost::RequestEngagement(EventPost* post, const KnowledgeEntryBase* entry, bool first,
                                     const Character* /*character*/, uint8_t reportFlags, int32_t /*a*/,
                                     int32_t /*b*/) {
    if (post == nullptr || entry == nullptr) return 0;
    EntityHandle subject;
    entry->GetSubjectHandle(&subject);
    if (FindOrAddRecord(post, subject) == nullptr) return 0;
    EngagementReports* reports = &post->engagement;
    ++reports->requests;
    reports->lastSubject = subject;
    reports->lastFirst = first ? 1 : 0;
    reports->lastFlags = reportFlags;
    return 1;
}

// Unlike a request, this needs no record and does not check the subject. The last subject is
// shared with the other notifications, so it holds whichever came latest.
void EventPost::NotifyStateFour(EventPost* post, const EntityHandle& subject) {
    if (post == nullptr) return;
    ++post->engagement.lost;
    post->engagement.lastSubject = subject;
}

void EventPost::NotifyStateThree(EventPost* post, const EntityHandle& subject) {
    if (post == nullptr) return;
    ++post->engagement.searched;
    post->engagement.lastSubject = subject;
}

void EventPost::NotifyMoved(EventPost* post, const Vec4& from, const Vec4& to, const Character* /*character*/,
                            const void* /*unused*/) {
    if (post == nullptr) return;
    ++post->engagement.moves;
    post->engagement.lastFrom = from;
    post->engagement.lastTo = to;
}
