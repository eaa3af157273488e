/*
 * Runs a cue player's situational update against a speaker, a knowledge record and a cue table
 * whose answers the tests set, and checks which cue starts and who is told about it. The fixture
 * numbers the table's words, so the id of the started cue names the word that was chosen. Control
 * goes from the speaker's module, flags and record through CuePlayer to a cue entity, which is
 * then read back through the player's handle. The speaking flag, cooldown stamp, mode, coordinator
 * registry and stimulus ring are global, so they are set before an update and put back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "character/class/character.h"
#include "character/core/cue_player.h"
#include "character/variants/character_variants.h"
#include "engine/actors/cue_listener.h"
#include "engine/core/global_mode.h"
#include "engine/effects/cue_entity.h"
#include "engine/effects/effect_set.h"
#include "engine/world/entity_now.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/timed_status.h"

namespace {

class AlertRecord : public KnowledgeEntryBase {
public:
    bool HasStateB() const override { return confirmed; }
    uint8_t* GetSubjectTeam(uint8_t* out) const override {
        *out = subjectTeam;
        return out;
    }
    bool confirmed = true;
    uint8_t subjectTeam = 0;
};

// Knowledge made of one chain of entries: the walk starts at record, goes on through an entry's
// Next and stops at null. With record null, begin and end are equal and the walk is empty.
class PrimaryKnowledge : public ActorKnowledge {
public:
    PrimaryKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return record; }
    // The primary record is the one active entry.
    void BeginActive(Iterator* out) const override { *out = record; }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    KnowledgeEntryBase* record = nullptr;
};

class Speaker : public Character {
public:
    void* GetCueListener() const override { return const_cast<CueListener*>(&listener); }
    void* GetHeldItem() const override { return held; }
    void* GetUseItem() const override { return inUse; }
    CueListener listener;
    void* held = nullptr;
    void* inUse = nullptr;
};

// A speaker of the listening type.
class ListeningSpeaker : public CharacterVariantA {
public:
    void* GetCueListener() const override { return const_cast<CueListener*>(&listener); }
    CueListener listener;
};

// A speaker with a confirmed primary record and a cue table whose word i holds 0x100 + i.
class CueChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        CuePlayer::ResetCounts();
        // An expected cue of 0x109 therefore means word 9, and 0x119 means word 0x19, which is 25.
        for (int32_t i = 0; i < CueTableRecord::kWordCount; ++i) table_.words[i] = 0x100 + i;
        knowledge_.record = &record_;
        speaker_.knowledge = &knowledge_;
        speaker_.team = 1;
        CuePlayer::Init(&player_, &speaker_, 0, nullptr);
        player_.cueTable = &table_;
        speakingFlag = 0;
        cueCooldownStamp = kNeverTime;
        SetGlobalMode(0);
    }
    // Stops the cue before the flush, so that its pending removal is carried out in the same step.
    // The coordinator has to be left here too: it is declared after the speaker and so destroyed
    // first, while the speaker and the registry would still point at it.
    void TearDown() override {
        CuePlayer::Stop(&player_);
        Entity::FlushRemovalRequests();
        LeaveCoordinator();
        speaker_.knowledge = nullptr;
        speakingFlag = 0;
        cueCooldownStamp = kNeverTime;
        SetGlobalMode(0);
    }
    // The speaker joins a coordinator, holding its near key when `ranked`.
    void JoinCoordinator(bool ranked) {
        const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
        ASSERT_GE(index, 0);
        speaker_.coordinatorIndex = index;
        speaker_.registryEntry = &coordinator_.post;
        ASSERT_TRUE(MemberSet::Add(&coordinator_.members, speaker_.GetHandle()));
        if (ranked) {
            ASSERT_TRUE(
                ActorCoordinator::TakeRole(&coordinator_, &speaker_, ActorCoordinator::kAcceptKey, 0));
        }
    }
    void LeaveCoordinator() {
        MemberSet::Remove(&coordinator_.members, speaker_.GetHandle());
        ActorCoordinator::DropRole(&coordinator_, &speaker_, ActorCoordinator::kAcceptKey);
        speaker_.registryEntry = nullptr;
        speaker_.coordinatorIndex = -1;
        CoordinatorRegistry::Clear(GetCoordinatorRegistry());
    }
    // Gives the id of the cue that one update starts, or 0 when nothing plays. The stop comes
    // first because a louder cue still running would keep a quieter choice from starting, and the
    // result would then show the earlier update.
    uint64_t Update() {
        CuePlayer::Stop(&player_);
        CuePlayer::UpdateSituational(&player_);
        const CueEntity* cue = CueEntity::Resolve(player_.currentCue);
        return cue != nullptr ? cue->cueId : 0;
    }

    CueTableRecord table_{};
    AlertRecord record_;
    PrimaryKnowledge knowledge_;
    Speaker speaker_;
    ActorCoordinator coordinator_;
    CuePlayer player_;
};

TEST_F(CueChoiceTest, TheDefaultChoiceFollowsTheRecordTheViewOptionAndTheModule) {
    struct Case {
        const char* what;
        bool confirmed;
        bool viewOption;
        int32_t mode;
        int32_t module;
        uint64_t cue;
        uint64_t stimulus;
    };
    // An unconfirmed record gives word 2, a confirmed one word 9 with the look stimulus. The view
    // option turns that into word 3 without a stimulus, except in mode 3, where word 9 comes back.
    // Module 50 reads word 10, 0x10a, from the same confirmed record.
    const Case cases[] = {
        {"a record neither confirmed nor suspected", false, false, 0, 7, 0x102, 0},
        {"a confirmed record", true, false, 0, 7, 0x109, CuePlayer::kLookStimulus},
        {"the view option", true, true, 0, 7, 0x103, 0},
        {"the view option in mode 3 falls through", true, true, 3, 7, 0x109, 0},
        {"module 50", true, false, 0, 50, 0x10a, CuePlayer::kLookStimulus},
    };
    for (const Case& k : cases) {
        record_.confirmed = k.confirmed;
        speaker_.flags = k.viewOption ? 0x02 : 0;
        SetGlobalMode(k.mode);
        speaker_.pendingModuleIndex = k.module;
        // Cleared so that a stimulus left by the previous case cannot pass for this one's.
        player_.last = {};
        EXPECT_EQ(Update(), k.cue) << k.what;
        EXPECT_EQ(player_.last.stimulus, k.stimulus) << k.what;
        EXPECT_EQ(player_.level, 0) << k.what;
    }
    speaker_.flags = 0;
}

TEST_F(CueChoiceTest, TheGroupCueGoesToTheMemberTheCoordinatorAcceptsWhileNoOneSpeaks) {
    speaker_.pendingModuleIndex = 7;
    JoinCoordinator(false);
    EXPECT_EQ(Update(), 0x109u) << "not ranked for the near key";
    LeaveCoordinator();

    JoinCoordinator(true);
    // A stamp ahead of now keeps the quiet check from lowering speakingFlag, so the 1 read below
    // is the one the group cue raised.
    cueCooldownStamp = NowOf(&speaker_) + (GameTime{60} << 32);  // the group is not quiet yet
    EXPECT_EQ(Update(), 0x119u);
    EXPECT_EQ(player_.level, CuePlayer::kGroupCueLevel);
    EXPECT_EQ(speakingFlag, 1);
    EXPECT_EQ(speaker_.listener.lastKey, CuePlayer::kGroupCueNotice);
    EXPECT_EQ(speaker_.listener.notices, 1u);

    // speakingFlag is still 1 from the update above, so the choice falls back to word 9 and the
    // listener gets no second notice. The flag set here by hand has to come through that update
    // unchanged.
    player_.moduleStampFlag = 1;
    EXPECT_EQ(Update(), 0x109u) << "someone speaks already";
    EXPECT_EQ(speaker_.listener.notices, 1u);
    EXPECT_EQ(player_.moduleStampFlag, 1);
}

TEST_F(CueChoiceTest, TheGroupFallsQuietOnceNothingIsAboutTheWatchedTeamAndTheCooldownIsOver) {
    speaker_.pendingModuleIndex = 7;
    struct Case {
        const char* what;
        bool member;
        bool cooldownOver;
        uint8_t subjectTeam;  // of the member's confirmed record
        uint8_t speaking;
    };
    // The flag drops only when three things hold together: the speaker is a member, its confirmed
    // record is not about team 2, and the stamp lies before now. Each of the first four rows
    // breaks one of them.
    const Case cases[] = {
        {"no coordinator entry leaves the flag", false, true, 0, 1},
        {"a member alerted about team 2 keeps it", true, true, 2, 1},
        {"the cooldown still runs", true, false, 0, 1},
        {"the cooldown ends only now", true, false, 0, 1},
        {"nothing about team 2 and the cooldown over", true, true, 0, 0},
    };
    for (const Case& k : cases) {
        if (k.member) JoinCoordinator(false);
        record_.subjectTeam = k.subjectTeam;
        const GameTime now = NowOf(&speaker_);
        // The row is told apart by its text, so rewording that label would quietly turn it into
        // the row where the cooldown still runs.
        const bool endsNow = std::string(k.what).find("only now") != std::string::npos;
        // Over means strictly earlier than now: now - 1 counts as over, while a stamp equal to now
        // still runs.
        cueCooldownStamp = k.cooldownOver ? now - 1 : endsNow ? now : now + (GameTime{5} << 32);
        speakingFlag = 1;
        Update();
        EXPECT_EQ(speakingFlag, k.speaking) << k.what;
        LeaveCoordinator();
    }
}

// A player set up from its cue table starts the group speaking while a member of its team is
// alerted about the watched team.
TEST_F(CueChoiceTest, SettingUpFromTheCueTableSpeaksWhileTheTeamIsAlerted) {
    const uint64_t keys[] = {0x10};
    const void* records[] = {&table_};
    CueRegistryTable tables{1, keys, records};
    // The registry is given the address of a local table, so it has to be unregistered before the
    // test returns.
    NameRegistry::Register(CuePlayer::kCueTablesRegistry, &tables);
    JoinCoordinator(false);
    for (const auto& [subjectTeam, speaking] : {std::pair<uint8_t, uint8_t>{2, 1}, {3, 0}}) {
        record_.subjectTeam = subjectTeam;
        // Starts from the opposite of the expected value, so the set-up has to write the flag both
        // ways: 0 to 1 for team 2 and 1 to 0 for team 3.
        speakingFlag = 1 - speaking;
        CuePlayer::InitFromCueTable(&player_, &speaker_, 0x10, nullptr);
        EXPECT_EQ(speakingFlag, speaking) << int(subjectTeam);
    }
    NameRegistry::Unregister(CuePlayer::kCueTablesRegistry);
}

TEST_F(CueChoiceTest, TheLinkedStimulusOfAVariantACharacterNamesItsLinkedCharacter) {
    CharacterVariantA variant;
    CuePlayer player;
    CuePlayer::Init(&player, &variant, 0, nullptr);
    Character linked;
    // The link is resolved by script id: a linkedEntityId of 0x4c1 matches this character, and
    // 0x4c2 matches nobody.
    linked.scriptId = 0x4c1;
    StimulusRing* ring = GetStimulusRing();
    StimulusRing::Clear(ring);

    variant.linkedEntityId = 0x4c2;  // names no one: nothing is posted
    CuePlayer::Play(&player, 0xc1, CuePlayer::kLinkedStimulus, 0);
    EXPECT_EQ(ring->Count, 0);
    variant.linkedEntityId = 0x4c1;
    CuePlayer::Play(&player, 0xc2, CuePlayer::kLinkedStimulus, 1);
    ASSERT_EQ(ring->Count, 1);
    EXPECT_EQ(ring->records[ring->ReadIndex].source, linked.GetHandle());
    CuePlayer::Play(&player, 0xc3, CuePlayer::kLookStimulus, 2);
    ASSERT_EQ(ring->Count, 2);
    EXPECT_EQ(ring->records[(ring->ReadIndex + 1) % ring->Capacity].source, variant.GetHandle())
        << "another stimulus names the speaker";
    // A speaker of another class posts the linked stimulus for itself.
    CuePlayer plain;
    CuePlayer::Init(&plain, &linked, 0, nullptr);
    StimulusRing::Clear(ring);
    CuePlayer::Play(&plain, 0xc4, CuePlayer::kLinkedStimulus, 0);
    ASSERT_EQ(ring->Count, 1);
    EXPECT_EQ(ring->records[ring->ReadIndex].source, linked.GetHandle());
    StimulusRing::Clear(ring);
    CuePlayer::Stop(&plain);
    CuePlayer::Stop(&player);
}

// A running cue keeps its effect around the speaker and the speaker's listener knows it; a
// yielding cue drops the effect, and so does the end of the cue. Module 57's cue tells its
// entity how far the held place is.
TEST_F(CueChoiceTest, ARunningCueKeepsItsEffectTellsTheListenerAndReportsTheHeldPlace) {
    constexpr uint64_t kCueEffect = 0x8ecf0c790b1227eb;
    speaker_.pendingModuleIndex = 7;
    speaker_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    EXPECT_EQ(Update(), 0x109u);
    EffectSet::Entry effect{};
    ASSERT_TRUE(EffectSet::Find(&speaker_, kCueEffect, &effect));
    EXPECT_EQ(effect.centre.x, 2.0f);
    EXPECT_EQ(speaker_.listener.currentCue, player_.currentCue);

    // With no record and no module cue nothing new starts: the running cue goes on.
    speaker_.knowledge = nullptr;
    // UpdateSituational is called directly from here, since the Update helper would stop the cue
    // whose effect is being watched.
    CueEntity::Resolve(player_.currentCue)->tag = CueEntity::kYieldingTag;
    CuePlayer::UpdateSituational(&player_);
    EXPECT_TRUE(CueEntity::Resolve(player_.currentCue) != nullptr);
    EXPECT_FALSE(EffectSet::Find(&speaker_, kCueEffect, &effect)) << "a yielding cue drops it";
    // The tag is looked at on later updates and not just at the start, so the effect comes back
    // with the plain tag.
    CueEntity::Resolve(player_.currentCue)->tag = 0;
    CuePlayer::UpdateSituational(&player_);
    EXPECT_TRUE(EffectSet::Find(&speaker_, kCueEffect, &effect)) << "and a plain one keeps it again";

    EXPECT_EQ(Update(), 0u) << "the cue ended";
    EXPECT_FALSE(EffectSet::Find(&speaker_, kCueEffect, &effect));
    EXPECT_FALSE(speaker_.listener.currentCue.IsSet());

    speaker_.knowledge = &knowledge_;
    TimedStatus status{};
    // The place is 5 units from the speaker in a straight line along z, but the expected distance
    // below is asked of NavDistanceTo, so the check holds even where a route is longer.
    status.current.location.position = Vec4{2.0f, 0.0f, 5.0f, 1.0f};
    speaker_.timedStatus = &status;
    speaker_.pendingModuleIndex = 57;
    EXPECT_EQ(Update(), 0x101u);
    const CueEntity* cue = CueEntity::Resolve(player_.currentCue);
    ASSERT_NE(cue, nullptr);
    EXPECT_EQ(cue->reports, 1u);
    EXPECT_EQ(cue->reportId, holdReportId);
    EXPECT_EQ(cue->reportDistance, Character::NavDistanceTo(&speaker_, status.current.location.position, 0));
    EXPECT_EQ(cue->reportValue, 0);
    // A timed status with no place and no entity named, or none at all: nothing to report.
    TimedStatus empty{};
    // Update starts a new cue entity each time, so a count of 0 speaks for this update alone and
    // not for the earlier report.
    speaker_.timedStatus = &empty;
    EXPECT_EQ(Update(), 0x101u);
    ASSERT_NE(CueEntity::Resolve(player_.currentCue), nullptr);
    EXPECT_EQ(CueEntity::Resolve(player_.currentCue)->reports, 0u);
    speaker_.timedStatus = nullptr;
    EXPECT_EQ(Update(), 0x101u);
    ASSERT_NE(CueEntity::Resolve(player_.currentCue), nullptr);
    EXPECT_EQ(CueEntity::Resolve(player_.currentCue)->reports, 0u);
    EffectSet::Reset();
}

// A speaker of the listening type speaks on while its one counted entry is the listening
// entry; any other counted entry, or no knowledge at all, makes it fall quiet, unless the
// global cue switch is off.
TEST_F(CueChoiceTest, AListeningSpeakerSpeaksOnOnlyWhileItsListeningEntryIsItsOnlyOne) {
    ListeningSpeaker listener;
    listener.team = 1;
    CuePlayer player;
    CuePlayer::Init(&player, &listener, 0, nullptr);
    player.cueTable = &table_;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator_);
    ASSERT_GE(index, 0);
    listener.coordinatorIndex = index;
    listener.registryEntry = &coordinator_.post;
    ASSERT_TRUE(MemberSet::Add(&coordinator_.members, listener.GetHandle()));

    AlertRecord listening;
    listening.Kind = CuePlayer::kListeningEntryKind;
    listening.Key = CuePlayer::kListeningEntryKey;
    AlertRecord other;
    PrimaryKnowledge knowledge;
    knowledge.record = &listening;
    struct Case {
        const char* what;
        bool hasKnowledge;
        bool otherEntry;
        uint8_t cueSwitchOn;
        uint8_t speaking;
    };
    // The last two rows differ only in the switch: two entries bring the flag down to 0 with it
    // on, and leave it at 1 with it off.
    const Case cases[] = {
        {"no knowledge", false, false, 1, 0},
        {"the listening entry alone", true, false, 1, 1},
        {"another entry beside it", true, true, 1, 0},
        {"the switch off", true, true, 0, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        listening.Next = k.otherEntry ? &other : nullptr;
        listener.knowledge = k.hasKnowledge ? &knowledge : nullptr;
        cueSwitch = k.cueSwitchOn;
        speakingFlag = 1;
        CuePlayer::Stop(&player);
        CuePlayer::UpdateSituational(&player);
        EXPECT_EQ(speakingFlag, k.speaking);
    }
    // The fixture does not restore this global, so a 0 left over from the last row would reach
    // later tests.
    cueSwitch = 1;
    listener.knowledge = nullptr;
    CuePlayer::Stop(&player);
    // LeaveCoordinator takes out only the handle of speaker_, so this member has to be removed
    // here before the local speaker goes away.
    MemberSet::Remove(&coordinator_.members, listener.GetHandle());
    listener.registryEntry = nullptr;
    listener.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A cue adopted while the speaker holds an item waits, and nothing new plays while the item
// is in use; once the use ends the player goes on.
TEST_F(CueChoiceTest, ACueAdoptedWhileHoldingAnItemHoldsThePlayerBackWhileTheItemIsUsed) {
    CueEntity* adopted = CueEntity::SpawnFor(0x77, &speaker_, 3);
    ASSERT_NE(adopted, nullptr);
    speaker_.held = &speaker_;
    CuePlayer::AdoptCueWithItemCheck(&player_, adopted->GetHandle(), 1);
    EXPECT_EQ(player_.currentCue, adopted->GetHandle());
    EXPECT_EQ(player_.level, 1);
    EXPECT_EQ(player_.heldItemWait, 1);

    speaker_.inUse = &speaker_;
    // A pending id shows whether the update got as far as choosing: it stays 0x999 while the
    // player is held back and reads 0 once the request has been taken.
    player_.pendingCue = 0x999;
    CuePlayer::UpdateSituational(&player_);
    EXPECT_EQ(player_.currentCue, adopted->GetHandle()) << "nothing starts while the item is used";
    EXPECT_EQ(player_.pendingCue, 0x999u);
    // The hand is still full here, so it is the end of the use, not an empty hand, that ends the
    // wait. What runs afterwards is not checked.
    speaker_.inUse = nullptr;
    CuePlayer::UpdateSituational(&player_);
    EXPECT_EQ(player_.heldItemWait, 0);
    EXPECT_EQ(player_.pendingCue, 0u);
    speaker_.held = nullptr;
    CuePlayer::Stop(&player_);
    CuePlayer other;
    CuePlayer::Init(&other, &speaker_, 0, nullptr);
    CueEntity* second = CueEntity::SpawnFor(0x78, &speaker_, 3);
    CuePlayer::AdoptCueWithItemCheck(&other, second->GetHandle(), 1);
    EXPECT_EQ(other.heldItemWait, 0) << "an empty hand does not wait";
    CuePlayer::Stop(&other);
}

}  // namespace
