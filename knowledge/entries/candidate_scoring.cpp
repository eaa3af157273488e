/*
 * Rates known subjects as targets for a character and turns the ratings into costs, where lower is
 * better. ScoreCandidate first runs gates, which may return kScoreTop or kScoreReject at once, and
 * then sums weighted terms into s. ScoreCandidateList calls it for each key that passes its own
 * filters and writes kScoreTop less the score. Gate order matters, since an earlier gate decides
 * before later ones are reached.
 */
#include "knowledge/entries/candidate_scoring.h"

#include <algorithm>
#include <cmath>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/fixed_string.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/entity_classes.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/entries/knowledge_time.h"
#include "targeting/look/target_selection_record.h"

namespace {

// Below this squared length a direction counts as none.
constexpr float kDirectionEpsilon = 1.0e-6f;
constexpr float kDegreesPerRadian = 57.29578f;
// A subject still counts as having just acted on the owner this soon after a recent kind-2
// contact, and a close subject as recent this soon after its newest stamp.
constexpr GameTime kRecentContact = GameTime{600} << 32;
constexpr float kTargetsOwnerRange = 30.0f;

// A null reasons turns reporting off, which is how the list form calls the scorer. The two extra
// arguments are doubles, so a format may use at most two floating-point fields; formats with fewer
// leave the rest unread.
void Reason(FixedString* reasons, const char* format, double a = 0.0, double b = 0.0) {
    if (reasons == nullptr) return;
    reasons->AppendFormat("  ");
    reasons->AppendFormat(format, a, b);
    reasons->AppendFormat("\n");
}

float Clamp01(float x) {
    return std::clamp(x, 0.0f, 1.0f);
}

// 1 / (a - b), or 0 when they are equal.
float InverseSpan(float a, float b) {
    // Returning 0 for equal bounds makes the scaled term 0 instead of dividing by zero, so a band
    // of no width adds no score.
    return a - b != 0.0f ? 1.0f / (a - b) : 0.0f;
}

GameTime Since(GameTime now, GameTime stamp) {
    return now - stamp;
}

// The owner knows the player, confirmed.
bool KnowsPlayerConfirmed(const Character* character) {
    const WorldEntity* player = GetPlayerCharacter();
    if (character == nullptr || character->knowledge == nullptr || player == nullptr) return false;
    const KnowledgeEntryBase* entry =
        ActorKnowledge::FindNewestByHandle(character->knowledge, player->GetHandle());
    return entry != nullptr && entry->IsValid() && entry->StateTestD();
}

}  // namespace

// The set is built once on first use and lives until the program ends, so callers may keep the
// pointer. Fields not named here are zero from p{}: their bonuses add nothing and the reject and
// require gates stay off.
const TargetScoringParams* TargetScoringParams::Standard() {
    static const TargetScoringParams params = [] {
        TargetScoringParams p{};
        p.NearDistance = 5.0f;
        p.FarDistance = 40.0f;
        p.DistanceWeight = 1.0f;
        p.RecentTime = 1.0f;
        p.StaleTime = 10.0f;
        p.RecencyWeight = 1.0f;
        p.EngagementBonus = 0.5f;
        p.AlertBonus = 0.25f;
        p.ChoiceKeyBonus = 0.5f;
        p.TargetsOwnerBonus = 0.5f;
        p.MaxElevation = 80.0f;
        return p;
    }();
    return &params;
}

