// What an entry answers about engaging, reacting to and sharing its subject.

#include <cmath>

#include "character/character_fwd.h"
#include "character/class/reaction_settings.h"
#include "character/class/shared_settings.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/actors/subject_gate.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"
#include "knowledge/events/event_post.h"
#include "navigation/timed_status.h"

namespace {

// Decides whether an entry's owner may engage the subject, which reaction it gives, how recently
// it sensed the subject, and whether the entry is dropped or shared. Each answer is a chain of
// early exits over the entry's state tests, stamps and last known position, so the order of the
// tests is part of the result. CanEngage applies the common refusals and then hands over to a rule
// for the current mode, which may ask the other members of the owner's coordinator. kEngageWindow
// is the common measure of "recent" for engaging, reacting and sharing.
constexpr GameTime kEngageWindow = Units(300);
// Subjects whose type records are of this kind are reacted to without the entry's own test.
constexpr uint64_t kReactableKind = 0xabfe23c45dfe3050;
// A tagged entity this near the entry's position keeps the owner from engaging.
constexpr float kTaggedEntityRadius = 2.0f;
// The coordinator test a member's focus on the same subject must pass.
constexpr uint64_t kFocusTestKey = 0x2a0c89412e1d5910;
// A subject this close to straight along the owner's aim or facing is one it already turns to.
constexpr float kFacingConeCos = 0.9f;
constexpr int32_t kAimingTypeCode = 6;

// Each live member of the owner's coordinator, resolved and touched.
template <typename Visit>
bool AnyMember(const Character* owner, Visit visit) {
    const MemberSet* members = CoordinatorQueries::MembersOf(owner);
    if (members == nullptr) return false;
    for (MemberSet::Iterator h = MemberSet::Begin(members); h != MemberSet::End(members); ++h) {
        Character* member = Character::Cast(h->ResolveAndTouch());
        if (member == nullptr || member->IsOutOfAction()) continue;
        // Stops at the first visit that returns true. A visit that returns false throughout sees
        // each live member, which CanEngageInMode1 uses to collect several facts in one pass.
        if (visit(member)) return true;
    }
    return false;
}

// A pair head that an event names with argument 7 is let be while its pair is neither alerted
// nor holds a place to go to.
bool IsIdlePairHead(WorldEntity* subject) {
    const CharacterVariantA* head = CharacterVariantA::CastAny(subject);
    if (head == nullptr) return false;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    // Held until the function returns, so the group's fields are read under the same lock as the
    // search that found it.
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    // FindGroupOf must come first: group is null until it succeeds, and the later operands
    // dereference it.
    return CharacterGroupRegistry::FindGroupOf(registry, head, CharacterGroup::kPairKind, &group) &&
           group->alerted == 0 && !LocationRef::IsValid(group->targetLocation);
}

// The owner itself when it heads a pair, else the first pair head among its pair's members.
CharacterVariantA* FindLeader(Character* owner) {
    // An owner that is itself a head is returned before the registry lock is taken.
    if (CharacterVariantA* self = CharacterVariantA::CastAny(owner)) return self;
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    RwSharedHold hold(&registry->lock);
    CharacterGroup* group = nullptr;
    if (!CharacterGroupRegistry::FindGroupOf(registry, owner, CharacterGroup::kPairKind, &group))
        return nullptr;
    CharacterVariantA* leader = nullptr;
    CharacterGroup::AnyMember(group, [&](const GroupMember& member) {
        // leader is overwritten for each member visited, so it stays null when no member casts to
        // a head.
        leader = CharacterVariantA::CastAny(member.character.Resolve());
        return leader != nullptr;
    });
    return leader;
}

}  // namespace

