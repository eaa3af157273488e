/*
 * Runs the per-frame update of CharacterVariantE on top of Character::Update and tallies what
 * happened for the run's summary. Facing is settled first; the alert scan, channel drive,
 * paired-point scan, group engagement check, navigation and event source report follow. The steps
 * are linked through the character's own fields: the engagement check opens a timed window, which
 * lets a later alert scan run without an active module. The scan and the report both pass
 * TrackedRecordB records to the character's knowledge. Steps end early when an entry, component or
 * knowledge they depend on is null.
 */
#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

#include "character/class/character_component_table.h"
#include "character/class/character_snapshot.h"
#include "character/class/character_type_ref.h"
#include "character/variants/character_variants.h"
#include "components/character_component5.h"
#include "engine/actors/component_table.h"
#include "engine/actors/presence_pool.h"
#include "engine/actors/selected_record.h"
#include "engine/core/run_summary.h"
#include "engine/interaction/paired_point_scan.h"
#include "engine/memory/profile_scope.h"
#include "engine/navigation/movement_body.h"
#include "engine/platform/session.h"
#include "engine/spatial/swept_probe.h"
#include "engine/world/entity_channels.h"
#include "engine/world/entity_now.h"
#include "engine/world/vector_math.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/navigation_helper.h"
#include "tasks/controller_slots.h"
#include "world/entity_pool.h"
#include "world/world_entity_manager.h"

namespace {

CharacterVariantE::UpdateCounts g_updateCounts;

// Relaxed ordering is enough because the counters are plain tallies that guard no other data. The
// atomic add still loses no count when several threads update characters at once.
void Count(std::atomic<uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_relaxed);
}

const Vec4 kForwardAxis{0.0f, 0.0f, 1.0f, 0.0f};
const Vec4 kUpAxis{0.0f, 1.0f, 0.0f, 0.0f};
// Compared with squared lengths, so a vector shorter than about 0.001 is treated as having no
// direction.
constexpr float kEpsilon = 1.0e-6f;

// The modules that widen the scan to the engaged radius.
constexpr uint64_t kWideScanModules[] = {0x0121762d484253e7, 0x02b6691a035a1dca, 0x24a22acdf6e5ff46,
                                         0x2f6ddcd4385416b0};
// Either bit of this mask is enough to leave an entity out of the pool scan, since the test is for
// a non-zero result.
constexpr uint16_t kSnapshotLeftOut = 0x600;
constexpr uint8_t kAnnouncedFlag = 0x02;  // worldFlags bit 1
constexpr uint8_t kNotedFlags = TrackedRecordB::kHeard | TrackedRecordB::kSeen;
constexpr int32_t kNotedKind = 2;
constexpr int32_t kReportedKind = 4;
constexpr int32_t kAlertSlot = 5;
constexpr int32_t kReportVetoSlot = 13;
constexpr int32_t kEngagedModuleIndex = 5;
constexpr int32_t kEngagingTypeKind = 6;
constexpr int32_t kGroupAlertModuleSlot = 1;
constexpr uint64_t kEventSourceStimulus = 0x986bb0737527818d;

// The paired-point query: how far ahead the facing point lies (per lane), the squared range
// and the cone the points must lie in. The box is kept inside the world's extent.
const Vec4 kFacingReach{2.0f, 2.0f, 2.0f, 0.0f};
constexpr float kPairedRangeSquared = 16.0f;
// The cosine of 45 degrees. A smaller dot product means a wider angle, so points below this value
// lie outside the cone.
constexpr float kPairedCosineLimit = 0.70710678f;
const Vec4 kWorldLow{-1.0e4f, -1.0e4f, -1.0e4f, 0.0f};
const Vec4 kWorldHigh{1.0e4f, 1.0e4f, 1.0e4f, 0.0f};

// The facing rule's turn limit: the steepest pitch that counts (degrees), the widest heading
// it turns back (radians) and how much of that it takes.
constexpr float kPitchLimitDegrees = 60.0f;
constexpr float kTurnLimitRadians = 0.5f;
constexpr float kTurnBackFactor = 0.5f;
constexpr float kDegreesPerRadian = 57.2957795f;
// Slot controllers that turn the character themselves.
constexpr uint64_t kSelfTurningControllers[] = {0x91dad8e488ad7ddd, 0x23dfcc0b7c7bb7dd};

