// Shared attention: a character passes what it knows to the other members of the activities
// it takes part in, and a member that received a copy without the record posts it later.
// Also the character's small operations on its quiet bit and its request handler.

#include <cmath>

#include "character/class/character.h"
#include "character/class/screen_projection.h"
#include "character/core/debug_gauge.h"
#include "engine/actors/blocked_state.h"
#include "engine/actors/focus_source.h"
#include "engine/events/shared_request.h"
#include "engine/render/debug_draw.h"
#include "engine/render/debug_overlay.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "events/event_context.h"
#include "events/event_service.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "events/sorted_key_vector.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/events/event_post.h"
#include "options/local_player_team.h"
#include "options/team_index.h"
#include "world/entity_lookup.h"

uint8_t DebugGaugeEnabled = 0;

namespace {

// The role keys whose members may share attention, by their bit of roleBits.
constexpr uint64_t kSharingRoles[] = {0xfbf1ac4d96ebd022, 0x5a2d194b8a8ae591, 0xa9faa808256bdf62,
                                      0xa9faa908256be115, 0xe2ade553030cf5cb, 0x5683de19e6ea1a10,
                                      0x5683df19e6ea1bc3};
constexpr int32_t kSeenCapacity = 32;
constexpr uint64_t kSecondHandEvent = 0xcc1ffedc3aa44740;
constexpr uint64_t kAnnounceEvent = 0x474b53bca2e38d95;
constexpr uint64_t kSourceFact = 0x37272b88920045e8;
constexpr uint64_t kNameFact = 0x9e2d34a8843a2bd7;
constexpr uint64_t kSharerFact = 0x3f1de4b255059713;
constexpr int32_t kFirstHandKind = 3;
constexpr int32_t kSecondHandKind = 4;
constexpr uint8_t kQuietBit = 0x08;          // statusFlags byte 6
constexpr uint8_t kGuardedOff = 0x01;        // bit 0 of the entity flag word
constexpr uint8_t kNoLostTargetCall = 0x02;  // bit 1 of the entity flag word
constexpr uint64_t kLostTargetCallEvent = 0xce8c9d83df5a3fa9;
// A call goes out only when the last call, the group's latest report and every member's
// knowledge of the subject are older than these.
constexpr GameTime kCallInterval = GameTime{3000} << 32;
constexpr GameTime kReportQuiet = GameTime{1500} << 32;
constexpr GameTime kKnownQuiet = GameTime{2400} << 32;
constexpr float kCallDistance = 40.0f;
// The gauge: anchored above the character's head, kept off the screen's edges, an ellipse of
// 64 segments from the top, two needles and a row of three boxes above it.
constexpr Vec4 kGaugeAnchorOffset{0.0f, 2.0f, 0.0f, 0.0f};
constexpr float kGaugeMargin = 0.05f;
constexpr float kGaugeRaise = 0.04f;
constexpr int32_t kGaugeSegments = 64;
constexpr float kGaugeStartAngle = -1.5707963f;
constexpr float kGaugeStep = 6.2831853f / kGaugeSegments;
constexpr float kGaugeRadiusX = 0.02f;
constexpr float kGaugeRadiusY = 0.035f;
constexpr float kGaugeNeedleAngles[2] = {0.7853982f, 2.3561945f};
constexpr float kGaugeBoxWidth = 0.012f;
constexpr float kGaugeBoxLift = 0.05f;
constexpr int32_t kGaugeBlockKinds[] = {10, 11, 12, 22, 23, 24};

// The bit of roleBits that lets a role share; -1 for a key that is none of the seven.
int32_t RoleBit(uint64_t key) {
    for (int32_t i = 0; i < 7; ++i)
        if (kSharingRoles[i] == key) return i;
    return -1;
}

// The sharer's place as the members keep it: its handle and world transform at its probe point.
HandleAndTransform PlaceOf(const Character* c) {
    Transform probe;
    HandleAndTransform place{c->GetHandle(), c->transform};
    place.transform.position = c->GetProbeTransform(&probe)->position;
    return place;
}

EntityHandle PlayerHandle() {
    const WorldEntity* player = GetPlayerCharacter();
    return player != nullptr ? player->GetHandle() : EntityHandle{};
}

// A record about `subject` at `place`, stamped now, added to the knowledge of `to`; a sharer's
// own records are distance gated, the ones a member posts later are not.
void PostRecord(Character* to, const EntityHandle& subject, int32_t kind, bool heard, bool gated,
                const HandleAndTransform& place, GameTime now) {
    TrackedRecordB record;
    record.perception.subjectHandle = subject;
    record.kind = kind;
    record.flags = static_cast<uint8_t>((gated ? TrackedRecordB::kDistanceGated : 0) |
                                        (heard ? TrackedRecordB::kHeard : 0));
    record.perception.lastPosition = place;
    record.perception.lastPositionStamp = now;
    record.Stamp(now);
    if (to->knowledge != nullptr) to->knowledge->Perceive(&record);
}

// Raises the event for `about` with up to two key facts (a key of 0 is left out).
void RaiseWithFacts(const Character* about, uint64_t event, uint64_t keyA, uint64_t valueA, uint64_t keyB,
                    uint64_t valueB) {
    KeyedValue storage[32];
    LockedKeyVector facts;
    facts.vector.items = storage;
    facts.vector.capacity = 32;
    SortedKeyInsertResult out;
    LockedKeyVector::InsertOrAssign(&facts, &out, &keyA, TypedValue::MakeKey(valueA));
    if (keyB != 0) LockedKeyVector::InsertOrAssign(&facts, &out, &keyB, TypedValue::MakeKey(valueB));
    EventContextWithNearby context;
    EventContext::ConstructWithNearby(&context, about->GetHandle(), 0, 1, nullptr);
    EventService::RaiseFromContext(EventService::Get(), event, &context, &facts, nullptr, 0);
    SortedKeyVector::Free(&facts.vector);
}

// Whether the primary record's subject is live, suspected, and long unheard of by the whole
// group; every test in order, the first that fails ends it.
bool IsLostTargetCallDue(const Character* c, GameTime now) {
    const KnowledgeEntryBase* record = Character::GetPrimaryKnowledgeRecord(c);
    if (record == nullptr) return false;
    EntityHandle subject;
    record->GetSubjectHandle(&subject);
    if (!subject.IsLive() || !record->HasStateB()) return false;
    if (now - c->lastCallStamp <= kCallInterval) return false;
    const EventPost* post = Character::GetRegistryEntry(c);
    if (post == nullptr || post->owner == nullptr) return false;
    GameTime elapsed = 0;
    if (*EventPost::ElapsedSinceLatest(post, &elapsed) <= kReportQuiet) return false;
    return *ActorCoordinator::MinElapsedSinceKnown(post->owner, &elapsed, subject) > kKnownQuiet;
}

bool WaitsOnLostTarget(const BlockedState* state) {
    if (state == nullptr) return false;
    const int32_t kind = BlockedState::GetKind(state);
    for (const int32_t k : kGaugeBlockKinds)
        if (kind == k) return true;
    return false;
}

void CallAboutLostTarget(Character* c) {
    const GameTime now = NowOf(c);
    if (!IsLostTargetCallDue(c, now)) return;
    WorldEntity* caller =
        WorldEntityManager::FindNearestCharacter(GetWorldEntityManager(), GetPlayerCharacter(), kCallDistance,
                                                 NearestFlag::MayEngage, GetDefaultTeam());
    if (caller == nullptr) return;
    EventContextForEntity context;
    EventContext::ConstructForEntity(&context, caller->GetHandle(), 0);
    EventService::RaiseFromContext(EventService::Get(), kLostTargetCallEvent, &context, nullptr, nullptr, 0);
    c->lastCallStamp = now;
}

void SendToLive(const EntityHandle& handle, NamedMessage* message) {
    if (WorldEntity* entity = handle.ResolveAndTouch()) entity->HandleMessage(message);
}

EntityRequestHandler* HandlerOf(const Character* c) {
    return GetEntityRequestHandler(const_cast<Character*>(c), false);
}

}  // namespace

