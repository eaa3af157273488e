// The group's target assignment: every subject its members know as a current target gets a
// number of slots, every member rates every target, and the lowest-cost assignment of members
// to slots sets each member's choice.

#include <vector>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/actors/assignment_solver.h"
#include "engine/actors/engine_class_k.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/candidate_scoring.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/relation_table.h"
#include "knowledge/target_assignment_counts.h"
#include "options/team_index.h"
#include "targeting/look/target_selection_record.h"

namespace {

// A member the assignment takes: a character that may act. (No character class here has a
// disabled test, a blocking bit or an eligibility bit of its own yet.)
Character* TakenMember(const EntityHandle& handle) {
    Character* member = Character::Cast(handle.ResolveAndTouch());
    return member != nullptr && !member->IsOutOfAction() ? member : nullptr;
}

// Keeps the list free of duplicates and within the capacity. A target's position here becomes its
// index k in the costs, the slots and the choices, so entries are only appended.
bool AddTarget(std::vector<IndexedHandle>* targets, const IndexedHandle& key) {
    for (const IndexedHandle& known : *targets) {
        if (known == key) return false;
    }
    if (static_cast<int32_t>(targets->size()) >= RelationTable::kTargetCapacity) return false;
    targets->push_back(key);
    return true;
}

// Collects targets in member order, then entry order. Members that know the same subject hold the
// key of one shared record after Sync, so the subject is listed once.
void GatherTargets(const std::vector<EntityHandle>& members, std::vector<IndexedHandle>* targets) {
    for (const EntityHandle& handle : members) {
        Character* member = TakenMember(handle);
        ActorKnowledge* knowledge = member != nullptr ? member->knowledge : nullptr;
        if (knowledge == nullptr) continue;
        knowledge->Lock.LockShared();
        ActorKnowledge::Iterator it = nullptr;
        ActorKnowledge::Iterator end = nullptr;
        knowledge->BeginActive(&it);
        knowledge->EndActive(&end);
        for (const KnowledgeEntryBase* e = it; e != end; e = e->Next) {
            if (!e->IsValid() || !e->StateTestG() || e->GetMode() != 3 || !e->StateTestE()) continue;
            const IndexedHandle key = e->GetIndexKey();
            // A key can be valid in form and yet lead to no record; such a target could not be
            // looked up when its slots are counted.
            if (key.IsValid() && IndexedHandleOps::Resolve(key) != nullptr) AddTarget(targets, key);
        }
        knowledge->Lock.UnlockShared();
    }
}

// Some member not flagged in its state knows the player, confirmed.
bool AnyMemberConfirmsPlayer(const std::vector<EntityHandle>& members) {
    // Without a player character nobody can confirm one, and the answer is false.
    const WorldEntity* player = GetPlayerCharacter();
    if (player == nullptr) return false;
    for (const EntityHandle& handle : members) {
        const Character* member = TakenMember(handle);
        if (member == nullptr || member->knowledge == nullptr || Character::TestStateFlag3(member)) continue;
        const KnowledgeEntryBase* entry =
            ActorKnowledge::FindNewestByHandle(member->knowledge, player->GetHandle());
        if (entry != nullptr && entry->StateTestD()) return true;
    }
    return false;
}

bool IsClassKSubject(const IndexedHandle& key) {
    const SharedSubjectRecord* record = IndexedHandleOps::Resolve(key);
    return record != nullptr && EngineClassK::Is(record->subject.Resolve());
}

void SetChoice(Character* member, const std::vector<IndexedHandle>& targets, int32_t k) {
    TargetSelectionRecord::RefreshChoiceKey(&member->targetSelection, targets[static_cast<size_t>(k)]);
}

}  // namespace

// Gives the number of members that may take target k, for n members and j targets. The cases are
// tried in order: a CharacterVariantD subject, a class-K subject, more members than targets, and
// the rest.
int32_t RelationTable::SlotsForTarget(uint8_t team, const IndexedHandle& key, int32_t k, int32_t n, int32_t j,
                                      int32_t classKCount, bool engaged) {
    const SharedSubjectRecord* record = IndexedHandleOps::Resolve(key);
    WorldEntity* subject = record != nullptr ? record->subject.Resolve() : nullptr;
    if (CharacterVariantD* variant = CharacterVariantD::Cast(subject)) {
        if (!engaged) return n;
        if (variant->IsBusy() || n == 1) return 1;
        // Half the members, but no more than two: 3 members give 1 slot, 4 give 2, and 9 still
        // give 2.
        return std::min(n / 2, 2);
    }
    if (subject != nullptr && EngineClassK::Is(subject) && classKCount > 0) {
        // The class-K targets split a common number of slots, at least one each. With n = 8, j = 4
        // and classKCount = 3 that is 7 slots: 7 / 3 gives 2, and the remainder of 1 gives k = 0 a
        // third.
        const int32_t c = std::max(classKCount, n - j + classKCount);
        return c / classKCount + (k < c % classKCount ? 1 : 0);
    }
    // Leaves one member for each of the other targets and lets the rest gather here: 5 members and
    // 3 targets give 3 slots each.
    if (n > j) return n - j + 1;
    uint8_t team7 = 0;
    GetFixedTeam7(&team7);
    // With no more members than targets, the fixed team may put all its members on one target;
    // other teams place one on each.
    return team == team7 ? n : 1;
}

