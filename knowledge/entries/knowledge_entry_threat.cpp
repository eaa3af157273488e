// What an entry answers about its subject as a threat and about seeing it.

#include "character/character_fwd.h"
#include "character/class/shared_settings.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "knowledge/character_reads.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_time.h"
#include "world/entity_events.h"

namespace {

// Bit 1 of an entity's flag byte: the class flag, a subject actor never reacted to.
constexpr uint8_t kClassFlag = 1u << 1;
constexpr GameTime kRecentWindow = Units(300);
// A kind-12 entry stays 12 within this share of the engage range.
constexpr float kEngageRangeScale = 1.0f;

// Accepts null and answers false for it, so callers can pass the result of a cast or lookup
// directly.
bool CarriesClassFlag(const WorldEntity* entity) {
    return entity != nullptr && (entity->flags & kClassFlag) != 0;
}

}  // namespace

// Each test can only refuse. The deadline counts only while StateTestF holds, and an entry without
// a state skips ReactTest instead of failing it. Variant B subjects are refused outright, variant
// A ones only when they carry the class flag.
bool KnowledgeEntry::MayReact() {
    if (!HasPosition()) return false;
    if (StateTestF() && ReactDeadline < Now()) return false;
    const AwarenessState* state = CurrentState();
    if (state != nullptr && !state->ReactTest()) return false;
    WorldEntity* subject = GetSubjectEntity();
    if (CharacterVariantB::CastAny(subject) != nullptr) return false;
    if (CharacterVariantA::CastAny(subject) != nullptr && CarriesClassFlag(subject)) return false;
    return GetMode() != 1;
}

// Here the deadline is a time to wait for: the answer stays false until it is reached, whereas
// MayReact refuses once it has passed. A variant D owner also needs the deadline to have been set.
bool KnowledgeEntry::ReactGated(const WorldEntity* p) const {
    WorldEntity* owner = Owner.Resolve();
    if (CharacterVariantD::CastAny(owner) != nullptr && ReactDeadline <= kEarliestValidTime) return false;
    if (Now() < ReactDeadline) return false;
    return p != nullptr && p->IsOutOfAction();
}

Character* KnowledgeEntry::SubjectActor() const {
    return Character::Cast(GetSubjectEntity());
}

bool KnowledgeEntry::IsThreat() {
    WorldEntity* subject = GetSubjectEntity();
    if (CharacterVariantB::CastAny(subject) != nullptr) return false;
    Character* actor = SubjectActor();
    if (CarriesClassFlag(actor)) return false;
    const AwarenessState* state = CurrentState();
    if (state == nullptr) return false;
    if (const int32_t level = state->GetLevel(); level == 0 || level == 4) return false;
    // A stand-in owner never takes the live subject it stands in for, while that link holds.
    if (const CharacterVariantA* standIn = CharacterVariantA::CastAny(ResolveOwner());
        standIn != nullptr && CharacterGroupRegistry::IsVariantALinkedAlive(
                                  GetCharacterGroupRegistry(), Perception.subjectHandle, standIn))
        return false;
    switch (GetMode()) {
        case 2:
        case 3:
            return MayEngage();
        case 1: {
            Character* owner = ResolveOwner();
            if (owner == nullptr || CharacterVariantE::CastAny(owner) != nullptr) return false;
            // In mode 1 StateTestB is enough by itself. Both remaining routes need StateTestD and
            // a character subject: either the subject is busy and this entry matches the owner's
            // secondary one, or StateTestF holds too.
            if (StateTestB()) return true;
            const KnowledgeEntryBase* secondary = Character::GetSecondaryKnowledgeRecord(owner);
            if (StateTestD() && actor != nullptr && actor->IsBusy() && secondary != nullptr &&
                SameAs(static_cast<const KnowledgeEntry*>(secondary), false))
                return true;
            return StateTestF() && actor != nullptr && StateTestD();
        }
        default:
            return false;
    }
}

