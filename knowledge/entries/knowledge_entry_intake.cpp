// How a knowledge entry takes descriptors: its initialisation from the creating one, the
// dispatcher for every later one, the matching tests, and the per-kind intake routines.

#include <algorithm>

#include "character/character_fwd.h"
#include "character/class/request_queue.h"
#include "character/variants/character_variants.h"
#include "engine/actors/held_item.h"
#include "engine/actors/sight_world.h"
#include "engine/memory/profile_scope.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/relation_table.h"
#include "navigation/timed_status.h"

namespace {

// Turns incoming records into what a knowledge entry holds about its subject: a place, sight and
// hearing levels, stamps and an awareness level. Matches answers whether a record belongs to this
// entry, and ApplyDescriptor routes it, with kinds B and C going to their own intake and the
// others being tested by AcceptsDescriptor. Positions arrive through SetPosition or are copied
// whole from a kind-C record; level changes go through SwitchToLevel. The paths share Perception,
// Level, LevelSince and LastAccepted, and comparing stamps against the last two keeps stale
// records from overriding newer ones. Initialise has to come first, since it resets this state and
// then applies the creating record through the same dispatcher.
constexpr GameTime kForgetDelay = Units(600);
// Who relays: an owner of the aiming type with the module of slot 3 active, which does not
// hold this role in its coordinator.
constexpr int32_t kRelayTypeCode = 6;
constexpr int32_t kRelayModuleIndex = 3;
constexpr uint64_t kRelayRole = 0x3452d12a5fdb629e;
constexpr uint64_t kRelayRequestType = 0xf90bc499578fbfd8;
// The named points whose difference faces a subject of the facing class (or of kind 6).
constexpr uint64_t kFacingPointFront = 0xaa3fb72a47b9dc8b;
constexpr uint64_t kFacingPointBack = 0x51135e2ed62c85c3;
// Where the path point starts: nowhere in particular.
constexpr Vec4 kPathPointDefault{0.0f, 0.0f, 0.0f, 1.0f};

bool IsKind(const TrackedRecord* d, uint64_t hash) {
    return d != nullptr && d->TypeHash() == hash;
}

// A character answers its own named points; any other entity the engine's.
bool NamedPointOf(const WorldEntity* subject, uint64_t name, Vec4* out) {
    if (const Character* character = Character::Cast(const_cast<WorldEntity*>(subject)))
        return character->GetNamedPoint(name, out);
    return Entity::GetNamedPoint(subject, name, out);
}

// kRevealEventC is left out on purpose of the tests that use this: AcceptsDescriptor refuses
// events A and B once StateTestD or StateTestB holds, while event C still gets through to the
// dispatcher.
bool IsRevealingName(uint64_t name) {
    return name == KnowledgeEntry::kRevealEventA || name == KnowledgeEntry::kRevealEventB;
}

// The kind of the item the entity holds: 0 for nothing held or no actor.
int32_t HeldItemKindOf(const WorldEntity* entity) {
    if (entity == nullptr) return 0;
    const auto* item = static_cast<const HeldItem*>(entity->GetHeldItem());
    return item != nullptr ? item->kind : 0;
}

void FillInvalid(GameTime* stamps, int32_t count) {
    std::fill(stamps, stamps + count, kInvalidTime);
}

// Copies field by field into a live record. Flags are taken over whole, but of valuePresent just
// bit 0 is.
void CopyPerception(PerceptionRecord* to, const PerceptionRecord& from) {
    to->subjectHandle = from.subjectHandle;
    to->secondHandle = from.secondHandle;
    to->flags = from.flags;
    to->lastPosition.handle = from.lastPosition.handle;
    Transform::CopyConstruct(&to->lastPosition.transform, &from.lastPosition.transform);
    to->reportedPosition.handle = from.reportedPosition.handle;
    Transform::CopyConstruct(&to->reportedPosition.transform, &from.reportedPosition.transform);
    to->lastPositionStamp = from.lastPositionStamp;
    to->reportedStamp = from.reportedStamp;
    to->statusStamp = from.statusStamp;
    to->sourceHandle = from.sourceHandle;
    to->facing = from.facing;
    to->itemKind = from.itemKind;
    // Merges bit 0 and keeps the destination's other bits: with 0b110 here and 0b011 in the
    // source, the result is 0b111.
    to->valuePresent = static_cast<uint8_t>((to->valuePresent & ~1u) | (from.valuePresent & 1u));
    to->descriptorValue = from.descriptorValue;
    to->extraValue = from.extraValue;
}

// Whether a kind-C descriptor may move the entry from `level` to `target`.
bool KindCAllowsSwitch(int32_t level, int32_t target) {
    // Reading the table by starting level: 0 may go to 1, 2, 3 or 4; 1 to 0 or 2; 2 to 3; 3 to 1,
    // 2 or 4; 4 to 1 or 2. A target equal to the current level is ruled out by the caller, and an
    // unknown target is refused.
    switch (target) {
        case 0:
            return level == 1;
        case 1:
            return level != 2;
        case 2:
            return true;
        case 3:
            return level == 0 || level == 2;
        case 4:
            return level == 0 || level == 3;
        default:
            return false;
    }
}

}  // namespace

