#pragma once

// How a character rates a subject it knows for the role of its target: gates that reject a
// candidate or force it first, then a sum of weighted terms. With a reason text, every rule
// that rejects, forces or adds writes one line, so a developer can read why a candidate ranks
// where it does. The group's target assignment fills its cost matrix from the list form.

#include <cstdint>

class FixedString;
class KnowledgeEntryBase;
struct IndexedHandle;
struct TargetSelectionRecord;

// The owner's weights and gates, in record order.
struct TargetScoringParams {
    float NearDistance, FarDistance, DistanceWeight;
    float LoneGroupBonus;
    float RecentTime, StaleTime, RecencyWeight;
    float SubjectActionBonus, SubjectActionWindow;
    float EntryMarkBonus;
    float BusySubjectBonus;
    float EngagementBonus;
    float AlertBonus;
    float GroupQuietBonus, GroupQuietWindow, QuietBonus, QuietWindow;
    uint8_t RejectGrouped, RejectFlaggedSubjects, RejectWithoutGroupStrict, RequireGroup;
    float BandWindow;
    float BandBonus[5];
    float RecentHitBonus, ActionAmountBonus, ModuleClassPBonus, FlaggedOwnerBonus, ChoiceKeyBonus,
        GroupedOwnerBonus, GroupBaseBonus;
    float PlayerAimWeight;
    float TargetsOwnerBonus, GroupTargetsOwnerBonus, Module31Bonus;
    float CloseDistance, CloseRecentBonus;
    float SubjectComponentBonus, SubjectMovingBonus, SubjectEventBonus, SubjectEventWindow,
        SubjectRecentBonus;
    float OutsideSubjectRegionBonus, OwnerAimWeight, OutsideOwnerRegionBonus;
    float MaxElevation;
    float StampWindow, StampBonus;
    float CategoryWeight[9];
    float ChoiceRepeatBonus;
    float SubjectTargetKind3Bonus, FlaggedSubjectBonus, FlaggedSubjectNoItemBonus, VariantEModeBonus,
        PlayerLinkBonus;
    float ClassPHolderBonus, ClassPLinkedBonus, AlliedUserBonus, SameItemBonus;
    float ControllerRadius, ControllerNearBonus;
    float PlayerControllerNear, PlayerControllerFar, PlayerControllerNearBonus, PlayerControllerFarBonus;
    float ItemBonusShown;
    float PlayerSeesBonus, SubjectEngagesPlayerBonus;
    float RecordValueLow, RecordValueHigh, RecordValueBonus;
    float GroupFlagBonus;

    // The weights characters score with while their data names none of their own: nearer,
    // fresher and engaged subjects first, and some loyalty to the present choice.
    static const TargetScoringParams* Standard();
};

// The score of a rejected candidate, of one forced first, and the cost of a candidate that
// must not be taken; the top score exceeds every sum, the no-candidate cost every cost.
constexpr float kScoreReject = -1.0e6f;
constexpr float kScoreTop = 1.0e6f;
constexpr float kListNoCandidate = 1.0e7f;

float ScoreCandidate(const TargetSelectionRecord* selection, KnowledgeEntryBase* entry,
                     const TargetScoringParams* params, FixedString* reasons);
// One cost per key: the top score less the candidate's score; the no-candidate cost for a key
// naming no listed entry with a place, for a rejected candidate, and, once some candidate is
// confirmed or engaged, for every one that is neither.
void ScoreCandidateList(const TargetSelectionRecord* selection, int32_t count, float* costs,
                        const IndexedHandle* keys);