bool KnowledgeEntry::CanEngage() {
    Character* owner = ResolveOwner();
    if (owner == nullptr || !IsThreat() || !HasPosition()) return false;
    // Meaningful only because HasPosition was tested above; the mode rules reached from here rely
    // on that same test.
    const Vec4 position = Perception.lastPosition.transform.position;
    // CharacterVariantE owners are exempt from the tagged entity test.
    if (CharacterVariantE::CastAny(owner) == nullptr &&
        Character::IsTrackedTaggedEntityNearPoint(owner, position, kTaggedEntityRadius))
        return false;
    WorldEntity* subject = GetSubjectEntity();
    // A subject that no longer resolves is not refused here; the entry can still be judged by its
    // last known position.
    if (subject != nullptr && SubjectGate::IsBlocked(subject)) return false;
    // For a guarded entry a CharacterVariantA owner is refused outright, while others need
    // MayEngageGuarded.
    if (IsGuarded() && (CharacterVariantA::CastAny(owner) != nullptr || !owner->MayEngageGuarded()))
        return false;
    // An owner whose active timed status is linked to this very subject holds back while its
    // partner resolves but has no secondary record. With no partner, or a partner that has such a
    // record, the checks go on.
    if (const CharacterVariantA* a = CharacterVariantA::CastAny(owner)) {
        const TimedStatus* status = a->timedStatus;
        if (status != nullptr && TimedStatus::IsActive(status) &&
            status->linked == Perception.subjectHandle) {
            const Character* partner = Character::Cast(a->partner.Resolve());
            if (partner != nullptr && Character::GetSecondaryKnowledgeRecord(partner) == nullptr)
                return false;
        }
    }
    if (EventArg == 7 && IsIdlePairHead(subject)) return false;
    // Mode 1 does not ask MayEngage. Modes 2 and 3 differ in one point: in mode 3 a class Y
    // subject needs no support. Other modes refuse.
    switch (GetMode()) {
        case 1:
            return CanEngageInMode1(owner, subject);
        case 3:
            if (!MayEngage()) return false;
            if (IsEntityClassY(subject)) return true;
            return CanEngageWithSupport(owner);
        case 2:
            if (!MayEngage()) return false;
            return CanEngageWithSupport(owner);
        default:
            return false;
    }
}

bool KnowledgeEntry::CanEngageInMode1(Character* owner, WorldEntity* subject) {
    const Character* c = Character::Cast(subject);
    const KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(owner);
    const bool sameAsSecondary =
        secondary != nullptr && SameAs(static_cast<const KnowledgeEntry*>(secondary), false);
    const Vec4 position = Perception.lastPosition.transform.position;
    // These cases are settled by the gate and the navigation test alone, with no look at stamps or
    // members. The last one needs a busy character that is also the subject of the owner's
    // secondary record.
    if (StateTestB() || (EventArg == 7 && CharacterVariantA::CastAny(subject) != nullptr) ||
        (StateTestD() && c != nullptr && c->IsBusy() && sameAsSecondary))
        return SubjectGate::Passes(subject) && Character::NavTestPoint(owner, position, 0);
    if (!StateTestF() || !SubjectGate::Passes(subject)) return false;
    // Keeps this value when the subject is not a character, and the comparisons below then run on
    // it.
    GameTime t = kInvalidTime;
    if (c != nullptr) c->GetOwnStamp(&t);
    if (const EventPost* post = Character::GetRegistryEntry(owner)) {
        const GameTime s1 = post->stamp;
        const GameTime s2 = post->secondStamp;
        // With both stamps valid, t must have reached the second; with just the first valid, t
        // must lie before it. Taking 100 and 200 as valid stamps, t = 150 is refused and t = 200
        // passes; without the second, t = 99 passes and t = 100 is refused. An invalid first stamp
        // skips both tests.
        if (s1 > kEarliestValidTime) {
            if (s2 > kEarliestValidTime && t < s2) return false;
            if (s2 <= kEarliestValidTime && t >= s1) return false;
        }
    }
    // While holding, the kind alone decides; neither age nor members are considered.
    if (IsHolding()) return Kind == 12;
    const GameTime now = NowOf(owner);
    // A CharacterVariantE owner needs no help from members, just a subject stamp inside the
    // window.
    if (CharacterVariantE::CastAny(owner) != nullptr) return now - t < kEngageWindow;
    bool known = false;
    bool focused = false;
    bool near = false;
    // The three flags may come from different members: one can know the subject while another is
    // the one near its position. That is why the visit returns false even after setting a flag.
    AnyMember(owner, [&](Character* member) {
        KnowledgeEntryBase* a = member->knowledge != nullptr ? member->knowledge->FindByKey(Key) : nullptr;
        if (a != nullptr && !known) {
            GameTime since;
            GameTime newest;
            // Either a short time since or a recent newest stamp will do. Once one member
            // qualifies, the others are no longer asked.
            known =
                *a->TimeSince(&since) < kEngageWindow || now - *a->GetNewestStamp(&newest) < kEngageWindow;
        }
        if (a != nullptr && Character::GetSecondaryKnowledgeRecord(member) == a &&
            CoordinatorQueries::TestMember(owner, member, kFocusTestKey))
            focused = true;
        float distance = 0.0f;
        // Uses the navigation distance, so a member for which none can be found does not count as
        // near.
        if (member->NavTryDistanceTo(position, &distance) &&
            distance <= GetSharedSettingsRecord()->supportDistance)
            near = true;
        return false;
    });
    return (known || focused) && near;
}