void KnowledgeEntry::PostUpdate() {
    const int32_t oldKind = Kind;
    int32_t kind = Kind;
    // The kind is derived again only while the handle is live or no kind was set. Otherwise the
    // old kind is kept, so losing the subject does not erase what it was.
    if (Perception.subjectHandle.IsLive() || Kind == 0) kind = DeriveKindFromHandle(Perception.subjectHandle);
    bool keep = false;
    const AwarenessState* state = CurrentState();
    const int32_t stateLevel = state != nullptr ? state->GetLevel() : 0;
    if (oldKind == 7 || oldKind == 8) {
        if (stateLevel <= 1) kind = 1;
        // An alarmed entry, or one that ignores distance, skips the stimulus step below, so a
        // recent stimulus cannot change its kind.
        keep = IsAlarmed() || IgnoresDistance();
    } else if (oldKind == 12) {
        const float limit = GetSharedSettingsRecord()->engageRange * kEngageRangeScale;
        // Overrides the derived kind, so 12 lasts while the entry is alarmed and in range;
        // otherwise the derived kind stands.
        if (IsAlarmed() && GetRange() <= limit) kind = 12;
    }
    // Judged by the kind held before this call. An entry that a stimulus turned into 4 or 5
    // therefore does not come through here next time, while 2 and 3 do.
    const bool kindOfStimulus = oldKind <= 3 || oldKind == 7 || oldKind == 8;
    if (kindOfStimulus && !keep) {
        if (RecentStimulus(2, kRecentWindow)) {
            switch (EventArg) {
                case 13:
                    kind = 2;
                    break;
                case 1:
                    kind = 4;
                    break;
                case 14:
                    kind = 5;
                    break;
                case 7:
                    kind = 3;
                    break;
                default:
                    break;
            }
        } else if (oldKind == 3 || oldKind == 2) {
            // Without a recent stimulus, kinds 2 and 3 hold against the derived kind: an old 2
            // with a derived 7 stays 2.
            kind = oldKind;
        }
    }
    Kind = kind;

    const Character* owner = Character::Cast(Owner.ResolveAndTouch());
    const bool reports = GetMode() == 3 && owner != nullptr && !CarriesClassFlag(owner);
    const int32_t level = AwarenessStates::LevelOfRunner(&Runner);
    if (level != Level && reports) PostEntityEvent(kLevelChangedEvent, Owner, TypedValue::MakeInt(level));
    // Stored even when nothing is reported, so a change made while reporting is off is not
    // announced later. The value caches below follow the same rule.
    Level = level;
    const float first = GetValueA(0.0f);
    const float second = GetValueB(0.0f);
    // Posts only on the step up from exactly zero: 0 to 0.4 posts, 0.4 to 0.7 does not. The caches
    // must be written after both tests, or the step would never be seen.
    if (reports && ValueCaches[0] == 0.0f && first > 0.0f)
        PostEntityEvent(kFirstValueEvent, Owner, TypedValue::MakeFloat(first));
    if (reports && ValueCaches[1] == 0.0f && second > 0.0f)
        PostEntityEvent(kSecondValueEvent, Owner, TypedValue::MakeFloat(second));
    ValueCaches[0] = first;
    ValueCaches[1] = second;
    OwnerWatchRecord::Update(&OwnerWatch, this);
    Flags0 &= static_cast<uint8_t>(~kF0LevelChanged);
}

// The pending-change flag is cleared even when the key is the same. The owner is notified only
// when one valid key replaces another, and before the assignment, while IndexKey still holds the
// old one.
void KnowledgeEntry::SetIndexKey(const IndexedHandle& key) {
    Flags2 &= static_cast<uint8_t>(~kF2KeyChange);
    if (key == IndexKey) return;
    if (IndexKey.IsValid() && key.IsValid()) {
        if (Character* owner = ResolveOwner()) Character::NotifyIndexKeyReplaced(owner, IndexKey, key);
    }
    IndexKey = key;
}

void KnowledgeEntry::SetConditionHeld(bool on) {
    if (!on) {
        ConditionSince = kInvalidTime;
        return;
    }
    // Keeps the first start time, so repeated calls with `on` do not restart it; only a call with
    // false does.
    if (ConditionSince <= kEarliestValidTime) ConditionSince = Now();
}

// True only once a refresh has happened at or after the start: held since 100, it is false with
// LastRefresh 90 and true with 120.
bool KnowledgeEntry::IsConditionHeld() const {
    return ConditionSince > kEarliestValidTime && ConditionSince <= LastRefresh;
}
