/*
 * Tests the decisions a knowledge entry makes for its owner: whether to engage the subject, which
 * reaction category applies, whether to share the entry with another character, and whether to
 * drop it. Small subclasses replace the entry's virtual state tests with plain fields, so a table
 * row can open or close one gate at a time. Most tests put an entry at a level, place its
 * perceived position, set stamps relative to the fixture's clock and then ask the entry. Many
 * collaborators are locals reached through raw pointers or live in global registries, so tests
 * detach or reset them before they end.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "character/class/reaction_settings.h"
#include "character/core/character_group_registry.h"
#include "character/variants/character_variants.h"
#include "engine/script/script_lookups.h"
#include "engine/world/world.h"
#include "gameplay/pointer_list64.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/tests/knowledge_fixture.h"
#include "knowledge/events/event_post.h"
#include "navigation/timed_status.h"
#include "world/tests/population_fixture.h"
#include "world/tests/sensed_knowledge.h"

namespace {

// An entry whose state tests a test sets.
class ScriptedEntry : public KnowledgeEntry {
public:
    int32_t GetMode() const override { return mode; }
    bool MayEngage() const override { return mayEngage; }
    bool StateTestD() const override { return confirmed; }
    bool StateTestG() const override { return anySubject; }
    bool IsGuarded() const override { return guarded; }
    bool StateTestF() const override { return overridden; }
    bool IsHolding() const override { return holding; }

    // By default the mode is 0 and every state test answers false, so a test has to switch on each
    // gate it wants open.
    int32_t mode = 0;
    bool mayEngage = false;
    bool confirmed = false;
    bool anySubject = false;
    bool guarded = false;
    bool overridden = false;
    bool holding = false;
};

// An owner that may or may not engage a guarded subject.
class GuardingCharacter : public Character {
public:
    bool MayEngageGuarded() const override { return mayEngageGuarded; }
    bool mayEngageGuarded = true;
};

class EngageTest : public KnowledgeFixture {
protected:
    // Gives the entry a known position five units along x. The crowding and sharing tests count
    // their distances from this point.
    void Place(KnowledgeEntry* entry) {
        entry->Perception.flags |= PerceptionRecord::kPositionUpdated;
        entry->Perception.lastPosition.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    }
    // A suspecting, placed entry accepted just now: one that may be shared.
    void MakeShareable(KnowledgeEntry* entry) {
        entry->Perception.subjectHandle = subject_.GetHandle();
        // SwitchToLevel alone leaves a level change pending, and an entry with a pending change is
        // not shared, so the runner is synced straight away.
        entry->SwitchToLevel(1);
        entry->SyncRunner();
        Place(entry);
        entry->LastAccepted = Now();
    }
    // Alerted, made `age` units ago.
    void Alert(KnowledgeEntry* entry, int64_t age) {
        entry->SwitchToLevel(2);
        entry->SyncRunner();
        // Only the creation time is moved back. The clock stands still, so LastAccepted stays
        // fresh and cannot be what refuses the share.
        entry->CreatedAt = Now() - Units(age);
    }
    // Some rules treat a subject that is a character differently from any other entity; subject_
    // serves for the other kind.
    Character characterSubject_;
};

TEST_F(EngageTest, EngagingNeedsAPositionAThreatAndTheModesOwnTest) {
    struct Case {
        const char* name;
        int32_t level;
        bool placed;
        int32_t mode;
        bool mayEngage;
        bool confirmed;
        bool characterSubject;
        // Age in units of the newest acceptance, written to LastAccepted as a time before now.
        int64_t newestAge;
        bool engage;
    };
    // Mode 2 needs permission, confirmation and, with no members to help, an acceptance less than
    // 300 units old: 100 passes, 300 is already too old. Mode 3 lets a character subject through
    // unconfirmed and even at 1000 units, as long as the owner may engage. For another subject it
    // asks for confirmation too.
    const Case cases[] = {
        {"mode 2 within 300 units", 2, true, 2, true, true, false, 100, true},
        {"no position", 2, false, 2, true, true, false, 100, false},
        {"mode 2 after 300 units, no members", 2, true, 2, true, true, false, 301, false},
        {"mode 2 at 300 units, no members", 2, true, 2, true, true, false, 300, false},
        {"mode 2 may not engage", 2, true, 2, false, true, false, 100, false},
        {"mode 2 unconfirmed", 2, true, 2, true, false, false, 100, false},
        {"mode 3 character subject, unconfirmed", 2, true, 3, true, false, true, 1000, true},
        {"mode 3 character subject, may not engage", 2, true, 3, false, false, true, 100, false},
        {"mode 3 other subject, confirmed and recent", 3, true, 3, true, true, false, 100, true},
        {"mode 3 other subject, unconfirmed", 3, true, 3, true, false, false, 100, false},
        {"mode 0", 2, true, 0, true, true, true, 100, false},
        {"standing down is never a threat", 4, true, 3, true, true, true, 100, false},
    };
    for (const Case& c : cases) {
        ScriptedEntry entry;
        Start(&entry, c.level);
        // Replaced only for the rows that need a character; the other rows keep the subject that
        // Start gave the entry.
        if (c.characterSubject) entry.Perception.subjectHandle = characterSubject_.GetHandle();
        if (c.placed) Place(&entry);
        entry.mode = c.mode;
        entry.mayEngage = c.mayEngage;
        entry.confirmed = c.confirmed;
        entry.LastAccepted = Now() - Units(c.newestAge);
        EXPECT_EQ(entry.CanEngage(), c.engage) << c.name;
    }
}

// In mode 1 the subject's own reaction stamp is held against the group post's two stamps: before
// the second one, or from the first one on while the second is unset, the entry does not engage.
TEST_F(EngageTest, AModeOneEntryHoldsTheSubjectsReactionAgainstThePostsStamps) {
    // Zero is a real age, meaning stamped just now, so "never stamped" needs a value outside the
    // ages used.
    constexpr int64_t kUnset = INT64_MIN;
    struct Case {
        const char* what;
        int64_t first;   // units before now; kUnset: never stamped
        int64_t second;  // likewise
        int64_t reacted;
        bool engage;
    } cases[] = {
        {"no first stamp", kUnset, kUnset, 0, true},
        {"reacted before the second stamp", 50, 20, 30, false},
        {"reacted at the second stamp", 50, 20, 20, true},
        {"reacted at the first stamp, no second", 50, kUnset, 50, false},
        {"reacted after the first stamp, no second", 50, kUnset, 10, false},
        {"reacted before the first stamp, no second", 50, kUnset, 60, true},
    };
    // Ages count backwards, so the larger number is the earlier time. With the second stamp 20
    // units ago, a reaction 30 units ago came before it and blocks the engagement, while one 20
    // units ago is level with it and does not.
    const auto at = [&](int64_t ago) { return ago == kUnset ? kNeverTime : Now() - Units(ago); };
    // A reference to the fixture's own group post, which is why both stamps are set back to never
    // at the end.
    EventPost& post = group_->post;
    for (const Case& c : cases) {
        post.stamp = at(c.first);
        post.secondStamp = at(c.second);
        characterSubject_.ownStamp = at(c.reacted);
        ScriptedEntry entry;
        Start(&entry, 2);
        entry.Perception.subjectHandle = characterSubject_.GetHandle();
        Place(&entry);
        entry.mode = 1;
        entry.overridden = true;
        entry.confirmed = true;
        entry.holding = true;  // a held kind 12 answers true once past the stamps
        entry.Kind = 12;
        EXPECT_EQ(entry.CanEngage(), c.engage) << c.what;
    }
    post.stamp = kNeverTime;
    post.secondStamp = kNeverTime;
}

// A guarded subject is engaged by no pair head and only by an owner that may; a pair head on a
// status about the subject holds back while its partner has no focus of its own.
TEST_F(EngageTest, GuardedSubjectsAndAPartnerWithoutFocusHoldBackTheEngagement) {
    // These owners are not the fixture's owner_, so they need the clock and the group post handed
    // to them before an entry can be started for them.
    GuardingCharacter owner;
    owner.clock = &clock_;
    owner.registryEntry = &group_->post;
    CharacterVariantA head;
    head.clock = &clock_;
    head.registryEntry = &group_->post;
    // Builds a new entry for each question, with every mode 2 gate open. Only the owner, the guard
    // and the state around them can change the answer.
    const auto engages = [&](Character* by, bool guarded) {
        ScriptedEntry entry;
        entry.Initialise(by->GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject_.GetHandle();
        entry.SwitchToLevel(2);
        entry.SyncRunner();
        Place(&entry);
        entry.mode = 2;
        entry.mayEngage = true;
        entry.confirmed = true;
        entry.LastAccepted = Now();
        entry.guarded = guarded;
        return entry.CanEngage();
    };
    EXPECT_TRUE(engages(&owner, true));
    owner.mayEngageGuarded = false;
    EXPECT_FALSE(engages(&owner, true));
    EXPECT_TRUE(engages(&owner, false));
    EXPECT_FALSE(engages(&head, true)) << "a pair head never engages a guarded subject";
    // Fixes the starting point: this head engages an unguarded subject, so the refusal below comes
    // from the status and the partner.
    ASSERT_TRUE(engages(&head, false));

    TimedStatus status;
    TimedStatus::Init(&status);
    // The status must be of this kind, freshly stamped and linked to the entry's subject to hold
    // the head back. Setting the stamp to never, further down, lifts the hold although the link
    // remains.
    status.current.kind = TimedStatusRecord::kSighting;
    status.current.stamp = Now();
    status.linked = subject_.GetHandle();
    head.timedStatus = &status;
    Character partner;
    ListedKnowledge partnerKnowledge;
    partner.knowledge = &partnerKnowledge;
    head.partner = partner.GetHandle();
    EXPECT_FALSE(engages(&head, false)) << "the partner has no secondary entry";
    KnowledgeEntryBase focus;
    // The secondary entry is the partner's focus. An empty one is enough, as only its presence is
    // tested here.
    partnerKnowledge.secondary = &focus;
    EXPECT_TRUE(engages(&head, false));
    partnerKnowledge.secondary = nullptr;
    status.current.stamp = kNeverTime;
    EXPECT_TRUE(engages(&head, false)) << "the status is not active";
    head.timedStatus = nullptr;
    // A character deletes the knowledge it holds. This one is a local, so it must be detached
    // before the partner is destroyed.
    partner.knowledge = nullptr;
}

// A pair head named by an event with argument 7 is engaged only once its pair is alerted or has
// somewhere to go; any other argument, or a head in no pair, engages as the mode says.
TEST_F(EngageTest, AnIdlePairHeadNamedByTheSeventhEventArgumentIsNotEngaged) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    CharacterVariantA head;
    head.scriptId = 31;
    head.team = kSubjectTeam;
    // Everything mode 2 asks for is granted, which leaves the event argument and the state of the
    // pair to decide.
    const auto engages = [&](uint32_t eventArg) {
        ScriptedEntry entry;
        Start(&entry, 2);
        entry.Perception.subjectHandle = head.GetHandle();
        Place(&entry);
        entry.mode = 2;
        entry.mayEngage = true;
        entry.confirmed = true;
        entry.LastAccepted = Now();
        entry.EventArg = eventArg;
        return entry.CanEngage();
    };
    // Argument 7 alone does not hold back: with no pair to look up, the mode's own answer stands.
    EXPECT_TRUE(engages(7)) << "the head is in no pair";
    CharacterGroupRegistry::JoinGroupLocked(registry, &head, head.scriptId, CharacterGroup::kPairKind,
                                            GroupMember::kHead, 0);
    CharacterGroup* group = nullptr;
    // The group is fetched so that its alerted flag can be set directly.
    ASSERT_TRUE(CharacterGroupRegistry::FindGroupOf(registry, &head, CharacterGroup::kPairKind, &group));
    EXPECT_FALSE(engages(7));
    EXPECT_TRUE(engages(6));
    group->alerted = 1;
    EXPECT_TRUE(engages(7)) << "an alerted pair";
    // Cleared again so that the target set next is the only reason left for the pair to count as
    // active.
    group->alerted = 0;
    CharacterGroupRegistry::SetGroupTargetOf(registry, &head, LocationRef::At(Vec4{1.0f, 0.0f, 0.0f, 1.0f}));
    EXPECT_TRUE(engages(7)) << "a pair with a place to go";
    CharacterGroupRegistry::Shutdown(registry);
}

// The leader of a pair that has taken the subject in hand keeps its mate from reacting to it;
// an owner in no pair has no leader.
TEST_F(EngageTest, AMateDoesNotReactToTheSubjectItsPairHeadIsLinkedTo) {
    CharacterGroupRegistry* registry = GetCharacterGroupRegistry();
    CharacterGroupRegistry::Init(registry);
    CharacterVariantA head;
    head.scriptId = 41;
    owner_.scriptId = 42;
    TimedStatus status;
    TimedStatus::Init(&status);
    status.linked = subject_.GetHandle();
    // The hold needs both the flag and a link to this very subject. The two are broken one after
    // the other below.
    status.flags = TimedStatus::kLinked;
    head.timedStatus = &status;
    ScriptedEntry entry;
    Start(&entry, 2);
    entry.anySubject = true;
    ASSERT_EQ(entry.ReactionCategory(), 2) << "no pair";
    // A pair head leads itself, in a pair or not.
    head.clock = &clock_;
    // An entry held by the head itself, before any pair exists. It is silenced all the same, since
    // the head counts as its own leader.
    ScriptedEntry own;
    own.Initialise(head.GetHandle(), nullptr, 1);
    own.Perception.subjectHandle = subject_.GetHandle();
    own.SwitchToLevel(2);
    own.SyncRunner();
    own.anySubject = true;
    EXPECT_EQ(own.ReactionCategory(), -1);
    CharacterGroupRegistry::JoinGroupLocked(registry, &head, head.scriptId, CharacterGroup::kPairKind,
                                            GroupMember::kHead, 0);
    // The mate joins under the head's id, not its own 42; the shared id is what puts the two in
    // one pair.
    CharacterGroupRegistry::JoinGroupLocked(registry, &owner_, head.scriptId, CharacterGroup::kPairKind,
                                            GroupMember::kMate, 0);
    EXPECT_EQ(entry.ReactionCategory(), -1);
    status.flags = 0;
    EXPECT_EQ(entry.ReactionCategory(), 2) << "the head's link flag is clear";
    status.flags = TimedStatus::kLinked;
    // The flag is back, so the link to a different entity is what lets the mate react again.
    status.linked = head.GetHandle();
    EXPECT_EQ(entry.ReactionCategory(), 2) << "linked to another";
    // The status is declared after the head and so is destroyed first; the pointer must not
    // outlive it.
    head.timedStatus = nullptr;
    CharacterGroupRegistry::Shutdown(registry);
}

TEST_F(EngageTest, AnUnconfirmedEntryReactsToARecentAlertBeforeItsStateIsAsked) {
    ScriptedEntry entry;
    Start(&entry);
    // Level 0 is chosen because its state gives no category. A 2 further down can therefore only
    // come from the owner's recent alert.
    entry.SwitchToLevel(0);
    entry.SyncRunner();
    entry.anySubject = true;
    // Watching has no reaction of its own.
    ASSERT_EQ(entry.CurrentState()->GetReactionCategory(nullptr), -1);
    EXPECT_EQ(entry.ReactionCategory(), -1);
    // The alert counts while it is less than 300 units old: 299 gives category 2, and exactly 300,
    // tried below, gives none.
    owner_.lastAlertStamp = Now() - Units(299);
    EXPECT_EQ(entry.ReactionCategory(), 2);
    entry.confirmed = true;
    EXPECT_EQ(entry.ReactionCategory(), -1) << "confirmed entries ask their state";
    entry.confirmed = false;
    owner_.lastAlertStamp = Now() - Units(300);
    EXPECT_EQ(entry.ReactionCategory(), -1);
    // The hold-off stamp and the forget deadline silence it.
    owner_.lastAlertStamp = Now();
    // The alert has just been renewed and would give 2, so the silence comes from a hold-off that
    // ends one tick in the future. The hold-off is then lifted and the forget deadline is tried
    // the same way.
    owner_.reactionHoldOff = Now() + 1;
    EXPECT_EQ(entry.ReactionCategory(), -1);
    owner_.reactionHoldOff = kNeverTime;
    entry.ForgetDeadline = Now() + 1;
    EXPECT_EQ(entry.ReactionCategory(), -1);
    entry.ForgetDeadline = 0;
    // The alert is still fresh and both other blocks are lifted, so mode 1 by itself ends the
    // early reaction.
    entry.mode = 1;
    EXPECT_EQ(entry.ReactionCategory(), -1);
}

TEST_F(EngageTest, AnotherPositionedConfirmedEntryCrowdsOutANearOne) {
    // The first value is the crowding distance that matters here. Both entries are first placed at
    // x 5, which is 0 apart; at x 9 the other is 4 away, beyond 3, and the reaction returns.
    ReactionSettings settings{3.0f, 10.0f};
    owner_.reactionSettings = &settings;
    CharacterKnowledge knowledge;
    owner_.knowledge = &knowledge;
    ScriptedEntry entry;
    Start(&entry, 2);
    Place(&entry);
    entry.anySubject = true;
    EXPECT_EQ(entry.ReactionCategory(), 2) << "the alerted state's category";
    ScriptedEntry other;
    Start(&other, 2);
    Place(&other);
    other.confirmed = true;
    // The list keeps pointers to entries that live on this stack, and the other entry is found
    // only through it.
    PointerList64::Push(knowledge.GetRelevantEntries(), &other);
    EXPECT_EQ(entry.ReactionCategory(), -1);
    other.Perception.lastPosition.transform.position.x = 9.0f;
    EXPECT_EQ(entry.ReactionCategory(), 2);
    // The container is a local and the owner deletes the knowledge it holds, so the pointer is
    // taken back before the fixture goes down.
    owner_.knowledge = nullptr;
    owner_.reactionSettings = nullptr;
}

TEST_F(EngageTest, HearingClassesAndTheRelationToTheOwner) {
    ScriptedEntry entry;
    Start(&entry);
    // Class 0 was heard at this very moment, yet the answer of 0 means that nothing was heard: 0
    // doubles as "none".
    entry.HearLevelStamps[0] = Now();
    EXPECT_EQ(entry.HighestHearingWithin(Units(30)), 0) << "class 0 is not a hearing class";
    // The highest class wins, not the latest. Class 2 was heard 10 units ago and class 4 forty, so
    // a window of 30 sees only the 2, while a window of 50 sees both and answers 4.
    entry.HearLevelStamps[2] = Now() - Units(10);
    entry.HearLevelStamps[4] = Now() - Units(40);
    EXPECT_EQ(entry.HighestHearingWithin(Units(30)), 2);
    EXPECT_EQ(entry.HighestHearingWithin(Units(50)), 4);

    TeamRelationTable* table = TeamRelations::GetTable();
    // The relation table is global, so it is reset before, between and after the checks; the
    // hostile setting would otherwise still stand when the alliance is tried.
    TeamRelations::Reset(table);
    owner_.team = 1;
    subject_.team = 2;
    // The answers are 1 for allied, 2 for neither and 3 for hostile.
    EXPECT_EQ(entry.RelationToOwner(), 2);
    TeamRelations::SetHostile(table, 2, 1, true);
    EXPECT_EQ(entry.RelationToOwner(), 3);
    TeamRelations::Reset(table);
    TeamRelations::SetAllied(table, 1, 2, true);
    EXPECT_EQ(entry.RelationToOwner(), 1);
    // The teams are still allied at this point, so the kind of the entry overrides the table and
    // not the other way round.
    for (int32_t kind : {5, 9}) {
        entry.Kind = kind;
        EXPECT_EQ(entry.RelationToOwner(), 3) << kind;
    }
    TeamRelations::Reset(table);
}

// What a group asks of a member's entry before it fights its subject: the subject's team, read
// through the entry interface, must be hostile to the group's, and the kind one it engages.
TEST_F(EngageTest, AGroupEngagesAnEntryAboutAHostileSubjectOfAFightingKind) {
    KnowledgeEntry entry;
    Start(&entry);
    entry.Kind = 2;
    group_->team = kOwnerTeam;
    TeamRelations::SetHostile(TeamRelations::GetTable(), kOwnerTeam, kSubjectTeam, true);
    // Asked through the base interface, because the group's check accepts any entry record and
    // knows nothing of the derived class.
    const KnowledgeEntryBase* record = &entry;
    uint8_t team = 0;
    EXPECT_EQ(*record->GetSubjectTeam(&team), kSubjectTeam);
    EXPECT_TRUE(ActorCoordinator::IsEngageableRecord(group_.get(), record));

    WorldEntity stand;
    stand.team = kOwnerTeam;
    // A valid second handle takes precedence: the subject still belongs to the hostile team, but
    // the entity it stands for shares the group's team, so it is not engaged.
    entry.Perception.secondHandle = stand.GetHandle();
    EXPECT_EQ(*record->GetSubjectTeam(&team), kOwnerTeam) << "the entity the subject stands for counts";
    EXPECT_FALSE(ActorCoordinator::IsEngageableRecord(group_.get(), record)) << "own team";
    // Cleared so that the team is hostile again and the kind alone can cause the next refusal.
    entry.Perception.secondHandle = EntityHandle{};

    entry.Kind = 1;
    EXPECT_FALSE(ActorCoordinator::IsEngageableRecord(group_.get(), record)) << "kind 1";
}

// A container that records the index keys its owner hands it.
class KeyWatcher : public CharacterKnowledge {
public:
    // Only records the pair and does not call the base, so a test sees exactly which replacements
    // the entry reported.
    void ReplaceIndexKey(const IndexedHandle& from, const IndexedHandle& to) override {
        replaced.push_back({from, to});
    }
    std::vector<std::pair<IndexedHandle, IndexedHandle>> replaced;
};

TEST_F(EngageTest, AHeldConditionKeepsItsFirstTimeAndOnlyAValidKeyReplacementIsNotified) {
    ScriptedEntry entry;
    Start(&entry);
    entry.SetConditionHeld(true);
    const GameTime first = Now();
    Advance(5);
    // Setting the condition again while it is held must not restart its time: five units have
    // passed and ConditionSince still shows the first call.
    entry.SetConditionHeld(true);
    EXPECT_EQ(entry.ConditionSince, first);
    EXPECT_FALSE(entry.IsConditionHeld()) << "not refreshed since";
    // A held condition counts only once the entry has been refreshed after it began. The refresh
    // stamp now lies five units past ConditionSince, so it does.
    entry.LastRefresh = Now();
    EXPECT_TRUE(entry.IsConditionHeld());
    entry.SetConditionHeld(false);
    EXPECT_FALSE(entry.IsConditionHeld());

    KeyWatcher knowledge;
    owner_.knowledge = &knowledge;
    // Only its address is used, as the table that both handles belong to; a and b differ in their
    // second value.
    int table = 0;
    const IndexedHandle a{&table, 1, 1};
    const IndexedHandle b{&table, 2, 1};
    entry.SetIndexKey(a);
    EXPECT_TRUE(knowledge.replaced.empty()) << "the stored key was invalid";
    // The flag is raised by hand to show that SetIndexKey clears it even when the key stays the
    // same and nobody is notified.
    entry.Flags2 |= KnowledgeEntry::kF2KeyChange;
    entry.SetIndexKey(a);
    EXPECT_EQ(entry.Flags2 & KnowledgeEntry::kF2KeyChange, 0);
    EXPECT_TRUE(knowledge.replaced.empty()) << "the same key";
    entry.SetIndexKey(b);
    ASSERT_EQ(knowledge.replaced.size(), 1u);
    EXPECT_EQ(knowledge.replaced[0].first, a);
    EXPECT_EQ(knowledge.replaced[0].second, b);
    // The invalid key is stored but not reported, so the count stays at 1. A replacement is
    // reported only when the old and new keys are both valid and differ.
    entry.SetIndexKey(IndexedHandle{});
    EXPECT_EQ(knowledge.replaced.size(), 1u);
    EXPECT_FALSE(entry.GetIndexKey().IsValid());
    owner_.knowledge = nullptr;
}

}  // namespace

namespace {

// An owner that aims along a record the test sets.
class AimingCharacter : public Character {
public:
    // Returns null while not aiming, so the code under test meets an owner without any target
    // record.
    const CurrentTargetRecord* GetCurrentTargetRecord() const override { return aiming ? &target : nullptr; }
    CurrentTargetRecord target{};
    bool aiming = true;
};

}  // namespace

TEST_F(EngageTest, AnAimingOwnerDoesNotReactToAClassPSubjectAlongItsAimOrFacing) {
    SetScriptEntityClass(ScriptEntityClass::P, TestEntityClass("EngageTestClassP"));
    WorldEntity classP;
    // Asked for by the same name as in the line that names class P, so both must yield one class
    // for the subject to match it.
    classP.typeRecord = TypeRegistry::RecordOf(TestEntityClass("EngageTestClassP"));
    CharacterTypeRecord aimingType;
    aimingType.typeCode = 6;
    CharacterTypeRecord otherType;
    otherType.typeCode = 5;

    struct Case {
        const char* name;
        bool subjectIsP;
        const CharacterTypeRecord* type;
        bool aiming;
        uint32_t flags;
        Vec4 aim;
        Vec4 subjectAt;
        int32_t category;
    };
    // The owner stands at the origin facing +z.
    const Case cases[] = {
        {"along the aim", true, &aimingType, true, 0, {1, 0, 0, 0}, {5, 0, 0.5f, 1}, -1},
        {"along the facing", true, &aimingType, true, 0, {1, 0, 0, 0}, {0.5f, 0, 5, 1}, -1},
        {"off both", true, &aimingType, true, 0, {1, 0, 0, 0}, {-5, 0, -1, 1}, 2},
        {"at the owner's own position", true, &aimingType, true, 0, {1, 0, 0, 0}, {0, 0, 0, 1}, 2},
        {"a flagged target record", true, &aimingType, true, 1, {1, 0, 0, 0}, {5, 0, 0, 1}, 2},
        {"no target record", true, &aimingType, false, 0, {1, 0, 0, 0}, {5, 0, 0, 1}, 2},
        {"another type code", true, &otherType, true, 0, {1, 0, 0, 0}, {5, 0, 0, 1}, 2},
        {"a subject of another class", false, &aimingType, true, 0, {1, 0, 0, 0}, {5, 0, 0, 1}, 2},
    };
    for (const Case& c : cases) {
        AimingCharacter owner;
        owner.clock = &clock_;
        owner.registryEntry = &group_->post;
        // The identity transform is what makes the owner face +z, on which the second row depends.
        Transform::InitIdentity(&owner.transform);
        owner.typeRef.typeRecord = c.type;
        owner.aiming = c.aiming;
        owner.target = CurrentTargetRecord{c.flags, c.aim};
        WorldEntity* subject = c.subjectIsP ? &classP : &subject_;
        // The subjects outlive a single case, so each case writes the position anew before it is
        // used.
        subject->transform.position = c.subjectAt;
        ScriptedEntry entry;
        entry.Initialise(owner.GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject->GetHandle();
        entry.SwitchToLevel(2);
        entry.SyncRunner();
        entry.anySubject = true;
        EXPECT_EQ(entry.ReactionCategory(), c.category) << c.name;
        owner.registryEntry = nullptr;
    }
    // This fixture's own code does not unset the class, so the test does; the setting is global
    // and would reach later tests.
    SetScriptEntityClass(ScriptEntityClass::P, nullptr);
}

namespace {

TEST_F(EngageTest, TheRecentLevelIsTheHighestSightLevelWithinTheOwnersWindow) {
    ScriptedEntry entry;
    Start(&entry);
    entry.confirmed = true;
    entry.ForgetDeadline = 0;
    // The second value is the window of 20 units. Level 1 seen 5 units ago is inside it and level
    // 2 seen 30 units ago is not, so the answer starts at 1.
    const ReactionSettings settings{0.0f, 20.0f};
    owner_.reactionSettings = &settings;
    entry.SightLevelStamps[1] = Now() - Units(5);
    entry.SightLevelStamps[2] = Now() - Units(30);
    EXPECT_EQ(entry.RecentLevelWithin(), 1);
    // At exactly 20 units the stamp still counts, unlike the 300-unit limits on alerts and
    // engagements, where the edge is already outside.
    entry.SightLevelStamps[2] = Now() - Units(20);
    EXPECT_EQ(entry.RecentLevelWithin(), 2) << "the window's edge is within";
    entry.SightLevelStamps[2] = Now() - Units(10);
    EXPECT_EQ(entry.RecentLevelWithin(), 2);
    // The owner's own stamp silences the answer even though the sight stamps would still give 2.
    owner_.lastLevelStamp = Now() - Units(5);
    EXPECT_EQ(entry.RecentLevelWithin(), -1) << "the owner reacted within the window";
    owner_.lastLevelStamp = kNeverTime;
    // Every level is moved outside the window, including level 1, which would otherwise still
    // answer.
    for (GameTime& stamp : entry.SightLevelStamps) stamp = Now() - Units(30);
    EXPECT_EQ(entry.RecentLevelWithin(), -1) << "no level within the window";
    owner_.reactionSettings = nullptr;
    EXPECT_EQ(entry.RecentLevelWithin(), -1) << "no settings";
}

}  // namespace

namespace {

// A container whose primary entry a test sets.
class PrimaryHolder : public ActorKnowledge {
public:
    PrimaryHolder() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

// An entry that may be shared; the variant it is shared with knows the subject at a level a
// test sets.
class ShareableEntry : public KnowledgeEntry {
public:
    bool StateTestI() const override { return shareable; }
    // The argument is ignored: a withheld entry is withheld whatever number is passed in.
    bool StateTestJ(int32_t) const override { return withheld; }
    bool shareable = true;
    bool withheld = false;
};

TEST_F(EngageTest, AnEntryIsSharedOnlyWithAVariantThatKnowsLessOfTheSubject) {
    CharacterVariantE receiver;
    VariantRequiredEntry required;
    // Wide enough that distance never decides in this test, which leaves the two levels.
    required.shareRadius = 100.0f;
    receiver.requiredEntry = &required;
    ListedKnowledge known;
    receiver.knowledge = &known;
    struct Case {
        const char* what;
        int32_t level;
        int32_t theirs;  // -1: they know nothing of the subject
        bool shared;
    } cases[] = {
        {"suspecting, they know nothing", 1, -1, true},
        {"suspecting, they suspect too", 1, 1, true},
        {"suspecting, they are alerted", 1, 2, false},
        {"suspecting, they are searching", 1, 3, false},
        {"searching, they search too", 3, 3, true},
        {"searching, they are alerted", 3, 2, false},
        {"watching", 0, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KnowledgeEntryA theirs;
        Start(&theirs, c.theirs < 0 ? 0 : c.theirs);
        // The receiver's view of the subject is found through the head of its list. At -1 the
        // other entry still exists but is not listed, so the receiver knows nothing.
        known.head = c.theirs < 0 ? nullptr : &theirs;
        ShareableEntry entry;
        Start(&entry, c.level);
        Place(&entry);
        entry.LastAccepted = Now();
        EXPECT_EQ(entry.CanShareWith(receiver.GetHandle()), c.shared);
        // The other entry dies with this pass of the loop, so the list must let go of it first.
        known.head = nullptr;
    }
    receiver.knowledge = nullptr;
}

// Each case breaks one gate of a share that would go ahead, or moves the two characters.
TEST_F(EngageTest, SharingNeedsASettledPositionedEntryAndAReceiverInReach) {
    CharacterVariantE receiver;
    VariantRequiredEntry required;
    required.shareRadius = 10.0f;
    required.contactRadius = 4.0f;
    receiver.requiredEntry = &required;
    receiver.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};  // at the entry's position
    CharacterVariantE variantOwner;
    variantOwner.clock = &clock_;
    // The owner and the receiver use the same record, so both contact radii are 4.
    variantOwner.requiredEntry = &required;
    Character characterSubject;
    WorldEntity bystander;
    struct Case {
        const char* what;
        // Gets the entry and the receiving handle after both are set up for a share that succeeds,
        // and may alter either. Null leaves them as they are.
        std::function<void(ShareableEntry*, EntityHandle*)> arrange;
        bool shared;
    } cases[] = {
        {"every gate holds", nullptr, true},
        {"nothing accepted yet", [](ShareableEntry* e, EntityHandle*) { e->LastAccepted = kInvalidTime; },
         false},
        {"no position",
         [](ShareableEntry* e, EntityHandle*) { e->Perception.flags &= ~PerceptionRecord::kPositionUpdated; },
         false},
        {"the receiver is the subject",
         [&](ShareableEntry* e, EntityHandle*) { e->Perception.subjectHandle = receiver.GetHandle(); },
         false},
        {"a level change pending", [](ShareableEntry* e, EntityHandle*) { e->SwitchToLevel(2); }, false},
        {"withheld", [](ShareableEntry* e, EntityHandle*) { e->withheld = true; }, false},
        {"not to be shared", [](ShareableEntry* e, EntityHandle*) { e->shareable = false; }, false},
        {"the receiver is no variant E",
         [&](ShareableEntry*, EntityHandle* h) { *h = bystander.GetHandle(); }, false},
        {"of kind 5", [](ShareableEntry* e, EntityHandle*) { e->Kind = 5; }, false},
        {"alerted and known for 300 units", [&](ShareableEntry* e, EntityHandle*) { Alert(e, 300); }, true},
        {"alerted and known for 301 units", [&](ShareableEntry* e, EntityHandle*) { Alert(e, 301); }, false},
        {"alerted about a character, known long",
         [&](ShareableEntry* e, EntityHandle*) {
             // Too old by one unit for an ordinary subject, as the row before shows; the character
             // subject lifts that limit.
             Alert(e, 301);
             e->Perception.subjectHandle = characterSubject.GetHandle();
         },
         true},
        {"the receiver beyond the share radius",
         [&](ShareableEntry*, EntityHandle*) { receiver.transform.position.x = 15.0f; }, false},
        {"beyond it, but a variant owner within both contact radii",
         [&](ShareableEntry* e, EntityHandle*) {
             // At x 15 the receiver is exactly 10 from the entry's position at x 5, and the share
             // radius of 10 already excludes it. These last rows can therefore succeed only
             // through the contact radii.
             receiver.transform.position.x = 15.0f;
             // The two characters are 3 apart, less than the 4 both allow, so contact makes up for
             // the missed share radius.
             variantOwner.transform.position = Vec4{12.0f, 0.0f, 0.0f, 1.0f};
             // The entry is started over for another owner, so its subject, level, position and
             // stamp have to be set again.
             e->Initialise(variantOwner.GetHandle(), nullptr, 1);
             MakeShareable(e);
         },
         true},
        {"beyond it, a variant owner beyond the contact radii",
         [&](ShareableEntry* e, EntityHandle*) {
             receiver.transform.position.x = 15.0f;
             // Now the characters are 5 apart, outside both contact radii.
             variantOwner.transform.position = Vec4{10.0f, 0.0f, 0.0f, 1.0f};
             e->Initialise(variantOwner.GetHandle(), nullptr, 1);
             MakeShareable(e);
         },
         false},
        {"beyond it, a variant owner at the contact radius",
         [&](ShareableEntry* e, EntityHandle*) {
             receiver.transform.position.x = 15.0f;
             // Exactly 4 apart, which no longer counts: the distance must be smaller than the
             // radius.
             variantOwner.transform.position = Vec4{11.0f, 0.0f, 0.0f, 1.0f};
             e->Initialise(variantOwner.GetHandle(), nullptr, 1);
             MakeShareable(e);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The receiver is shared by the whole table and some cases move it to x 15, so each pass
        // puts it back at the entry's position.
        receiver.transform.position.x = 5.0f;
        ShareableEntry entry;
        Start(&entry);
        MakeShareable(&entry);
        EntityHandle to = receiver.GetHandle();
        if (c.arrange) c.arrange(&entry, &to);
        EXPECT_EQ(entry.CanShareWith(to), c.shared);
    }
}

TEST_F(EngageTest, BesideAConfirmedPrimaryAnAlertedOrStandingDownEntryGoes) {
    ScriptedEntry primary;
    Start(&primary);
    primary.confirmed = true;
    PrimaryHolder knowledge;
    knowledge.primary = &primary;
    owner_.knowledge = &knowledge;
    // Only the level differs between these entries: watching stays beside the confirmed primary,
    // while alerted and standing down go.
    for (const auto& [level, removed] : {std::pair{0, false}, std::pair{2, true}, std::pair{4, true}}) {
        KnowledgeEntryA entry;
        Start(&entry, level);
        EXPECT_EQ(entry.ShouldRemove(), removed) << level;
    }
    primary.confirmed = false;
    KnowledgeEntryA alerted;
    Start(&alerted, 2);
    EXPECT_FALSE(alerted.ShouldRemove()) << "the primary is neither confirmed nor engaged";
    // The entry was staying a moment ago, so the flag alone removes it, whatever the state of the
    // primary.
    alerted.Flags1 |= KnowledgeEntry::kF1Command3;
    EXPECT_TRUE(alerted.ShouldRemove()) << "an entry told to go goes";
    owner_.knowledge = nullptr;
}

}  // namespace

namespace {

// A sensed entry that is active, as an owner's entry about a character it follows is.
class ActiveSensedEntry : public SensedEntry {
public:
    bool StateTestC() const override { return true; }
};

class EngageNearTrackedTest : public PopulationFixture {};

// An owner does not engage at a position where a tracked character it knows of places itself;
// a variant E owner is not held back by it.
TEST_F(EngageNearTrackedTest, ATrackedCharacterAtThePositionHoldsTheOwnerBack) {
    EntityClock clock{1, Units(1000), 0};
    Character* tracked = Spawn(20.0f);
    tracked->typeRecord = TypeRegistry::RecordOf(TypeRegistry::Find(0x9ac5fba6ad7337b9));
    auto* trackedKnowledge = new ListedKnowledge;  // the character deletes it
    // Half a unit from the position the owners want to engage at, x 5.5 against 5, which counts as
    // near.
    PlaceRecord place(Vec4{5.5f, 0.0f, 0.0f, 1.0f});
    trackedKnowledge->secondary = &place;
    tracked->knowledge = trackedKnowledge;
    Character* plain = Spawn(0.0f);
    CharacterVariantE* variant = Spawn<CharacterVariantE>(0.0f);
    // Runs once the three characters are spawned and before any handle to them is taken.
    Settle();
    ActiveSensedEntry aboutTracked;
    aboutTracked.subject = tracked->GetHandle();
    for (Character* owner : {plain, static_cast<Character*>(variant)}) {
        auto* knowledge = new ListedKnowledge;  // the owner deletes it
        // Both owners know of the tracked character through the same active entry, so their
        // different answers come from their type.
        knowledge->head = &aboutTracked;
        owner->knowledge = knowledge;
    }
    WorldEntity subject;
    const auto engages = [&](Character* owner) {
        // The spawned owner is given a local clock for one question and gets the shared one back,
        // so it does not keep a pointer to a clock that dies with the test.
        owner->clock = &clock;
        ScriptedEntry entry;
        entry.Initialise(owner->GetHandle(), nullptr, 1);
        entry.Perception.subjectHandle = subject.GetHandle();
        entry.SwitchToLevel(2);
        entry.SyncRunner();
        entry.Perception.flags |= PerceptionRecord::kPositionUpdated;
        entry.Perception.lastPosition.transform.position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
        entry.mode = 2;
        entry.mayEngage = true;
        entry.confirmed = true;
        entry.LastAccepted = clock.now;
        const bool answer = entry.CanEngage();
        owner->clock = GetEntityClock();
        return answer;
    };
    EXPECT_FALSE(engages(plain));
    EXPECT_TRUE(engages(variant));
    place.point.x = 7.0f;  // two units from the position: not near
    EXPECT_TRUE(engages(plain));
}

}  // namespace
