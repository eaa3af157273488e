// The pair update: once per frame for every pair group, from its members' knowledge, modules
// and distances it keeps the group's state, the link's state, the group's flags and stamps,
// chooses the pair's target, drives the mate's follow controller, and raises the lost-target
// event.

#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_group_registry.h"
#include "character/core/spawn_flag.h"
#include "character/variants/character_variants.h"
#include "components/table_parts.h"
#include "engine/animation/animation.h"
#include "engine/animation/look.h"
#include "engine/data/name_key_table.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_type_hash.h"
#include "engine/world/world.h"
#include "events/delayed_event.h"
#include "events/event_context.h"
#include "gameplay/pair_link_object.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/timed_status.h"
#include "tasks/controller_request.h"
#include "tasks/controller_slots.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

// Values of the pair update; where two names share a use they share a value.
constexpr float kPairDistanceLimit = 4.0f;
// This shares its value with the pair distance limit, so retuning that limit also moves an
// eligible head's place in the ranking. At 4 it sits above module 13's 3 and below the mate's 5.
constexpr float kScoreEligible = kPairDistanceLimit;
constexpr float kLinkRangeMargin = 0.5f;
// Tied to the link margin in the same way. At 0.5 a free mate scores below every head score, so it
// is chosen only when no head has scored.
constexpr float kScoreMateFree = kLinkRangeMargin;
constexpr float kFollowControllerDuration = 0.5f;
// The built-in ambient timings (seconds).
constexpr float kVisitDuration = 20.0f;
// These ages and intervals serve here only as built-in defaults; a filed style record replaces
// them.
constexpr float kMinKnowledgeAge = 5.0f;
constexpr float kCueRecency = 30.0f;
constexpr float kCueIntervalMin = 10.0f;
constexpr float kCueIntervalMax = 20.0f;
// A member must score above this to be chosen, so a score of exactly 0 can never win.
constexpr float kScoreInitial = 0.0f;
constexpr float kScoreDefault = 1.0f;
constexpr float kScoreHead = 2.0f;
constexpr float kScoreModule13 = 3.0f;
constexpr float kScoreMate = 5.0f;
constexpr float kScoreKeyed = 6.0f;
// Stands for "no route found": distances start from it, and IsPairNear compares a navigation
// result with it for equality, so changing it alone would break that test.
constexpr float kNoDistance = 1.0e9f;
// Added to the straight-line distance when navigation gives no route.
constexpr float kApartDistanceBias = 1.0f;
constexpr float kMateSearchDistance = 30.0f;
constexpr float kMateKnownWindow = 10.0f;

constexpr uint64_t kEngagedRoleA = 0x2a0c89412e1d5910;
constexpr uint64_t kEngagedRoleB = 0x2e0cb1c10862e622;
constexpr uint64_t kRegionKey = 0x14c637317ceaa726;
constexpr uint64_t kNearKey = 0xefa24f00ad9295c8;
constexpr uint64_t kApartKey = 0xcefe7301d3f21707;
constexpr uint64_t kModuleQuery = 0x82ea04a5cb6dc99a;
constexpr uint64_t kBusyKey = 0xd04e8cbf48e427f8;
constexpr uint64_t kLostTargetEvent = 0x9751a17cf582509b;
constexpr uint64_t kFollowControllerType = 0x91dad8e488ad7ddd;
constexpr int32_t kFollowSlot = 4;

constexpr uint64_t kStyleGroup = 0x89c3b07b545891f;
constexpr uint64_t kStyleFirst = 0x218098b47e8a17be;
constexpr uint64_t kStyleSecond = 0xdbc6cd156f4e9be1;

constexpr GameTime kIdleLinkSpan = 0x53CFFF80000;
// The square of a 5 unit radius, for use against DistanceSq without a square root.
constexpr float kRegionRadiusSq = 25.0f;
// A knowledge record this fresh (clock units) lets a near pair's link follow the group's state.
constexpr GameTime kFreshRecordSpan = GameTime{300} << 32;
// Members of this kind keep a request that names someone outside their pair.
constexpr uint64_t kKeepsForeignRequestsType = 0x123909cb9f15d167;
constexpr int32_t kPlainModeWord = 0;
constexpr int32_t kMode5Word = 5;
// The mate's look while it is linked to its head, and while it is not.
constexpr const char* kLookFormat = "{name}.{table}";
constexpr const char* kLinkedLook = "paired";
constexpr const char* kFreeLook = "free";

