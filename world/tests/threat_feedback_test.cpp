/*
 * Drives the threat feedback with one hostile character whose knowledge holds one hand-set entry
 * about the player. An entry's level decides whether a controller entity is spawned, told the
 * level, replaced or let go, while its intensity moves a pulse phase that ends up in an animation
 * parameter of the player. Tests set the entry, call an update on a feedback record and read back
 * the record's handle or phase and the shared totals. Spawned controllers outlive their
 * destruction until pending actions are processed, so handles are checked on both sides of that
 * step.
 */
#include "world/threat_feedback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "engine/animation/animation.h"
#include "engine/core/services.h"
#include "engine/platform/session.h"
#include "engine/render/debug_draw.h"
#include "engine/render/effect_service.h"
#include "engine/world/entity_now.h"
#include "engine/world/entity_state.h"
#include "engine/world/world_answers.h"
#include "engine/world/world_queries.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/events/event_post.h"
#include "world/tests/population_fixture.h"
#include "world/threat_controller.h"
#include "world/world_jobs_report.h"

namespace {

constexpr uint8_t kPlayerTeam = 3;
constexpr uint8_t kHostileTeam = 4;

// An entry about the player whose level and intensity the test sets.
class AwareEntry : public KnowledgeEntryBase {
public:
    // The result comes back twice: written through out, and as the returned pointer to that same
    // handle.
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override {
        *out = subject;
        return out;
    }
    // Value A carries the level that drives the controller and value B the intensity that drives
    // the pulse. The argument is ignored, so a test gets exactly the number it set.
    float GetValueA(float) override { return level; }
    float GetValueB(float) override { return intensity; }
    // These are the two presence tests on an entry. They are separate switches because suppression
    // looks at the current one, while the coordinator check and kind 7 entries look at the seen
    // one.
    bool CurrentTest() const override { return current; }
    bool IsSeen() const override { return seen; }

    EntityHandle subject;
    float level = 0.0f;
    float intensity = 0.0f;
    bool current = false;
    bool seen = false;
};

// A hostile character aware of the player, in a world with the effect service's mode byte.
class ThreatFeedbackTest : public PopulationFixture {
protected:
    void SetUp() override {
        PopulationFixture::SetUp();
        // The service is registered by address, so a test that writes effects_.worldMode changes
        // what the next update reads.
        ServiceLocator::Register(11, &effects_, sizeof(effects_));
        // Hostility is set from the hostile team towards the player's team. The relations table is
        // shared, which is why TearDown resets it.
        TeamRelations::SetHostile(TeamRelations::GetTable(), kHostileTeam, kPlayerTeam, true);
        player_.team = kPlayerTeam;
        hostile_ = EnterAt(0.0f);
        hostile_->team = kHostileTeam;
        knowledge_ = new CharacterKnowledge;
        hostile_->knowledge = knowledge_;
        entry_.subject = player_.GetHandle();
        // The knowledge links the fixture's own entry rather than a copy, so later writes to
        // entry_ show up in the next walk, and TearDown has to unlink it.
        knowledge_->AppendEntry(&entry_);
        Settle();
        SetPlayerCharacter(&player_);
        record_ = {};
        // The totals are shared between tests. Exact counts such as three level sends hold only
        // when each test starts from zero.
        ResetWorldJobTotals();
    }
    // The order matters. The entry is unlinked while the knowledge still exists, and the pending
    // actions run after Destroy because a destroyed controller stays in the world until then.
    // Service 11 is emptied last of the shared state, since effects_ ends with the fixture.
    void TearDown() override {
        knowledge_->UnlinkEntry(&entry_);
        if (WorldEntity* controller = record_.controller.Resolve()) Entity::Destroy(controller);
        WorldEntityManager::ProcessPendingActions(manager_);
        TeamRelations::Reset(TeamRelations::GetTable());
        ServiceLocator::Register(11, nullptr, 0);
        PopulationFixture::TearDown();
    }