// ---- initialisation ----

void KnowledgeEntry::Initialise(const EntityHandle& owner, const TrackedRecord* d, uint64_t key) {
    // Order matters throughout: fields get their neutral values first, then the creating record is
    // applied on top, then the levels it produced are stamped. Anything reset after
    // ApplyDescriptor would lose what that record brought. A null record is allowed and leaves the
    // entry at the neutral values.
    History = nullptr;
    Reset(owner, d, key);
    InitialiseBase(this, owner, key);
    EngagementClaim::Init(&Claim, Owner);
    Awareness.Reset(false, true);
    OwnerWatchRecord::Set(&OwnerWatch, Owner);
    const GameTime now = Now();
    CreatedAt = now;
    SeenStamp = kInvalidTime;
    PathPoint = kPathPointDefault;
    PathPointFlag = 0;
    PathPointStamp = kInvalidTime;
    PerceptionRecord::FromDescriptor(&Perception, d);
    Flags0 = Flags1 = Flags2 = Flags3 = 0;
    // Bit 0 of valuePresent marks knowledge that came from a kind-D record, and kF0StatusFlag
    // mirrors that record's own flag. ApplyPosition maintains the same pair later and clears both
    // when another kind supplies the position.
    if (IsKind(d, kTrackedRecordDTypeHash)) {
        Perception.valuePresent |= 1;
        if ((static_cast<const TrackedRecordD*>(d)->flag & 1) != 0) Flags0 |= kF0StatusFlag;
    }
    // Zeroed first because just kinds B and A supply a value here: B passes on the one it carries,
    // A uses its event name. For other kinds it stays 0.
    Perception.descriptorValue = 0;
    if (IsKind(d, kTrackedRecordBTypeHash))
        Perception.descriptorValue = static_cast<const TrackedRecordB*>(d)->perception.descriptorValue;
    if (IsKind(d, kTrackedRecordATypeHash))
        Perception.descriptorValue = static_cast<const TrackedRecordA*>(d)->eventName;
    SwitchToLevel(0);
    SyncRunner();
    PrevSightLevel = SightLevel = PrevHearLevel = HearLevel = 0;
    // The stamp arrays are indexed by level, so sight levels must stay within 0 to 2 and hearing
    // levels within 0 to 5. A new level needs a larger array and a larger count here.
    FillInvalid(SightLevelStamps, 3);
    FillInvalid(HearLevelStamps, 6);
    FillInvalid(CategoryStamps, 3);
    LastRefresh = LastAccepted = LevelSince = kInvalidTime;
    FillInvalid(EventStamps, 4);
    ReactDeadline = ForgetDeadline = ProbeResultStamp = ConditionSince = KindDStamp = kInvalidTime;
    ValueCaches[0] = ValueCaches[1] = 0.0f;
    ProbeId = -1;
    OverrideValues[0] = OverrideValues[1] = OverrideValues[2] = 0.0f;
    KindEValue = 0;
    if (d != nullptr) ApplyDescriptor(d);
    if (WorldEntity* subject = GetSubjectEntity())
        if (WorldEntity* actor = subject->GetActor(); actor != nullptr && actor->IsOutOfAction())
            ReactDeadline = kEarliestValidTime;
    SightLevelStamps[SightLevel] = now;
    PrevSightLevel = SightLevel;
    HearLevelStamps[HearLevel] = now;
    PrevHearLevel = HearLevel;
    HearLevel = 0;
    // A category of -1 means there is none and must not reach the array as an index.
    if (const int32_t category = ReactionCategory(); category != -1) CategoryStamps[category] = now;
    SyncRunner();
    PostInitialise();
    // Raised last: while it is down, level changes made by the creating record through kinds B and
    // C or a reveal event skip their own SyncRunner, and the call above covers them in one go. The
    // two search events synchronise regardless.
    Flags2 |= kF2Initialised;
}