ProfileRecord g_navigationProfile{"variant E navigation"};
ProfileRecord g_pairedScanProfile{"variant E paired points"};

Vec4 PositionOf(const WorldEntity* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return world.position;
}

Vec4 Rotated(const Quat& rotation, const Vec4& v) {
    Transform frame{};
    frame.rotation = rotation;
    return Transform::Rotate(&frame, v);
}

Quat FacingAlong(const Vec4& direction) {
    Quat q;
    Quat::FromDirection(&q, direction, kUpAxis, Quat::kLookAlong);
    return q;
}

// Returns the fallback for a vector too short to have a direction, which avoids dividing by zero.
// The fallback is handed back as given, without being normalised.
Vec4 Normalised(const Vec4& v, const Vec4& fallback) {
    const float length2 = Dot3(v, v);
    if (length2 <= kEpsilon) return fallback;
    return v * (1.0f / std::sqrt(length2));
}

// Drops the vertical part and scales the rest to unit length, so (0.6, 0.8, 0) becomes (1, 0, 0).
// A vector pointing straight up or down has nothing left on the ground and comes back unchanged,
// so the result is then not level.
Vec4 Levelled(const Vec4& v) {
    return Normalised(Vec4{v.x, 0.0f, v.z, 0.0f}, v);
}

// Rounding can push the dot product of two unit vectors just past 1, where acos gives NaN. The
// clamp keeps the angle between 0 and pi.
float AngleBetweenUnits(const Vec4& a, const Vec4& b) {
    return std::acos(std::clamp(Dot3(a, b), -1.0f, 1.0f));
}

// Gives -1 when there is no type record, so a match with a real kind also proves that the record
// can be dereferenced. CheckGroupEngagement relies on this.
int32_t TypeKindOf(const Character* character) {
    return character->typeRef.typeRecord != nullptr ? character->typeRef.typeRecord->typeCode : -1;
}

// The forcing flag opens the window whatever the time. Otherwise it is open until timedWindowEnd
// and already closed at exactly that time.
bool IsWindowOpen(const CharacterVariantE* character, GameTime now) {
    return (character->variantFlagsB & CharacterVariantE::kWindowForcedOpen) != 0 ||
           now < character->timedWindowEnd;
}

// Missing entities and missing or invalid states all come back as null, so callers have one
// pointer to test.
const CharacterSnapshot* SnapshotOf(const WorldEntity* entity) {
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return nullptr;
    return CharacterSnapshot::CastAny(entity->attachedState);
}

// Looser than SnapshotOf: a valid state object of any class will do.
bool HasStateObject(const WorldEntity* entity) {
    return entity != nullptr && entity->attachedState != nullptr && entity->attachedState->IsValid();
}

bool InWideScanModule(const Character* character) {
    uint64_t id = 0;
    Character::GetActiveModuleId(character, &id);
    return std::find(std::begin(kWideScanModules), std::end(kWideScanModules), id) !=
           std::end(kWideScanModules);
}

// The dynamic_cast gives null for a null component and for one of another class, so both read as
// not engaged.
bool AlertComponentEngaged(const Character* character) {
    if (character->componentTable == nullptr) return false;
    const auto* alert =
        dynamic_cast<const CharacterComponent5*>(ComponentTable::Get(character->componentTable, kAlertSlot));
    return alert != nullptr && alert->IsEngaged();
}

bool ListsModuleSlot(const Character* character, int32_t slot) {
    const CharacterTypeRecord* type = character->typeRef.typeRecord;
    if (type == nullptr || type->modules == nullptr) return false;
    for (uint32_t i = 0; i < type->modules->count; ++i)
        if (type->modules->entries[i].slot == slot) return true;
    return false;
}