bool Character::ShareAttention(Character* c, bool announce) {
    const EventPost* post = GetRegistryEntry(c);
    if (post == nullptr || post->owner == nullptr) return false;
    const MemberSet* members = &post->owner->members;
    const SharedRequest* seen[kSeenCapacity];
    int32_t seenCount = 0;
    bool result = false;
    for (MemberSet::Iterator h = MemberSet::Begin(members); h != MemberSet::End(members); ++h) {
        Character* m = Character::Cast(h->ResolveAndTouch());
        if (m == nullptr || (m != c && m->IsActionBlocked())) continue;
        // Each member's own handler: the share reaches every activity its members take part in.
        const SharedRequestHandle r = RequestHandler::AccessMember224(HandlerOf(m));
        if (!r.IsLive()) continue;
        bool known = false;
        for (int32_t i = 0; i < seenCount; ++i) known = known || seen[i] == r.record;
        if (known || seenCount == kSeenCapacity) continue;
        seen[seenCount++] = r.record;
        result = ShareWithActivity(r, c, announce) || result;
    }
    return result;
}

bool Character::ShareWithActivity(SharedRequestHandle r, Character* c, bool announce) {
    if (!r.IsLive() || c == nullptr || !SharedRequestHandle::Contains(r, c)) return false;
    const uint64_t b = c->scriptId;
    uint64_t role = 0;
    const int32_t bit = RoleBit(*SharedRequestHandle::GetRole(r, &role, b));
    if (bit < 0 || (r.record->roleBits >> bit & 1) == 0) return false;
    const uint64_t leader = SharedRequestHandle::GetLeaderId(r);
    const bool second = c->sharedSourceId != 0;
    const GameTime now = NowOf(c);
    for (int32_t i = 0; i < SharedRequestHandle::MemberCount(r); ++i) {
        Character* m = Character::Cast(SharedRequestHandle::MemberAt(r, i));
        if (m == nullptr || m->scriptId == b) continue;
        m->sharedSourceId = b;
        m->reference = PlaceOf(c);
        m->sharedSecondHand = second ? 1 : 0;
        m->sharedPosted = b == leader ? 1 : 0;
        if (b != leader) continue;
        if (second) {
            PostRecord(m, PlayerHandle(), kSecondHandKind, false, true, PlaceOf(c), now);
            RaiseWithFacts(m, kSecondHandEvent, kSourceFact, b, 0, 0);
            return true;
        }
        PostRecord(m, c->GetHandle(), kFirstHandKind, true, true, PlaceOf(c), now);
        if (!announce) continue;
        uint64_t name = 0;
        RaiseWithFacts(m, kAnnounceEvent, kNameFact, *GetEffectiveNameHash(c, &name), kSharerFact, b);
        return true;
    }
    return false;
}

