/*
 * Follows a perceived subject until it becomes a member's target. A member's knowledge turns a
 * queued perception into an entry, the coordinator's relation table makes one shared record per
 * subject and writes each member's choice, and the knowledge then takes that choice as its primary
 * entry. The calls build on each other in that order: Perceive, ProcessQueued, AssignTargets,
 * UpdatePrimary. The fixture wires two members, their knowledge and the coordinator together over
 * one clock. The last two tests do without it and check the slot count of a target and the
 * grouping of members into clusters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/events/event_post.h"
#include "knowledge/knowledge_run_counts.h"
#include "knowledge/relation_table.h"
#include "knowledge/target_assignment_counts.h"
#include "options/team_index.h"
#include "targeting/look/target_selection_record.h"

namespace {

constexpr uint8_t kGroupTeam = 1;
constexpr uint8_t kOtherTeam = 2;

// A group of two members of team 1 who both see one character of team 2, hostile to them.
class TargetAssignmentTest : public ::testing::Test {
protected:
    // The team relations and the run totals live outside the fixture, so both are brought to a
    // known state before anything is perceived. Without the hostility set here the subject would
    // be neutral and never chosen.
    void SetUp() override {
        TeamRelations::Reset(TeamRelations::GetTable());
        TeamRelations::SetHostile(TeamRelations::GetTable(), kOtherTeam, kGroupTeam, true);
        ResetKnowledgeRunTotals();
        coordinator_->team = kGroupTeam;
        RelationTable::Init(&coordinator_->relations, coordinator_.get());
        for (int32_t i = 0; i < 2; ++i) {
            Character& m = members_[i];
            m.clock = &clock_;
            m.team = kGroupTeam;
            m.transform.position = Vec4{static_cast<float>(i), 0.0f, 0.0f, 1.0f};
            knowledge_[i] = std::make_unique<CharacterKnowledge>();
            knowledge_[i]->Attach(m.GetHandle());
            m.knowledge = knowledge_[i].get();
            m.registryEntry = &entries_[i];  // a member may act now: its container takes records
            TargetSelectionRecord::Init(&m.targetSelection, &m);
            MemberSet::Add(&coordinator_->members, m.GetHandle());
        }
        subject_.clock = &clock_;
        subject_.team = kOtherTeam;
        subject_.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
    }
    void TearDown() override {
        // Fields are destroyed last to first, so entries_ and knowledge_ go before members_.
        // Clearing these pointers keeps a member from holding a dangling one when its own
        // destructor runs.
        for (Character& m : members_) {
            m.knowledge = nullptr;
            m.registryEntry = nullptr;
            m.clock = GetEntityClock();
        }
        subject_.clock = GetEntityClock();
        TeamRelations::Reset(TeamRelations::GetTable());
    }
    // Member i sees the subject and is alerted by it.
    KnowledgeEntry* Alert(int32_t i, int32_t level = 2) {
        TrackedRecordB record;
        record.perception.subjectHandle = subject_.GetHandle();
        record.perception.lastPosition.handle = subject_.GetHandle();
        record.perception.lastPosition.transform = subject_.transform;
        knowledge_[i]->Perceive(&record);
        knowledge_[i]->ProcessQueued();
        // The perception has become an entry only once ProcessQueued has run. The head of the list
        // is the right entry because the subject is all that a member perceives in these tests. It
        // is null when no entry was made.
        auto* entry = static_cast<KnowledgeEntry*>(knowledge_[i]->first);
        // The level is written directly, so a test can choose between a subject that is only
        // watched, with 0, and one that may be a target, with 2 or 3.
        if (entry != nullptr) entry->Level = level;
        return entry;
    }
    // The occupied set has one bit per slot in use, so the number of set bits is the number of
    // live records.
    int32_t RecordCount() const { return static_cast<int32_t>(coordinator_->relations.occupied.count()); }

    ScopedAssertThrow assertThrow_;
    // A running clock, stepping a thirtieth of a unit. A test stops time by setting elapsed to 0.
    EntityClock clock_{1, Units(1000), Units(1) / 30};
    std::unique_ptr<ActorCoordinator> coordinator_ = std::make_unique<ActorCoordinator>();
    Character members_[2];
    std::unique_ptr<CharacterKnowledge> knowledge_[2];
    EventPost entries_[2];
    Character subject_;
};

TEST_F(TargetAssignmentTest, TwoMembersWhoKnowOneHostileShareItsRecordAndBothChooseIt) {
    KnowledgeEntry* first = Alert(0);
    KnowledgeEntry* second = Alert(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->GetMode(), 3) << "a subject of a team hostile to the owner's";

    RelationTable::AssignTargets(&coordinator_->relations);
    ASSERT_EQ(RecordCount(), 1) << "one record for the one subject";
    const IndexedHandle key = first->GetIndexKey();
    ASSERT_TRUE(key.IsValid());
    // Equal keys mean the same slot and generation, so both entries lead to one record and not to
    // two records about the same subject.
    EXPECT_EQ(second->GetIndexKey(), key);
    EXPECT_EQ(IndexedHandleOps::Resolve(key)->subject, subject_.GetHandle());
    EXPECT_EQ(members_[0].targetSelection.ChoiceKey, key);
    EXPECT_EQ(members_[1].targetSelection.ChoiceKey, key) << "the target has a slot for every member";

    // The container follows the choice as its primary entry, once.
    EXPECT_EQ(knowledge_[0]->GetPrimaryEntry(), nullptr);
    knowledge_[0]->UpdatePrimary();
    EXPECT_EQ(knowledge_[0]->GetPrimaryEntry(), first);
    // The choice has not changed since the first call, so this one must not count as another
    // change: the total stays at 1.
    knowledge_[0]->UpdatePrimary();
    EXPECT_EQ(GetKnowledgeRunTotals().primaryChanges, 1u);
    EXPECT_EQ(Character::GetPrimaryKnowledgeRecord(&members_[0]), first);
}

TEST_F(TargetAssignmentTest, OnlyNoticedHostileSubjectsAreTargetsAndGoneOnesLoseTheirRecord) {
    // Level 0 is a subject that is only watched. It still gets a shared record, which shows that
    // having a record and being a target are decided separately.
    KnowledgeEntry* entry = Alert(0, 0);
    ASSERT_NE(entry, nullptr);
    RelationTable::AssignTargets(&coordinator_->relations);
    EXPECT_EQ(RecordCount(), 1) << "a watched subject is shared";
    EXPECT_FALSE(members_[0].targetSelection.ChoiceKey.IsValid()) << "but is no target while only watched";

    entry->Level = 2;
    // The level is now high enough, so the missing hostility is the one thing left that can keep
    // the subject from being chosen.
    TeamRelations::Reset(TeamRelations::GetTable());
    RelationTable::AssignTargets(&coordinator_->relations);
    EXPECT_FALSE(members_[0].targetSelection.ChoiceKey.IsValid()) << "a neutral subject is no target";

    knowledge_[0]->Remove(entry);
    RelationTable::AssignTargets(&coordinator_->relations);
    EXPECT_EQ(RecordCount(), 0) << "a record no entry refreshed is dropped";
}

TEST_F(TargetAssignmentTest, AStoppedClockKeepsTheChoicesAndNoTargetsClearThem) {
    Alert(0);
    RelationTable::AssignTargets(&coordinator_->relations);
    const IndexedHandle key = members_[0].targetSelection.ChoiceKey;
    ASSERT_TRUE(key.IsValid());

    clock_.elapsed = 0;
    // Emptied by hand while time stands. A pass that still assigned targets would fill the key
    // again, so finding it empty afterwards shows that the choice was left alone.
    members_[0].targetSelection.ChoiceKey = IndexedHandle{};
    RelationTable::AssignTargets(&coordinator_->relations);
    EXPECT_FALSE(members_[0].targetSelection.ChoiceKey.IsValid()) << "no choice changes while time stands";

    clock_.elapsed = Units(1) / 30;
    RelationTable::AssignTargets(&coordinator_->relations);
    EXPECT_EQ(members_[0].targetSelection.ChoiceKey.index, key.index);
    // Takes away the only entry, so the next pass has no target to offer. Time is running again,
    // and the old choice must therefore be cleared rather than kept.
    knowledge_[0]->Remove(knowledge_[0]->first);
    RelationTable::AssignTargets(&coordinator_->relations);
    EXPECT_FALSE(members_[0].targetSelection.ChoiceKey.IsValid()) << "no targets: the choice is cleared";
}

TEST_F(TargetAssignmentTest, APrimaryEntryIsNotGivenUpForARecordAboutTheOwnerItself) {
    KnowledgeEntry* entry = Alert(0, 3);
    RelationTable::AssignTargets(&coordinator_->relations);
    knowledge_[0]->UpdatePrimary();
    ASSERT_EQ(knowledge_[0]->GetPrimaryEntry(), entry);

    // A record about the member itself is made and set as its choice by hand, past AssignTargets.
    // UpdatePrimary must then keep the earlier entry, and the change count stays at 1.
    IndexedHandle own;
    SharedSubjectRecord* record =
        RelationTable::CreateRecord(&coordinator_->relations, members_[0].GetHandle(), &own);
    ASSERT_NE(record, nullptr);
    members_[0].targetSelection.ChoiceKey = own;
    knowledge_[0]->UpdatePrimary();
    EXPECT_EQ(knowledge_[0]->GetPrimaryEntry(), entry);
    EXPECT_EQ(GetKnowledgeRunTotals().primaryChanges, 1u);
    // Only the record's subject changes; its key stays the same. The next update therefore accepts
    // the key, but the member's one entry carries the key of the earlier record, so PrimaryKey is
    // set while the primary entry is null.
    record->subject = subject_.GetHandle();
    knowledge_[0]->UpdatePrimary();
    EXPECT_EQ(knowledge_[0]->PrimaryKey, own) << "a record about another subject is taken";
    EXPECT_EQ(knowledge_[0]->GetPrimaryEntry(), nullptr) << "one the owner holds no entry for";
}

// One call of SlotsForTarget and the answer wanted from it; the name is printed when the case
// fails.
struct SlotCase {
    const char* name;
    int32_t n;
    int32_t j;
    int32_t classK;
    int32_t expected;
};

TEST(SlotsForTargetTest, AnOrdinarySubjectTakesTheMembersLeftOverPlusOne) {
    const SlotCase cases[] = {
        {"five members, two targets", 5, 2, 1, 4},
        {"as many members as targets", 2, 2, 0, 1},
        {"fewer members than targets", 1, 3, 0, 1},
    };
    // The first case gives 5 - 2 + 1 = 4 and the second 2 - 2 + 1 = 1. The third would come to 1 -
    // 3 + 1 = -1 and is held at 1, so a target has at least one slot.
    for (const SlotCase& c : cases) {
        EXPECT_EQ(RelationTable::SlotsForTarget(kGroupTeam, IndexedHandle{}, 0, c.n, c.j, c.classK, false),
                  c.expected)
            << c.name;
    }
    // The ordinary rule would give 2 - 3 + 1 = 0, raised to 1, for the call below. The answer 2
    // therefore shows that this team has a rule of its own.
    uint8_t team7 = 0;
    GetFixedTeam7(&team7);
    EXPECT_EQ(RelationTable::SlotsForTarget(team7, IndexedHandle{}, 0, 2, 3, 0, false), 2)
        << "team 7 takes all";
}

TEST(MemberClustersTest, ClustersFollowTheRowsDirection) {
    // Bit k of rows[i] says that member i relates to member k, and the clusters list member
    // indices in the order wanted. A member already reached from an earlier one starts no cluster
    // of its own, as in the chain. In the third case row 0 is empty, so 0 forms a cluster first,
    // and member 1 then draws it in again: 0 stands in two clusters.
    struct Case {
        const char* name;
        uint64_t rows[3];
        uint32_t members;
        std::vector<std::vector<uint32_t>> clusters;
    };
    const Case cases[] = {
        {"no relations: one cluster each", {0, 0, 0}, 3, {{0}, {1}, {2}}},
        {"0 relates to 1", {0b10, 0, 0}, 2, {{0, 1}}},
        {"1 relates to 0", {0, 0b01, 0}, 2, {{0}, {0, 1}}},
        {"a chain 0 to 1 to 2", {0b010, 0b100, 0}, 3, {{0, 1, 2}}},
    };
    for (const Case& c : cases) {
        auto table = std::make_unique<RelationTable>();
        Character people[3];
        table->memberCount = c.members;
        for (uint32_t i = 0; i < c.members; ++i) {
            table->memberList[i] = people[i].GetHandle();
            table->rows[i] = c.rows[i];
        }
        RelationTable::BuildClusters(table.get());
        // The counts are asserted before the elements are compared, so a wrong count ends the test
        // instead of letting the loops read clusters or members that were not built.
        ASSERT_EQ(table->clusterCount, c.clusters.size()) << c.name;
        for (size_t k = 0; k < c.clusters.size(); ++k) {
            ASSERT_EQ(table->clusters[k].count, c.clusters[k].size()) << c.name << " cluster " << k;
            for (size_t m = 0; m < c.clusters[k].size(); ++m)
                EXPECT_EQ(table->clusters[k].members[m], people[c.clusters[k][m]].GetHandle()) << c.name;
        }
    }
}

}  // namespace