float Distance(const WorldEntity* a, const WorldEntity* b) {
    const Vec4 d = a->transform.position - b->transform.position;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// Compare this only with squared limits, such as kRegionRadiusSq or the apart distance times
// itself.
float DistanceSq(const Vec4& a, const Vec4& b) {
    const Vec4 d = a - b;
    return d.x * d.x + d.y * d.y + d.z * d.z;
}

// Each pointer stays null when the group has no such live member. The blocked member may be the
// same character as the mate or the head.
struct PairMembers {
    CharacterVariantC* mate = nullptr;
    CharacterVariantA* head = nullptr;
    Character* blocked = nullptr;
};

PairMembers ScanMembers(const CharacterGroup* group) {
    PairMembers pair;
    // The callback returns false for every member so that the scan covers the whole group; if
    // several members fit one role, the last one stays.
    CharacterGroup::AnyMember(group, [&pair](const GroupMember& member) {
        WorldEntity* entity = member.character.ResolveAndTouch();
        if (entity == nullptr) return false;
        if (member.memberType == GroupMember::kMate) pair.mate = CharacterVariantC::CastAny(entity);
        if (member.memberType == GroupMember::kHead) pair.head = CharacterVariantA::CastAny(entity);
        // Tested whatever the member's role, so a blocked member that is neither mate nor head
        // still makes the pair busy.
        if (auto* character = Character::CastAny(entity);
            character != nullptr && character->IsActionBlocked())
            pair.blocked = character;
        return false;
    });
    return pair;
}

// Accepts null, which lets callers fall back from head to mate without checking first whether
// either exists.
const KnowledgeEntryBase* Primary(const Character* c) {
    return c != nullptr ? Character::GetPrimaryKnowledgeRecord(c) : nullptr;
}
const KnowledgeEntryBase* Secondary(const Character* c) {
    return c != nullptr ? Character::GetSecondaryKnowledgeRecord(c) : nullptr;
}

bool IsEligible(const ActorCoordinator* co, const WorldEntity* member, uint64_t role) {
    return co != nullptr && member != nullptr && ActorCoordinator::IsEligible(co, member, role);
}

bool TimedActive(const Character* c) {
    return c != nullptr && c->timedStatus != nullptr && TimedStatus::IsActive(c->timedStatus);
}

void InsertFlag(Character* character, uint64_t key) {
    // The store is optional; without one the flag is dropped silently. Setting a flag that is
    // already there just assigns true again, so this can run on every update.
    LockedKeyVector* store = character->GetKeyedStore();
    if (store == nullptr) return;
    SortedKeyInsertResult result;
    LockedKeyVector::InsertOrAssign(store, &result, &key, TypedValue::MakeBool(true));
}

// The point the link names on its live anchor (its head end); false once the anchor is gone.
bool GetAttachPoint(const PairLinkObject* link, Vec4* out) {
    const WorldEntity* anchor = link->ends[1].Resolve();
    if (anchor == nullptr) return false;
    *out = anchor->transform.position;
    return true;
}

// The character's event tracker follows the character itself.
bool TracksItself(const Character* character) {
    // Identity is compared by script id, not by pointer.
    const WorldEntity* tracked = Character::GetTrackedEntity(character);
    return tracked != nullptr && tracked->scriptId == character->scriptId;
}

// The record must not be null; callers check it first.
Vec4 RecordPoint(const KnowledgeEntryBase* record) {
    HandleAndTransform known;
    record->GetPosition(&known);
    return known.transform.position;
}

// A head whose group scans the world for it and that stands where its record points.
bool HeadSeesItsRecord(const ActorCoordinator* co, const CharacterVariantA* head,
                       const KnowledgeEntryBase* record) {
    return co != nullptr && ActorCoordinator::ScanWorldFor(co, head) &&
           Character::NavTestPoint(head, RecordPoint(record), 0);
}

// A head that reaches farther than the mate's way to the pair's record ends the choice.
bool HeadOutreachesMate(const Character* mate, const CharacterVariantA* head, const KnowledgeEntryBase* own,
                        const RelationStyleRecord& style) {
    const KnowledgeEntryBase* record = head != nullptr ? Primary(head) : own;
    if (record == nullptr || head == nullptr) return false;
    float dist = kNoDistance;
    // The way is measured from the mate, not from the head. With a headReach of 8, a way of 6 lets
    // the head outreach the mate and a way of 9 does not; no route at all also counts as not
    // outreached.
    if (!mate->NavTryDistanceTo(RecordPoint(record), &dist)) return false;
    return Character::IsStatusFlag3Set(head) && style.headReach > 0.0f && style.headReach > dist;
}

PairLinkObject* LinkOf(const CharacterVariantC* mate, const CharacterVariantA* head) {
    // The mate's link takes precedence; the head's handle is tried only when the mate is absent or
    // its handle no longer resolves.
    PairLinkObject* link = mate != nullptr ? PairLinkObject::Resolve(mate->linkObjectHandle) : nullptr;
    if (link == nullptr && head != nullptr) link = PairLinkObject::Resolve(head->linkObjectHandle);
    return link;
}

// The request kinds a pair member may hold on to when they name someone outside the pair.
bool NamesOutsider(RequestHolder* holder, const uint64_t* ids, int32_t count) {
    // A target that no longer resolves does not count as an outsider, so such a request gets no
    // protection here.
    const auto outside = [ids, count](const EntityHandle& target) {
        const WorldEntity* entity = target.Resolve();
        return entity != nullptr && std::find(ids, ids + count, entity->scriptId) == ids + count;
    };
    if (const TypedPayloadA9a0* a9a0 = TypedPayloadA9a0::Cast(holder)) return outside(a9a0->target);
    if (const TypedPayload3419* p3419 = TypedPayload3419::Cast(holder)) return outside(p3419->target);
    return false;
}

// Requests a member's own logic keeps: the pair does not clear them.
bool HoldsOwnRequest(RequestHolder* holder) {
    return TypedPayloadFa0d::Cast(holder) != nullptr || TypedPayload6a94::Cast(holder) != nullptr;
}

void ClearUnlessOwn(RequestHolder* holder) {
    if (!HoldsOwnRequest(holder)) RequestHolder::Clear(holder);
}

// The character's anchor, when it has one live: its position.
bool AnchorPositionOf(const Character* character, Vec4* out) {
    const WorldEntity* anchor = Character::GetAnchorRecord(character);
    if (anchor == nullptr) return false;
    *out = anchor->transform.position;
    return true;
}

// The head's position lies within the region of the head's anchor, else of the mate's.
bool HeadInAnchorRegion(const CharacterVariantA* head, const CharacterVariantC* mate) {
    // Both tests fill the same variable. That works because the mate's anchor is read only after
    // the head's test has failed. A head 4 units from an anchor passes, as 16 is below 25; at
    // exactly 5 units it fails.
    Vec4 anchor;
    if (AnchorPositionOf(head, &anchor) && kRegionRadiusSq > DistanceSq(head->transform.position, anchor))
        return true;
    return AnchorPositionOf(mate, &anchor) && kRegionRadiusSq > DistanceSq(head->transform.position, anchor);
}

void ApplyMateLook(CharacterVariantC* mate, bool linked) {
    // A mate without an animation record is left as it is.
    AnimationRecord* record = AnimationComponent::GetAnimationRecord(Entity::GetAnimationComponent(mate));
    if (record == nullptr) return;
    uint64_t name = 0;
    mate->GetReactionAnimationName(&name);
    AnimationRecord::ApplyLook(record, Look::Build(name, kLookFormat, linked ? kLinkedLook : kFreeLook), 1);
}

// Until it is set (and while the mate holds no region key): whether the head stands within
// the region of its own anchor, else of the mate's; the mate's navigation flag at the head's
// point clears it again.
void UpdateRegionFlag(CharacterGroup* group, const ActorCoordinator* co, CharacterVariantC* mate,
                      CharacterVariantA* head) {
    // Once set, the flag is not recomputed here. UpdatePair clears it when the mate's active
    // module answers the query, and the next call may then set it again.
    if (group->regionFlag != 0 || (co != nullptr && ActorCoordinator::HasKeyFor(co, mate, kRegionKey)))
        return;
    group->regionFlag = HeadInAnchorRegion(head, mate) ? 1 : 0;
    if (group->regionFlag == 0) return;
    Transform probe;
    head->GetProbeTransform(&probe);
    // Starts false, so the region flag survives unless the navigation test reports the point as
    // flagged.
    bool flagged = false;
    Character::NavTestPointFlag(mate, LocationRef::At(probe.position), &flagged);
    if (flagged) group->regionFlag = 0;
}

// Every entry about the live entity of the script id is marked (code 3).
void MarkEntriesAbout(ActorKnowledge* knowledge, uint64_t scriptId) {
    // The knowledge lock is held shared for the whole walk, so the callback must not take it
    // exclusively.
    RwSharedHold hold(&knowledge->Lock);
    knowledge->VisitActiveEntries([knowledge, scriptId](KnowledgeEntryBase* entry) {
        EntityHandle subject;
        // Entries whose subject is gone are passed over, as no script id can be read from them.
        const WorldEntity* entity = entry->GetSubjectHandle(&subject)->Resolve();
        if (entity != nullptr && entity->scriptId == scriptId) ActorKnowledge::MarkEntry3(knowledge, entry);
        return true;
    });
}

// Steps 5.7's value command and closeness, for a head and mate that are not busy.
bool ApplyValueCommand(CharacterGroup* group, PairLinkObject* link, CharacterVariantC* mate,
                       CharacterVariantA* head) {
    const float d = Distance(mate, head);
    // Without a link there is nothing for a command to act on, so group->value stays pending and
    // closeness falls back to the fixed 4 unit limit.
    if (link == nullptr) return kPairDistanceLimit > d;
    // Measured before the command runs, and no command alters it. A link threshold of 3 makes the
    // pair close below 3.5 units.
    const bool close = link->distanceThreshold + kLinkRangeMargin > d;
    switch (group->value) {
        // Command 1 is not cleared, so it is applied again on each update that gets here. Commands
        // 2 and 3 reset the value to 0 and run once.
        case 1:
            link->linkState = 1;
            link->releasedState = 1;
            group->state = 1;
            break;
        case 2:
            // The link and the group must take the same state together, because ChooseTarget reads
            // the link's state when there is one and the group's otherwise.
            link->linkState = 1;
            group->state = 1;
            group->value = 0;
            link->releasedState = 1;
            if (EquipmentComponent* equipment =
                    CharacterComponentTable::GetEquipmentObject(mate->GetComponentTable()))
                equipment->ToggleHold(1, true, true, 0.0f, 0);
            break;
        case 3:
            // The one command that leads into state 3. It clears releasedState, which makes
            // ChooseTarget skip the head while the link stays in this state.
            link->linkState = 3;
            group->state = 3;
            group->value = 0;
            link->releasedState = 0;
            if (EquipmentComponent* equipment =
                    CharacterComponentTable::GetEquipmentObject(mate->GetComponentTable()))
                equipment->ToggleHold(0, true, true, 0.0f, 0);
            break;
        default:
            break;
    }
    return close;
}

}  // namespace