// The limit applies unless the current slot controller is one that turns the character itself.
// Having no controller slots, or no current controller, leaves it on. The switch is static, so
// setting it to 0 lifts the limit for every E character.
bool TurnLimitApplies(const Character* character) {
    if (CharacterVariantE::turnLimitSwitch == 0) return false;
    if (character->controllerSlots == nullptr) return true;
    if (ControllerSlots::GetCurrentController(character->controllerSlots) == nullptr) return true;
    uint64_t type = 0;
    ControllerSlots::GetCurrentType(character->controllerSlots, &type);
    return std::find(std::begin(kSelfTurningControllers), std::end(kSelfTurningControllers), type) ==
           std::end(kSelfTurningControllers);
}

// The other E characters of the character's group, each marked touched, until `visit` answers
// true.
template <typename Visit>
void ForOtherGroupMembers(CharacterVariantE* character, Visit visit) {
    const ActorCoordinator* coordinator = Character::GetCoordinator(character);
    if (coordinator == nullptr) return;
    for (MemberSet::Iterator it = MemberSet::Begin(&coordinator->members);
         it != MemberSet::End(&coordinator->members); ++it) {
        WorldEntity* member = it->ResolveAndTouch();
        CharacterVariantE* other = CharacterVariantE::CastAny(member);
        if (other == nullptr || other == character) continue;
        if (visit(other)) return;
    }
}

// A facing turn: the applied heading points away from the current forward (across the ground)
// by more than a degree.
constexpr float kTurnedCosine = 0.99985f;

void CountTurn(const Vec4& heading, const Vec4& forward) {
    if (Dot3(Levelled(heading), Levelled(forward)) < kTurnedCosine) Count(g_updateCounts.facingTurns);
}

// Whether a deadline fell within the frame that just passed.
bool RanOutThisFrame(const CharacterVariantE* character, GameTime deadline) {
    const EntityClock* clock = ClockOf(character);
    // Open at the old end and closed at the new one, so two adjoining frames do not both count a
    // deadline. With now at 100 and 10 elapsed, deadlines from 91 to 100 match, while 90 belonged
    // to the frame before.
    return deadline <= clock->now && deadline > clock->now - clock->elapsed;
}

}  // namespace

uint8_t CharacterVariantE::turnLimitSwitch = 1;
// Works the opposite way to turnLimitSwitch: a non-zero value stops AlertGroupMembers, so the
// default of 0 lets group alerts through.
uint8_t CharacterVariantE::alertSwitch = 0;

void CharacterVariantE::Update() {
    Character::Update();
    Count(g_updateCounts.updates);
    UpdateFacing(0);
    // Runs before CheckGroupEngagement, so a window opened there in this update is first seen by
    // the scan in the next one.
    ScanForAlerts();
    if ((variantFlagsA & kChannelDriveOn) != 0) UpdateChannelDrive();
    ScanPairedPoints();
    CheckGroupEngagement();
    Character::PostTeamRelationEvents(this, 1, 0);
    if (GetMovementBody() != nullptr && navHelper != nullptr) {
        // The profile ends with this block, so it times the region lookup and the helper's update
        // and none of the other steps.
        const ScopedProfile profile(&g_navigationProfile);
        navHelper->Update(OuterRegion(FindRegionAt(PositionOf(this))));
    }
    RespawnEntryObject();
    TickReadiness();
    if (RanOutThisFrame(this, randomDelayDeadline)) Count(g_updateCounts.randomDelaysRunOut);
    ReportEventSource();  // reports only while ungated with bit 7 set
    UpdateReaction();
    UpdateBodyFocus();
    // Sent on every update while there is a driver, with 0 whenever selectedEntry is not 1, so the
    // parameter does not stay raised after the selection changes.
    if (AnimationDriver* driver = GetAnimationDriver())
        driver->SetDrivingParameter(kReactionDriveParameter, selectedEntry == 1 ? 1.0f : 0.0f,
                                    kReactionDriveFlags);
}

// Goes ahead only with an entry, a true ActionGate, a clear kEntryObjectSpawned flag and a blocked
// action. A negative respawn time turns respawning off. The wait is compared strictly: with 5
// seconds, the spawn is tried once more than 5 seconds have passed since stateStamp.
void CharacterVariantE::RespawnEntryObject() {
    const VariantEEntry* entry = requiredEntry;
    if (entry == nullptr || !ActionGate() || (variantFlagsB & kEntryObjectSpawned) != 0) return;
    if (entry->entryObjectRespawnSeconds < 0.0f) return;
    const GameTime wait = SecondsToClockTicks(entry->entryObjectRespawnSeconds);
    if (!(NowOf(this) - stateStamp > wait) || !IsActionBlocked()) return;
    EntrySpawnResult spawned{};
    SpawnEntryObject(this, &spawned, false);
}