bool KnowledgeEntry::CanEngageWithSupport(Character* owner) {
    if (!StateTestD()) return false;
    GameTime newest;
    // The owner's own recent stamp is enough. Otherwise one live member must have the same subject
    // as its secondary record and be allowed to engage guarded ones.
    if (NowOf(owner) - *GetNewestStamp(&newest) < kEngageWindow) return true;
    return AnyMember(owner, [&](Character* member) {
        const KnowledgeEntryBase* e = Character::GetSecondaryKnowledgeRecord(member);
        return e != nullptr && static_cast<const KnowledgeEntry*>(e)->SameAs(this, false) &&
               member->MayEngageGuarded();
    });
}

// Returns -1 for no reaction, otherwise a category. The tests up to the alert check can only
// refuse.
int32_t KnowledgeEntry::ReactionCategory() {
    const GameTime now = Now();
    if (GetMode() == 1 || now < ForgetDeadline || KnowledgeSwitches::noReaction != 0) return -1;
    WorldEntity* subject = GetSubjectEntity();
    // State G passes by itself, even with a null subject, so the code below has to cope with null.
    if (!StateTestG() &&
        (subject == nullptr || !KnowledgeClasses::IsKindOf(subject->typeRecord, kReactableKind)))
        return -1;
    if (subject != nullptr && SubjectGate::IsBlocked(subject)) return -1;
    Character* owner = ResolveOwner();
    if (owner == nullptr || NowOf(owner) < owner->reactionHoldOff) return -1;
    const ReactionSettings* settings = owner->reactionSettings;
    if (IsReactionBlocked()) return -1;
    if (IsSubjectInFacingCone(owner, subject)) return -1;
    if (IsLeaderLinkedToSubject(owner)) return -1;
    // Comes before the awareness state is asked: an owner alerted within the window gets 2 for an
    // entry lacking state D, and the crowding test is skipped.
    if (NowOf(owner) - owner->lastAlertStamp < kEngageWindow && !StateTestD()) return 2;
    AwarenessState* state = CurrentState();
    const int32_t r = state != nullptr ? state->GetReactionCategory(settings) : -1;
    if (r == -1) return -1;
    // Crowding is judged last, and only for an entry with a position and an owner with settings.
    if (HasPosition() && settings != nullptr && IsCrowdedOut(owner, settings->crowdingDistance)) return -1;
    return r;
}

bool KnowledgeEntry::IsSubjectInFacingCone(const Character* owner, const WorldEntity* subject) const {
    if (subject == nullptr || !IsEntityClassP(subject)) return false;
    if (owner->typeRef.typeRecord == nullptr || owner->typeRef.typeRecord->typeCode != kAimingTypeCode)
        return false;
    const CurrentTargetRecord* target = owner->GetCurrentTargetRecord();
    if (target == nullptr || target->flags != 0) return false;
    HandleAndTransform known;
    // The remembered position is preferred; the subject's actual one serves only when the entry
    // has none.
    const Vec4 p = HasPosition() ? GetPosition(&known)->transform.position : subject->transform.position;
    // Compared unnormalised, so a subject at the owner's own position has no direction and no cone.
    const Vec4 offset = p - owner->transform.position;
    const float reach = kFacingConeCos * Length3(offset);
    // For a unit direction the dot product is the offset's length times the cosine, so this asks
    // for a cosine above 0.9, or less than about 26 degrees off. With an offset of length 10,
    // reach is 9 and either direction must give more than 9.
    return Dot3(offset, target->aimDirection) > reach ||
           Dot3(offset, Transform::Forward(&owner->transform)) > reach;
}