RelationStyleRecord* GetRelationStyleRecord(RelationStyleRecord* out, const Character* character) {
    const WorldEntity* player = GetPlayerCharacter();
    // A null character gets the first style, and so does one whose team passes the test against
    // the player's team. With no player the test runs against team 0.
    const bool first = character == nullptr ||
                       TeamRelations::Test(character->team, player != nullptr ? player->team : uint8_t{0});
    // The cast carries no check: whatever is filed under these two keys must have the layout of
    // RelationStyleRecord.
    const auto* filed = static_cast<const RelationStyleRecord*>(
        NameRegistry::GetGroup(kStyleGroup, first ? kStyleFirst : kStyleSecond));
    // A filed record is taken whole and is not merged with the defaults. The built-in record below
    // is filled by position, so reordering the struct's fields would silently shift its values.
    if (filed != nullptr) {
        *out = *filed;
        return out;
    }
    *out = RelationStyleRecord{0x6b413516d0ab828a,
                               0x55bec9826c4073ee,
                               0xe00a0eb6d7803963,
                               8.0f,
                               6.0f,
                               10.0f,
                               12.0f,
                               15.0f,
                               kVisitDuration,
                               kMinKnowledgeAge,
                               kCueRecency,
                               kCueIntervalMin,
                               kCueIntervalMax,
                               kFollowControllerDuration,
                               0};
    return out;
}