void KnowledgeEntry::InitialiseWithRelay(const EntityHandle& owner, const TrackedRecord* d, uint64_t key) {
    KnowledgeEntry::Initialise(owner, d, key);
    // Asked after the full initialisation because the answer depends on the new entry's own state:
    // MayEngage and the subject handle in Perception.
    if (!MayRelay()) return;
    // ResolveOwner needs no null test here, since MayRelay has just returned false for an entry
    // without an owner.
    RequestQueue* queue = ResolveOwner()->GetRequestQueue();
    if (queue == nullptr) return;
    RelayRequest request;
    request.type = kRelayRequestType;
    RequestQueue::Add(queue, request);
}

bool KnowledgeEntry::MayRelay() const {
    Character* owner = ResolveOwner();
    if (owner == nullptr) return false;
    // The owner's primary record must itself pass StateTestD or StateTestB; this entry's own state
    // is not enough to relay.
    const KnowledgeEntryBase* primary = Character::GetPrimaryKnowledgeRecord(owner);
    if (primary == nullptr || !(primary->StateTestD() || primary->StateTestB())) return false;
    const CharacterTypeRecord* type = owner->typeRef.typeRecord;
    if (type == nullptr || type->typeCode != kRelayTypeCode) return false;
    if (Character::GetActiveModuleIndex(owner) != kRelayModuleIndex || !MayEngage()) return false;
    if (IsEntityClassY(Perception.subjectHandle.Resolve())) return false;
    // The relay goes through the owner's coordinator; an owner without one sends none.
    return Character::GetRegistryEntry(owner) != nullptr &&
           !CoordinatorQueries::TestMember(owner, owner, kRelayRole);
}

void KnowledgeEntry::Rekey(const EntityHandle& owner, uint64_t key) {
    InitialiseBase(this, owner, key);
}

// ---- dispatch ----

void KnowledgeEntry::ApplyDescriptor(const TrackedRecord* d) {
    // Plain base-type records are dropped. Kinds C and B leave here, so they bypass
    // AcceptsDescriptor and the logging at the end; their routines do their own stamp checks and
    // call LogReceived themselves.
    const uint64_t type = d->TypeHash();
    if (type == kTrackedRecordTypeHash) return;
    if (type == kTrackedRecordCTypeHash) return ApplyKindC(static_cast<const TrackedRecordC*>(d));
    if (type == kTrackedRecordBTypeHash) return ApplyKindB(static_cast<const TrackedRecordB*>(d));
    const GameTime now = Now();
    bool logReceived = true;
    if (type == kTrackedRecordETypeHash) {
        const auto* sight = static_cast<const TrackedRecordE*>(d);
        // A sight record that reports level 0 when the previous level was 0 as well brings no
        // change, so it is kept out of the history and leaves kF1PostLevel alone. LastRefresh is
        // still updated below.
        if (PrevSightLevel == 0 && sight->SightLevel() == 0) {
            logReceived = false;
        } else {
            Flags1 &= static_cast<uint8_t>(~kF1PostLevel);
        }
        KindEValue = sight->Mode();
        const bool partial = (sight->modeBits & TrackedRecordE::kPartial) != 0;
        // Works on the change, not the state: EventStamps[3] records when partial sight began.
        // Three partial records in a row stamp it once, at the first; a full one in between lets
        // the next partial one stamp it again.
        if (partial != ((Flags2 & kF2PartialSight) != 0)) {
            if (partial) EventStamps[3] = now;
            Flags2 = static_cast<uint8_t>(partial ? Flags2 | kF2PartialSight : Flags2 & ~kF2PartialSight);
        }
        LastRefresh = now;
    }
    EntityHandle second;
    EntityHandle source;
    // The second handle is filled once. When a valid one is already held, later sources do not
    // replace it.
    if (AcceptsDescriptor(d) && !GetSecondHandle(&second)->IsValid() &&
        d->GetSourceHandle(&source)->slot != nullptr)
        Perception.secondHandle = source;
    // The current state hears of the record before the acceptance checks below, so it also sees
    // records that the entry then refuses.
    if (AwarenessState* state = CurrentState()) state->DescriptorArrived(d);
    if (type == kTrackedRecordDTypeHash) {
        const auto* status = static_cast<const TrackedRecordD*>(d);
        // This stamp and the cleared flag apply even to a refused status record. LastAccepted
        // moves just on acceptance, and to the time of the event rather than to now, which lets
        // ApplyKindB still take a record stamped after that event.
        KindDStamp = status->StampTime;
        Flags1 &= static_cast<uint8_t>(~kF1PostLevel);
        if (!AcceptsDescriptor(d)) return;
        LastAccepted = status->eventStamp;
    } else if (type == kTrackedRecordATypeHash) {
        const auto* event = static_cast<const TrackedRecordA*>(d);
        if (!AcceptsDescriptor(d)) return;
        LastAccepted = now;
        switch (event->eventName) {
            case kRevealEventA:
            case kRevealEventB:
            case kRevealEventC: {
                HandleAndTransform eventPosition;
                {
                    static ProfileRecord profile{"event position"};
                    const uint64_t profileStart = ProfileScope::Begin(&profile);
                    d->GetPosition(&eventPosition);
                    ProfileScope::End(&profile, profileStart);
                }
                ResolveOwner();
                WorldEntity* subject = event->eventEntity.ResolveAndTouch();
                EventStamps[0] = now;
                if (subject != nullptr && (IsAlerted() || StateTestD() || StateTestB())) {
                    // Of the reveal events just C can arrive while StateTestD holds, as
                    // AcceptsDescriptor turns A and B away then. An entry in that state with a
                    // known subject keeps its level instead of dropping back to 3.
                    const bool confirmedSubject = GetSubjectEntity() != nullptr && StateTestD();
                    if (!confirmedSubject && Level != 3) {
                        LevelSince = now;
                        SwitchToLevel(3);
                    }
                    if ((Flags2 & kF2Initialised) != 0) SyncRunner();
                }
                LogPosition(Perception.lastPositionStamp, Perception.reportedStamp, false,
                            std::source_location::current());
                if (subject != nullptr) {
                    HandleAndTransform record;
                    HandleAndTransform::Init(&record);
                    Transform::CopyConstruct(&record.transform, &subject->transform);
                    Vec4 probe = subject->transform.position;
                    if (const Character* character = Character::Cast(subject))
                        character->GetProbePosition(&probe);
                    Transform::SetPosition(&record.transform, probe);
                    SetPosition(record, now);
                    // Must follow SetPosition, which clears this very flag. Set before it, the
                    // mark would be lost.
                    Flags2 |= kF2PositionPending;
                    // Tested before the handle is overwritten on the next line; afterwards the
                    // entry has a subject and the case of gaining its first one could no longer be
                    // told apart.
                    if (GetSubjectEntity() == nullptr) Awareness.Reset(true, false);
                    Perception.subjectHandle = subject->GetHandle();
                }
                break;
            }
            case kThirdStampEvent:
                EventStamps[2] = now;
                break;
            case kSearchEvent:
                // Kind 12 and StateTestD entries ignore this event for their level, but the break
                // still leads to the lines that store its name and argument. The forced event
                // below has no such exemption.
                if (Kind == 12 || StateTestD()) break;
                // LevelSince is stamped just on a real change, so repeated search events at level
                // 3 do not make the level look newer than it is.
                if (Level != 3) {
                    LevelSince = now;
                    SwitchToLevel(3);
                }
                SyncRunner();
                break;
            case kForcedSearchEvent:
                if (Level != 3) {
                    LevelSince = now;
                    SwitchToLevel(3);
                }
                SyncRunner();
                break;
            default:
                break;
        }
        EventArg = event->eventArg;
        EventName = event->eventName;
        Flags1 &= static_cast<uint8_t>(~kF1PostLevel);
    } else if (AcceptsDescriptor(d)) {
        LastAccepted = now;
    }
    if (logReceived) LogReceived(d);
}