void Character::PostSharedAttention(Character* c) {
    if (c->sharedSourceId == 0 || c->sharedPosted == 1) return;
    const KnowledgeEntryBase* primary = GetPrimaryKnowledgeRecord(c);
    if (primary == nullptr || !(primary->HasStateA() || primary->HasStateB())) {
        const GameTime now = NowOf(c);
        if (c->sharedSecondHand != 0) {
            PostRecord(c, PlayerHandle(), kSecondHandKind, false, false, c->reference, now);
            RaiseWithFacts(c, kSecondHandEvent, kSourceFact, c->sharedSourceId, 0, 0);
        } else {
            const WorldEntity* source = World::FindEntityById(c->sharedSourceId);
            PostRecord(c, source != nullptr ? source->GetHandle() : EntityHandle{}, kFirstHandKind, true,
                       false, c->reference, now);
        }
    }
    c->sharedPosted = 1;
}

bool Character::CanRaiseTeamEvents(const Character* c) {
    return IsNotQuiet(c) && EventService::IsTeamEnabled(EventService::Get(), c->team);
}

bool Character::IsNotQuiet(const Character* c) {
    return (c->statusFlags[6] & kQuietBit) == 0;
}

void Character::ClearQuiet(Character* c) {
    c->statusFlags[6] &= static_cast<uint8_t>(~kQuietBit);
}

bool Character::IsUnblockedAndFree(const Character* c, uint8_t allowBusy) {
    return !c->IsActionBlocked() && (allowBusy != 0 || !c->IsBusyState());
}

bool Character::HasFlaggedSharedRequest(const Character* c) {
    const SharedRequestHandle r = RequestHandler::AccessMember224(HandlerOf(c));
    return r.IsLive() && (r.record->flags & SharedRequest::kActiveFlag) != 0;
}

bool Character::IsSharedRequestKey(const Character* c, uint64_t key) {
    return RequestHandler::HasSharedKey(HandlerOf(c), key);
}

void Character::CheckLostTargetCall(Character* c) {
    uint8_t team6 = 0;
    if ((c->flags & kNoLostTargetCall) != 0 || c->team == *GetTeamConst6(&team6)) return;
    CallAboutLostTarget(c);
    if (DebugGaugeEnabled != 0 && WaitsOnLostTarget(c->blockedState)) DrawDebugGauge(c);
}

void Character::DrawDebugGauge(const Character* c) {
    float anchor[2];
    ProjectToScreenClamped(anchor, Camera::Get(0), c->transform.position + kGaugeAnchorOffset, kGaugeMargin,
                           kGaugeMargin);
    const float x = anchor[0];
    const float y = anchor[1] - kGaugeRaise;
    auto pointAt = [&](float angle, float* px, float* py) {
        *px = x + std::cos(angle) * kGaugeRadiusX;
        *py = y - std::sin(angle) * kGaugeRadiusY;
    };
    for (int32_t i = 0; i < kGaugeSegments; ++i) {
        float x0, y0, x1, y1;
        pointAt(i * kGaugeStep - kGaugeStartAngle, &x0, &y0);
        pointAt((i + 1) * kGaugeStep - kGaugeStartAngle, &x1, &y1);
        DebugOverlay::Line(x0, y0, x1, y1, kDebugColourWhite);
    }
    for (const float angle : kGaugeNeedleAngles) {
        float nx, ny;
        pointAt(angle, &nx, &ny);
        DebugOverlay::Line(x, y, nx, ny, kDebugColourRed);
    }
    for (int32_t i = 1; i <= 3; ++i)
        DebugOverlay::Box(x + i * kGaugeBoxWidth, y - kGaugeBoxLift, kGaugeBoxWidth, kGaugeBoxWidth,
                          kDebugColourYellow);
}

void Character::BroadcastToLinked(Character* c, NamedMessage* message) {
    SendToLive(c->linkedEntity, message);
    SendToLive(c->attachedEntity, message);
    if (auto* item = static_cast<WorldEntity*>(c->GetPrimaryItem())) item->HandleMessage(message);
    if (FocusSource* focus = c->GetOwnFocusSource()) focus->OnMessage(message->id);
}

bool Character::QueryGuardedFlag(Character* c) {
    if ((c->flags & kGuardedOff) != 0) return false;
    c->ownLock.Lock();
    const bool guarded = c->GetGuardedFlag() != 0;
    c->ownLock.Unlock();
    return guarded;
}