// The focus is written again on every update. When status flag 3 is clear or there is no player,
// an empty handle replaces whatever an earlier update set.
void CharacterVariantE::UpdateBodyFocus() {
    if (GetMovementBody() == nullptr) return;
    auto* body = static_cast<MovementBody*>(movementBody);
    if (body == nullptr) return;
    const WorldEntity* player = GetPlayerCharacter();
    const bool focusPlayer = Character::IsStatusFlag3Set(this) && player != nullptr;
    MovementBody::SetFocusHandle(body, focusPlayer ? player->GetHandle() : EntityHandle{});
}

// Notes characters near this one in its knowledge. The pool walk belongs to session mode 3, but
// the local player is checked afterwards in every mode. The knowledge flag, the held item and the
// entry are tested first, so an unfit character costs no scan and is not counted as one.
void CharacterVariantE::ScanForAlerts() {
    if (!Character::IsKnowledgeSetFlag1(this) || Character::IsOwnedHeldItemEngaged(this)) return;
    const VariantEEntry* entry = requiredEntry;
    if (entry == nullptr) return;
    const GameTime now = NowOf(this);
    // The engaged radius is given squared already.
    float r2 = entry->alertRadiusEngaged;
    // Chooses the squared radius. An engaged alert component or a listed active module gives the
    // engaged radius, and another active module gives the ordinary one. With neither component nor
    // module, the scan needs an open window. An alertRadius of 10 is squared to 100, while an
    // alertRadiusEngaged of 400 is used as it stands and reaches 20 units.
    if (!AlertComponentEngaged(this)) {
        r2 = entry->alertRadius * entry->alertRadius;
        if (Character::GetActiveModuleConst(this) != nullptr) {
            if (InWideScanModule(this)) r2 = entry->alertRadiusEngaged;
        } else if (!IsWindowOpen(this, now)) {
            return;
        }
    }
    Count(g_updateCounts.alertScans);
    const Vec4 p = PositionOf(this);
    WorldEntityManager* manager = GetWorldEntityManager();
    if (GetSessionMode() == 3 && manager != nullptr) {
        // Held for the whole walk, so NoteEntity runs under it too. It is released before the
        // local player is checked below.
        const ScopedSharedLock hold(&manager->worldLock);
        EntityPoolIterator it;
        for (EntityPoolIterator::Init(&it, manager, EntityFilter::Default); !it.AtEnd();
             EntityPoolIterator::Advance(&it)) {
            const EntityHandle handle = *EntityPoolIterator::Deref(&it);
            const WorldEntity* entity = handle.Resolve();
            if (entity == nullptr || entity == this) continue;
            // The cast takes a non-const pointer, but nothing is written through it here. An
            // entity that is not a character gives null and skips the announced and team tests;
            // NoteEntity then turns it away.
            const Character* other = Character::CastAny(const_cast<WorldEntity*>(entity));
            if (other != nullptr && (other->worldFlags & kAnnouncedFlag) != 0) continue;
            const CharacterSnapshot* snapshot = SnapshotOf(entity);
            if (snapshot == nullptr || (snapshot->flags & kSnapshotLeftOut) != 0) continue;
            if (other != nullptr && TeamRelations::AreAllied(team, other->team)) continue;
            // Written as a negated less-than, so a NaN distance is skipped along with those at or
            // beyond the radius.
            if (!(DistanceSquared3(PositionOf(entity), p) < r2)) continue;
            NoteEntity(handle);
            lastAlertStamp = now;
        }
    }
    const LocalPlayerRecord* local = GetLocalPlayerRecord();
    const WorldEntity* player = GetPlayerCharacter();
    constexpr uint32_t kFlaggedOut = 0x2 | 0x4;
    if (local == nullptr || (local->flags & kFlaggedOut) != 0 || player == nullptr) return;
    // An open window notes the player at any distance. Otherwise the same radius applies as in the
    // pool walk.
    if (DistanceSquared3(PositionOf(player), p) < r2 || IsWindowOpen(this, now)) {
        NoteEntity(player->GetHandle());
        lastAlertStamp = now;
    }
}