// Tests run from identity to place to state. A revealing event whose source is the entry's second
// handle skips the identity test, but still has to pass the distance and state tests that follow.
bool KnowledgeEntry::Matches(const TrackedRecord* d) {
    if (d == nullptr) return false;
    const uint64_t type = d->TypeHash();
    bool shortcut = false;
    if (StateTestA() && type == kTrackedRecordATypeHash &&
        IsRevealingName(static_cast<const TrackedRecordA*>(d)->eventName)) {
        EntityHandle source;
        EntityHandle second;
        shortcut = *d->GetSourceHandle(&source) == *GetSecondHandle(&second);
    }
    if (!shortcut && !AdmitsSubject(d)) return false;
    // Two cases are taken at any distance: a kind-B record not marked kDistanceGated, and a sight
    // record while the stored sight level is above 0, so a subject in view can move far without
    // losing its entry.
    const bool ungatedB = type == kTrackedRecordBTypeHash && (static_cast<const TrackedRecordB*>(d)->flags &
                                                              TrackedRecordB::kDistanceGated) == 0;
    const bool gatedSight = type == kTrackedRecordETypeHash && Awareness.LastSightLevel > 0;
    if (HasPosition() && !IgnoresDistance() && !ungatedB && !gatedSight) {
        HandleAndTransform there;
        d->GetPosition(&there);
        const float radius = type == kTrackedRecordDTypeHash ? kStatusMatchRadius : kMatchRadius;
        // Compared as squares to avoid a root. A record exactly at the radius still matches; just
        // a greater distance is refused.
        if (DistanceSquared3(there.transform.position, Perception.lastPosition.transform.position) >
            radius * radius)
            return false;
    }
    // While StateTestC holds the entry is nearly closed. It takes a kind-C record that is no newer
    // than its own level change or that aims for level 4, and a kind-B record asking for a resync;
    // sight, event and status records are refused.
    if (StateTestC()) {
        if (type == kTrackedRecordCTypeHash) {
            const auto* c = static_cast<const TrackedRecordC*>(d);
            return c->levelStamp <= LevelSince || c->targetLevel == 4;
        }
        return type == kTrackedRecordBTypeHash &&
               (static_cast<const TrackedRecordB*>(d)->flags & TrackedRecordB::kResync) != 0;
    }
    // A guarding variant-A owner takes nothing but status records while the entry only suspects.
    if (CharacterVariantA::CastAny(Owner.Resolve()) == nullptr || !IsGuarded() ||
        type == kTrackedRecordDTypeHash || CurrentState() == nullptr)
        return true;
    return !IsAtLevel1();
}