bool KnowledgeEntry::IsLeaderLinkedToSubject(Character* owner) const {
    const CharacterVariantA* leader = FindLeader(owner);
    if (leader == nullptr || leader->IsOutOfAction() || leader->timedStatus == nullptr) return false;
    const TimedStatus* status = leader->timedStatus;
    // The handle must be live as well as equal, so a link to a subject that is gone no longer
    // holds back the reaction.
    return (status->flags & TimedStatus::kLinked) != 0 && status->linked == Perception.subjectHandle &&
           status->linked.IsLive();
}

bool KnowledgeEntry::IsCrowdedOut(Character* owner, float crowdingDistance) const {
    if (owner->knowledge == nullptr) return false;
    const PointerList64* relevant = owner->knowledge->GetRelevantEntries();
    const Vec4 position = Perception.lastPosition.transform.position;
    // Squared once so the loop can compare squared distances: a crowding distance of 3 gives a
    // limit of 9, and an entry exactly 3 away does not crowd.
    const float limit = crowdingDistance * crowdingDistance;
    for (int32_t i = 0; i < PointerList64::Count(relevant); ++i) {
        const auto* e = static_cast<const KnowledgeEntryBase*>(PointerList64::At(relevant, i));
        // Skipping this entry is essential, as its distance to itself is zero and it would crowd
        // itself out. Of the others, only those with a position and in state D or B count.
        if (e == this || !e->HasPosition() || !(e->StateTestD() || e->StateTestB())) continue;
        HandleAndTransform other;
        if (DistanceSquared3(e->GetPosition(&other)->transform.position, position) < limit) return true;
    }
    return false;
}

int32_t KnowledgeEntry::RecentLevelWithin() {
    if (!StateTestD()) return -1;
    const GameTime now = Now();
    if (now < ForgetDeadline) return -1;
    const Character* owner = ResolveOwner();
    if (owner == nullptr || owner->reactionSettings == nullptr) return -1;
    // The setting is scaled to clock units, and the cast drops any fraction of a unit.
    const GameTime window = static_cast<GameTime>(owner->reactionSettings->levelWindow * kSecondsToClock);
    // The owner's last level stamp silences the answer for one full window, whichever entry is
    // asking.
    if (now - owner->lastLevelStamp < window) return -1;
    // Runs from the highest level down, so level 2 wins over level 0 when both are recent. A stamp
    // exactly one window old still counts.
    for (int32_t n = 2; n >= 0; --n) {
        if (now - SightLevelStamps[n] <= window) return n;
    }
    return -1;
}

int32_t KnowledgeEntry::HighestHearingWithin(GameTime duration) const {
    const GameTime now = Now();
    // Slot 0 is not examined, since 0 is the answer for nothing recent. At time 1000 with a
    // duration of 100, stamps of 950 for level 3 and 990 for level 1 give 3: the higher level
    // wins, not the newer one. A stamp exactly 100 old is too old.
    for (int32_t n = 5; n >= 1; --n) {
        if (now - HearLevelStamps[n] < duration) return n;
    }
    return 0;
}

// Gives 1 for allied teams, and 3 or 2 by the second team test. Kinds 5 and 9 and a missing
// subject or owner also give 3, so 3 does not prove that two teams were compared.
int32_t KnowledgeEntry::RelationToOwner() const {
    if (Kind == 5 || Kind == 9) return 3;
    const WorldEntity* owner = Owner.ResolveAndTouch();
    if (GetSubjectEntity() == nullptr || owner == nullptr) return 3;
    uint8_t team = 0;
    GetSubjectTeam(&team);
    if (TeamRelations::AreAllied(team, owner->team)) return 1;
    return TeamRelations::Test(team, owner->team) ? 3 : 2;
}