// A null entry or params, or an owner that doesn't resolve, is rejected. The selection must not be
// null, while reasons may be. Past the gates the result is a plain sum, which can be negative.
float ScoreCandidate(const TargetSelectionRecord* selection, KnowledgeEntryBase* entry,
                     const TargetScoringParams* params, FixedString* reasons) {
    Character* owner = Character::Cast(selection->Owner.Resolve());
    if (owner == nullptr || entry == nullptr || params == nullptr) return kScoreReject;
    WorldEntity* subject = entry->GetSubjectEntity();
    Character* subjectCharacter = Character::Cast(subject);
    const GameTime now = NowOf(owner);

    HandleAndTransform place;
    entry->GetPosition(&place);
    const Vec4 d = place.transform.position - owner->transform.position;
    const float dist2 = Dot3(d, d);
    const float dist = std::sqrt(dist2);
    // A subject at the owner's own position gets a zero direction, which avoids dividing by a zero
    // length and gives an elevation of 0.
    const Vec4 dir = dist2 > kDirectionEpsilon ? d * (1.0f / dist) : Vec4{};

    // Gates.
    if (const WorldEntity* locked = selection->LockedTarget.Resolve()) {
        if (locked == subject && !entry->StateTestF()) {
            Reason(reasons, "locked target");
            return kScoreTop;
        }
        const KnowledgeEntryBase* other =
            ActorKnowledge::FindNewestByHandle(owner->knowledge, selection->LockedTarget);
        if (other != nullptr && !other->StateTestF()) {
            Reason(reasons, "another target is locked");
            return kScoreReject;
        }
    }
    if (CharacterVariantA::Cast(owner) != nullptr && entry->Kind == 2) {
        GameTime stamp;
        entry->GetStampE(&stamp, -1);
        if (Since(now, stamp) < kRecentContact) {
            Reason(reasons, "recent kind-2 contact");
            return kScoreTop;
        }
    }
    // dir has length 1, so the arcsine of its y is the angle above the owner: an offset of (3, 4,
    // 0) gives y = 0.8 and about 53 degrees. The clamp stops a rounding excess over 1 from giving
    // NaN. Subjects below the owner give negative angles.
    const float elevation = std::asin(std::clamp(dir.y, -1.0f, 1.0f)) * kDegreesPerRadian;
    if (elevation > params->MaxElevation) {
        Reason(reasons, "above the highest elevation %.1f", params->MaxElevation);
        return kScoreReject;
    }
    if (CharacterVariantD::Cast(subject) != nullptr && subjectCharacter->IsBusy()) {
        Reason(reasons, "subject busy");
        return kScoreReject;
    }
    // No subject here belongs to a slot group: without one, a group is only demanded by the
    // two strict gates.
    const bool subjectFlagged =
        subjectCharacter != nullptr && (subjectCharacter->flags & Character::kClassFlag) != 0;
    if ((params->RequireGroup != 0 || params->RejectWithoutGroupStrict != 0) && !subjectFlagged) {
        Reason(reasons, params->RequireGroup != 0 ? "no group, required" : "no group");
        return kScoreReject;
    }
    const bool playerOwn = KnowsPlayerConfirmed(owner);
    const bool playerSub = KnowsPlayerConfirmed(subjectCharacter);
    if (subjectFlagged) {
        const bool hold = false;  // no subject keeps an encounter allowance yet
        if (CharacterVariantA::Cast(owner) != nullptr) {
            if (entry->StateTestD() || !hold) {
                Reason(reasons, "flagged subject, variant-A owner");
                return kScoreReject;
            }
        } else if (params->RejectFlaggedSubjects != 0) {
            Reason(reasons, "flagged subject");
            return kScoreReject;
        } else if (params->RequireGroup != 0 && params->RejectWithoutGroupStrict == 0) {
            Reason(reasons, "no group, required");
            return kScoreReject;
        }
    }
    if (subject != nullptr && subject->IsOutOfAction()) {
        Reason(reasons, "subject out of action");
        return kScoreReject;
    }

    // Terms.
    float s = 0.0f;
    // Full value at NearDistance or closer, none at FarDistance or beyond: with 5 and 40, a
    // subject at 12 gives (40 - 12) / 35 = 0.8.
    const float x =
        Clamp01((params->FarDistance - dist) * InverseSpan(params->FarDistance, params->NearDistance));
    if (x * params->DistanceWeight != 0.0f) {
        s += x * params->DistanceWeight;
        Reason(reasons, "distance %.2f (%.2f)", x * params->DistanceWeight, x);
    }
    GameTime stampD = 0;
    const GameTime c = subjectCharacter != nullptr ? Since(now, *entry->StampD(&stampD, -1)) : 0;
    GameTime stampE = 0;
    const GameTime sinceE = Since(now, *entry->GetStampE(&stampE, -1));
    // The fresher of the two stamps counts. With RecentTime 1 and StaleTime 10, an age of 4 s
    // gives 6 / 9, about 0.67.
    const float t = static_cast<float>(TimeToSeconds(std::min(sinceE, c)));
    const float y = Clamp01((params->StaleTime - t) * InverseSpan(params->StaleTime, params->RecentTime));
    if (y * params->RecencyWeight != 0.0f) {
        s += y * params->RecencyWeight;
        Reason(reasons, "recency %.2f (%.2f)", y * params->RecencyWeight, y);
    }
    if (playerSub && params->SubjectEngagesPlayerBonus != 0.0f) {
        s += params->SubjectEngagesPlayerBonus;
        Reason(reasons, "subject engages the player %.2f", params->SubjectEngagesPlayerBonus);
    }
    (void)playerOwn;
    if (entry->IsAlarmed() || owner->IsBusy()) {
        s += params->AlertBonus;
        Reason(reasons, "alert %.2f", params->AlertBonus);
    } else if (static_cast<float>(TimeToSeconds(c)) > params->QuietWindow) {
        s += params->QuietBonus;
        Reason(reasons, "quiet %.2f", params->QuietBonus);
    }
    if (entry->IsMarked()) {
        s += params->EntryMarkBonus;
        Reason(reasons, "marked %.2f", params->EntryMarkBonus);
    }
    if (subjectCharacter != nullptr && subjectCharacter->IsBusy()) {
        s += params->BusySubjectBonus;
        Reason(reasons, "busy subject %.2f", params->BusySubjectBonus);
    }
    if (entry->OwnerTestA(owner, kTargetsOwnerRange)) {
        s += params->TargetsOwnerBonus;
        Reason(reasons, "targets the owner %.2f", params->TargetsOwnerBonus);
    }
    // The validity test keeps an unset choice from matching an entry whose key is equally invalid.
    if (entry->GetIndexKey() == selection->ChoiceKey && selection->ChoiceKey.IsValid()) {
        s += params->ChoiceKeyBonus;
        Reason(reasons, "present choice %.2f", params->ChoiceKeyBonus);
    }
    if (entry->StateTestB()) {
        s += params->EngagementBonus;
        Reason(reasons, "engaged %.2f", params->EngagementBonus);
    }
    // This adds the same weight as the engaged term, so an entry in both states gains it twice:
    // 0.5 + 0.5 with the standard set.
    if (entry->StateTestC()) {
        s += params->EngagementBonus;
        Reason(reasons, "active %.2f", params->EngagementBonus);
    }
    GameTime newest = 0;
    const bool ownerFlagged = (owner->flags & Character::kClassFlag) != 0;
    if (dist2 < params->CloseDistance * params->CloseDistance && !ownerFlagged &&
        Since(now, *entry->GetNewestStamp(&newest)) < kRecentContact && params->CloseRecentBonus != 0.0f) {
        s += params->CloseRecentBonus;
        Reason(reasons, "close and recent %.2f", params->CloseRecentBonus);
    }
    if (subject != nullptr) {
        // A repeat of the last choice gains the bonus; the one before it loses the same amount
        // until PreviousChoiceUntil, compared with the subject's own clock. A subject matching
        // both ids just gains.
        if (selection->LastChoiceId == subject->scriptId) {
            s += params->ChoiceRepeatBonus;
            Reason(reasons, "last choice %.2f", params->ChoiceRepeatBonus);
        } else if (selection->PreviousChoiceId == subject->scriptId &&
                   NowOf(subject) < selection->PreviousChoiceUntil) {
            s -= params->ChoiceRepeatBonus;
            Reason(reasons, "previous choice -%.2f", params->ChoiceRepeatBonus);
        }
    }
    return s;
}