// Gives knowledge a record that marks the entity as both heard and seen, with this character as
// the source. The place recorded is the snapshot's transform, not the entity's own. Returns false
// and leaves knowledge alone when the handle does not resolve, there is no snapshot, the entity is
// not a character or this character has no knowledge.
bool CharacterVariantE::NoteEntity(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    const CharacterSnapshot* snapshot = SnapshotOf(entity);
    if (snapshot == nullptr || Character::CastAny(const_cast<WorldEntity*>(entity)) == nullptr) return false;
    if (knowledge == nullptr) return false;
    TrackedRecordB noted;
    noted.perception.sourceHandle = GetHandle();
    noted.perception.subjectHandle = handle;
    noted.flags |= kNotedFlags;
    noted.kind = kNotedKind;
    noted.perception.lastPosition.handle = handle;
    noted.perception.lastPosition.transform = snapshot->transform;
    noted.Stamp(NowOf(this));
    knowledge->Perceive(&noted);
    Count(g_updateCounts.noted);
    return true;
}

// Holds the level until channelElapsed passes channelDelay, then lowers it by channelRate per
// second, stopping at 0. The whole part is sent while channelLevel keeps the fraction: level 10 at
// rate 2 over a 0.25 second frame becomes 9.5 and sends 9. Storing the truncated value instead
// would make the fall depend on the frame rate.
void CharacterVariantE::UpdateChannelDrive() {
    if ((variantFlagsA & kChannelDriveOn) == 0) return;
    const float dt = static_cast<float>(TimeToSeconds(ClockOf(this)->elapsed));
    channelElapsed += dt;
    if (channelElapsed > channelDelay) channelLevel = std::max(0.0f, channelLevel - dt * channelRate);
    Entity::SetChannelValue(this, kDriveChannel, std::trunc(channelLevel), kDriveChannelMode);
    Count(g_updateCounts.channelSends);
}

// Serves as the query's filter, where true leaves a point out and false keeps it. From the origin
// facing +z, the point (1, 0, 2) has a squared distance of 5 and a cosine of about 0.89, so it is
// kept. The point (2, 0, 1) is just as near, but its cosine of about 0.45 drops it.
bool CharacterVariantE::PointInFacingRange(const InteractionPointQuery& query, uint16_t pointId) {
    if (InteractionPointTable::PreFilterRejects(query, pointId)) return true;
    InteractionRecord record = InteractionRecord::FromPoint(pointId, 0.0f);
    Vec4 at{};
    if (!InteractionRecord::GetPoint(&record, &at)) return true;
    const Vec4 d = at - query.centre;
    const float d2 = Dot3(d, d);
    if (d2 > query.rangeSquared) return true;
    // A point at the centre has no direction of its own. It borrows the facing direction, which
    // gives a cosine of 1 and lets it pass.
    const Vec4 n = d2 < kEpsilon ? query.direction : d * (1.0f / std::sqrt(d2));
    return Dot3(n, query.direction) < kPairedCosineLimit;
}