// The order matters: clusters are built from the adjacency, and targets are gathered by the keys
// Sync hands out. Sync takes recordLock exclusively, so it must be finished before the shared hold
// below begins.
void RelationTable::AssignTargets(RelationTable* table) {
    BuildAdjacency(table);
    BuildClusters(table);
    Sync(table);
    if (table->owner == nullptr) return;
    std::vector<EntityHandle> members;
    bool running = false;
    const MemberSet* set = &table->owner->members;
    for (MemberSet::Iterator h = MemberSet::Begin(set); h != MemberSet::End(set); ++h) {
        const Character* member = TakenMember(*h);
        if (member == nullptr) continue;
        members.push_back(*h);
        // One member whose clock has moved is enough to let the whole group's choices change;
        // otherwise this run scores but leaves every choice as it was.
        if (ClockOf(member)->elapsed != 0) running = true;
    }
    const int32_t n = static_cast<int32_t>(members.size());
    if (n == 0) return;
    CountAssignmentRun();
    table->recordLock.LockShared();
    std::vector<IndexedHandle> targets;
    GatherTargets(members, &targets);
    const int32_t j = static_cast<int32_t>(targets.size());
    if (j == 0) {
        // With nothing to aim at, old choices are dropped rather than left pointing at former
        // targets. This path returns early and so has to release recordLock itself.
        if (running) {
            for (const EntityHandle& handle : members) {
                if (Character* member = TakenMember(handle))
                    TargetSelectionRecord::ResetChoiceKey(&member->targetSelection);
            }
        }
        table->recordLock.UnlockShared();
        return;
    }
    const bool engaged = Session::IsAuthority() || AnyMemberConfirmsPlayer(members);
    int32_t classKCount = 0;
    for (const IndexedHandle& key : targets) classKCount += IsClassKSubject(key) ? 1 : 0;
    std::vector<int32_t> slots;
    for (int32_t k = 0; k < j; ++k) {
        const int32_t c = SlotsForTarget(table->owner->team, targets[static_cast<size_t>(k)], k, n, j,
                                         classKCount, engaged);
        // Repeats the target's index once per slot, which turns slots into solver columns. Targets
        // with 2 and 1 slots give 0, 0, 1, so column 1 still means target 0.
        for (int32_t i = 0; i < c; ++i) slots.push_back(k);
    }
    const int32_t columns = static_cast<int32_t>(slots.size());
    std::vector<float> costs(static_cast<size_t>(n) * j, 0.0f);
    std::vector<Character*> live(static_cast<size_t>(n), nullptr);
    for (int32_t l = 0; l < n; ++l) {
        // Resolved afresh, because a member may have stopped qualifying since the list was made.
        // It keeps its row, so row numbers go on matching the members list.
        live[l] = TakenMember(members[static_cast<size_t>(l)]);
        if (live[l] == nullptr || live[l]->knowledge == nullptr) {
            live[l] = nullptr;
            continue;
        }
        live[l]->knowledge->Lock.LockShared();
        // Fills row l of a matrix with n rows and j columns, in the order of targets. The member's
        // knowledge is locked shared just for the scoring.
        ScoreCandidateList(&live[l]->targetSelection, j, &costs[static_cast<size_t>(l) * j], targets.data());
        live[l]->knowledge->Lock.UnlockShared();
    }
    const auto cost = [&costs, j](int32_t l, int32_t k) { return costs[static_cast<size_t>(l) * j + k]; };
    AssignmentSolver solver;
    if (running) {
        // The solver gives each column to one member at most, so a target's cost is copied into
        // each of its slots. With slots 0, 0, 1 and costs 3 and 8 the row becomes 3, 3, 8.
        std::vector<float> expanded(static_cast<size_t>(n) * columns, 0.0f);
        for (int32_t l = 0; l < n; ++l) {
            if (live[l] == nullptr) continue;
            for (int32_t s = 0; s < columns; ++s)
                expanded[static_cast<size_t>(l) * columns + s] = cost(l, slots[s]);
        }
        AssignmentSolver::Init(&solver, expanded.data(), n, columns, 0);
        // The table's lastAssignment is handed in here, so the solver has state that outlives this
        // run.
        AssignmentSolver::SolveRemembered(&solver, &table->lastAssignment);
        for (int32_t l = 0; l < n; ++l) {
            Character* member = live[l];
            if (member == nullptr) continue;
            const int32_t s = AssignmentSolver::GetAssignedColumn(&solver, l);
            const int32_t k = s >= 0 ? slots[s] : -1;
            // The solver may place a member on a target it cannot take, just to complete the
            // assignment. The marker cost shows this, and the member then ends without a choice.
            if (k >= 0 && cost(l, k) != kListNoCandidate) {
                SetChoice(member, targets, k);
                CountTargetAssigned(member->id);
            } else {
                TargetSelectionRecord::ResetChoiceKey(&member->targetSelection);
            }
        }
        // A member left without a choice takes the first slot it may take whose subject it
        // keeps at any distance but may not engage.
        for (int32_t l = 0; l < n; ++l) {
            Character* member = live[l];
            // Members that the solver served are left alone; only a choice reset above, or one
            // still not valid, is filled here.
            if (member == nullptr || member->targetSelection.ChoiceKey.IsValid()) continue;
            for (int32_t s = 0; s < columns; ++s) {
                const int32_t k = slots[s];
                if (cost(l, k) == kListNoCandidate) continue;
                const KnowledgeEntryBase* e =
                    member->knowledge->FindByIndexHandle(targets[static_cast<size_t>(k)]);
                if (e != nullptr && e->IgnoresDistance() && !e->MayEngage()) {
                    // The slot is not used up, so several members may fall back to the same
                    // target. These choices are not counted by CountTargetAssigned.
                    SetChoice(member, targets, k);
                    break;
                }
            }
        }
    }
    for (Character* member : live) {
        // Called whether or not the choices could change this time. The knowledge locks are free
        // again by now, while recordLock is still held shared.
        if (member != nullptr && member->knowledge != nullptr) member->knowledge->OnTargetsAssigned();
    }
    table->recordLock.UnlockShared();
}