bool KnowledgeEntry::AdmitsSubject(const TrackedRecord* d) const {
    EntityHandle theirs;
    d->GetSubjectHandle(&theirs);
    if (theirs != Perception.subjectHandle) return false;
    const WorldEntity* entity = theirs.Resolve();
    // Once the handles agree, an entity that is gone or has no valid attached state needs no
    // further test. The kind and level rules below depend on that attached state being there.
    if (entity == nullptr || entity->attachedState == nullptr || !entity->attachedState->IsValid())
        return true;
    const uint64_t type = d->TypeHash();
    if (Kind == 7) {
        if (type == kTrackedRecordCTypeHash && static_cast<const TrackedRecordC*>(d)->kind == 12)
            return false;
        const bool heardB = type == kTrackedRecordBTypeHash &&
                            (static_cast<const TrackedRecordB*>(d)->flags & TrackedRecordB::kHeard) != 0;
        if (!heardB && TestAttached(entity->attachedState)) return false;
    }
    // Level 1 refuses records aiming for level 4, in line with KindCAllowsSwitch, which has no
    // step from 1 to 4.
    if (Level == 1) {
        if (type == kTrackedRecordBTypeHash && static_cast<const TrackedRecordB*>(d)->targetLevel == 4)
            return false;
        if (type == kTrackedRecordCTypeHash && static_cast<const TrackedRecordC*>(d)->targetLevel == 4)
            return false;
    }
    return true;
}

bool KnowledgeEntry::SameAs(const KnowledgeEntry* other, bool skipPosition) const {
    if (Perception.subjectHandle != other->Perception.subjectHandle || Level != other->Level) return false;
    // A missing position on either side counts as agreement, so two entries for the same subject
    // and level are the same until both have places that differ by more than kSamePlaceDistance.
    if (!HasPosition() || !other->HasPosition() || skipPosition) return true;
    return DistanceSquared3(Perception.lastPosition.transform.position,
                            other->Perception.lastPosition.transform.position) <=
           kSamePlaceDistance * kSamePlaceDistance;
}

bool KnowledgeEntry::SameSubjectAs(const SharedSubjectRecord* record, bool skipPosition) const {
    if (Perception.subjectHandle != record->subject || Level != record->level) return false;
    if (!HasPosition() || skipPosition) return true;
    return DistanceSquared3(Perception.lastPosition.transform.position,
                            record->position.transform.position) <= kSamePlaceDistance * kSamePlaceDistance;
}

bool KnowledgeEntry::NeedsSharedRecord() const {
    const SharedSubjectRecord* record = IndexedHandleOps::Resolve(IndexKey);
    return record == nullptr || (record->flags & SharedSubjectRecord::kValid) == 0;
}

bool KnowledgeEntry::SameSubjectAndPlace(const PerceptionRecord* record) const {
    // Stricter than SameAs: here a missing position means no match, the other record must carry
    // kPositionUpdated, and a distance of exactly kSamePlaceDistance fails, because the final
    // comparison excludes the limit. Levels are not compared.
    if (Perception.subjectHandle != record->subjectHandle || !HasPosition()) return false;
    if ((record->flags & PerceptionRecord::kPositionUpdated) == 0) return false;
    static ProfileRecord profile{"same place"};
    const uint64_t profileStart = ProfileScope::Begin(&profile);
    const float d2 =
        DistanceSquared3(Perception.lastPosition.transform.position, record->lastPosition.transform.position);
    ProfileScope::End(&profile, profileStart);
    return d2 < kSamePlaceDistance * kSamePlaceDistance;
}

// ---- intake ----