// Decides in stages: vetoes by blocked members, record states and keys come first, then a recent
// stamp that answers without measuring, and only then navigation distances for head and mate. The
// stamp is read, not written.
bool CharacterGroupRegistry::IsPairNear(CharacterGroupRegistry*, CharacterVariantC* mate,
                                        CharacterVariantA* head, GameTime* stamp) {
    if (mate == nullptr || head == nullptr || mate->IsActionBlocked() || head->IsActionBlocked())
        return false;
    const KnowledgeEntryBase* k = Primary(head);
    if (k == nullptr) k = Primary(mate);
    if (k == nullptr || k->HasStateC() || head->pairFlag != 0) return false;
    // A head with this spawn flag needs more: if its record is about a character, that character
    // must itself hold a primary record in state B.
    if (HasSpawnFlagOne(head)) {
        if (const Character* subject = Character::CastAny(k->GetSubjectEntity())) {
            const KnowledgeEntryBase* theirs = Primary(subject);
            if (theirs == nullptr || !theirs->HasStateB()) return false;
        }
    }
    const ActorCoordinator* co = Character::GetCoordinator(mate);
    if ((co != nullptr && !ActorCoordinator::TestKeyFor(co, head, kNearKey)) || k->HasStateA()) return false;
    // A set stamp keeps the pair near without measuring until the head's pairStampB has moved 300
    // units past it. A stamp at 1000 holds against a pairStampB of 1299 but not of 1300.
    if (*stamp > kNeverThreshold && *stamp + Units(300) > head->pairStampB) return true;
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, head);
    // A mate reach of zero or less switches the distance tests off and counts as near.
    if (style.mateReach <= 0.0f) return true;
    HandleAndTransform known;
    k->GetPosition(&known);
    const Vec4 point = known.transform.position;
    const float f = Character::NavDistanceTo(head, point, 0);
    if (style.headReach > f) return true;
    // Without a route for the head, a pair with no stamp yet is not near; one already stamped may
    // still qualify through the mate's distance.
    if (f == kNoDistance && *stamp < kNeverThreshold) return false;
    const float h = Character::NavDistanceTo(mate, point, 0);
    // Two limits give the state some hold: mateReach applies to every pair, while mateReachTimed
    // counts only once the stamp is set. With limits of 6 and 10, a mate at 8 does not start
    // nearness but can keep it.
    return h <= style.mateReach || (*stamp > kNeverThreshold && h <= style.mateReachTimed);
}

// Tells whether the mate is too far from what the pair knows about. The result makes UpdatePair
// set the head's pair flag, which in turn makes ChooseTarget pick the mate outright.
bool CharacterGroupRegistry::IsPairApart(CharacterGroupRegistry*, CharacterVariantC* mate,
                                         CharacterVariantA* head, const CharacterGroup* group) {
    if (mate == nullptr || mate->IsActionBlocked() || head == nullptr ||
        group->targetScriptId == head->scriptId || head->pendingModuleIndex == 23)
        return false;
    const KnowledgeEntryBase* k = Primary(mate);
    // Stays true only when the mate's own record passes the reach test. A strict result can then
    // come only from the timed mate limit, not from the looser test at the end.
    bool strict = true;
    if (k == nullptr || !k->TestReach()) {
        k = Primary(head);
        // The order of fallback is the head's primary record, then its secondary. Having neither
        // while the head's timed status is active rules the pair out at once.
        if (k == nullptr) k = Secondary(head);
        if (k == nullptr && TimedActive(head)) return false;
        strict = false;
    }
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, head);
    const float a = style.apartDistance;
    // The pair must be at least the apart distance from each other, and the head's pairStampB must
    // lie 300 units or more past the group's activity stamp.
    if (a * a > DistanceSq(head->transform.position, mate->transform.position) ||
        Secondary(head) != nullptr || head->pairStampB < group->activityStamp + Units(300))
        return false;
    const ActorCoordinator* co = Character::GetCoordinator(mate);
    bool e = false;
    if (co != nullptr) {
        // Holding the key itself is a veto. A mere mark for it, or an active timed status while a
        // member runs a module, only blocks the looser test at the end.
        if (ActorCoordinator::HasKeyFor(co, mate, kApartKey)) return false;
        if (ActorCoordinator::HasMarkFor(co, mate, kApartKey))
            e = true;
        else if (head->timedStatus != nullptr && ActorCoordinator::AnyMemberRunsModule(co))
            e = TimedStatus::IsActive(head->timedStatus);
    }
    // Both fallbacks may have come back empty, and the position below needs a record.
    if (k == nullptr) return false;
    HandleAndTransform known;
    k->GetPosition(&known);
    const Vec4 point = known.transform.position;
    float dist = kNoDistance;
    // Without a route the straight line plus one unit stands in, so 9 units as the crow flies
    // count as 10.
    if (!mate->NavTryDistanceTo(point, &dist))
        dist = std::sqrt(DistanceSq(mate->transform.position, point)) + kApartDistanceBias;
    // A timed reach of zero or less disables this test instead of making every distance too far.
    if (0.0f < style.mateReachTimed && style.mateReachTimed < dist) return true;
    if (strict || e) return false;
    // The looser test needs a record that fails the reach test, lies farther from the head than
    // the apart distance, and is beyond targetReach for the mate. Zero in either limit disables
    // it.
    return !k->TestReach() && a > 0.0f && a * a < DistanceSq(point, head->transform.position) &&
           0.0f < style.targetReach && style.targetReach < dist;
}

void CharacterGroupRegistry::RaisePairEvent(CharacterGroupRegistry*, CharacterVariantC* mate,
                                            CharacterVariantA* head, float delay) {
    if (mate == nullptr || head == nullptr || mate->IsActionBlocked() || head->IsActionBlocked()) return;
    const KnowledgeEntryBase* k = Primary(mate);
    // The mate's record is used if it is in state B, else the head's. If neither is in that state,
    // no event is raised.
    if (k == nullptr || !k->HasStateB()) k = Primary(head);
    if (k == nullptr || !k->HasStateB() || !Character::IsKnowledgeSetFlag1(mate)) return;
    EventContextForEntity context;
    EventContext::ConstructForEntity(&context, mate->GetHandle(), 0);
    KeyedValueList<32> values;
    values.Set(kPairHeadKey, TypedValue::MakeKey(head->scriptId));
    // The clock keeps its fraction in the low 32 bits, so the delay is scaled by 2 to the 32nd:
    // 0.5 seconds becomes 2147483648.
    const GameTime due = static_cast<GameTime>(delay * 4294967296.0f);
    DelayedEventRequest request;
    DelayedEventRequest::Construct(&request, kLostTargetEvent, &context, &values.values, &due, nullptr,
                                   EntityHandle{}, 0);
    // The count covers only events that were really spawned.
    if (SpawnEntity(&request.params) != nullptr) ++GetCounts().lostTargetEvents;
}