void CharacterVariantE::ScanPairedPoints() {
    // All the bits of the mask must be set; a plain non-zero test would let part of it through.
    if ((variantFlagsB & kPairedModeBits) != kPairedModeBits) return;
    Count(g_updateCounts.pairedScans);
    Transform world;
    Transform::GetWorld(&transform, &world);
    InteractionPointQuery query;
    query.centre = world.position;
    query.direction = Rotated(world.rotation, kForwardAxis);
    query.rangeSquared = kPairedRangeSquared;
    query.filter = &PointInFacingRange;
    const Vec4 reach{query.direction.x * kFacingReach.x, query.direction.y * kFacingReach.y,
                     query.direction.z * kFacingReach.z, 0.0f};
    // The box is centred ahead of the character, not on it. From the origin facing +z, this point
    // is (0, 0, 2) and the box runs from (-2, -2, 0) to (2, 2, 4), so its far side matches the
    // 4-unit range of the filter.
    const Vec4 f = world.position + reach;
    query.min =
        Vec4{std::min(f.x, kWorldHigh.x), std::min(f.y, kWorldHigh.y), std::min(f.z, kWorldHigh.z), 0.0f} -
        kFacingReach;
    query.max =
        Vec4{std::max(f.x, kWorldLow.x), std::max(f.y, kWorldLow.y), std::max(f.z, kWorldLow.z), 0.0f} +
        kFacingReach;
    // Each thread keeps its own sets between calls, so concurrent updates do not share them. It
    // also means that visible still holds the last scan's entries until it is cleared.
    static thread_local PointIndexSet found;
    static thread_local PointIndexSet visible;
    PairedPointScan::CollectPoints(query, &found);
    PointIndexSet::Clear(&visible);
    {
        // The table lock is taken before the scan lock. Code that needs both must keep this order,
        // or two threads could each wait for the other. Both are released at the end of the block,
        // so Consume runs without them.
        const RwSharedHold table(PairedPointScan::TableLock());
        const RwExclusiveHold scan(PairedPointScan::ScanLock());
        const ScopedProfile profile(&g_pairedScanProfile);
        for (int32_t word = 0; word < PointIndexSet::kWords; ++word) {
            // Visits the set bits from the lowest up: countr_zero finds one and bits & (bits - 1)
            // clears it. Bit 3 of word 1 gives index 67.
            for (uint64_t bits = found.words[word]; bits != 0; bits &= bits - 1) {
                const int32_t index = word * 64 + std::countr_zero(bits);
                if (PairedPointScan::IsEntryInUse(index) && PairedPointScan::IsEntryVisible(index))
                    PointIndexSet::Add(&visible, index);
            }
        }
    }
    PairedPointScan::Consume(visible);
}

// Opens the timed window when another group member of the same type kind is already in the engaged
// module near the target. A window that is still open ends the check at once, so this method does
// not extend it.
void CharacterVariantE::CheckGroupEngagement() {
    if (TypeKindOf(this) != kEngagingTypeKind) return;
    const GameTime now = NowOf(this);
    if (IsWindowOpen(this, now) || Character::GetActiveModuleIndex(this) == kEngagedModuleIndex) return;
    const CharacterTypeRecord* type = typeRef.typeRecord;
    if (now - lastContactStamp < SecondsToClockTicks(type->contactWait)) return;
    if (Character::GetCoordinator(this) == nullptr) return;
    WorldEntity* target = nullptr;
    // The tracked entity comes first and needs no more than a valid state object. The player is
    // the fallback and must have a character snapshot.
    if (WorldEntity* tracked = Character::GetTrackedEntity(this); HasStateObject(tracked)) {
        target = tracked;
    } else if (WorldEntity* player = GetPlayerCharacter(); SnapshotOf(player) != nullptr) {
        target = player;
    }
    if (target == nullptr || knowledge == nullptr) return;
    // Being near the target is not enough: the newest record of it in this character's own
    // knowledge must also pass StateTestD.
    const KnowledgeEntryBase* record = ActorKnowledge::FindNewestByHandle(knowledge, target->GetHandle());
    if (record == nullptr || !record->StateTestD()) return;
    const Vec4 at = PositionOf(target);
    if (Distance3(PositionOf(this), at) > type->engageRadius) return;
    bool engaged = false;
    ForOtherGroupMembers(this, [&](CharacterVariantE* member) {
        // Overwritten on each visit, but the first true ends the walk, so a later member cannot
        // undo it. The member's distance is measured to the target, not to this character, and a
        // member exactly on joinRadius counts.
        engaged = !member->ActionGate() && TypeKindOf(member) == kEngagingTypeKind &&
                  Character::GetActiveModuleIndex(member) == kEngagedModuleIndex &&
                  Distance3(PositionOf(member), at) <= type->joinRadius;
        return engaged;
    });
    if (!engaged) return;
    timedWindowEnd = now + kEngagedWindow;
    Count(g_updateCounts.windowsOpened);
}