void KnowledgeEntry::ApplyKindB(const TrackedRecordB* d) {
    // Drops records older than the last accepted one; an equal stamp passes.
    if (d->StampTime < LastAccepted) return;
    LogReceived(d);
    // 5 and 2 are the last indices of the hearing and sight stamp arrays, so a relayed record puts
    // the level at the top.
    if ((d->flags & TrackedRecordB::kHeard) != 0) HearLevel = std::max(PrevHearLevel, 5);
    if ((d->flags & TrackedRecordB::kSeen) != 0) SightLevel = std::max(PrevSightLevel, 2);
    if (d->kind != 0) Kind = d->kind;
    if ((d->flags & TrackedRecordB::kForget) != 0) ForgetDeadline = Now() + kForgetDelay;
    if ((d->flags2 & TrackedRecordB::kLevelChanged) != 0) {
        Flags0 |= kF0LevelChanged;
        Flags1 |= kF1PostLevel;
    }
    if ((d->flags & TrackedRecordB::kResync) != 0) Flags0 |= kF0Resync;
    ApplyPosition(d, false);
    UpdateItemKindFromDescriptor(d);
    Character* owner = ResolveOwner();
    Awareness.TakeDescriptor(owner, this, d);
    // Moved before the level checks below: a record whose level is refused has still delivered its
    // position and counts as accepted.
    LastAccepted = Now();
    if (owner != nullptr && (owner->flags & Character::kClassFlag) != 0 && d->targetLevel != 2) return;
    if (!RequestLevel(d->targetLevel, (d->flags & TrackedRecordB::kAllowFromLevel2) != 0)) return;
    if ((Flags2 & kF2Initialised) != 0) SyncRunner();
    // RequestLevel has just set LevelSince to now, so the sender's stamp must be written after it.
    // A resync then synchronises once more, this time with the sender's stamp in place.
    if (d->levelSinceStamp != kInvalidTime) LevelSince = d->levelSinceStamp;
    if ((d->flags & TrackedRecordB::kResync) != 0) SyncRunner();
}

void KnowledgeEntry::ApplyKindC(const TrackedRecordC* d) {
    const GameTime theirs = d->perception.lastPositionStamp;
    const GameTime ours = Perception.lastPositionStamp;
    const bool equalStamps = theirs == ours;
    // The position stamp decides, and the reported stamp breaks ties. With positions at 100 on
    // both sides and reports at 90 there and 80 here, the record is newer; with positions at 99
    // and 100 it is not, whatever the reports say.
    const bool newer =
        theirs > ours || (equalStamps && d->perception.reportedStamp > Perception.reportedStamp);
    const bool switchWanted =
        d->levelStamp > LevelSince && d->targetLevel != Level && KindCAllowsSwitch(Level, d->targetLevel);
    if (d->kind != Kind && d->kind == 12) Kind = 12;
    if (AwarenessState* state = CurrentState()) state->DescriptorArrived(d);
    if (!switchWanted) {
        if (newer) ApplyPosition(d, equalStamps);
        return;
    }
    const GameTime t = Later(d->levelStamp, d->StampTime);
    LogReceived(d);
    CopyPerception(&Perception, d->perception);
    LevelSince = t;
    Kind = d->kind;
    // Knowledge marked as coming from a status record is taken over, but it moves the level just
    // when the target is 2.
    if ((d->perception.valuePresent & 1) != 0 && d->targetLevel != 2) return;
    if (d->targetLevel == Level) return;
    // LevelSince holds the present time while the switch and the runner do their work, then
    // returns to t, the sender's time. Later records are compared with t: after a switch at
    // levelStamp 500 with t at 500, the same record arriving again fails 500 > 500 and switches
    // nothing.
    LevelSince = Now();
    SwitchToLevel(d->targetLevel);
    if ((Flags2 & kF2Initialised) != 0) SyncRunner();
    Flags0 |= kF0LevelChanged;
    Flags1 |= kF1PostLevel;
    LevelSince = t;
}