// Scores each member and leaves the best in chosen. A member can also skip itself, end the choice
// with nobody, or bring back the previous target. On entry chosen must hold a valid value, null
// included, because it selects the style.
bool CharacterGroupRegistry::ChooseTarget(CharacterGroupRegistry* registry, CharacterGroup* group,
                                          Character** chosen, uint8_t keep) {
    float best = kScoreInitial;
    // Saved before the id is cleared, since the previous member is looked up by it further down.
    const uint64_t previous = group->targetScriptId;
    if (keep == 0) group->targetScriptId = 0;
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, *chosen);
    const PairMembers pair = ScanMembers(group);
    CharacterVariantA* head = pair.head;
    CharacterVariantC* mate = pair.mate;
    // While the head's pair flag is set, the mate is the target without scoring, and its id is
    // written even when keep is set.
    if (head != nullptr && mate != nullptr && head->pairFlag != 0) {
        *chosen = mate;
        group->targetScriptId = mate->scriptId;
        return true;
    }
    Character* previousMember = nullptr;
    if (head != nullptr && head->scriptId == previous)
        previousMember = head;
    else if (mate != nullptr && mate->scriptId == previous)
        previousMember = mate;
    const bool near = IsPairNear(registry, mate, head, &group->activityStamp);
    // The stamp marks when nearness began. It is written only while unset, so staying near does
    // not push it forward.
    if (near && group->activityStamp < kNeverThreshold)
        group->activityStamp = head != nullptr ? NowOf(head) : kNeverTime;
    // The group's state is only the fallback; a live link on the mate overrides both values.
    uint8_t linkState = group->state;
    uint8_t linkOk = group->state != 3 ? 1 : 0;
    if (const PairLinkObject* link =
            mate != nullptr ? PairLinkObject::Resolve(mate->linkObjectHandle) : nullptr) {
        linkState = link->linkState;
        // For odd link states, 1 and 3, the released flag decides; for even ones the link never
        // holds the head back.
        linkOk = (link->linkState & 1) != 0 ? link->releasedState : 1;
    }
    // Go lets the score compete, Skip leaves this member out and keeps scanning, Abort ends with
    // no target, and Previous ends with the earlier target.
    enum class Outcome { Go, Skip, Abort, Previous };
    // Separates an early end from a full scan. Without it the final lines would overwrite the
    // early result.
    bool ended = false;
    bool result = false;
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        auto* e = Character::CastAny(member.character.ResolveAndTouch());
        if (e == nullptr) return false;
        // One blocked member cancels the choice for the whole group. A member scanned earlier
        // loses its place too, as chosen is set back to null.
        if (e->IsActionBlocked()) {
            if (group->alerted == 0) {
                // The place and time are recorded once. Later updates find the stamp set and keep
                // the first location.
                if (group->targetStamp < kNeverThreshold) {
                    Transform probe;
                    e->GetProbeTransform(&probe);
                    group->targetLocation = LocationRef{};
                    group->targetLocation.position = probe.position;
                    group->targetStamp = group->activityStamp = NowOf(e);
                }
                const WorldEntity* player = GetPlayerCharacter();
                if (head != nullptr && head->knowledge != nullptr && player != nullptr) {
                    const KnowledgeEntryBase* seen =
                        ActorKnowledge::FindNewestByHandle(head->knowledge, EntityHandle::FromEntity(player));
                    // Only the head's newest entry about the player can raise the alert, and once
                    // raised this block is not entered again.
                    if (seen != nullptr && (seen->HasStateB() || seen->HasStateA())) group->alerted = 1;
                }
            }
            *chosen = nullptr;
            ended = true;
            result = false;
            return true;
        }
        const ActorCoordinator* co = Character::GetCoordinator(e);
        const bool eligible = IsEligible(co, e, kEngagedRoleA) || IsEligible(co, e, kEngagedRoleB);
        const KnowledgeEntryBase* ke = Primary(e);
        if (group->kind != CharacterGroup::kPairKind) {
            ended = true;
            result = false;
            return true;
        }
        const int32_t m = e->pendingModuleIndex;
        float score = kScoreDefault;
        Outcome outcome = Outcome::Go;
        if (member.memberType == GroupMember::kHead) {
            auto* asHead = CharacterVariantA::CastAny(e);
            // A member listed as head that is not of the head's type ends the choice, just as an
            // active module zero does.
            if (asHead == nullptr || Character::IsModuleZeroActive(e)) {
                outcome = Outcome::Abort;
            } else if (linkState == 3 || linkOk == 0) {
                // Only the head drops out here, so the mate can still be chosen.
                outcome = Outcome::Skip;
            } else if (m == 23) {
                outcome = Outcome::Abort;
            } else if (m == 16) {
                outcome = Outcome::Previous;
            } else if (asHead->pairFlag != 0 || TracksItself(e) || HasSpawnFlagOne(e)) {
                outcome = Outcome::Skip;
            } else if (ke != nullptr && !ke->HasStateC() && (ke->HasStateB() || !TimedActive(e))) {
                // With a usable record the head does not compete. If the pair is near nobody is
                // targeted; otherwise the mate may still score.
                outcome = near ? Outcome::Abort : Outcome::Skip;
            } else if (eligible || TimedActive(e) || m == 57) {
                // A head stamped less than 1200 units ago ends the choice. At 1000 units it
                // aborts; at 1200, or with no stamp, it scores 4.
                if (asHead->pairStampA >= kNeverThreshold && NowOf(e) - asHead->pairStampA < Units(1200))
                    outcome = Outcome::Abort;
                else
                    score = kScoreEligible;
            } else if (m == 13) {
                score = kScoreModule13;
            } else if (m == 24) {
                outcome = Outcome::Abort;
            } else {
                score = kScoreHead;
            }
        } else if (member.memberType == GroupMember::kMate) {
            // Module 56 ends the choice only together with the region key; by itself it falls
            // through to the tests below.
            if (m == 31 || (m == 56 && co != nullptr && ActorCoordinator::HasKeyFor(co, e, kRegionKey))) {
                outcome = Outcome::Abort;
            } else if (m == 16) {
                outcome = Outcome::Previous;
            } else if (co != nullptr && ActorCoordinator::TestKeyFor(co, e, kRegionKey)) {
                // The highest score, 6, beats every head score, whichever member is scanned first.
                score = kScoreKeyed;
            } else if (co != nullptr && ActorCoordinator::HasKeyFor(co, e, kApartKey)) {
                score = kScoreMate;
            } else if (ke != nullptr && !ke->HasStateC()) {
                const KnowledgeEntryBase* headRecord = Primary(head);
                if (head != nullptr && co != nullptr && !ActorCoordinator::HasKeyFor(co, head, kNearKey)) {
                    // A head without the near key leaves the task to the mate, ahead of all the
                    // tests that could end the choice.
                    score = kScoreKeyed;
                } else if (head != nullptr && group->activityStamp > 0 &&
                           group->activityStamp > head->pairStampB && headRecord != nullptr &&
                           !headRecord->HasStateC() &&
                           (!HasSpawnFlagOne(head) || HeadSeesItsRecord(co, head, headRecord))) {
                    outcome = Outcome::Abort;
                } else if (HeadOutreachesMate(e, head, ke, style)) {
                    // If the head can reach the record's point from where it is, the mate needs no
                    // follower and nobody is targeted.
                    outcome = Outcome::Abort;
                } else if (m == 27 ||
                           (head != nullptr && HasSpawnFlagOne(head) && !Character::IsStatusFlag3Set(head))) {
                    score = kScoreMate;
                } else if (near) {
                    outcome = Outcome::Skip;
                } else {
                    score = kScoreMate;
                }
            } else if (eligible) {
                score = kScoreMate;
            } else if (m == 13 || m == 38) {
                // A zero score cannot win, and it also leaves a better choice alone: after a head
                // with 2, the head stays chosen.
                score = 0.0f;
            } else {
                score = kScoreMateFree;
            }
        }
        if (outcome == Outcome::Skip) return false;
        if (outcome == Outcome::Abort || outcome == Outcome::Previous) {
            *chosen = outcome == Outcome::Previous ? previousMember : nullptr;
            ended = true;
            result = outcome == Outcome::Previous;
            return true;
        }
        // Equal scores cancel each other: two members at 5 leave chosen null, with the best still
        // at 5, and only a third member scoring higher can win after that.
        if (score > best) {
            best = score;
            *chosen = e;
        } else if (score == best) {
            *chosen = nullptr;
        }
        return false;
    });
    if (ended) return result;
    if (keep == 0) group->targetScriptId = *chosen != nullptr ? (*chosen)->scriptId : 0;
    // True means that some score rose above zero. After a tie chosen is null all the same, so
    // callers must test the pointer.
    return best > kScoreInitial;
}