// Reports the noted source once and then forgets it. A gate, an active veto or a source without a
// valid state returns before the flag is cleared, so the report is tried again on a later update.
void CharacterVariantE::ReportEventSource() {
    if (ActionGate() || (variantFlagsB & kEventSourceNoted) == 0) return;
    if (componentTable != nullptr) {
        const auto* veto =
            dynamic_cast<const ActivityComponent*>(ComponentTable::Get(componentTable, kReportVetoSlot));
        if (veto != nullptr && veto->IsActiveAlt(0)) return;
    }
    const WorldEntity* source = eventSource.Resolve();
    if (!HasStateObject(source)) return;
    const GameTime now = NowOf(this);
    // The stimulus is placed where this character stands; the source goes along as a handle.
    StimulusRing::PostAtPosition(kEventSourceStimulus, PositionOf(this), eventSource, 1.0f, nullptr);
    const KnowledgeEntryBase* newest =
        knowledge != nullptr ? ActorKnowledge::FindNewestByHandle(knowledge, eventSource) : nullptr;
    // A valid newest record of the source is left as it is, and only a missing or invalid one is
    // filled in. Unlike NoteEntity, this adds no heard or seen flags.
    if (knowledge != nullptr && (newest == nullptr || !newest->IsValid())) {
        TrackedRecordB reported;
        reported.perception.sourceHandle = GetHandle();
        reported.perception.subjectHandle = eventSource;
        reported.kind = kReportedKind;
        reported.perception.lastPosition.handle = eventSource;
        const CharacterSnapshot* snapshot = SnapshotOf(source);
        reported.perception.lastPosition.transform =
            snapshot != nullptr ? snapshot->transform : source->transform;
        reported.Stamp(now);
        knowledge->Perceive(&reported);
    }
    lastEventSourceStamp = now;
    variantFlagsB &= static_cast<uint8_t>(~kEventSourceNoted);
    // Cleared last, because the stimulus, the lookup and the new record all use this handle.
    eventSource = EntityHandle{};
    Count(g_updateCounts.sourcesReported);
}

// The level is the speed, raised to the selected record's level when that record has the presence
// flag. The out-of-action test comes last so that it overrides both: a speed of 3 and a record
// level of 5 give 5, but 0 when out of action.
void CharacterVariantE::UpdatePresenceRecord() {
    if (presenceRecord == nullptr) return;
    Vec4 velocity;
    GetVelocity(&velocity);
    float level = Length3(velocity);
    if (SelectedRecord::HasDefinitionFlags(GetSelectedRecord(), SelectedRecordDefinition::kPresenceFlag))
        level = std::max(level, GetSelectedRecordLevel());
    if (IsOutOfAction()) level = 0.0f;
    PresencePool::Refresh(presenceRecord, level, transform.position, team);
}