void KnowledgeEntry::ApplyPosition(const TrackedRecord* d, bool keepStill, std::source_location loc) {
    if (!d->HasData()) return;
    const uint64_t type = d->TypeHash();
    bool reported = false;
    if (!keepStill && (StateTestD() || d->ReportsPosition())) {
        const bool partialSight =
            type == kTrackedRecordETypeHash &&
            (static_cast<const TrackedRecordE*>(d)->modeBits & TrackedRecordE::kPartial) != 0;
        // A record of partial sight gives a reported position just when the entry wants one; other
        // reporting records always do.
        reported = partialSight ? WantsReportedPosition() : true;
    }
    // Logged before anything is written, so the history shows the stamps being replaced.
    LogPosition(Perception.lastPositionStamp, Perception.reportedStamp, reported, loc);
    const GameTime now = Now();
    if (reported) {
        HandleAndTransform place;
        HandleAndTransform::Init(&place);
        GameTime stamp = now;
        // When the record cannot supply a reported position, the previous one stays with its stamp
        // and flag.
        if (d->GetReportedPosition(&place, &stamp)) {
            Perception.reportedPosition.handle = place.handle;
            Transform::CopyConstruct(&Perception.reportedPosition.transform, &place.transform);
            Perception.reportedStamp = stamp;
            Perception.flags |= PerceptionRecord::kReportedFromDescriptor;
        }
    }
    d->GetSourceHandle(&Perception.sourceHandle);
    HandleAndTransform position;
    d->GetPosition(&position);
    // A kind-C record passes on the time its sender had for the place. Stamping it with now would
    // make relayed knowledge look fresh and spoil the comparison in ApplyKindC.
    const GameTime time = type == kTrackedRecordCTypeHash
                              ? static_cast<const TrackedRecordC*>(d)->perception.lastPositionStamp
                              : now;
    SetPosition(position, time);
    if (type == kTrackedRecordDTypeHash) {
        Perception.valuePresent |= 1;
        Flags0 = static_cast<uint8_t>((static_cast<const TrackedRecordD*>(d)->flag & 1) != 0
                                          ? Flags0 | kF0StatusFlag
                                          : Flags0 & ~kF0StatusFlag);
    } else {
        Perception.valuePresent &= static_cast<uint8_t>(~1u);
        Flags0 &= static_cast<uint8_t>(~kF0StatusFlag);
    }
}

void KnowledgeEntry::SetPosition(const HandleAndTransform& position, GameTime time) {
    // Characters (class Y) and kind-6 subjects face from their back point to their front point;
    // a subject without both points keeps its facing.
    const WorldEntity* subject = Perception.subjectHandle.Resolve();
    if (subject != nullptr && (Kind == 6 || IsEntityClassY(subject))) {
        Vec4 front;
        Vec4 back;
        if (NamedPointOf(subject, kFacingPointFront, &front) &&
            NamedPointOf(subject, kFacingPointBack, &back))
            Perception.facing = front - back;
    }
    Perception.lastPosition.handle = position.handle;
    Transform::CopyConstruct(&Perception.lastPosition.transform, &position.transform);
    Perception.lastPositionStamp = time;
    Perception.flags |= PerceptionRecord::kPositionUpdated;
    Flags2 &= static_cast<uint8_t>(~kF2PositionPending);
}

// Replays status, event and sight in that order, each later one just if it is newer than what was
// applied or nothing valid was. With status at 100, hearing at 120 and sight at 110, status is
// applied, the event overwrites it, and sight is skipped. A stored record without data does
// nothing, as ApplyPosition returns at once.
void KnowledgeEntry::ReapplyStoredDescriptors() {
    GameTime t = kInvalidTime;
    if (Awareness.LastStatusEvent.IsSet() && Awareness.LastStatusEvent.StampTime > t) {
        ApplyPosition(&Awareness.LastStatusEvent, false);
        t = Awareness.LastStatusEvent.StampTime;
    }
    if (t < kEarliestValidTime || t < Awareness.HearingStamp(-1)) {
        ApplyPosition(&Awareness.LastEvent, false);
        t = Awareness.LastEvent.StampTime;
    }
    if (t < kEarliestValidTime || t < Awareness.SightStamp(-1)) ApplyPosition(&Awareness.LastSight, false);
}

void KnowledgeEntry::RefreshFromStoredDescriptors() {
    ReapplyStoredDescriptors();
    UpdateItemKindFromDescriptor(&Awareness.LastSight);
    // Comes after the sight record, so where both name an item, the one from the event stands.
    UpdateItemKindFromDescriptor(&Awareness.LastEvent);
    SightLevel = Awareness.LastSightLevel;
    HearLevel = Awareness.HeardRecently(Now()) ? Awareness.MaxHearingClass : 0;
}

bool KnowledgeEntry::AcceptsDescriptor(const TrackedRecord* d) {
    if (d == nullptr) return false;
    if (AwarenessState* state = CurrentState(); state != nullptr && !state->AcceptsDescriptor(d))
        return false;
    const uint64_t type = d->TypeHash();
    if (type == kTrackedRecordDTypeHash) {
        const Character* owner = Character::Cast(Owner.Resolve());
        // Status events at or before the owner's floor are stale: with a floor of 200, an event at
        // 200 is refused and one at 201 passes this test.
        if (owner != nullptr && owner->timedStatus != nullptr &&
            owner->timedStatus->floorStamp >= static_cast<const TrackedRecordD*>(d)->eventStamp)
            return false;
    }
    if (type == kTrackedRecordATypeHash &&
        IsRevealingName(static_cast<const TrackedRecordA*>(d)->eventName) && (StateTestD() || StateTestB()))
        return false;
    return d->HasData();
}