// Runs after ChooseTarget, whose targetScriptId it reads. Members other than the target get a
// request aimed at it; the target itself, or everyone when there is none, has its request cleared.
void CharacterGroupRegistry::ApplyTarget(CharacterGroupRegistry*, CharacterGroup* group, Character* chosen) {
    uint64_t ids[CharacterGroup::kMemberCapacity] = {};
    int32_t count = 0;
    // The ids are gathered in a separate pass, because the outsider test needs the full membership
    // before the first request is judged.
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        if (const WorldEntity* entity = member.character.Resolve()) ids[count++] = entity->scriptId;
        return false;
    });
    RelationStyleRecord style;
    GetRelationStyleRecord(&style, chosen);
    const uint64_t target = group->targetScriptId;
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        Character* character = Character::CastAny(member.character.ResolveAndTouch());
        RequestHolder* request = character != nullptr ? character->requestSlot : nullptr;
        if (request == nullptr) return false;
        if (NamesOutsider(request, ids, count) && !IsEntityOfType(character, kKeepsForeignRequestsType))
            return false;
        if (target == 0 || chosen == nullptr || character->scriptId == target) {
            // Requests of the member's own logic survive even this clearing.
            ClearUnlessOwn(request);
            return false;
        }
        // Starts as the plain mode, so a chosen character that reports no mode word gets the
        // default request kind.
        int32_t mode = 0;
        GetModeWord(chosen, &mode);
        const uint64_t kind = mode == kPlainModeWord ? style.requestKindDefault
                              : mode == kMode5Word   ? style.requestKindMode5
                                                     : style.requestKindOther;
        const EntityHandle chosenHandle = EntityHandle::FromEntity(chosen);
        const TypedPayloadA9a0* held = TypedPayloadA9a0::Cast(request);
        // An identical request is left in place, so an unchanged target does not restart it, or
        // raise the count, on each update.
        if (held != nullptr && held->definitionName == kind && held->target == chosenHandle) return false;
        TypedPayloadA9a0 payload;
        TypedPayloadA9a0::Construct(&payload, chosenHandle, kind, 0, 0, 0);
        RequestHolder::Assign(request, &payload);
        ++GetCounts().targetRequests;
        return false;
    });
}