void CharacterVariantE::UpdateFacing(int32_t flag) {
    Character::UpdateFacingTarget(this, flag, 0);
    Transform world;
    Transform::GetWorld(&transform, &world);
    const Vec4 f = Rotated(world.rotation, kForwardAxis);
    // A reference, so the limited turn worked out further down is also written back to
    // facingTarget.
    Transform& desired = facingTarget;
    const int32_t controlMode = requiredEntry != nullptr ? requiredEntry->controlMode : 0;
    // Control mode 1 keeps the current heading: the rest of the target is copied, but the rotation
    // follows the present forward direction.
    if (controlMode == 1) {
        appliedFacing = desired;
        appliedFacing.rotation = FacingAlong(f);
        return;
    }
    appliedFacing.position = desired.position;
    Vec4 d = Rotated(desired.rotation, kForwardAxis);
    const float along = Dot3(d, f);
    // A target behind the character is mirrored to the front and keeps its sideways part. With f
    // at (0, 0, 1) and d at (0.6, 0, -0.8), along is -0.8 and d becomes (0.6, 0, 0.8). Dividing by
    // f2 allows for a forward vector that is not exactly of unit length.
    if (along < 0.0f) {
        const float f2 = Dot3(f, f);
        d = f2 < kEpsilon ? d * -1.0f : d - f * (2.0f * along / f2);
    }
    const Vec4 h = Levelled(d);
    if (!TurnLimitApplies(this)) {
        appliedFacing.rotation = FacingAlong(h);
        CountTurn(h, f);
        return;
    }
    // The share of the turn taken back grows with the target's pitch: 0 when level, 0.5 at 30
    // degrees and 1 from 60 degrees up.
    const float p =
        std::min(AngleBetweenUnits(h, d) * kDegreesPerRadian, kPitchLimitDegrees) / kPitchLimitDegrees;
    const float t = std::min(AngleBetweenUnits(h, f), kTurnLimitRadians);
    // Turning about this axis carries h towards f. When the two are parallel the cross product
    // vanishes, so the character's up axis stands in.
    const Vec4 axis = Normalised(Cross3(h, f), Rotated(world.rotation, kUpAxis));
    // A quaternion is built from half its turn angle, so the turn made is p times t. With a pitch
    // of 30 degrees and a heading 0.4 radians off, p is 0.5 and a is 0.1, which turns the
    // direction by 0.2 radians.
    const float a = p * t * kTurnBackFactor;
    const float s = std::sin(a);
    const Vec4 turned = Rotated(Quat{axis.x * s, axis.y * s, axis.z * s, std::cos(a)}, d);
    desired.rotation = FacingAlong(turned);
    const Vec4 heading = Levelled(turned);
    appliedFacing.rotation = FacingAlong(heading);
    CountTurn(heading, f);
}

// The visitor answers false on both paths, so the walk covers the whole group instead of stopping
// at the first member. Members that are gated, or whose type does not list the module slot, are
// passed over.
void CharacterVariantE::AlertGroupMembers() {
    if (alertSwitch != 0) return;
    ForOtherGroupMembers(this, [](CharacterVariantE* member) {
        if (member->ActionGate() || !ListsModuleSlot(member, kGroupAlertModuleSlot)) return false;
        member->variantFlagsB |= kGroupAlerted;
        Count(g_updateCounts.groupAlerts);
        return false;
    });
}

CharacterVariantE::UpdateCounts& CharacterVariantE::GetUpdateCounts() {
    return g_updateCounts;
}

void CharacterVariantE::ResetUpdateCounts() {
    for (std::atomic<uint64_t>* count :
         {&g_updateCounts.updates, &g_updateCounts.alertScans, &g_updateCounts.noted,
          &g_updateCounts.channelSends, &g_updateCounts.pairedScans, &g_updateCounts.windowsOpened,
          &g_updateCounts.sourcesReported, &g_updateCounts.facingTurns, &g_updateCounts.groupAlerts,
          &g_updateCounts.randomDelaysRunOut})
        count->store(0, std::memory_order_relaxed);
    // The readiness count is kept apart from g_updateCounts but printed in the same summary, so
    // the two are reset together.
    ResetReadinessRunOutCount();
}

// ---- the run's summary ----

namespace {

std::string Counted(const std::atomic<uint64_t>& count) {
    return std::to_string(count.load(std::memory_order_relaxed));
}

// "variant-E updates: 600 updates, 600 alert scans, 14 noted, 0 channel sends, 0 paired scans,
// 0 windows opened, 0 sources reported, 12 facing turns; readiness ran out 1, random delays 1"
std::string DescribeVariantEUpdates() {
    const CharacterVariantE::UpdateCounts& c = g_updateCounts;
    return Counted(c.updates) + " updates, " + Counted(c.alertScans) + " alert scans, " + Counted(c.noted) +
           " noted, " + Counted(c.channelSends) + " channel sends, " + Counted(c.pairedScans) +
           " paired scans, " + Counted(c.windowsOpened) + " windows opened, " + Counted(c.sourcesReported) +
           " sources reported, " + Counted(c.facingTurns) + " facing turns; readiness ran out " +
           std::to_string(CharacterVariantE::ReadinessRunOutCount()) + ", random delays " +
           Counted(c.randomDelaysRunOut);
}

// Registers the function, not a finished text, so the summary shows the counts as they stand when
// it is called.
const RunSummary::Registration kVariantEUpdateSummary{"variant-E updates", &DescribeVariantEUpdates};

}  // namespace