// Two passes are needed, because the filters in the second depend on what the whole list holds. An
// early return leaves costs untouched, so the caller can't count on values being written.
void ScoreCandidateList(const TargetSelectionRecord* selection, int32_t count, float* costs,
                        const IndexedHandle* keys) {
    const Character* owner = Character::Cast(selection->Owner.Resolve());
    if (owner == nullptr) return;
    const TargetScoringParams* params = Character::GetTargetScoringParams(owner);
    if (params == nullptr || owner->knowledge == nullptr) return;
    const ActorKnowledge* knowledge = owner->knowledge;
    bool anyEngaged = false;
    bool anyClassP = false;
    for (int32_t i = 0; i < count; ++i) {
        const KnowledgeEntryBase* entry = knowledge->FindByIndexHandle(keys[i]);
        if (entry == nullptr || !entry->HasPosition() || !entry->StateTestE()) continue;
        if (entry->StateTestD() || entry->StateTestB()) anyEngaged = true;
        if (entry->StateTestC() && IsEntityClassP(entry->GetSubjectEntity())) anyClassP = true;
    }
    for (int32_t i = 0; i < count; ++i) {
        KnowledgeEntryBase* entry = knowledge->FindByIndexHandle(keys[i]);
        costs[i] = kListNoCandidate;
        if (entry == nullptr || !entry->HasPosition() || !entry->StateTestE()) continue;
        if (anyEngaged && !entry->StateTestD() && !entry->StateTestB()) continue;
        // Once a class-P subject is in state C, state-C entries of other classes drop out; entries
        // not in state C are unaffected.
        if (anyClassP && entry->StateTestC() && !IsEntityClassP(entry->GetSubjectEntity())) continue;
        const float score = ScoreCandidate(selection, entry, params, nullptr);
        // The exact comparison works because a rejection returns the constant itself. A forced
        // candidate costs 0 and a sum of 2.5 costs 999997.5, while skipped keys keep
        // kListNoCandidate.
        if (score != kScoreReject) costs[i] = kScoreTop - score;
    }
}