// The order matters: nearness and apartness are judged first, then link and group state, then the
// mate's look, controller and item, then the target, and the group's final state last.
// ChooseTarget therefore sees the states set here, while the final state takes effect on the next
// update.
void CharacterGroupRegistry::UpdatePair(CharacterGroupRegistry* registry, CharacterGroup* group) {
    const PairMembers pair = ScanMembers(group);
    CharacterVariantC* mate = pair.mate;
    CharacterVariantA* head = pair.head;
    const KnowledgeEntryBase* k = nullptr;
    const KnowledgeEntryBase* s = nullptr;
    if (head != nullptr) {
        k = Primary(head);
        s = Secondary(head);
        // Tested before the mate's records fill in, so only the head's own knowledge raises its
        // attention.
        if (s != nullptr || (k != nullptr && !k->HasStateC())) head->pairAttention = 1;
        if (k == nullptr) k = Primary(mate);
        if (s == nullptr) s = Secondary(mate);
    } else {
        k = Primary(mate);
        s = Secondary(mate);
    }
    // A copy is enough, since IsPairNear only reads it. The group's own stamp is changed further
    // down and in ChooseTarget.
    GameTime stamp = group->activityStamp;
    const bool near = IsPairNear(registry, mate, head, &stamp);
    const bool apart = IsPairApart(registry, mate, head, group);
    bool answer = false;
    bool close = false;
    PairLinkObject* link = nullptr;
    if (mate != nullptr) {
        answer = Character::SendToActiveModule(mate, kModuleQuery);
        link = LinkOf(mate, head);
        const ActorCoordinator* co = Character::GetCoordinator(mate);
        const KnowledgeEntryBase* mk = Primary(mate);
        const bool mateAlert = mk != nullptr && (mk->HasStateB() || mk->HasStateA());
        // A secondary record on either member is required, plus one sign of action: a module
        // target that still exists, or eligibility of either member for one of the two roles.
        const bool engaged =
            (Secondary(mate) != nullptr || (head != nullptr && Secondary(head) != nullptr)) &&
            ((mate->moduleTarget != 0 && World::FindEntityById(mate->moduleTarget) != nullptr) ||
             IsEligible(co, mate, kEngagedRoleA) || IsEligible(co, head, kEngagedRoleA) ||
             IsEligible(co, mate, kEngagedRoleB) || IsEligible(co, head, kEngagedRoleB));
        bool linkWas3 = false;
        if (link != nullptr) {
            if (mateAlert || engaged) group->state = 1;
            // Taken before the link can change below, so that the item request at the end can
            // detect entering or leaving state 3.
            linkWas3 = link->linkState == 3;
        }
        const bool busy = pair.blocked != nullptr || (head != nullptr && head->IsStateLocked()) ||
                          mate->IsBusyState() || mate->IsStateLocked() ||
                          Character::HeldItemIsNotKind20(mate) || mate->IsReactionActive();
        if (busy) {
            // A busy pair cannot stay linked: state 3 drops to 2 for link and group together.
            if (link != nullptr && link->linkState == 3) {
                link->linkState = 2;
                group->state = 2;
            }
            close = true;
            // A mate that is the blocked member itself does not get the busy key.
            if (pair.blocked != mate) InsertFlag(mate, kBusyKey);
        } else if (head != nullptr) {
            if (answer) group->regionFlag = 0;
            // A head in module 23 gets no value command; its link is released as for a busy pair,
            // and it counts as close only in the update that releases it.
            if (head->pendingModuleIndex == 23) {
                close = false;
                if (link != nullptr && link->linkState == 3) {
                    link->linkState = 2;
                    group->state = 2;
                    close = true;
                }
            } else {
                close = ApplyValueCommand(group, link, mate, head);
                if (co != nullptr) close = close || IsEligible(co, head, kEngagedRoleA);
            }
            // Comes after the value command on purpose: for a near pair state 1 wins, even if
            // command 3 has just set the group to 3.
            if (near) {
                group->state = 1;
                GameTime elapsed = 0;
                // The link follows only on solid knowledge: a record in state B, younger than the
                // fresh span and less than 4 units away. Otherwise it keeps the state it has.
                if (link != nullptr && k != nullptr && k->HasStateB() &&
                    *k->TimeSince(&elapsed) < kFreshRecordSpan && kPairDistanceLimit > k->GetDistance())
                    link->linkState = group->state;
            }
            UpdateRegionFlag(group, co, mate, head);
            // When the pair is neither apart nor close, the head's pair flag is left as it was,
            // which keeps it from flickering between the two distances.
            if (apart) {
                CharacterVariantA::SetPairFlag(head, 1);
            } else if (close) {
                if (!near) {
                    // State 1 needs an existing target, a set region flag and a cause: an alert
                    // mate, an engaged pair, or an activity stamp more than 3000 units old. This
                    // must run before the stamp is reset just below.
                    if (group->targetScriptId != 0 &&
                        (mateAlert || engaged ||
                         (group->activityStamp >= kNeverThreshold &&
                          NowOf(mate) - group->activityStamp > Units(3000))) &&
                        group->regionFlag == 1)
                        group->state = 1;
                    group->activityStamp = kNeverTime;
                }
                CharacterVariantA::SetPairFlag(head, 0);
            }
        }
        if (link != nullptr && !mate->IsActionBlocked()) {
            const bool linked = head != nullptr && !head->IsActionBlocked() && link->linkState == 3;
            ApplyMateLook(mate, linked);
            Vec4 point;
            // The mate is led to the anchor only while the pair has no primary record. The request
            // is sent again on each update, so the point moves with the anchor.
            if (linked && k == nullptr && GetAttachPoint(link, &point)) {
                ControllerRequest request;
                request.hasParams = 1;
                request.type = kFollowControllerType;
                std::memcpy(request.params, &point, sizeof(point));
                ControllerSlots::ActivateBankA(mate->controllerSlots, kFollowSlot, request,
                                               kFollowControllerDuration);
                group->linkControllerActive = 1;
            } else if (group->linkControllerActive == 1) {
                // The flag limits the reset to a controller started here, and to one reset.
                ControllerSlots::ResetBankA(mate->controllerSlots, kFollowSlot);
                group->linkControllerActive = 0;
            }
            // Sent only when the linked state changes, not on every update: entering the link
            // passes 0 and 1, leaving it passes 1 and 0.
            if (linked != linkWas3) Character::RequestItem(mate, linked ? 0 : 1, linked ? 1 : 0, nullptr);
        }
    }
    bool timed = false;
    if (head != nullptr) {
        if (mate != nullptr && !mate->IsActionBlocked() && link != nullptr && !near) {
            // In state 3 the activity stamp is dropped, so the next nearness starts a new one.
            if (group->state == 3) group->activityStamp = kNeverTime;
            head->statusFlags[kPairEngagedByte] |= kPairEngagedBit;
        } else {
            head->statusFlags[kPairEngagedByte] &= static_cast<uint8_t>(~kPairEngagedBit);
        }
        timed = TimedActive(head);
        const KnowledgeEntryBase* hk = Primary(head);
        // A link left in state 2 falls back to 0 once the head has no usable record and its first
        // timer stamp is old enough.
        if (link != nullptr && link->linkState == 2 && (hk == nullptr || hk->HasStateC()) &&
            NowOf(head) - static_cast<GameTime>(head->timerStamps[0]) > kIdleLinkSpan)
            link->linkState = 0;
    }
    // ChooseTarget clears the id, so the earlier target must be noted first to recognise its loss.
    const uint64_t hadTarget = group->targetScriptId;
    Character* chosen = nullptr;
    ChooseTarget(registry, group, &chosen, 0);
    ApplyTarget(registry, group, chosen);
    if (chosen != nullptr) ++GetCounts().targetChoices;
    // Losing a target counts only if there was one, nobody is chosen now, and the pair still has a
    // record. The event goes out with no delay.
    if (hadTarget != 0 && chosen == nullptr && k != nullptr && head != nullptr) {
        head->pairEventDue = NowOf(head) + Units(1800);
        RaisePairEvent(registry, mate, head, 0.0f);
        if (Character::GetRegistryEntry(head) != nullptr)
            if (ActorCoordinator* headGroup = Character::GetCoordinator(head))
                ActorCoordinator::StampNow(headGroup);
    }
    // Knowledge or an active timed status always ends in state 1, overriding what was set above.
    // State 3 is reached here only by a calm pair: mate chosen, close and answering, with no
    // secondary record, nearness, region flag or activity stamp.
    if (timed || k != nullptr) {
        group->state = 1;
    } else if (mate != nullptr && chosen == mate && close && answer && s == nullptr && !near &&
               group->regionFlag == 0 && group->state != 3 && group->activityStamp < kNeverThreshold) {
        group->state = 3;
    }
}