bool KnowledgeEntry::ShouldRemove() {
    if ((Flags1 & kF1Command3) != 0) return true;
    const GameTime now = Now();
    // Precedes the holding test, so holding cannot keep an entry whose subject is gone once
    // ReactDeadline has passed. An unset handle does not count as gone and falls through.
    if (Perception.subjectHandle.IsSet() && !Perception.subjectHandle.IsLive()) return ReactDeadline < now;
    if (IsHolding()) return false;
    WorldEntity* subject = GetSubjectEntity();
    // Past the deadline in state F, an entry outside mode 1 goes. In mode 1 a recently mounted
    // subject keeps it at once, ahead of the gate and the later tests; kinds 7 and 8 get past this
    // block only at level 3.
    if (StateTestF() && ReactDeadline < now) {
        if (GetMode() != 1) return true;
        if (SubjectGate::IsMountedRecently(subject)) return false;
        if (!SubjectGate::Passes(subject)) return true;
        if ((Kind == 7 || Kind == 8) && Level != 3) return true;
    }
    const Character* owner = ResolveOwner();
    // Final for a handed-over subject: the entry stays only if its owner resolves and accepts the
    // handover, and the awareness state is not asked.
    if (SubjectGate::IsHandedOver(subject)) return owner == nullptr || !owner->AcceptsHandover();
    AwarenessState* state = CurrentState();
    return state != nullptr && state->RemovalTest();
}

bool KnowledgeEntryA::ShouldRemove() {
    const Character* owner = ResolveOwner();
    const KnowledgeEntryBase* p = owner != nullptr ? Character::GetPrimaryKnowledgeRecord(owner) : nullptr;
    // Another primary record in state D or B pushes this entry out at level 4, or at level 2
    // unless the subject is class Y. Excluding this entry keeps the primary record from displacing
    // itself; everything else follows the base rules.
    if (p != nullptr && p != this && (p->StateTestD() || p->StateTestB())) {
        if (Level == 4) return true;
        if (Level == 2 && !IsEntityClassY(Perception.subjectHandle.Resolve())) return true;
    }
    return KnowledgeEntry::ShouldRemove();
}

bool KnowledgeEntry::CanShareWith(const EntityHandle& h) {
    GameTime newest;
    // Among the refusals is the subject itself, which is not told about its own entry.
    if (*GetNewestStamp(&newest) <= kEarliestValidTime || !HasPosition() || h == Perception.subjectHandle ||
        Runner.HasPendingSwitch() || StateTestJ(0) || !StateTestI())
        return false;
    CharacterVariantE* o = CharacterVariantE::CastAny(h.Resolve());
    if (o == nullptr) return false;
    // What the receiver already holds on this subject; null means it holds nothing, which does not
    // refuse the share.
    const KnowledgeEntryBase* a =
        o->knowledge != nullptr ? ActorKnowledge::FindNewestByHandle(o->knowledge, Perception.subjectHandle)
                                : nullptr;
    // A share must not replace better knowledge, and level 2 ranks above 3, which ranks above 1. A
    // level 3 entry is refused to a receiver at level 2, but a level 1 entry to one at 2 or 3.
    // Level 2 is not compared; it must instead be recent, unless the subject is class Y.
    switch (Level) {
        case 1:
            if (a != nullptr && (a->Level == 2 || a->Level == 3)) return false;
            break;
        case 2: {
            GameTime since;
            if (!IsEntityClassY(Perception.subjectHandle.Resolve()) && *TimeSince(&since) > kEngageWindow)
                return false;
            break;
        }
        case 3:
            if (a != nullptr && a->Level == 2) return false;
            break;
        default:
            return false;
    }
    if (Kind == 5) return false;
    const Vec4 position = Perception.lastPosition.transform.position;
    const VariantRequiredEntry* rB = CharacterVariantE::GetRequiredEntry(o);
    // Being near the subject's last position is enough, whatever the distance to the owner.
    if (Distance3(o->transform.position, position) < rB->shareRadius) return true;
    CharacterVariantE* self = CharacterVariantE::CastAny(Owner.ResolveAndTouch());
    if (self == nullptr) return false;
    const VariantRequiredEntry* rA = CharacterVariantE::GetRequiredEntry(self);
    // The smaller contact radius rules, so both must be within reach of each other: radii of 10
    // and 6 require less than 6.
    return Distance3(o->transform.position, self->transform.position) <
           std::fmin(rA->contactRadius, rB->contactRadius);
}