    // Resolves the handle afresh on each call, so it follows the record when a mode change swaps
    // one controller for another.
    ThreatController* Controller() const { return AsThreatController(record_.controller.Resolve()); }

    // Value-initialised, so the mode byte starts at zero, the value that selects the plain
    // controller.
    EffectService effects_{};
    Character player_;
    Character* hostile_ = nullptr;
    CharacterKnowledge* knowledge_ = nullptr;
    AwareEntry entry_;
    ThreatFeedbackRecord record_{};
};

// Follows one record through the whole life of a threat. The level sends add up as 0 below the
// threshold, 1 at the first spawn, 2 at the replacement and 3 when the threat ends, then stay at
// 3.
TEST_F(ThreatFeedbackTest, TheControllerIsSpawnedToldTheLevelReplacedOnAModeChangeAndEndedWithTheThreat) {
    // Below the threshold: nothing is spawned and no level is sent.
    entry_.level = ThreatTuning.threshold * 0.5f;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FALSE(record_.controller.IsSet());
    EXPECT_EQ(GetThreatFeedbackTotals().levelSends, 0u);

    // A threat: the clear mode byte spawns the plain controller, told the level and the name hash.
    entry_.level = 0.9f;
    ThreatFeedback::UpdateController(&record_);
    ThreatController* first = Controller();
    ASSERT_NE(first, nullptr);
    EXPECT_NE(dynamic_cast<PlainThreatController*>(first), nullptr);
    EXPECT_FLOAT_EQ(first->lastLevel, 0.9f);
    EXPECT_EQ(first->levelNameHash, ThreatFeedback::LevelNameHash());
    EXPECT_EQ(ThreatFeedback::LevelNameHash(), HashName32("threat.level"));
    // A copy is kept because the next update overwrites the record's handle, and the old entity's
    // removal can then be checked only through the copy.
    const EntityHandle firstHandle = record_.controller;

    // The mode byte changes: the old controller hears of it and is replaced in the same frame.
    effects_.worldMode = 1;
    ThreatFeedback::UpdateController(&record_);
    // The old controller can still be read through its pointer here, because its removal waits for
    // the pending actions.
    EXPECT_EQ(first->modeChanged, 1);
    ThreatController* second = Controller();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_NE(dynamic_cast<ModeThreatController*>(second), nullptr);
    // One message means the replacement was told the level in the very update that spawned it, not
    // a frame later.
    EXPECT_EQ(second->levelMessages, 1u);
    // The old one leaves the world at the next safe point, not with the handle alone.
    EXPECT_NE(firstHandle.Resolve(), nullptr);
    WorldEntityManager::ProcessPendingActions(manager_);
    EXPECT_EQ(firstHandle.Resolve(), nullptr);

    // The threat ends: the controller is let go and removed; the level goes to the empty handle.
    entry_.level = 0.0f;
    const EntityHandle secondHandle = record_.controller;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FALSE(record_.controller.IsSet());
    // Still one: the handle was cleared before the final level went out, so the total grows to
    // three while this controller hears nothing.
    EXPECT_EQ(second->levelMessages, 1u);
    EXPECT_EQ(GetThreatFeedbackTotals().levelSends, 3u);
    WorldEntityManager::ProcessPendingActions(manager_);
    EXPECT_EQ(secondHandle.Resolve(), nullptr);
    EXPECT_EQ(GetThreatFeedbackTotals().spawned, 2u);

    // With nothing held and no threat, nothing is sent.
    ThreatFeedback::UpdateController(&record_);
    EXPECT_EQ(GetThreatFeedbackTotals().levelSends, 3u);
}

// Suppression needs both a current entry and the knowledge flag. Each is tried alone first, then
// together. Suppression changes only the level that is sent; the controller stays because the
// threat itself still counts.
TEST_F(ThreatFeedbackTest, ASuppressingCharacterGivesLevelZeroWhileTheControllerStays) {
    entry_.level = 0.8f;
    ThreatFeedback::UpdateController(&record_);
    ASSERT_NE(Controller(), nullptr);
    // A current entry or the knowledge flag alone suppresses nothing.
    entry_.current = true;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FLOAT_EQ(Controller()->lastLevel, 0.8f) << "a current entry alone";
    // Cleared so that the flag is really tested by itself.
    entry_.current = false;
    knowledge_->Flags |= ActorKnowledge::kFlagA;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FLOAT_EQ(Controller()->lastLevel, 0.8f) << "the flag alone";
    entry_.current = true;
    ThreatFeedback::UpdateController(&record_);
    ASSERT_NE(Controller(), nullptr) << "the threat is still there";
    EXPECT_EQ(Controller()->lastLevel, 0.0f);
}

// The fixture has a single hostile character, so barring it leaves no threat at all. Each case
// bars it for one reason and undoes that again, which keeps one case from hiding the next.
TEST_F(ThreatFeedbackTest, CharactersThatCannotEngageOrAreNotHostileDoNotCount) {
    entry_.level = 0.9f;
    struct Case {
        const char* what;
        void (*apply)(Character*);
        void (*undo)(Character*);
    };
    // The hold-off is a point in the entity's own time: now plus 100 still lies ahead, so the hold
    // is running, while 0 means none.
    const Case cases[] = {
        {"engagement blocked", [](Character* c) { c->engagementFlags = Character::kEngagementBlocked; },
         [](Character* c) { c->engagementFlags = 0; }},
        {"on hold", [](Character* c) { c->engagementHoldOff = NowOf(c) + 100; },
         [](Character* c) { c->engagementHoldOff = 0; }},
        {"busy", [](Character* c) { Character::SetBusy(c, true); },
         [](Character* c) { Character::SetBusy(c, false); }},
        {"not hostile", [](Character* c) { c->team = kPlayerTeam; },
         [](Character* c) { c->team = kHostileTeam; }},
    };
    for (const Case& c : cases) {
        c.apply(hostile_);
        ThreatFeedback::UpdateController(&record_);
        // No case spawns anything, so the same record can serve them all without being cleared.
        EXPECT_FALSE(record_.controller.IsSet()) << c.what;
        c.undo(hostile_);
    }
    // A seen entry whose coordinator flags the character, with its second flag clear, is skipped.
    EventPost post;
    // The character points at a post that lives on this test's stack, so the pointer is taken away
    // again at the end of the test.
    hostile_->registryEntry = &post;
    entry_.seen = true;
    // Adding the record is what flags the character. With reported still clear the entry is
    // skipped; setting it to 1 lets the same entry count again.
    EventPostRecord* flags = EventPost::FindOrAddRecord(&post, hostile_->GetHandle());
    ASSERT_NE(flags, nullptr);
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FALSE(record_.controller.IsSet()) << "flagged by the coordinator";
    flags->reported = 1;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_TRUE(record_.controller.IsSet());
    hostile_->registryEntry = nullptr;
}

// Each row sets the session flags and the presentation state and says whether a threat is found.
// No session record behaves like one with no bits set. A presentation alone stops the walk, and
// bit 38 lifts that.
TEST_F(ThreatFeedbackTest, TheSessionsBitFortyStopsTheWalkAndBitThirtyEightLetsAPresentationThrough) {
    entry_.level = 0.9f;
    struct Case {
        uint64_t sessionFlags;
        bool session;
        int32_t presentation;
        bool threat;
    };
    // The shifts start from a 64-bit one, because bits 38 and 40 lie outside a 32-bit integer.
    const Case cases[] = {
        {0, false, 0, true},
        {0, true, 0, true},
        {uint64_t{1} << 40, true, 0, false},
        {0, false, 1, false},
        {uint64_t{1} << 38, true, 1, true},
    };
    for (const Case& c : cases) {
        uint64_t record = c.sessionFlags;
        // The session is given the address of a loop variable, so it must be set to null once the
        // loop is over.
        Session::SetRecord(c.session ? &record : nullptr);
        WorldQuery::SetPresentationState(c.presentation);
        // A fresh record for each row, so that a controller found by one row cannot make the next
        // look like a threat.
        ThreatFeedbackRecord fresh{};
        ThreatFeedback::UpdateController(&fresh);
        EXPECT_EQ(fresh.controller.IsSet(), c.threat) << c.sessionFlags << " " << c.presentation;
        // TearDown knows only record_, so a controller held by a local record has to be destroyed
        // here.
        if (WorldEntity* controller = fresh.controller.Resolve()) Entity::Destroy(controller);
    }
    Session::SetRecord(nullptr);
    WorldQuery::SetPresentationState(0);
}

TEST_F(ThreatFeedbackTest, AnEndedThreatLetsTheControllersHandleGo) {
    entry_.level = 0.9f;
    ThreatFeedback::UpdateController(&record_);
    ASSERT_TRUE(record_.controller.IsSet());
    // The release counter runs on across calls, so the test compares a difference. Exactly one
    // more release shows that the handle was neither kept nor released twice.
    const int32_t released = Handle16::ReleasedCount();
    entry_.level = 0.0f;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_EQ(Handle16::ReleasedCount(), released + 1);
}

TEST_F(ThreatFeedbackTest, TheBarsDrawTheirPanelAndOneLinePerSwitchedBar) {
    DebugDraw::Clear();
    const bool switches[3] = {true, false, true};
    const uint32_t colours[3] = {0xff0000ff, 0xff00ff00, 0xffff0000};
    ThreatFeedback::DrawBars({0.0f, 2.0f, 10.0f, 1.0f}, switches, 0.5f, colours);
    ASSERT_EQ(DebugDraw::LineCount(), 6u) << "four panel lines and two bars";
    const DebugLine first = DebugDraw::LineAt(4);
    const DebugLine panel = DebugDraw::LineAt(0);
    EXPECT_EQ(first.colour, colours[0]);
    EXPECT_EQ(DebugDraw::LineAt(5).colour, colours[2]);
    // The panel's first line spans the full width, so a fill of 0.5 must give a bar half as long.
    EXPECT_FLOAT_EQ(first.to.x - first.from.x, 0.5f * (panel.to.x - panel.from.x)) << "half filled";
    DebugDraw::Clear();
}

TEST_F(ThreatFeedbackTest, WithoutAPlayerNothingIsSpawned) {
    entry_.level = 0.9f;
    // The entry still names player_ with a high level, so only the missing player character can
    // keep the controller from being spawned.
    SetPlayerCharacter(nullptr);
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FALSE(record_.controller.IsSet());
}

// The phase advances by a rate that blends from 1 to k1 as the intensity goes from 0 to 1, times
// the frame step and k2. The written value is intensity times k3 times the sine of the phase,
// clamped so that the negative half of the wave gives 0.
TEST_F(ThreatFeedbackTest, ThePulseFollowsTheHighestIntensityOnThePlayersParameter) {
    AnimationComponent* animation = Entity::CreateAnimationComponent(&player_);
    ASSERT_NE(animation, nullptr);
    entry_.intensity = 0.5f;
    const float step = clock_->frameStepSeconds;
    ThreatFeedback::UpdatePulse(&record_);
    // The record starts at phase zero, so one update leaves exactly one step. At intensity 0.5 the
    // rate is 0.5 + 0.5 * k1.
    const float phase = (1.0f - 0.5f + 0.5f * ThreatTuning.k1) * step * ThreatTuning.k2;
    EXPECT_FLOAT_EQ(record_.pulsePhase, phase);
    const AnimParameter* parameter = AnimationComponent::FindParameter(animation, kThreatPulseParameter);
    ASSERT_NE(parameter, nullptr);
    EXPECT_FLOAT_EQ(parameter->value, std::clamp(0.5f * ThreatTuning.k3 * std::sin(phase), 0.0f, 1.0f));

    // Below the threshold, or with the switch off, the phase stands still.
    entry_.intensity = ThreatTuning.threshold;
    ThreatFeedback::UpdatePulse(&record_);
    EXPECT_FLOAT_EQ(record_.pulsePhase, phase);
    entry_.intensity = 0.5f;
    // The tuning is shared by all tests, so the switch is turned back on right after the update.
    ThreatTuning.feedbackSwitch = 0;
    ThreatFeedback::UpdatePulse(&record_);
    ThreatTuning.feedbackSwitch = 1;
    EXPECT_FLOAT_EQ(record_.pulsePhase, phase);
    // Nor does a character that is not hostile move it.
    hostile_->team = kPlayerTeam;
    ThreatFeedback::UpdatePulse(&record_);
    hostile_->team = kHostileTeam;
    EXPECT_FLOAT_EQ(record_.pulsePhase, phase);
}

// Puts a plain entity between two hostile characters, so a walk that stopped there would miss the
// second one. RunJob works on the shared record instead of record_.
TEST_F(ThreatFeedbackTest, AnEntityThatIsNoCharacterIsPassedOverAndOneRunCountsOnce) {
    auto plain = std::make_unique<WorldEntity>();
    plain->team = kHostileTeam;
    EnterRecord(plain.get());
    // A hostile character behind it in the pool, more aware than the first.
    Character* later = EnterAt(0.0f);
    later->team = kHostileTeam;
    auto* knowledge = new CharacterKnowledge;
    later->knowledge = knowledge;
    AwareEntry entry;
    entry.subject = player_.GetHandle();
    entry.level = 0.95f;
    knowledge->AppendEntry(&entry);
    Settle();
    entry_.level = 0.9f;
    const uint64_t runs = ThreatFeedback::RunsCompleted();
    ThreatFeedback::RunJob(0);
    // The entry is a local, so it is unlinked before the ASSERT below can leave the test early.
    knowledge->UnlinkEntry(&entry);
    EXPECT_EQ(ThreatFeedback::RunsCompleted(), runs + 1);
    const ThreatController* controller =
        AsThreatController(ThreatFeedback::GetRecord()->controller.Resolve());
    ASSERT_NE(controller, nullptr);
    // The first character offers 0.9, so 0.95 can only have come from the one behind the plain
    // entity.
    EXPECT_FLOAT_EQ(controller->lastLevel, 0.95f) << "the walk went on past the entity";
    // TearDown does not look at the shared record, so its controller is destroyed and the record
    // emptied here; otherwise a later run would start with a handle from this test.
    if (WorldEntity* controller = ThreatFeedback::GetRecord()->controller.Resolve())
        Entity::Destroy(controller);
    *ThreatFeedback::GetRecord() = {};
}

// The mode changes and the threat ends within one update. The old controller must go without a
// replacement being kept in the record.
TEST_F(ThreatFeedbackTest, AModeChangeWithoutAThreatLeavesNoHandle) {
    entry_.level = 0.9f;
    ThreatFeedback::UpdateController(&record_);
    ASSERT_TRUE(record_.controller.IsSet());
    entry_.level = 0.0f;
    effects_.worldMode = 1;
    ThreatFeedback::UpdateController(&record_);
    EXPECT_FALSE(record_.controller.IsSet());
}

// The pulse test shows an entry of the default kind counting with both presence flags off. With
// kind 7 the same intensity moves nothing until the entry is seen.
TEST_F(ThreatFeedbackTest, TheIntensityOfAKindSevenEntryCountsOnlyWhileItIsSeen) {
    Entity::CreateAnimationComponent(&player_);
    entry_.intensity = 0.5f;
    entry_.Kind = 7;
    ThreatFeedback::UpdatePulse(&record_);
    EXPECT_EQ(record_.pulsePhase, 0.0f) << "neither presence test holds";
    entry_.seen = true;
    ThreatFeedback::UpdatePulse(&record_);
    EXPECT_GT(record_.pulsePhase, 0.0f);
}

}  // namespace