// Gives a head without a usable partner the closest fitting mate of its team. The search only
// reads the world; links and groups change after it has finished.
void CharacterGroupRegistry::FindMateForHead(CharacterGroupRegistry* registry, CharacterVariantA* head) {
    if (head == nullptr || head->IsActionBlocked()) return;
    if (const Character* bound = Character::CastAny(head->boundCharacter.Resolve());
        bound != nullptr && !bound->IsActionBlocked())
        return;
    // The old request is cleared before the search, so it is gone even when no mate is found.
    if (head->requestSlot != nullptr) RequestHolder::Clear(head->requestSlot);
    CharacterVariantC* best = nullptr;
    bool known = false;
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return;
    {
        // The shared world lock covers only the scan. The block ends before the group changes, so
        // they do not run under it.
        const ScopedSharedLock hold(&manager->worldLock);
        float bestDistance = kMateSearchDistance;
        EntityPoolIterator it;
        EntityPoolIterator::Init(&it, manager, EntityFilter::Default);
        for (; !it.AtEnd(); EntityPoolIterator::Advance(&it)) {
            auto* candidate = CharacterVariantC::CastAny(EntityPoolIterator::Deref(&it)->Resolve());
            if (candidate == nullptr || candidate->team != head->team || candidate->IsActionBlocked())
                continue;
            // Collected over all unblocked candidates of the team, including those rejected just
            // below: one that knows the head is enough, even if another is picked.
            known = known || Character::IsEntityKnownWithin(candidate, head, kMateKnownWindow);
            const Character* bound = Character::CastAny(candidate->boundCharacter.Resolve());
            // A candidate must be free of a live partner, hold a primary record, be marked
            // eligible and have no secondary record.
            if ((bound != nullptr && !bound->IsActionBlocked()) || Primary(candidate) == nullptr ||
                candidate->pairEligible == 0 || Secondary(candidate) != nullptr)
                continue;
            Transform probe;
            candidate->GetProbeTransform(&probe);
            const float w = Character::NavDistanceTo(head, probe.position, 0);
            // The limit shrinks with each find. Candidates at 12 and then 9 units leave the
            // second; one at 30 or more is never taken, and on a tie the first stays.
            if (w < bestDistance) {
                bestDistance = w;
                best = candidate;
            }
        }
    }
    if (best == nullptr || !known) return;
    if (PairLinkObject* link = PairLinkObject::Resolve(head->linkObjectHandle)) link->linkState = 0;
    // Marks what the head knows about its former linked entity before the new mate joins.
    if (head->linkedId != 0 && head->knowledge != nullptr) MarkEntriesAbout(head->knowledge, head->linkedId);
    // The mate leaves its old pair group first, so that it does not belong to two pairs at once.
    // The new group is found by the head's script id.
    RemoveCharacterFromKind(registry, best, CharacterGroup::kPairKind);
    JoinGroupLocked(registry, best, head->scriptId, CharacterGroup::kPairKind, GroupMember::kMate, 0);
    const ActorCoordinator* co = Character::GetCoordinator(head);
    // The group is stamped only if the head passes the near key test.
    if (co != nullptr && ActorCoordinator::TestKeyFor(co, head, kNearKey)) StampGroupOf(registry, head);
}