void KnowledgeEntry::SetItemKind(int32_t kind) {
    if (kind == -1) kind = HeldItemKindOf(GetSubjectEntity());
    // Kind 0 is ignored, so the last known item survives the subject being seen with empty hands.
    // An unchanged kind returns before the armed flag is touched, which keeps a flag cleared by an
    // event from coming back.
    if (kind == 0 || kind == Perception.itemKind) return;
    Perception.itemKind = static_cast<uint8_t>(kind);
    if (kind >= 4) Perception.flags |= PerceptionRecord::kArmed;
}

void KnowledgeEntry::UpdateItemKindFromHandleRecord(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    if (entity != nullptr && TracksItemKind()) SetItemKind(HeldItemKindOf(entity));
}

void KnowledgeEntry::UpdateItemKindFromDescriptor(const TrackedRecord* d) {
    if (d == nullptr) return;
    const uint64_t type = d->TypeHash();
    if (type == kTrackedRecordETypeHash)
        return UpdateItemKindFromHandleRecord(static_cast<const TrackedRecordE*>(d)->firstHandle);
    if (type == kTrackedRecordATypeHash) UpdateItemKindFromEvent(static_cast<const TrackedRecordA*>(d));
}

void KnowledgeEntry::UpdateItemKindFromEvent(const TrackedRecordA* d) {
    const WorldEntity* subject = d->secondHandle.Resolve();
    if (subject == nullptr) return;
    if (d->eventArg == 7) {
        SetItemKind(HeldItemKindOf(subject));
        Perception.flags |= PerceptionRecord::kArmed;
    } else if (d->eventArg == 8) {
        SetItemKind(HeldItemKindOf(subject));
        // Has to follow SetItemKind, which raises the flag for kinds of 4 and up: an item of kind
        // 5 is stored and flagged there, then unflagged here. Argument 7 does the opposite and
        // flags even kinds below 4.
        Perception.flags &= ~PerceptionRecord::kArmed;
    }
}

// Returns true just when a switch took place. ApplyKindB relies on this to leave the runner and
// the sender's stamp alone otherwise.
bool KnowledgeEntry::RequestLevel(int32_t level, bool allowFromLevel2, std::source_location loc) {
    if (Level == level) return false;
    LevelSince = Now();
    if (Level == 2 && !allowFromLevel2) return false;
    SwitchToLevel(level, loc);
    return true;
}

void KnowledgeEntry::ApplyCommand(int32_t code, GameTime queuedAt, std::source_location loc) {
    switch (code) {
        case 1:
        case 2: {
            const int32_t level = code == 1 ? 3 : 4;
            if (Level == level) return;
            // Commands are applied some time after being queued. Taking the maximum keeps a late
            // one from moving LevelSince backwards: 300 here and 250 queued leaves 300.
            LevelSince = std::max(LevelSince, queuedAt);
            SwitchToLevel(level, loc);
            SyncRunner();
            return;
        }
        case 3:
            Flags1 |= kF1Command3;
            return;
        case 4:
        case 5:
            // Code 4 writes EventStamps[0] and code 5 EventStamps[1], with the time of queueing
            // rather than of handling.
            EventStamps[code - 4] = queuedAt;
            return;
        case 6:
            CommandStamp = Now();
            return;
        case 7:
            ForgetDeadline = Now() + kForgetDelay;
            return;
        default:
            return;
    }
}

// ---- history hooks ----

void KnowledgeEntry::LogReceived(const TrackedRecord* d) {
    // History is null from Initialise on unless one is attached, so each hook tests it first and
    // costs little without one.
    if (History != nullptr) HistoryLog::AddDescriptor(History, Now(), d);
}

void KnowledgeEntry::LogHead(const TrackedRecord* d) {
    if (History != nullptr) HistoryRecord::FromDescriptor(&History->current, Now(), d);
}

void KnowledgeEntry::LogPosition(GameTime first, GameTime second, bool reported,
                                 const std::source_location& loc) {
    if (History == nullptr) return;
    // The location is handed down from the caller, so the history names the place that asked for
    // the change, not this helper.
    HistoryLog::AddPosition(History, Now(), first, second, reported ? 1 : 0, loc.file_name(),
                            static_cast<int32_t>(loc.line()), loc.function_name());
}

void KnowledgeEntry::LogTransition(uint64_t left, uint64_t entered, const std::source_location& loc) {
    if (History == nullptr) return;
    HistoryLog::AddTransition(History, Now(), left, entered, loc.file_name(),
                              static_cast<int32_t>(loc.line()), loc.function_name());
}
