#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <memory>
#include <thread>
#include <vector>

#include "character/class/attached_children.h"
#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/character_type_ref.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/core/character_group_registry.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_feedback.h"
#include "character/core/hit_hook_object.h"
#include "character/core/hit_response_set.h"
#include "character/core/hit_result.h"
#include "character/core/hit_run_counts.h"
#include "character/core/interactive_entity.h"
#include "character/core/look_ahead_validator.h"
#include "character/variants/character_variants.h"
#include "components/character_component3.h"
#include "components/character_component5.h"
#include "engine/actors/attached_children.h"
#include "engine/actors/focus_source.h"
#include "engine/actors/held_item.h"
#include "engine/actors/held_item_records.h"
#include "engine/actors/parameter_set.h"
#include "engine/actors/step_driver.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/global_mode.h"
#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/activity_postings.h"
#include "engine/data/named_records.h"
#include "engine/effects/cause_definitions.h"
#include "engine/effects/effect_entity.h"
#include "engine/effects/impact_effect_queue.h"
#include "engine/effects/impact_sources.h"
#include "engine/interaction/item_users.h"
#include "engine/platform/session.h"
#include "engine/platform/stats.h"
#include "engine/players/event_replication.h"
#include "engine/render/camera.h"
#include "engine/spatial/segment_probe.h"
#include "engine/world/engine_answers.h"
#include "engine/world/entity_state.h"
#include "engine/world/marked_entity_set.h"
#include "engine/world/messages.h"
#include "engine/world/tracked_entity.h"
#include "engine/world/vitals_component.h"
#include "engine/world/world.h"
#include "entities/base/owner_action.h"
#include "entities/types/entity_request_slots.h"
#include "entities/types/impact_effects.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/character_knowledge.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/tracked_record.h"
#include "knowledge/stimulus_ring.h"
#include "navigation/sight/sight_profile.h"
#include "navigation/sight/view_volume.h"
#include "navigation/timed_status.h"
#include "options/frame_state.h"
#include "options/local_player_team.h"
#include "tasks/task_controller.h"
#include "tools/owned_effects.h"

namespace {

// Game time is fixed point with 32 fraction bits, so this is one whole unit: 9000 * kUnit is 9000
// units and kUnit / 10 is a tenth of one.
constexpr GameTime kUnit = GameTime{1} << 32;

// The struck character. Its overrides answer from public fields, so a test puts it into a state by
// assignment instead of building the items, animations or drivers that would normally cause that
// state.
class Victim : public Character {
public:
    // With blockedWhenDown the answer changes in the middle of a hit: it is false while points
    // remain and turns true as soon as the hit has taken the last one. That lets a test reach the
    // code that asks again after the damage.
    bool IsActionBlocked() const override { return blocked || (blockedWhenDown && vitals.points == 0); }
    bool IsCarried() const override { return carried; }
    // Fills the caller's handle and returns the same pointer, as the overridden signature
    // requires. A default handle stands for nobody to report to, and then the reaction sends no
    // report.
    EntityHandle* GetHitReportHandle(EntityHandle* out) const override {
        *out = report;
        return out;
    }
    // Zero means the character has no reaction of its own for the blocked state. A blocked
    // character then reacts in the ordinary way, while a name set here can keep it quiet.
    uint64_t* GetReactionAnimationName(uint64_t* out) const override {
        *out = blockedReaction;
        return out;
    }
    // This and the next override only count, so a test can tell a hook that ran once from one that
    // was skipped. The tests that read the counters set them to zero before each case.
    void OnHitSubType6(WorldEntity*) override { ++subType6; }
    void OnHitSubType4(WorldEntity*) override { ++subType4; }
    void* GetHeldItem() const override { return held; }
    bool IsAlliedReactionExempt() const override { return exempt; }
    bool IsBusy() const override { return busy; }  // a busy character's reaction counts as started
    void* GetUseItem() const override { return useItem; }
    StepDriver* GetStepDriver() const override { return driver; }
    void* GetCurrentTarget() const override { return currentTarget; }
    void* currentTarget = nullptr;
    WorldEntity* useItem = nullptr;
    StepDriver* driver = nullptr;
    // Hands out the same record whatever the event or level, null by default. A test that points
    // it at a local record sets it back to null before that record goes out of scope.
    const HitThresholdRecord* GetHitThresholdRecord(const EventMessage*, float) const override {
        return thresholds;
    }
    const HitThresholdRecord* thresholds = nullptr;
    bool blocked = false;
    bool blockedWhenDown = false;
    bool busy = false;
    bool exempt = false;
    HeldItem* held = nullptr;
    bool carried = false;
    EntityHandle report;
    uint64_t blockedReaction = 0;
    int32_t subType6 = 0;
    int32_t subType4 = 0;
};

// Counts what reaches a source: the note of the event and the awareness message.
class Source : public Character {
public:
    // Counts by message id and does not pass the message on to Character, so nothing that reaches
    // the source changes the source itself. Ids other than these three are dropped without a
    // trace.
    void HandleMessage(NamedMessage* message) override {
        if (message->id == 0x0d96b589a3367885) ++notes;
        if (message->id == 0xf0d7e84b29543a2f) ++awareness;
        if (message->id == 0xe58beb5438b2010d) {
            ++reports;
            // The lock depth is sampled while the report is being delivered. It can show 1 only
            // because the sender calls this directly, on its own thread and with the lock still
            // held; a queued report would find 0.
            groupLockDepth = GetCharacterGroupRegistry()->lock.SharedDepthOfThisThread();
        }
    }
    int32_t notes = 0;
    // Shared depth of the group registry's lock as seen by the latest report. It stays as it was
    // when no report arrives, so a test zeroes it before each hit.
    int32_t groupLockDepth = 0;
    int32_t awareness = 0;
    int32_t reports = 0;
};

// Each test gets a fresh fixture, so changes to the victim, the source and the clock end with the
// test. Team relations and the frame state service are global and are set up and taken down here;
// other globals are restored by the tests that touch them.
class HitEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // Starts far from zero so that a test can put a stamp in the past by subtraction, up to
        // 1000 units in these tests, without the time going negative.
        clock_.now = 100000 * kUnit;
        victim_.clock = &clock_;
        source_.clock = &clock_;
        // Two different teams which the cleared relations table leaves hostile to one another. A
        // test that wants an allied hit says so with SetAllied for teams 1 and 2.
        victim_.team = 1;
        source_.team = 2;
        TeamRelations::Reset(TeamRelations::GetTable());
        victim_.hitResponses = HitResponseSet::Create();
        // The frame state is built in place in the fixture's own block and then published through
        // the service locator. The refresh of facts reads its frame counter, which is how the
        // tests step from one frame to the next.
        frame_ = FrameState::Construct(&frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
    }
    void TearDown() override {
        // The relations table is shared by the whole process, so an alliance made in one test
        // would otherwise turn the hits of the next one into allied hits.
        TeamRelations::Reset(TeamRelations::GetTable());
        // The registered object lives inside this fixture, so the service entry has to go before
        // the fixture's storage does.
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    }
    // Makes an event from the source with only kind and amount chosen; everything else keeps its
    // default. The amount is what the computing step starts from. Tests that call ApplyHitResult
    // directly put the amount into the result as well.
    EventMessage Hit(int32_t kind, float amount) {
        EventMessage e(kind);
        e.source = source_.GetHandle();
        e.hit.amount = amount;
        return e;
    }
    // Wraps an event as the single argument of an event message, the form HandleEventMessage
    // takes. The argument count matters: the same message id with no argument is logged and
    // otherwise ignored.
    NamedMessage Carrying(const EventMessage& e) {
        NamedMessage m;
        m.id = kEventMessageId;
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        return m;
    }
    // A team mate of `of` standing `distance` along x from it, with its own knowledge and the
    // registry entry its group reaches it through.
    static std::unique_ptr<Victim> MakeAlly(const Character& of, float distance, EventPost* post,
                                            EntityClock* clock) {
        auto member = std::make_unique<Victim>();
        member->clock = clock;
        member->team = of.team;
        // Placed relative to the character given, so the distance holds wherever that character
        // stands. A test that moves the character afterwards changes the distance.
        member->transform.position = of.transform.position + Vec4{distance, 0, 0, 0};
        // The ally has its own knowledge because sightings and alerts are recorded per member. The
        // tests that use this helper delete it by hand and clear the pointer before the ally is
        // destroyed.
        member->knowledge = new CharacterKnowledge(0);
        member->knowledge->Attach(member->GetHandle());
        // The post and the clock are borrowed, not owned, so the caller has to keep both at a
        // fixed address for as long as the ally lives.
        member->registryEntry = post;
        return member;
    }

    EntityClock clock_{};
    Victim victim_;
    Source source_;
    // Raw storage with the size and alignment of a FrameState, so that the object can be built by
    // its own Construct function rather than by a constructor of the fixture.
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
};

// Each row sets the gates a hit passes before it may deal something. Kind 0 is stopped by a
// running cooldown, by a block, and by an alliance when allied hits are ignored. Kind 1 passes the
// cooldown and alliance gates: with cooldown 1 it still deals its 9. An alliance without the
// ignore bit stops nothing.
TEST_F(HitEvents, ProcessingGatesHitsByCooldownStateBlockAndAlliance) {
    const struct {
        float cooldown;
        int32_t kind;
        bool allied;
        bool ignoreAllied;
        bool blocked;
        float expected;
    } cases[] = {
        {0, 0, false, false, false, 9}, {1, 0, false, false, false, 0}, {1, 1, false, false, false, 9},
        {0, 0, true, true, false, 0},   {0, 1, true, true, false, 9},   {0, 0, true, false, false, 9},
        {0, 0, false, false, true, 0},
    };
    for (const auto& k : cases) {
        victim_.hitCooldown = k.cooldown;
        victim_.blocked = k.blocked;
        // Bit 2 of status byte 0 makes the character ignore allied hits. The byte is assigned
        // whole, so no bit from the row before remains.
        victim_.statusFlags[0] = k.ignoreAllied ? 0x04 : 0;
        TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, k.allied);
        const EventMessage e = Hit(k.kind, 9.0f);
        HitResult r;
        HitResult::Construct(&r);
        // The run counts are global and keep growing, so the check takes the difference across one
        // call instead of an absolute number.
        const uint64_t taken = HitRunCounts::Read().hitsTaken;
        Character::ProcessHitEvent(&victim_, &e, &r);
        EXPECT_FLOAT_EQ(r.amount, k.expected) << "cooldown " << k.cooldown << " kind " << k.kind << " allied "
                                              << k.allied << " blocked " << k.blocked;
        // A gated hit does not count as taken: the counter moves by one for an amount of 9 and not
        // at all for 0.
        EXPECT_EQ(HitRunCounts::Read().hitsTaken - taken, k.expected > 0 ? 1u : 0u);
    }
    // A protected source leaves the type's floor of points: the first floor while the hit would
    // leave some, the second when it would leave none.
    victim_.blocked = false;
    victim_.hitCooldown = 0;
    {
        // A record on the stack with floors 5 and 2. The victim's pointer to it is cleared at the
        // end of this block, before the record disappears.
        CharacterTypeRecord type{};
        type.hitValueA = 5;
        type.hitValueB = 2;
        victim_.typeRef.typeRecord = &type;
        CharacterVariantD protectedSource;
        // From 10 points: 8 would leave 2, under the first floor, so only 5 are dealt and 5 stay.
        // 4 would leave 6, above that floor, so all 4 are dealt. 12 would leave none, so the
        // second floor applies, 8 are dealt and 2 stay.
        const struct {
            int32_t points;
            float amount;
            float dealt;
        } floors[] = {{10, 8.0f, 5.0f}, {10, 4.0f, 4.0f}, {10, 12.0f, 8.0f}};
        for (const auto& k : floors) {
            victim_.vitals.points = k.points;
            EventMessage e = Hit(HitEvent::kDirect, k.amount);
            // Replaces the source that Hit filled in. The floors depend on the variant of the
            // source, so the handle has to belong to a CharacterVariantD for them to apply.
            e.source = protectedSource.GetHandle();
            HitResult r;
            HitResult::Construct(&r);
            Character::ProcessHitEvent(&victim_, &e, &r);
            EXPECT_FLOAT_EQ(r.amount, k.dealt) << k.points << " points, " << k.amount;
        }
        victim_.typeRef.typeRecord = nullptr;
        // Back to the starting 100 points, so the hit of 9 below is nowhere near the last point
        // and its full amount says something about the missing type record alone.
        victim_.vitals.points = 100;
    }
    // A protected source takes nothing off the amount of a character without a type record.
    victim_.blocked = false;
    victim_.hitCooldown = 0;
    CharacterVariantD protectedSource;
    EventMessage e = Hit(HitEvent::kDirect, 9.0f);
    e.source = protectedSource.GetHandle();
    HitResult r;
    HitResult::Construct(&r);
    Character::ProcessHitEvent(&victim_, &e, &r);
    EXPECT_FLOAT_EQ(r.amount, 9.0f);
}

// An allied direct hit on a character that ignores its allies never reaches its points, its
// response set or a reaction; an impact is never an allied hit, so an allied one does.
TEST_F(HitEvents, AnIgnoredAlliedHitReachesNeitherTheResponseSetNorAReaction) {
    // The same key goes into the response entry and into the hit's point. That match lets a hit
    // touch the entry, and the result's zoneCount of 1 shows that it did.
    constexpr uint64_t kZone = 0x2011e;
    const HitEntryDefinition definition{nullptr, 0, 0, 0, 0, kZone, 0.0f, nullptr};
    // One threshold record with a single entry: the count 1 belongs with the pointer to the
    // definition. Init builds the victim's response set from it.
    const HitThresholdRecord record{0.0f, 0, nullptr, 1, &definition, 1.0f};
    victim_.hitResponses->Init(&record);
    TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, true);
    victim_.statusFlags[0] = 0x04 | 0x08;  // allied hits ignored, hit reactions on
    victim_.report = source_.GetHandle();
    const struct {
        int32_t kind;
        bool reaches;
    } cases[] = {{HitEvent::kDirect, false}, {HitEvent::kImpact, true}};
    for (const auto& k : cases) {
        // Refilled for each kind because the impact does take its 10 points. The direct round must
        // end at 100 and the impact round at 90, from the same start.
        victim_.vitals.points = 100;
        source_.reports = 0;
        EventMessage e = Hit(k.kind, 10.0f);
        e.flagsC = 0x04;  // an impact that may react on the authority
        e.hit.pointCount = 1;
        e.hit.points[0].partKey = kZone;
        HitResult r;
        HitResult::Construct(&r);
        // ApplyHitResult is given a finished result, so the amount is filled in here in place of
        // ProcessHitEvent. The ignored direct hit thus arrives with 10 to deal and still takes
        // nothing, which shows that the applying step checks the alliance itself.
        r.amount = 10.0f;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(victim_.vitals.points, k.reaches ? 90 : 100) << "kind " << k.kind;
        EXPECT_EQ(r.zoneCount, k.reaches ? 1 : 0) << "kind " << k.kind;
        EXPECT_EQ(source_.reports, k.reaches ? 1 : 0) << "kind " << k.kind;
    }
}

// The reaction step runs under the group registry's lock, taken shared, and gives it back on
// every path: with a reaction started or not, with someone to report to or not.
TEST_F(HitEvents, TheReactionHoldsTheGroupLockSharedAndGivesItBack) {
    // Held by reference so the checks below see the very lock the reaction step takes, on the
    // thread that ran it.
    RwLock& lock = GetCharacterGroupRegistry()->lock;
    victim_.statusFlags[0] = 0x08;
    // Two causes, each with and without somebody to report to, give four rounds. The lock has to
    // be balanced after each of them, as a depth left behind by one round would show up in the
    // next.
    for (const uint64_t cause : {uint64_t{0}, uint64_t{0xa2aa922866d0479d}}) {
        for (const bool reporting : {true, false}) {
            victim_.report = reporting ? source_.GetHandle() : EntityHandle{};
            source_.reports = 0;
            source_.groupLockDepth = 0;
            EventMessage e = Hit(HitEvent::kDirect, 0.0f);
            e.typeHash = cause;
            HitResult r;
            HitResult::Construct(&r);
            // Moves far past the gap that must lie between reactions, so a round is not kept quiet
            // by the one before it.
            clock_.now += 100 * kUnit;  // past the reaction gap
            Character::ApplyHitResult(&victim_, &e, &r, false, false);
            EXPECT_EQ(source_.reports, reporting ? 1 : 0);
            // The depth recorded by the source at delivery: exactly 1 when it got a report, and
            // still the 0 set above when it did not.
            EXPECT_EQ(source_.groupLockDepth, reporting ? 1 : 0) << std::hex << cause;
            // After the call this thread holds nothing, shared or exclusive. A path that returned
            // early without releasing would leave a depth of 1 here.
            EXPECT_EQ(lock.SharedDepthOfThisThread(), 0) << std::hex << cause << " " << reporting;
            EXPECT_FALSE(lock.IsHeldExclusiveByThisThread());
        }
    }
}

// A hit that empties the set's last active class entry stamps the change and says so in its
// result; the next hit, with nothing left to change, does not.
TEST_F(HitEvents, AHitThatChangesWhetherAResponseIsActiveIsStamped) {
    // Unlike the zone entries of other tests, this definition has no zone key. It becomes inactive
    // through the character's level, not through the place that was struck.
    const HitEntryDefinition definition{nullptr, 0, 0, 1, 0, 0, 0.0f, nullptr};
    // The first value is the level to fall past. At 50 points the level is 50; the area hit of 40
    // leaves 10 points, which lies below 40 and empties the entry.
    const HitThresholdRecord record{40.0f, 0, nullptr, 1, &definition, 1.0f};
    victim_.thresholds = &record;
    victim_.hitResponses->Init(&record);
    // The test is about a change from active to inactive, so it stops here if the set did not
    // start out active.
    ASSERT_TRUE(HitResponseSet::AnyActive(victim_.hitResponses));
    victim_.vitals.points = 50;
    // The order matters: the first round uses up the only active entry, and the second sends the
    // same hits to a set where nothing is left to change.
    for (const bool changes : {true, false}) {
        victim_.responseChangeStamp = kNeverTime;
        clock_.now += kUnit;
        const EventMessage stamp = Hit(HitEvent::kDirect, 0.0f);  // the hit the change is stamped with
        // This hit deals nothing and comes first so that the victim has a last-hit stamp from the
        // current round. The change stamp is compared with that stamp after the area hit.
        HitResult none;
        HitResult::Construct(&none);
        Character::ApplyHitResult(&victim_, &stamp, &none, false, false);
        const EventMessage e = Hit(HitEvent::kArea, 40.0f);  // level 50 falls past 40
        HitResult r;
        HitResult::Construct(&r);
        r.amount = 40.0f;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(r.responseSetChanged, changes ? 1 : 0);
        EXPECT_EQ(victim_.responseChangeStamp, changes ? victim_.lastHitStamp : kNeverTime);
        EXPECT_EQ(Character::HasRecentResponseChange(&victim_), changes);
        // Restores the starting points so that the second round falls from level 50 to 10 just
        // like the first. The difference in outcome then comes from the set alone.
        victim_.vitals.points = 50;
    }
    EXPECT_FALSE(HitResponseSet::AnyActive(victim_.hitResponses));
    victim_.thresholds = nullptr;
}

// A hostile hit that deals something leaves the character a record of who struck it, when and
// from which team; an impact leaves none.
TEST_F(HitEvents, AHostileHitDealingSomethingIsRememberedAsTheLastHit) {
    // The last-hit record is kept in the character's knowledge, so the victim needs one here. The
    // test owns it and deletes it at the end.
    victim_.knowledge = new CharacterKnowledge(0);
    victim_.knowledge->Attach(victim_.GetHandle());
    const struct {
        int32_t kind;
        float amount;
        bool remembered;
    } cases[] = {
        {HitEvent::kImpact, 5.0f, false}, {HitEvent::kDirect, 0.0f, false}, {HitEvent::kDirect, 5.0f, true}};
    for (const auto& k : cases) {
        *victim_.knowledge->GetLastHitRecord() = LastHitRecord{};
        // The record was blanked just above, so a case that leaves nothing cannot pass on what an
        // earlier case wrote.
        const EventMessage e = Hit(k.kind, k.amount);
        HitResult r;
        HitResult::Construct(&r);
        r.amount = k.amount;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        // Of the three cases only the direct hit dealing 5 is remembered. The impact fails on its
        // kind although it deals 5, and the direct hit of 0 fails on its amount.
        const LastHitRecord* last = victim_.knowledge->GetLastHitRecord();
        EXPECT_EQ(last->source == source_.GetHandle(), k.remembered) << "kind " << k.kind << " " << k.amount;
        if (k.remembered) {
            EXPECT_EQ(last->stamp, clock_.now);
            EXPECT_EQ(last->team, source_.team);
        }
    }
    delete victim_.knowledge;
    victim_.knowledge = nullptr;
}

// A reaction starts again within the reaction gap only when the result forces it.
TEST_F(HitEvents, WithinTheReactionGapOnlyAForcedReactionStarts) {
    // Bit 3 of status byte 0 turns hit reactions on. Without it the reports counted here would not
    // be sent for a reason unrelated to the gap.
    victim_.statusFlags[0] = 0x08;
    victim_.report = source_.GetHandle();
    const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
    HitResult r;
    HitResult::Construct(&r);
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    ASSERT_EQ(source_.reports, 1);
    // The stamp is written by hand because this victim is not busy: its reaction sends the report
    // but does not count as started, so the hit above left no stamp that would open the gap.
    victim_.lastReactionStamp = clock_.now;  // a reaction just started
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    EXPECT_EQ(source_.reports, 1) << "within the gap";
    // The clock has not moved since the refused hit, so the second report is due to the force bit
    // alone and not to the gap running out.
    r.forceReaction = 1;
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    EXPECT_EQ(source_.reports, 2);
}

// A reaction that starts stops the look-ahead validator's run; one that does not leaves it.
TEST_F(HitEvents, AStartedReactionStopsTheLookAheadValidatorsRun) {
    // A local validator lent to the victim for this test; the pointer is cleared at the end before
    // the validator goes out of scope.
    LookAheadValidator validator;
    victim_.lookAheadValidator = &validator;
    victim_.statusFlags[0] = 0x08;
    for (const bool started : {false, true}) {
        // A busy character's reaction counts as started, so this one field selects the outcome
        // without needing a real reaction animation.
        victim_.busy = started;
        // Started anew in each round, because the round with a started reaction is expected to
        // have stopped it.
        LookAheadValidator::Start(&validator, 1.0f, false);
        // Without this step a round could be refused by the reaction gap, and a validator left
        // running would then prove nothing about reactions that fail to start.
        clock_.now += 100 * kUnit;
        const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(LookAheadValidator::IsRunning(&validator), !started) << started;
        // The stamp doubles as a check that the round did what it claims: it equals the current
        // time exactly when the reaction counted as started.
        EXPECT_EQ(victim_.lastReactionStamp == clock_.now, started) << "a started reaction is stamped";
    }
    victim_.lookAheadValidator = nullptr;
}

// A kind-8 event resets the hit reaction component; other kinds leave it as it is.
TEST_F(HitEvents, AKindEightEventResetsTheHitReactionComponent) {
    // The component is found through the character's table under the hit reaction slot, so both
    // the table and the entry have to exist before the event is applied.
    victim_.componentTable = CharacterComponentTable::Create();
    CharacterComponent3* reaction = CharacterComponent3::Create(&victim_);
    ASSERT_NE(reaction, nullptr);
    ComponentTable::Set(victim_.componentTable, CharacterComponentTable::kHitReactionSlot, reaction);
    for (const int32_t kind : {HitEvent::kDirect, 8}) {
        // Serves as a marker that a reset would clear. It is set again in each round so both kinds
        // start from the same component state.
        reaction->started = 1;
        const EventMessage e = Hit(kind, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(reaction->started, kind == 8 ? 0 : 1) << "kind " << kind;
    }
}

// A sub-type 4 hit on the user of a forced, shared use item with two users, whose definition
// has bit 4, starts no reaction; without any one of these it does.
TEST_F(HitEvents, ASharedForcedItemWithTwoUsersKeepsASubTypeFourHitQuiet) {
    victim_.statusFlags[0] = 0x08;
    victim_.report = source_.GetHandle();
    WorldEntity item;
    Character other;
    victim_.useItem = &item;
    // The first row has every condition and is the quiet one. Each later row changes a single
    // condition: one user, not forced, not shared, bit 4 clear, or sub-type 2. So a report in
    // those rows shows that the changed condition is needed.
    const struct {
        bool twoUsers;
        bool forced;
        bool shared;
        uint64_t flags;
        int32_t subType;
        bool quiet;
    } cases[] = {{true, true, true, 0x10, 4, true},   {false, true, true, 0x10, 4, false},
                 {true, false, true, 0x10, 4, false}, {true, true, false, 0x10, 4, false},
                 {true, true, true, 0x00, 4, false},  {true, true, true, 0x10, 2, false}};
    for (const auto& k : cases) {
        // The victim is the first user. The second is another character or, for the rows with one
        // user, an empty handle.
        ItemUsers::Set(&item, victim_.GetHandle(), k.twoUsers ? other.GetHandle() : EntityHandle{});
        // Dropped before Take so that the record is built from this row's definition rather than
        // found again with the flags of the row before.
        HeldItemRecords::Forget(&item);
        HeldItemDefinition definition{};
        // 0x10 is bit 4 of the definition's flag word, the bit that permits a quiet hit. Zero
        // takes that permission away while leaving the rest of the row alike.
        definition.flagWord = k.flags;
        HeldItem* held = HeldItemRecords::Take(&item, definition);
        held->forced = k.forced ? 1 : 0;
        held->shared = k.shared ? 1 : 0;
        source_.reports = 0;
        // Past the reaction gap, so a row that reports nothing does so because of the item and not
        // because the row before it reacted.
        clock_.now += 100 * kUnit;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.hitCategory = k.subType;
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(source_.reports, k.quiet ? 0 : 1)
            << k.twoUsers << k.forced << k.shared << " flags " << k.flags << " sub-type " << k.subType;
    }
    // The held-item record and the user list are stored outside the item and refer to it by
    // address. They are dropped before the local item is destroyed, and the victim's pointer goes
    // with them.
    HeldItemRecords::Forget(&item);
    ItemUsers::Forget(&item);
    victim_.useItem = nullptr;
}

// A character that an area hit leaves blocked without points is marked down.
TEST_F(HitEvents, AnAreaHitThatLeavesTheCharacterBlockedWithoutPointsSetsItsDownFlag) {
    // The victim is free to act when the hit arrives and becomes blocked as its points reach zero.
    // The down flag depends on the second answer, so a constant answer could not show this case.
    victim_.blockedWhenDown = true;
    for (const int32_t kind : {HitEvent::kImpact, HitEvent::kArea}) {
        // Both kinds take the victim from 10 points to 0, so the kind of the event is the only
        // difference between a flag of 0 and a flag of 1.
        victim_.vitals.points = 10;
        victim_.vitals.downFlag = 0;
        const EventMessage e = Hit(kind, 10.0f);
        HitResult r;
        HitResult::Construct(&r);
        r.amount = 10.0f;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        // Stops the test if the hit did not empty the points, since the flag check is about a
        // character without any.
        ASSERT_EQ(victim_.vitals.points, 0);
        EXPECT_EQ(victim_.vitals.downFlag, kind == HitEvent::kArea ? 1 : 0) << "kind " << kind;
    }
}

// The hit without damage ends at once for an ally the character ignores; any other hit goes on
// to the reaction, whose answer it gives.
TEST_F(HitEvents, AHitWithoutDamageEndsAtOnceOnlyForAnIgnoredAlly) {
    // The source stays allied through both loops. The first varies whether allied hits are
    // ignored; the second runs with the ignore bit clear, as the last round left it.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, true);
    for (const bool ignoring : {true, false}) {
        victim_.statusFlags[0] = ignoring ? 0x04 : 0;
        const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        // A return of true means the hit ended at once. False is the answer of the reaction, which
        // does not start here because neither the reaction bit nor the busy field is set.
        EXPECT_EQ(Character::ApplyHitResultWithoutDamage(&victim_, &e, &r), ignoring);
    }
    // Only a direct hit of the tracked target is stamped.
    for (const bool tracked : {false, true}) {
        *GlobalTrackedEntityHandle() = tracked ? source_.GetHandle() : EntityHandle{};
        // Cleared to the never value so that a stamp equal to the current time can only come from
        // this round's call.
        victim_.lastHitStamp = kNeverTime;
        const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResultWithoutDamage(&victim_, &e, &r);
        EXPECT_EQ(victim_.lastHitStamp, tracked ? clock_.now : kNeverTime) << tracked;
    }
    *GlobalTrackedEntityHandle() = EntityHandle{};
}

TEST_F(HitEvents, ASubTypeFourHitOnTheHolderOfALethalItemTakesEveryPoint) {
    HeldItem lethal{};
    // The two items differ only in this property list: one holds the value 188, counted by
    // propertyCount, and the other is empty. That is what makes a sub-type 4 hit take every point.
    lethal.properties[0] = 188;
    lethal.propertyCount = 1;
    HeldItem plain{};
    // The first row meets all three conditions, so its 9 becomes the victim's full 30. Each other
    // row breaks one of them, by a plain item, no item, sub-type 2 or an impact, and keeps the 9.
    const struct {
        int32_t kind;
        int32_t subType;
        HeldItem* item;
        float expected;
    } cases[] = {
        {HitEvent::kDirect, 4, &lethal, 30.0f}, {HitEvent::kDirect, 4, &plain, 9.0f},
        {HitEvent::kDirect, 4, nullptr, 9.0f},  {HitEvent::kDirect, 2, &lethal, 9.0f},
        {HitEvent::kImpact, 4, &lethal, 9.0f},
    };
    victim_.vitals.points = 30;
    for (const auto& k : cases) {
        victim_.held = k.item;
        EventMessage e = Hit(k.kind, 9.0f);
        e.hitCategory = k.subType;
        HitResult r;
        HitResult::Construct(&r);
        Character::ProcessHitEvent(&victim_, &e, &r);
        EXPECT_FLOAT_EQ(r.amount, k.expected)
            << "kind " << k.kind << " sub-type " << k.subType << (k.item == &lethal ? " lethal item" : "");
    }
    victim_.held = nullptr;
}

TEST_F(HitEvents, AHitThatKeepsTheLastPointDealsOneLessThanThePoints) {
    // Bit 2 of status byte 1 tells the character to keep its last point, whatever the source or
    // the event says.
    victim_.statusFlags[1] = 0x04;
    // From 5 points, amounts of 9, 6 and 5 would all take the last one, so 4 is dealt and 1 stays.
    // An amount of 3 leaves 2 by itself and is not reduced.
    const struct {
        float amount;
        int32_t left;
    } cases[] = {{9.0f, 1}, {6.0f, 1}, {5.0f, 1}, {3.0f, 2}};
    for (const auto& k : cases) {
        victim_.vitals.points = 5;
        const EventMessage e = Hit(HitEvent::kDirect, k.amount);
        HitResult r;
        r.amount = k.amount;
        const uint64_t applied = HitRunCounts::Read().pointsApplied;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(victim_.vitals.points, k.left) << k.amount;
        // The counter has to grow by what was really taken: 4 for the first three rows and 2 for
        // the last, not by the amount the result asked for.
        EXPECT_EQ(HitRunCounts::Read().pointsApplied - applied, static_cast<uint64_t>(5 - k.left))
            << k.amount;
    }
}

// The response set's note of a hit stamps the response when a touched zone's entry still had a
// value; a hit without damage stamps it when the result forces a reaction.
TEST_F(HitEvents, ARespondingZoneStampsTheResponse) {
    constexpr uint64_t kZone = 0x2011e;
    const HitEntryDefinition definition{nullptr, 0, 0, 0, 0, kZone, 0.0f, nullptr};
    const HitThresholdRecord record{0.0f, 0, nullptr, 1, &definition, 1.0f};
    // The entry's value is what the zone has left. With 1.0 the zone still responds and the hit is
    // stamped; at 0.0 the same hit touches the same zone without leaving a stamp.
    for (const float value : {1.0f, 0.0f}) {
        victim_.hitResponses->Init(&record);
        // Init rebuilds the entries from the record, so the value has to be written after it or it
        // would be overwritten.
        victim_.hitResponses->entries[0].value = value;
        victim_.lastResponseStamp = kNeverTime;
        // Gives this round a time of its own, so a stamp from the round before cannot be taken for
        // a new one.
        clock_.now += kUnit;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.hit.pointCount = 1;
        e.hit.points[0].partKey = kZone;
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(victim_.lastResponseStamp, value > 0.0f ? clock_.now : kNeverTime) << value;
    }
    for (const bool forced : {false, true}) {
        victim_.lastResponseStamp = kNeverTime;
        const EventMessage e = Hit(HitEvent::kImpact, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        r.forceReaction = forced ? 1 : 0;
        Character::ApplyHitResultWithoutDamage(&victim_, &e, &r);
        // The expected value is the last-hit stamp and not the clock. An impact does not renew
        // that stamp in the path without damage, so the response takes over the time already
        // stored.
        EXPECT_EQ(victim_.lastResponseStamp, forced ? victim_.lastHitStamp : kNeverTime) << forced;
    }
}

// Fixes the edge: a pause of exactly 9000 units is not long yet, and one of 9001 is.
TEST_F(HitEvents, ALongPauseIsMoreThanNineThousandUnits) {
    const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
    HitResult r;
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    // Cleared after the first hit, which had no earlier hit to measure from. What is read later is
    // then the work of the second and third hits.
    victim_.longPauseFlag = 0;
    clock_.now += 9000 * kUnit;
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    EXPECT_EQ(victim_.longPauseFlag, 0);
    clock_.now += 9001 * kUnit;
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    EXPECT_EQ(victim_.longPauseFlag, 1);
}

// Follows whole event messages through the handler: three hits in a row on one victim, with 100
// points falling to 70, then to 40, and then a last hit on a single remaining point.
TEST_F(HitEvents, TheEventMessageWritesFactsTellsTheSourceAndReportsDownOnlyWhenDown) {
    EventMessage e = Hit(HitEvent::kDirect, 30.0f);
    e.typeHash = 0x1234;
    e.hit.amount = 30.0f;
    NamedMessage m = Carrying(e);
    Character::HandleEventMessage(&victim_, &m);
    EXPECT_EQ(victim_.vitals.points, 70);
    // A handled event sends the source one note. The awareness message belongs to bringing the
    // victim down and must not come with a hit it survives.
    EXPECT_EQ(source_.notes, 1);
    EXPECT_EQ(source_.awareness, 0);
    TypedValue cause;
    const uint64_t causeKey = 0xce48edbe7c39d463;
    ASSERT_TRUE(LockedKeyVector::TryGetValue(&victim_.factTable, &causeKey, &cause));
    EXPECT_EQ(cause.GetKey(), 0x1234u);
    // Reads one fact by its key and records a failure if it is missing. It still returns a value
    // then, the default one, so the checks that use it can go on.
    const auto fact = [&](uint64_t key) {
        TypedValue value;
        EXPECT_TRUE(LockedKeyVector::TryGetValue(&victim_.factTable, &key, &value)) << std::hex << key;
        return value;
    };
    EXPECT_EQ(fact(0x6c998d50da238eff).GetInt(), HitEvent::kDirect);
    EXPECT_FALSE(fact(0xdde5dfd9899a2563).GetBool());
    // The same fact key is looked up again after a second event with this bit set, which shows
    // that a fact is overwritten by the latest event and not kept from the first.
    e.flagsA = HitEvent::kSkipHook;
    NamedMessage flagged = Carrying(e);
    Character::HandleEventMessage(&victim_, &flagged);
    EXPECT_TRUE(fact(0xdde5dfd9899a2563).GetBool()) << "the direct hit's skip-hook bit";
    e.flagsA = 0;

    // The hit that takes the last point brings the character down: it names its attacker, the
    // cause and the global mode it went down in, and tells the source.
    victim_.vitals.points = 1;
    // A value the handler would not write here. Since it must turn into 2, the global mode set
    // below, the check cannot pass on a field that was left alone.
    victim_.blockedLevel = 99;
    source_.scriptId = 0x5e7;
    // The mode is global, so it goes back to 0 right after the call that has to see it, before the
    // checks that could end the test.
    SetGlobalMode(2);
    NamedMessage lethal = Carrying(e);
    Character::HandleEventMessage(&victim_, &lethal);
    SetGlobalMode(0);
    EXPECT_EQ(victim_.vitals.points, 0);
    // One note for each of the three events, so a downing hit sends its note as well as the
    // awareness message.
    EXPECT_EQ(source_.notes, 3);
    EXPECT_EQ(source_.awareness, 1);
    EXPECT_EQ(victim_.nameHash, 0x11a28374d735adbdu) << "the cause name of a plain direct hit";
    EXPECT_EQ(victim_.lastAttackerHandle, source_.GetHandle());
    EXPECT_EQ(victim_.lastAttackerId, source_.scriptId);
    EXPECT_EQ(victim_.blockedLevel, 2);
}

// Each handled event tells the listeners of the dealt amount who was struck and how much the
// hit took, capped at the points the character had.
TEST_F(HitEvents, TheDealtAmountIsPostedWithTheStruckCharactersScriptId) {
    struct Dealt {
        uint64_t scriptId;
        int32_t amount;
        EntityHandle sender;
    };
    // The listener has no capture and gets this vector through its context pointer. That is why
    // the same function and pointer pair is passed when it is registered and when it is removed.
    std::vector<Dealt> heard;
    const auto listener = [](void* context, NamedMessage* message) {
        static_cast<std::vector<Dealt>*>(context)->push_back(
            {message->Arg(1).GetKey(), message->Arg(2).GetInt(), message->sender});
    };
    constexpr uint64_t kDealtMessage = 0x17635cc65f7fdd2e;
    RegisterNamedMessageListener(kDealtMessage, listener, &heard);
    // The queue is global and could still hold messages posted by earlier tests, which would add
    // to what is heard here.
    GetGlobalMessageQueue()->Clear();
    victim_.scriptId = 0x51c;
    // Starting at 100 points, the hit of 30 is posted as 30. The hit of 500 then finds 70 points
    // left and is posted as 70.
    for (const float amount : {30.0f, 500.0f}) {
        NamedMessage m = Carrying(Hit(HitEvent::kDirect, amount));
        Character::HandleEventMessage(&victim_, &m);
    }
    // The amounts are posted to the queue and not delivered at once, so nothing has been heard
    // until the queue is pumped.
    GetGlobalMessageQueue()->Pump();
    UnregisterNamedMessageListener(kDealtMessage, listener, &heard);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].scriptId, 0x51cu);
    EXPECT_EQ(heard[0].amount, 30);
    EXPECT_EQ(heard[1].amount, 70) << "no more than the points left";
    EXPECT_EQ(heard[0].sender, victim_.GetHandle());
}

// A source the character does not know of stands in a kind 3 record, except for an impact's,
// which is always of kind 2.
TEST_F(HitEvents, TheSourceRecordOfAnUnknownSourceIsOfTheKindItsHitGives) {
    // Records the kinds of the records it is given about one subject. It does not forward them to
    // the base class, so the source is never learned and still counts as unknown in each case.
    class RecordingKnowledge : public ActorKnowledge {
    public:
        RecordingKnowledge() : ActorKnowledge(0) {}
        void Perceive(const TrackedRecord* record) override {
            // The cast relies on the hit handling sending records of this derived type. A
            // different record type passed to Perceive would need a check before its kind could be
            // read.
            const auto* b = static_cast<const TrackedRecordB*>(record);
            // Only records about the chosen subject are kept, so a record about anybody else does
            // not disturb the exact comparison of the list.
            if (b->perception.subjectHandle == subject) kinds.push_back(b->kind);
        }
        EntityHandle subject;
        std::vector<int32_t> kinds;
    };
    auto* knowledge = new RecordingKnowledge;
    knowledge->subject = source_.GetHandle();
    victim_.knowledge = knowledge;
    const struct {
        int32_t kind;
        int32_t recordKind;
    } cases[] = {{HitEvent::kDirect, 3}, {HitEvent::kImpact, 2}, {HitEvent::kArea, 3}};
    for (const auto& k : cases) {
        knowledge->kinds.clear();
        NamedMessage m = Carrying(Hit(k.kind, 1.0f));
        Character::HandleEventMessage(&victim_, &m);
        // Compares the whole list: exactly one record per event, of the expected kind. A second
        // record about the source would fail it as well.
        EXPECT_EQ(knowledge->kinds, std::vector<int32_t>{k.recordKind}) << k.kind;
    }
}

// The event's facts are written under the character's own lock: while another thread holds it,
// the handling waits before the facts and goes on once it is released.
TEST_F(HitEvents, TheEventFactsWaitForTheCharactersOwnLock) {
    // Taken on the test's thread before the handler starts, so the handler cannot get to the facts
    // first.
    victim_.ownLock.Lock();
    const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
    NamedMessage m = Carrying(e);
    // Atomic because the handler thread writes it while this thread reads it, before the join that
    // would otherwise order the two.
    std::atomic<bool> done{false};
    std::thread handler([&] {
        Character::HandleEventMessage(&victim_, &m);
        done = true;
    });
    // Gives the other thread time to run up to the lock. The facts are then checked while the lock
    // is still held here.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(done.load()) << "the handling waits for the lock";
    EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable), 0u);
    victim_.ownLock.Unlock();
    // The join orders the handler's writes before the reads below, so the fact table can be read
    // without taking the lock again.
    handler.join();
    EXPECT_TRUE(done.load());
    EXPECT_NE(LockedKeyVector::Size(&victim_.factTable), 0u);
}

// In a session each direct, impact or area record that asks to be replicated goes to the peers;
// outside one, or without the bit, none does.
TEST_F(HitEvents, RecordsThatAskToBeReplicatedGoToThePeersInASession) {
    // The first three rows differ in kind and show that each kind is counted under its own
    // heading. The last two take away the replicate bit and then the session, and either one
    // leaves nothing sent.
    const struct {
        bool session;
        int32_t kind;
        uint8_t flags;
        uint64_t direct, impact, area;
    } cases[] = {{true, HitEvent::kDirect, HitEvent::kReplicate, 1, 0, 0},
                 {true, HitEvent::kImpact, HitEvent::kReplicate, 0, 1, 0},
                 {true, HitEvent::kArea, HitEvent::kReplicate, 0, 0, 1},
                 {true, HitEvent::kDirect, 0, 0, 0, 0},
                 {false, HitEvent::kDirect, HitEvent::kReplicate, 0, 0, 0}};
    for (const auto& k : cases) {
        // The counts are global and add up, so they are cleared per row to make each expected
        // number absolute.
        EventReplication::Reset();
        NetworkSessionFlag = k.session ? 1 : 0;
        victim_.vitals.points = 100;
        EventMessage e = Hit(k.kind, 1.0f);
        e.flags = k.flags;
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        const EventReplication::Counts sent = EventReplication::Read();
        EXPECT_EQ(sent.direct, k.direct) << "kind " << k.kind << " session " << k.session;
        EXPECT_EQ(sent.impact, k.impact) << "kind " << k.kind;
        EXPECT_EQ(sent.area, k.area) << "kind " << k.kind;
    }
    // The flag would make later tests behave as though they ran in a session, so it is cleared
    // here together with the counts.
    NetworkSessionFlag = 0;
    EventReplication::Reset();
}

TEST_F(HitEvents, AMessageWithoutItsRecordLogsOneWarningAndDoesNothing) {
    ScopedLogCapture log;
    NamedMessage m;
    // The right id with no argument: the handler recognises the message and then finds no event in
    // it. The empty fact table shows that it stopped before writing anything.
    m.id = kEventMessageId;
    Character::HandleEventMessage(&victim_, &m);
    EXPECT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable), 0u);
}

// A character in vitals state 3 heeds only the entity the engine tracks: another source's
// event writes no facts and tells nobody.
TEST_F(HitEvents, InVitalsStateThreeOnlyTheTrackedTargetsEventsCount) {
    victim_.vitals.state = 3;
    // The untracked round has to come first. Facts stay in the table once written, so after the
    // tracked round its size could no longer show that an event was ignored.
    for (const bool tracked : {false, true}) {
        *GlobalTrackedEntityHandle() = tracked ? source_.GetHandle() : EntityHandle{};
        source_.notes = 0;
        const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        EXPECT_EQ(source_.notes, tracked ? 1 : 0);
        EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable) != 0, tracked);
    }
    *GlobalTrackedEntityHandle() = EntityHandle{};
    victim_.vitals.state = 0;
}

// A blocked character's event stops after the response set: no facts, no note to the source;
// an impact goes on to the whole handling.
TEST_F(HitEvents, ABlockedCharacterStopsAfterItsResponsesUnlessTheEventIsAnImpact) {
    victim_.blocked = true;
    // The impact stands last for a reason: it fills the fact table, which is not cleared between
    // the rows, while the two rows before it must find it empty.
    const struct {
        int32_t kind;
        bool handled;
    } cases[] = {{HitEvent::kDirect, false}, {HitEvent::kArea, false}, {HitEvent::kImpact, true}};
    for (const auto& k : cases) {
        source_.notes = 0;
        const EventMessage e = Hit(k.kind, 5.0f);
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        EXPECT_EQ(source_.notes, k.handled ? 1 : 0) << "kind " << k.kind;
        EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable) != 0, k.handled) << "kind " << k.kind;
    }
}

TEST_F(HitEvents, CauseNamesFollowTheKind) {
    const struct {
        int32_t kind;
        uint64_t name;
    } cases[] = {{4, 0xd0e9c4d4bb6577d1},
                 {3, 0xc9bef0bec1f165ba},
                 {8, 0x6cea88aac316dee},
                 {7, 0},
                 {1, 0x9bce620f9238400f}};
    for (const auto& k : cases) {
        const EventMessage e = Hit(k.kind, 0.0f);
        // Preset to 1 so that a name of 0, as for kind 7, must have been written by the call. The
        // name is read through the returned pointer, which gives the caller its result.
        uint64_t out = 1;
        EXPECT_EQ(*victim_.GetCauseName(&out, &e), k.name) << "kind " << k.kind;
    }
    uint64_t out = 1;
    // Without an event there is no kind to choose a name by, and the answer is 0.
    EXPECT_EQ(*victim_.GetCauseName(&out, nullptr), 0u);
}

TEST_F(HitEvents, FactsRefreshOnceAFrameAndAnEmptyTableStaysEmpty) {
    FrameState* frame = frame_;
    frame->frameCounter = 7;
    // An empty table has nobody's facts to refresh, so the call reports that it did nothing. It
    // still notes the frame, as the check on factFrame shows.
    EXPECT_FALSE(Character::RefreshFacts(&victim_));
    EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable), 0u);
    EXPECT_EQ(victim_.factFrame, 7);

    frame->frameCounter = 8;
    SortedKeyInsertResult out;
    // One arbitrary entry is enough to make the table non-empty, which allows the refresh to write
    // its full set of facts.
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&victim_.factTable, &out, &seed, TypedValue::MakeInt(1));
    EXPECT_TRUE(Character::RefreshFacts(&victim_));
    const uint64_t size = LockedKeyVector::Size(&victim_.factTable);
    EXPECT_GT(size, 1u);
    // One of the facts the refresh has just written. Removing it makes a second refresh visible:
    // had it run, the fact would be back and the size would not be one less.
    const uint64_t level = 0x7f69d4b5288ba9cf;
    LockedKeyVector::Remove(&victim_.factTable, &level);
    EXPECT_FALSE(Character::RefreshFacts(&victim_)) << "a second refresh in the frame";
    EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable), size - 1);
}

TEST_F(HitEvents, TheAlarmFactsKeepTheirValuesOnceWhileTheSkipBitIsSet) {
    FrameState* frame = frame_;
    SortedKeyInsertResult out;
    // The fact is seeded with an integer, a type the refresh does not write for it. The value 42
    // thus shows that it was left alone and a Bool shows that it was rewritten.
    const uint64_t alarm = 0x10e92f45c372c1a0;
    LockedKeyVector::InsertOrAssign(&victim_.factTable, &out, &alarm, TypedValue::MakeInt(42));
    // Bit 0 of status byte 12 asks for one refresh to skip the alarm facts. That refresh also
    // clears the bit, so the request lasts for a single frame.
    victim_.statusFlags[12] = 0x01;
    frame->frameCounter = 20;
    Character::RefreshFacts(&victim_);
    TypedValue value;
    LockedKeyVector::TryGetValue(&victim_.factTable, &alarm, &value);
    EXPECT_EQ(value.GetInt(), 42);
    EXPECT_EQ(victim_.statusFlags[12], 0);
    // A new frame number is needed, as a second refresh in frame 20 would be refused and would
    // leave the 42 in place for the wrong reason.
    frame->frameCounter = 21;
    Character::RefreshFacts(&victim_);
    LockedKeyVector::TryGetValue(&victim_.factTable, &alarm, &value);
    EXPECT_EQ(value.tag, ValueTag::Bool);
}

TEST_F(HitEvents, AProtectedSourceNeverTakesTheLastPoint) {
    CharacterVariantD protectedSource;
    // A hit of 50 leaves 1 point from 5 and from 1. From 0 it leaves 0: the rule holds back damage
    // and does not give a point to a character that has none.
    const struct {
        int32_t points;
        int32_t left;
    } cases[] = {{5, 1}, {1, 1}, {0, 0}};
    for (const auto& k : cases) {
        victim_.vitals.points = k.points;
        EventMessage e = Hit(HitEvent::kDirect, 50.0f);
        e.source = protectedSource.GetHandle();
        // The event's flag and the protected source work together. The last part of the test uses
        // the same source without the flag and the victim drops from 5 points to 0.
        e.flagsB = HitEvent::kNeverLethal;
        HitResult r;
        r.amount = 50.0f;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(victim_.vitals.points, k.left) << "from " << k.points;
    }
    // Without the event's flag the same source takes every point.
    victim_.vitals.points = 5;
    EventMessage e = Hit(HitEvent::kDirect, 50.0f);
    e.source = protectedSource.GetHandle();
    HitResult r;
    r.amount = 50.0f;
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    EXPECT_EQ(victim_.vitals.points, 0);
}

TEST_F(HitEvents, AnAwardedHitNeverTakesTheLastPoint) {
    // Takes the place of the engine's activity table. It is registered under the name the award
    // looks up and unregistered at the end, since it is a local.
    ActivityTable table;
    NameRegistry::Register(0xe9567600eca8e4b5, &table);
    CharacterVariantC awarded;
    awarded.clock = &clock_;
    // Made by hand just as the fixture does for its victim, because this character does not come
    // from the fixture.
    awarded.hitResponses = HitResponseSet::Create();
    awarded.vitals.points = 20;
    EventMessage e = Hit(HitEvent::kDirect, 500.0f);
    NamedMessage m = Carrying(e);
    Character::HandleEventMessage(&awarded, &m);
    // The hit of 500 on 20 points leaves 1 because the table accepted the award. The cases below
    // repeat the hit with one condition missing and end at 0 points.
    EXPECT_EQ(awarded.vitals.points, 1);
    EXPECT_EQ(table.postings, 1u);
    EXPECT_EQ(table.lastValues[2], e.typeHash);
    EXPECT_NE(table.lastValues[3], 0u) << "the hit's summary, made by the registered maker";
    // A character carried by another, and one of no awarded variant, are not awarded.
    Character carrier;
    // Being carried is read from this handle, and that alone is enough to lose the award: the
    // number of postings stays at 1 and the hit takes every point.
    awarded.carrierHandle = carrier.GetHandle();
    awarded.vitals.points = 20;
    NamedMessage carried = Carrying(e);
    Character::HandleEventMessage(&awarded, &carried);
    EXPECT_EQ(table.postings, 1u);
    EXPECT_EQ(awarded.vitals.points, 0) << "carried";
    awarded.carrierHandle = EntityHandle{};
    victim_.vitals.points = 20;
    NamedMessage plain = Carrying(e);
    Character::HandleEventMessage(&victim_, &plain);
    EXPECT_EQ(table.postings, 1u);
    EXPECT_EQ(victim_.vitals.points, 0) << "no awarded variant";
    awarded.vitals.points = 20;
    // The table now takes no postings. The last point is therefore kept because of an accepted
    // posting and not merely because of the character's variant.
    table.accepts = 0;
    NamedMessage again = Carrying(e);
    Character::HandleEventMessage(&awarded, &again);
    EXPECT_EQ(awarded.vitals.points, 0) << "a table that takes nothing awards nothing";
    NameRegistry::Unregister(0xe9567600eca8e4b5);
}

TEST_F(HitEvents, TheFocusFactStandsOnlyWhileTheCharacterIsTheEnginesFocus) {
    const uint64_t focus = 0x712485513b46082a;
    SortedKeyInsertResult out;
    // The refresh leaves an empty table empty, so one entry is needed before the focus fact can be
    // written at all.
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&victim_.factTable, &out, &seed, TypedValue::MakeInt(1));
    FocusSource source;
    // The engine keeps a pointer to this local, and the last line of the test sets it back to null
    // before the local is destroyed.
    SetEngineFocusSource(&source);
    source.SetForCharacter(true, &victim_, false);
    frame_->frameCounter = 30;
    Character::RefreshFacts(&victim_);
    TypedValue value;
    EXPECT_TRUE(LockedKeyVector::TryGetValue(&victim_.factTable, &focus, &value));
    source.SetForCharacter(true, &source_, false);
    // A new frame so that the refresh runs again after the focus has moved to the other character.
    frame_->frameCounter = 31;
    Character::RefreshFacts(&victim_);
    // The fact is taken out of the table and not set to false, so a reader has to treat a missing
    // key as not being the focus.
    EXPECT_FALSE(LockedKeyVector::TryGetValue(&victim_.factTable, &focus, &value));
    SetEngineFocusSource(nullptr);
}

TEST_F(HitEvents, SubTypesFourAndSixCallTheirHooksUnlessTheEventSaysNot) {
    // Sub-type 6 reaches only its own hook and 4 only its own. Bit 0 of flagsB silences both, and
    // sub-type 2 has no hook. The events deal nothing, so the hooks do not depend on damage.
    const struct {
        int32_t subType;
        uint8_t flags2;
        int32_t six;
        int32_t four;
    } cases[] = {{6, 0, 1, 0}, {4, 0, 0, 1}, {6, 0x01, 0, 0}, {4, 0x01, 0, 0}, {2, 0, 0, 0}};
    for (const auto& k : cases) {
        // Cleared per row so that the expected counts are absolute and a hook called twice would
        // be noticed.
        victim_.subType6 = victim_.subType4 = 0;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.hitCategory = k.subType;
        e.flagsB = k.flags2;
        HitResult r;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(victim_.subType6, k.six) << k.subType << " " << int(k.flags2);
        EXPECT_EQ(victim_.subType4, k.four) << k.subType << " " << int(k.flags2);
    }
}

TEST_F(HitEvents, ASubTypeSixHitSkipsItsHookOnlyWhenAnExemptAllyOfThePlayersSideStrikesAFullCharacter) {
    // Victim on team 1, the source on team 2, the local player on team 3.
    const struct {
        bool fullParts;
        bool playerSide;
        bool alliedSource;
        bool exempt;
        bool ignoresHits;
        int32_t calls;
    } cases[] = {
        {true, true, true, true, false, 0},  {false, true, true, true, false, 1},
        {true, false, true, true, false, 1}, {true, true, false, true, false, 1},
        {true, true, true, false, false, 1}, {true, true, true, true, true, 1},
    };
    for (const auto& k : cases) {
        victim_.subType6 = 0;
        // Bit 1 of the entity flags marks the character as full for this rule.
        victim_.flags = k.fullParts ? 0x02 : 0;
        SetLocalPlayerTeam(3);
        // Two relations are set per row because they answer different questions: the victim
        // towards the local player's team 3, and the victim towards the source's team 2.
        TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 3, k.playerSide);
        TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, k.alliedSource);
        victim_.exempt = k.exempt;
        victim_.vitals.state = k.ignoresHits ? VitalsComponent::kIgnoresHits : 0;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.hitCategory = 6;
        HitResult r;
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(victim_.subType6, k.calls)
            << "full " << k.fullParts << " player's side " << k.playerSide << " allied source "
            << k.alliedSource << " exempt " << k.exempt << " ignores hits " << k.ignoresHits;
    }
    // The local player's team is global and would change how later tests judge the player's side.
    SetLocalPlayerTeam(0);
    victim_.vitals.state = 0;
}

TEST_F(HitEvents, AReactionReportsToTheHitReportEntityAndASilentBlockedReactionPlaysNothing) {
    victim_.statusFlags[0] = 0x08;
    victim_.report = source_.GetHandle();
    EventMessage impact = Hit(HitEvent::kImpact, 0.0f);
    impact.flagsC = 0x04;  // an impact that may react on the authority
    HitResult r;
    // The same impact and the same clock time serve all three calls. The victim is not busy, so no
    // reaction counts as started and no gap opens between the calls.
    Character::ApplyHitResult(&victim_, &impact, &r, false, false);
    EXPECT_EQ(source_.reports, 1);
    victim_.blocked = true;
    // With a blocked reaction of this name the blocked victim sends no report, so the count stays
    // at 1. Setting the name back to 0 below brings the report back although the victim is still
    // blocked.
    victim_.blockedReaction = 0x59d82de012fe95cb;
    Character::ApplyHitResult(&victim_, &impact, &r, false, false);
    EXPECT_EQ(source_.reports, 1);
    victim_.blockedReaction = 0;
    Character::ApplyHitResult(&victim_, &impact, &r, false, false);
    EXPECT_EQ(source_.reports, 2) << "a blocked character without a blocked reaction reacts";
}

// The allies told of an attack: members of the victim's group who saw it within the last 300
// units and stand within reach get a record of the attacker; a member whose sight of the
// victim is 300 units old, one out of reach and one who may not act are passed over.
TEST_F(HitEvents, AnAttackIsToldToTheGroupMembersWhoSawTheVictimLately) {
    // One row per reason to be passed over, plus the one member that is told. Its knowsVictim
    // defaults to true, so only the last row has to name it: a member with no record of the victim
    // at all.
    struct Member {
        GameTime seenAgo;
        float distance;
        bool blocked;
        bool told;
        bool knowsVictim = true;
    };
    const Member members[] = {
        {299 * kUnit, 5.0f, false, true},        {300 * kUnit, 5.0f, false, false},
        {10 * kUnit, 50.0f, false, false},       {10 * kUnit, 5.0f, true, false},
        {10 * kUnit, 5.0f, false, false, false},
    };
    ActorCoordinator coordinator;
    // The victim finds its group by this index. The registry holds a pointer to the local
    // coordinator, which is why it is cleared before the test ends.
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    victim_.coordinatorIndex = index;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, victim_.GetHandle()));
    std::vector<std::unique_ptr<Victim>> built;
    // Every member has its own clock so that its sighting can be given its own age. This vector
    // and the next are sized up front, because pointers into them are handed out and growth would
    // move the elements.
    std::vector<EntityClock> clocks(std::size(members));
    std::vector<EventPost> posts(std::size(members));
    for (size_t i = 0; i < std::size(members); ++i) {
        // Sets the member's clock back for the sighting only. A member with 299 units saw the
        // victim just inside the limit of 300, and the one with exactly 300 is already too late.
        clocks[i].now = clock_.now - members[i].seenAgo;
        auto member = MakeAlly(victim_, members[i].distance, &posts[i], &clocks[i]);
        if (members[i].knowsVictim) {
            ASSERT_TRUE(Character::SubmitTargetRecord(member.get(), victim_.GetHandle(), 3));
            // A submitted record waits in a queue, so it has to be processed before the knowledge
            // can be searched for it.
            member->knowledge->ProcessQueued();
            ASSERT_NE(ActorKnowledge::FindNewestByHandle(member->knowledge, victim_.GetHandle()), nullptr);
        }
        // A member that saw the victim while it could act, and is blocked now.
        member->blocked = members[i].blocked;
        // Back to the present, so that the alert sees the record at its intended age.
        clocks[i].now = clock_.now;
        ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
        built.push_back(std::move(member));
    }
    // Clears the global counts so that the number of allies alerted can be compared with the
    // number of members found to have been told.
    HitRunCounts::Reset();
    Character::AlertCoordinatedAllies(&victim_, &source_);
    uint64_t told = 0;
    for (size_t i = 0; i < built.size(); ++i) {
        // The alert reaches a member as a queued record too, and without this step nobody would
        // seem to know the attacker.
        built[i]->knowledge->ProcessQueued();
        const KnowledgeEntryBase* about =
            ActorKnowledge::FindNewestByHandle(built[i]->knowledge, source_.GetHandle());
        EXPECT_EQ(about != nullptr, members[i].told) << "member " << i;
        if (members[i].told) ++told;
    }
    EXPECT_EQ(HitRunCounts::Read().alliesAlerted, told);
    for (auto& member : built) {
        delete member->knowledge;
        member->knowledge = nullptr;
    }
    victim_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A direct or impact hit with a location queues one impact effect facing the location's effect
// direction, or against its push when that is too short; area hits, hits without a location and
// hits that deal nothing queue none.
TEST_F(HitEvents, AHitQueuesAnImpactEffectAtItsFirstLocation) {
    const Vec4 at{1.0f, 1.0f, 2.0f, 1.0f};
    // The second row has no effect direction, so its push of (1, 0, 0) is turned round to face
    // (-1, 0, 0). In the third row the push is zero as well, and with no direction left nothing is
    // queued.
    const struct {
        int32_t kind;
        float amount;
        bool located;
        Vec4 effect;
        Vec4 push;
        bool queued;
        Vec4 facing;
    } cases[] = {
        {HitEvent::kDirect, 5.0f, true, {0, 0, 1, 0}, {1, 0, 0, 0}, true, {0, 0, 1, 0}},
        {HitEvent::kImpact, 5.0f, true, {0, 0, 0, 0}, {1, 0, 0, 0}, true, {-1, 0, 0, 0}},
        {HitEvent::kDirect, 5.0f, true, {0, 0, 0, 0}, {0, 0, 0, 0}, false, {}},
        {HitEvent::kArea, 5.0f, true, {0, 0, 1, 0}, {1, 0, 0, 0}, false, {}},
        {HitEvent::kDirect, 0.0f, true, {0, 0, 1, 0}, {1, 0, 0, 0}, false, {}},
        {HitEvent::kDirect, 5.0f, false, {0, 0, 1, 0}, {1, 0, 0, 0}, false, {}},
    };
    for (const auto& k : cases) {
        // The queue is global. Emptying it per case makes the newest entry, and the count of 1,
        // belong to this case alone.
        ImpactEffects::Reset(ImpactEffects::GetQueue());
        victim_.vitals.points = 100;
        EventMessage e = Hit(k.kind, k.amount);
        if (k.located) {
            e.hit.pointCount = 1;
            e.hit.points[0].position = at;
            e.hit.points[0].normal = k.effect;
            e.hit.points[0].direction = k.push;
        }
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        // Index 0 is the newest request, and null means the queue holds none. The checks on
        // position and direction are skipped for the cases that expect null.
        const ImpactEffectRequest* queued = ImpactEffects::Recent(ImpactEffects::GetQueue(), 0);
        ASSERT_EQ(queued != nullptr, k.queued) << "kind " << k.kind << " amount " << k.amount;
        if (queued == nullptr) continue;
        EXPECT_EQ(ImpactEffects::GetQueue()->queued, 1u);
        EXPECT_EQ(queued->character, victim_.GetHandle());
        EXPECT_EQ(queued->position, at);
        EXPECT_EQ(queued->direction, k.facing) << "kind " << k.kind;
        EXPECT_EQ(queued->kind, k.kind);
    }
    ImpactEffects::Reset(ImpactEffects::GetQueue());
}

// A record asking for an attached reaction spawns it with the side the hit came from: a high
// hit from ahead of the character, from behind, or at body height (the default side);
// reaction B looks for the attached reaction object instead.
TEST_F(HitEvents, AnAttachedReactionTakesTheSideAHighHitCameFrom) {
    // Points 2 above the character count as high, and the sign of the distance ahead then picks
    // the side. At 0.2 the height rule gives the default side even though the point lies 3 ahead.
    // The last row shows that reaction B changes the child type but not the side.
    const struct {
        uint8_t flags;
        float height;
        float ahead;
        uint64_t type;
        uint64_t side;
    } cases[] = {
        {HitEvent::kReactionA, 2.0f, 3.0f, AttachedChildKeys::kChildType, 0x76c868886fc7108b},
        {HitEvent::kReactionA, 2.0f, -3.0f, AttachedChildKeys::kChildType, 0x362a474f1e9a2114},
        {HitEvent::kReactionA, 0.2f, 3.0f, AttachedChildKeys::kChildType, 0x24b477ada208116c},
        {HitEvent::kReactionB, 2.0f, 3.0f, AttachedChildKeys::kAlternateChildType, 0x76c868886fc7108b},
    };
    // Taken from the victim's transform so that ahead and behind do not depend on which way a
    // default transform faces.
    const Vec4 forward = Transform::Forward(&victim_.transform);
    // Had the height been measured from the ground, even the point 0.2 above the character would
    // stand at 5.2 and count as high.
    victim_.transform.position = Vec4{0.0f, 5.0f, 0.0f, 1.0f};  // heights count from the character
    for (const auto& k : cases) {
        victim_.vitals.points = 100;
        EventMessage e = Hit(HitEvent::kDirect, 3.0f);
        e.flags = k.flags;
        e.hit.pointCount = 1;
        e.hit.points[0].position =
            victim_.transform.position + forward * k.ahead + Vec4{0.0f, k.height, 0.0f, 0.0f};
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        const AttachedChild* child = Entity::FirstChild(&victim_);
        ASSERT_NE(child, nullptr) << "flags " << int(k.flags);
        EXPECT_EQ(child->GetDefinitionRecord()->typeKey, k.type);
        EXPECT_EQ(AttachedChild::FindParameter(child, AttachedChildKeys::kValueParameter)->GetKey(), k.side)
            << "height " << k.height << " ahead " << k.ahead;
        // Removes this round's child, so the first child found in the next round is the new one.
        Entity::ReleaseChildren(&victim_);
    }
}

// A hit asking for a reaction ends after it when the character is the second user of a use item
// whose definition keeps that use to itself: no facts, no note to the source.
TEST_F(HitEvents, TheSecondUserOfAKeptItemEndsTheEventWithItsReaction) {
    WorldEntity item;
    Character primary;
    // The victim is the second user here, behind another character. That is the position the rule
    // is about; in the quiet-hit tests the victim is the first user.
    ItemUsers::Set(&item, primary.GetHandle(), victim_.GetHandle());
    victim_.useItem = &item;
    HeldItemDefinition definition{};
    // The kept round comes first because it must leave the fact table empty, and the other round
    // fills it.
    for (const bool kept : {true, false}) {
        // Bit 4 of the flag word is what keeps the use to the item itself. With it clear the same
        // hit goes through the whole handling and the source gets its note.
        definition.flagWord = kept ? uint64_t{1} << 4 : 0;
        HeldItemRecords::Forget(&item);
        HeldItemRecords::Take(&item, definition);
        source_.notes = 0;
        victim_.vitals.points = 100;
        EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        e.flags = HitEvent::kReactionB;
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        EXPECT_EQ(source_.notes, kept ? 0 : 1) << kept;
        EXPECT_EQ(LockedKeyVector::Size(&victim_.factTable) != 0, !kept) << kept;
    }
    HeldItemRecords::Forget(&item);
    ItemUsers::Forget(&item);
    victim_.useItem = nullptr;
}

// While the character may not act, its hit hook hears of each record when the switch is on.
TEST_F(HitEvents, ABlockedCharactersHitHookHearsOfTheRecordOnlyWithTheSwitchOn) {
    // Stores what it hears instead of reacting, so a test can check both how often the hook was
    // called and with which arguments.
    struct Hook : HitHookObject {
        void OnBlockedHit(Character* c, const EventMessage* e, int32_t flag) override {
            heard.push_back({c, e, flag});
        }
        struct Heard {
            Character* c;
            const EventMessage* e;
            int32_t flag;
        };
        std::vector<Heard> heard;
    } hook;
    victim_.hitHookObject = &hook;
    const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
    victim_.blocked = true;
    NamedMessage first = Carrying(e);
    Character::HandleEventMessage(&victim_, &first);
    EXPECT_TRUE(hook.heard.empty()) << "the switch starts off";
    // Runs through the four combinations of switch and block. Only both together let the hook
    // hear, so neither the switch nor the block is enough alone.
    for (const bool on : {false, true}) {
        for (const bool blocked : {false, true}) {
            hook.heard.clear();
            // A global switch, separate from the victim's pointer to the hook. It is set back to 0
            // at the end of the test.
            HitHookSwitch = on ? 1 : 0;
            victim_.blocked = blocked;
            NamedMessage m = Carrying(e);
            Character::HandleEventMessage(&victim_, &m);
            // Asserted and not merely expected, because the lines below read the first element.
            ASSERT_EQ(hook.heard.size(), on && blocked ? 1u : 0u) << on << blocked;
            if (!hook.heard.empty()) {
                EXPECT_EQ(hook.heard[0].c, &victim_);
                EXPECT_EQ(hook.heard[0].e->source, e.source);
                EXPECT_EQ(hook.heard[0].flag, 0);
            }
        }
    }
    // Both the switch and the pointer are undone here; the hook is a local, and the victim is
    // destroyed after it.
    HitHookSwitch = 0;
    victim_.hitHookObject = nullptr;
}

// A character still up tells its group of the attack, unless the cause's definition says its
// hits alert no one.
TEST_F(HitEvents, ACauseWithoutAlertKeepsTheGroupUntold) {
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    victim_.coordinatorIndex = index;
    // A single member standing where the victim stands, so distance plays no part in this test and
    // the cause alone decides.
    Victim member;
    member.clock = &clock_;
    member.team = victim_.team;
    member.knowledge = new CharacterKnowledge(0);
    member.knowledge->Attach(member.GetHandle());
    EventPost post;
    member.registryEntry = &post;
    ASSERT_TRUE(Character::SubmitTargetRecord(&member, victim_.GetHandle(), 3));
    member.knowledge->ProcessQueued();
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, victim_.GetHandle()));
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, member.GetHandle()));
    source_.transform.position = Vec4{3.0f, 0.0f, 0.0f, 1.0f};
    constexpr uint64_t kQuietCause = 0x5e1e47;
    // The one field set to 1 says that hits of this cause alert nobody. The definition is found by
    // the event's definitionId, and the other id in the loop was never registered.
    const CauseDefinition quiet{1};
    CauseDefinitions::Register(kQuietCause, &quiet);
    for (const uint64_t cause : {kQuietCause, uint64_t{0x10ad}}) {
        HitRunCounts::Reset();
        // Refilled so that the victim is still up in both rounds, as the alert tested here is that
        // of a surviving character.
        victim_.vitals.points = 100;
        EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        e.definitionId = cause;
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        // The quiet cause gives 0 alerted allies. The id without a definition gives 1, so a
        // missing definition means an ordinary alerting hit.
        EXPECT_EQ(HitRunCounts::Read().alliesAlerted, cause == kQuietCause ? 0u : 1u) << std::hex << cause;
    }
    CauseDefinitions::Reset();
    delete member.knowledge;
    member.knowledge = nullptr;
    victim_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A character brought down alerts its group: the attack's stimulus goes out above it, the
// members who see it close by get a record of where the attacker came from, the group's event
// names the victim and says a member stood close, and the group counts the alert. Members far
// off or not seeing the victim are left out; an attacker marked bit 1 leaves every record out.
TEST_F(HitEvents, AVictimDownAlertsTheMembersWhoSeeItCloseBy) {
    // The deferred queue and the stimulus ring are global, and the checks below count their
    // entries, so both start out empty.
    ResetDeferredQueueStoreForTests();
    StimulusRing::Clear(GetStimulusRing());
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    victim_.coordinatorIndex = index;
    victim_.scriptId = 0x71c7;
    source_.scriptId = 0x5151;
    // Set by hand because AlertGroupOfAttack is called directly. In the full handling it is the
    // downing hit that stores the attacker's id before the group is alerted.
    victim_.lastAttackerId = source_.scriptId;
    source_.transform.position = Vec4{0.0f, 0.0f, 8.0f, 1.0f};
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, victim_.GetHandle()));
    // The first member is near and sees the victim, so it is told. The second sees it from 50
    // units off, and the third is near but does not see it; both are left out.
    const struct {
        float distance;
        bool sees;
        bool told;
    } members[] = {{5.0f, true, true}, {50.0f, true, false}, {5.0f, false, false}};
    std::vector<std::unique_ptr<Victim>> built;
    EventPost posts[std::size(members)];
    for (const auto& k : members) {
        // The number of members built so far is the index of the new one, so each member gets a
        // post of its own from the array.
        auto member = MakeAlly(victim_, k.distance, &posts[built.size()], &clock_);
        ASSERT_TRUE(Character::SubmitTargetRecord(member.get(), victim_.GetHandle(), 3));
        member->knowledge->ProcessQueued();
        auto* entry = dynamic_cast<KnowledgeEntry*>(
            ActorKnowledge::FindNewestByHandle(member->knowledge, victim_.GetHandle()));
        ASSERT_NE(entry, nullptr);
        // The submitted record gives the member an entry for the victim. This level then decides
        // whether it counts as seeing the victim now, or merely as knowing of it.
        entry->SightLevel = k.sees ? 1 : 0;
        ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
        built.push_back(std::move(member));
    }
    // A use item whose definition has bit 51 or 32 keeps the group untold: no stimulus, no record.
    WorldEntity item;
    victim_.useItem = &item;
    // Either bit alone is enough to keep the group untold, so each is tried by itself. The ring's
    // count must not move.
    for (const uint64_t flag : {uint64_t{1} << 51, uint64_t{1} << 32}) {
        HeldItemRecords::Forget(&item);
        HeldItemDefinition definition{};
        definition.flagWord = flag;
        HeldItemRecords::Take(&item, definition);
        const int32_t posted = GetStimulusRing()->Count;
        const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        Character::AlertGroupOfAttack(&victim_, &e);
        EXPECT_EQ(GetStimulusRing()->Count, posted);
    }
    HeldItemRecords::Forget(&item);
    victim_.useItem = nullptr;
    // The unmarked attacker comes first. What the members learn in that round stays with them for
    // the second.
    for (const bool attackerMarked : {false, true}) {
        ResetDeferredQueueStoreForTests();
        HitRunCounts::Reset();
        // Bit 1 of the attacker's entity flags keeps the records about it from going out. The
        // stimulus, the group's event and the group's count are still expected in both rounds.
        source_.flags = attackerMarked ? 0x02 : 0;
        const int32_t posted = GetStimulusRing()->Count;
        // The group's counter runs on from round to round, so the check below is for one more than
        // the value read here.
        const uint8_t counted = LockedCounter::Get(&coordinator.sharedCounter);
        // Put into the marked set beforehand so that its removal can be seen. The alert takes the
        // victim out once a member stood close.
        ASSERT_TRUE(MarkedEntitySet::Add(victim_.GetHandle()));
        const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        Character::AlertGroupOfAttack(&victim_, &e);
        EXPECT_FALSE(MarkedEntitySet::Contains(victim_.GetHandle())) << "a member stood close";

        ASSERT_EQ(GetStimulusRing()->Count, posted + 1);
        // The write index points at the next free record, so the one before it is the newest. That
        // works without wrapping because the ring was emptied at the start and receives only a few
        // records.
        const StimulusRecord& stimulus = GetStimulusRing()->records[GetStimulusRing()->WriteIndex - 1];
        EXPECT_EQ(stimulus.type, 0x984d5c7541f1216bu);
        const Vec4 above = victim_.transform.position + Vec4{0.0f, 1.0f, 0.0f, 0.0f};
        EXPECT_EQ(stimulus.point, above);
        for (size_t i = 0; i < built.size(); ++i) {
            built[i]->knowledge->ProcessQueued();
            const bool knows =
                ActorKnowledge::FindNewestByHandle(built[i]->knowledge, source_.GetHandle()) != nullptr;
            // In the marked round the first member still knows the attacker from the round before,
            // so this check is the same for both. The count of alerted allies below tells the
            // rounds apart: 1 and then 0.
            EXPECT_EQ(knows, members[i].told) << "member " << i << " marked " << attackerMarked;
            EXPECT_FALSE(built[i]->allyAlertHandle.IsValid())
                << "a member stood close: nobody keeps the victim";
        }
        EXPECT_EQ(HitRunCounts::Read().alliesAlerted, attackerMarked ? 0u : 1u);
        // Exactly one event waits for the group, however many members there are. The queue was
        // reset at the top of the round.
        ASSERT_EQ(GetDeferredQueueStore()->count, 1);
        const auto* raised = static_cast<PendingRaise*>(GetDeferredQueueStore()->items[0]);
        EXPECT_EQ(raised->eventKey, 0xa8397428b249e81du);
        // The event carries the victim's script id and, under the next key, whether a member stood
        // close.
        EXPECT_EQ(ResponseRules::FindValue(raised->values, 0x3f1de4b255059713).GetKey(), victim_.scriptId);
        EXPECT_TRUE(ResponseRules::FindValue(raised->values, 0x211a45e78604eed5).GetBool());
        EXPECT_EQ(LockedCounter::Get(&coordinator.sharedCounter), counted + 1);
        EXPECT_EQ(HitRunCounts::Read().groupAlerts, 1u);
    }
    ResetDeferredQueueStoreForTests();
    StimulusRing::Clear(GetStimulusRing());
    for (auto& member : built) {
        delete member->knowledge;
        member->knowledge = nullptr;
    }
    victim_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A hit message reaching the character spawns the impact effects of its points: an effect on
// the struck part, its type chosen by the rate rule (the plain type after a quiet period, then
// the rule's default type); a message for a definition nobody filed spawns nothing.
TEST_F(HitEvents, AHitMessageSpawnsAnImpactEffectOnTheStruckPartUnderTheRateRule) {
    constexpr uint64_t kSourceId = 0x1a9c7;
    constexpr uint64_t kDefaultType = 0xd0d0;
    // The rule's last value is the type used once hits follow each other too quickly for the plain
    // type.
    ImpactRule rule{10.0f, 3, kDefaultType};
    ImpactSourceDefinition definition{0, nullptr, 0.5f, 0.25f};
    ResetImpactRateRecords();
    const GameTime clockBefore = GetEntityClock()->now;
    // This is the engine's global clock and not the fixture's own. The rate rule goes by it, so it
    // is moved here and put back at the end.
    GetEntityClock()->now = SecondsToWorldTime(1000);  // long after any hit: a quiet period
    NameRegistry::Register(kImpactRuleName, &rule);
    ImpactSources::Register(ImpactSources::Table::Source, kSourceId, &definition);
    // The effect is attached to a part, so the victim gets a body of one part, and the hit's point
    // refers to that same part.
    BodyPart part;
    part.name = 0x9a97;
    BodyPartList parts{};
    parts.count = 1;
    parts.parts = &part;
    victim_.physicsParts = &parts;
    // Sends one impact with the given definition and returns the types of the effects it spawned.
    // Taking them also removes them from the victim, so each call returns only its own.
    const auto send = [&](uint64_t definitionId) {
        EventMessage e = Hit(HitEvent::kImpact, 1.0f);
        e.definitionId = definitionId;
        e.hit.pointCount = 1;
        PartRef::Set(&e.hit.points[0].part, &part);
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        return TakeEffectTypes(&victim_);
    };
    EXPECT_EQ(send(kSourceId), std::vector<uint64_t>{kImpactEffectPlain});
    // The clock stands still between the calls, so the second impact cannot count as coming after
    // a quiet period and gets the default type.
    EXPECT_EQ(send(kSourceId), std::vector<uint64_t>{kDefaultType});
    // Two effects were spawned, yet the count stands at 1. The impact without a definition below
    // must leave it there, which shows that it does not even enter the rate record.
    EXPECT_EQ(GetImpactRateRecord(&victim_).impactCount, 1);
    EXPECT_TRUE(send(kSourceId + 1).empty()) << "no definition, no effect";
    EXPECT_EQ(GetImpactRateRecord(&victim_).impactCount, 1);

    victim_.physicsParts = nullptr;
    GetEntityClock()->now = clockBefore;
    NameRegistry::Unregister(kImpactRuleName);
    ImpactSources::Reset();
    ResetImpactRateRecords();
}

// Every record the character takes is aimed onward as a directed event: from the instigator's
// place along its first point's direction, with the bit of its kind. A reacting entity in that
// cone, whose kind the event table answers, is probed; a record of another kind, without a
// point or direction, or from that entity itself, probes nothing.
TEST_F(HitEvents, ARecordIsAimedOnFromItsInstigatorAlongItsFirstPointWithTheBitOfItsKind) {
    // The head says there is one entry and the entry follows it directly in memory, the layout the
    // table's reader expects. Its mask answers direct hits, impacts and kind 31.
    struct {
        DirectedEventTable head{1, 0};
        DirectedEventEntry entries[1] = {
            {(1u << HitEvent::kDirect) | (1u << HitEvent::kImpact) | (1u << 31), 0, 0x5eed, 200.0f, 9.8f}};
    } table;
    NameRegistry::Register(EntityRequestSlots::kEventTableRecord, &table);
    WorldEntity ahead;
    ahead.transform.position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
    // This flag marks the entity as one that reacts to directed events. It is also made the player
    // character below, for this test only.
    ahead.flags = kDirectedEventFlag;
    ahead.scriptId = 0xa4ead;
    ParameterSet points;
    // The point stands at height 1.5, level with the instigator set in the loop, so a direction
    // straight along z leads exactly to it.
    ParameterSet::Set(&points, EntityRequestSlots::kEventPoints[0], {0.0f, 1.5f, 10.0f, 1.0f}, {});
    Entity::SetPointParameterSet(&ahead, &points);
    SetPlayerCharacter(&ahead);
    SegmentProbe::DiscardPending();

    // A mask of 32 bits ends at kind 31. Kind 32 has to be refused before any shift, because
    // shifting a 32-bit value by 32 is undefined in C++.
    const struct {
        const char* what;
        int32_t kind;
        uint32_t points;
        Vec4 direction;
        bool fromAhead;
        int32_t probes;
    } cases[] = {
        {"an impact toward the entity", HitEvent::kImpact, 1, {0.0f, 0.0f, 2.0f, 0.0f}, false, 1},
        {"a direct hit toward the entity", HitEvent::kDirect, 1, {0.0f, 0.0f, 1.0f, 0.0f}, false, 1},
        {"the last kind a mask has a bit for", 31, 1, {0.0f, 0.0f, 1.0f, 0.0f}, false, 1},
        {"a kind past the mask's bits", 32, 1, {0.0f, 0.0f, 1.0f, 0.0f}, false, 0},
        {"a kind the table does not answer", HitEvent::kArea, 1, {0.0f, 0.0f, 1.0f, 0.0f}, false, 0},
        {"aimed away from the entity", HitEvent::kImpact, 1, {0.0f, 0.0f, -1.0f, 0.0f}, false, 0},
        {"no point", HitEvent::kImpact, 0, {0.0f, 0.0f, 1.0f, 0.0f}, false, 0},
        {"a point without a direction", HitEvent::kImpact, 1, {}, false, 0},
        {"from the entity itself", HitEvent::kImpact, 1, {0.0f, 0.0f, 1.0f, 0.0f}, true, 0},
    };
    for (const auto& k : cases) {
        EventMessage e = Hit(k.kind, 1.0f);
        // The event now comes from the entity that stands in the cone, and an entity is not probed
        // for its own event.
        if (k.fromAhead) e.source = ahead.GetHandle();
        e.instigator.transform.position = Vec4{0.0f, 1.5f, 0.0f, 1.0f};
        e.hit.pointCount = k.points;
        e.hit.points[0].direction = k.direction;
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        EXPECT_EQ(SegmentProbe::PendingCount(), k.probes) << k.what;
        // Pending probes are global and would be added to the count of the next case.
        SegmentProbe::DiscardPending();
    }

    SetPlayerCharacter(nullptr);
    Entity::SetPointParameterSet(&ahead, nullptr);
    NameRegistry::Unregister(EntityRequestSlots::kEventTableRecord);
}

TEST_F(HitEvents, TheEventMessageKeepsTheZoneAndTheHoldFlagOfTheSource) {
    EventMessage e = Hit(HitEvent::kDirect, 1.0f);
    e.hit.pointCount = 1;
    e.hit.points[0].partKey = 0x20e;
    source_.flags = 0x02;
    NamedMessage m = Carrying(e);
    Character::HandleEventMessage(&victim_, &m);
    // The victim remembers the zone of the hit's first point by its key, here the one set above.
    EXPECT_EQ(victim_.lastHitZone, 0x20eu);
    EXPECT_EQ(victim_.holdFlag, 1);
    source_.flags = 0;
    NamedMessage again = Carrying(e);
    Character::HandleEventMessage(&victim_, &again);
    // The hold flag follows the source of the latest event: it is 1 while bit 1 of the source's
    // flags is set and falls back to 0 with the next event, not by itself.
    EXPECT_EQ(victim_.holdFlag, 0);
}

// Only an impact stamps the partner; an impact that brings the character down copies its bit 0
// into bit 5 of status byte 0.
TEST_F(HitEvents, AnImpactStampsThePartnerAndMarksItsDown) {
    for (const int32_t kind : {HitEvent::kDirect, HitEvent::kImpact}) {
        // Reset per kind, so a stamp left by one kind cannot hide that the other leaves none.
        victim_.partnerStamp = kNeverTime;
        victim_.vitals.points = 100;
        EventMessage e = Hit(kind, 1.0f);
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        EXPECT_EQ(victim_.partnerStamp, kind == HitEvent::kImpact ? clock_.now : kNeverTime) << kind;
    }
    victim_.vitals.points = 10;
    victim_.statusFlags[0] = 0;
    // An impact of 50 on 10 points brings the victim down, which is the condition for copying the
    // event's bit. The impact above was survived and says nothing about it.
    EventMessage e = Hit(HitEvent::kImpact, 50.0f);
    e.flagsC = 0x01;
    NamedMessage m = Carrying(e);
    Character::HandleEventMessage(&victim_, &m);
    ASSERT_EQ(victim_.vitals.points, 0);
    EXPECT_EQ(victim_.statusFlags[0] & 0x20, 0x20);
}

// An area event from the character itself is ignored only while its link-check byte is set.
TEST_F(HitEvents, AnAreaEventFromItselfIsIgnoredOnlyWithTheLinkCheck) {
    // Only the first row is ignored. It needs all three conditions: an area event, from the victim
    // itself, with the link check set. Each other row lacks one of them and is handled.
    const struct {
        int32_t kind;
        bool fromSelf;
        uint8_t linkCheck;
        bool handled;
    } cases[] = {{HitEvent::kArea, true, 1, false},
                 {HitEvent::kArea, true, 0, true},
                 {HitEvent::kDirect, true, 1, true},
                 {HitEvent::kArea, false, 1, true}};
    for (const auto& k : cases) {
        // A handled event sets this counter to zero, so a 7 that is still there afterwards means
        // that the event was ignored. The events deal nothing and would leave no trace in the
        // points.
        victim_.eventCounter = 7;
        victim_.linkCheckByte = k.linkCheck;
        EventMessage e = Hit(k.kind, 0.0f);
        if (k.fromSelf) e.source = victim_.GetHandle();
        NamedMessage m = Carrying(e);
        Character::HandleEventMessage(&victim_, &m);
        EXPECT_EQ(victim_.eventCounter == 0, k.handled) << "kind " << k.kind << " self " << k.fromSelf;
    }
    victim_.linkCheckByte = 0;
}

// Tracking is asked of the entity the engine tracks, through the global queue; any other entity,
// or none, is not asked.
TEST_F(HitEvents, TrackingIsRequestedOnlyOfTheTrackedEntity) {
    EventQueue* queue = GetGlobalMessageQueue();
    queue->Clear();
    *GlobalTrackedEntityHandle() = source_.GetHandle();
    // Null and an entity other than the tracked one are both accepted and queue nothing. They run
    // before the real request so that the size of 0 covers both.
    Character::RequestTrackingOf(&victim_, nullptr);
    Character other;
    Character::RequestTrackingOf(&victim_, &other);
    EXPECT_EQ(queue->Size(), 0u);
    Character::RequestTrackingOf(&victim_, &source_);
    // The request is only queued here. It is cleared without being pumped, so the source never
    // receives it.
    EXPECT_EQ(queue->Size(), 1u);
    queue->Clear();
    *GlobalTrackedEntityHandle() = EntityHandle{};
}

// Kinds past 12 share one text; each kind up to 12 has its own.
TEST(EventKindText, KindsPastTwelveShareOneText) {
    // The texts are compared by content. A negative kind gets the shared text too, so a kind from
    // outside the range can be passed without a check.
    EXPECT_STREQ(Character::GetEventKindText(13), Character::GetEventKindText(-1));
    // Checks the edge from below: 12 is the last kind with a text of its own.
    EXPECT_STRNE(Character::GetEventKindText(12), Character::GetEventKindText(13));
    EXPECT_STRNE(Character::GetEventKindText(0), Character::GetEventKindText(1));
}

TEST_F(HitEvents, TheRefreshWritesTheAlarmLatchesRecentTargetsAndCarrying) {
    SortedKeyInsertResult out;
    const uint64_t seed = 1;
    LockedKeyVector::InsertOrAssign(&victim_.factTable, &out, &seed, TypedValue::MakeInt(1));
    // Bit 4 of the latch byte gives the hostile fact and bit 6 the allied one; the either fact is
    // true for both. A target stamp 149 units old is still recent, and one of 150 is not.
    const struct {
        uint8_t latches;
        GameTime targetAge;
        bool carried;
        bool hostile, allied, either, recent;
    } cases[] = {{0x10, 149, true, true, false, true, true},
                 {0x40, 150, false, false, true, true, false},
                 {0x00, 1000, false, false, false, false, false}};
    GameTime frame = 40;
    for (const auto& k : cases) {
        victim_.statusFlags[13] = k.latches;
        victim_.targetStamps[0] = clock_.now - k.targetAge * kUnit;
        // The second stamp is out of play, so whether a target is recent is decided by the age in
        // the row.
        victim_.targetStamps[1] = kNeverTime;
        victim_.carried = k.carried;
        // Raised before each use so that the frames are 41, 42 and 43. A repeated number would
        // make the refresh return false and fail the assertion below.
        frame_->frameCounter = static_cast<uint64_t>(++frame);
        ASSERT_TRUE(Character::RefreshFacts(&victim_));
        const auto fact = [&](uint64_t key) {
            TypedValue value;
            EXPECT_TRUE(LockedKeyVector::TryGetValue(&victim_.factTable, &key, &value)) << std::hex << key;
            return value.GetBool();
        };
        EXPECT_EQ(fact(0x10e92f45c372c1a0), k.hostile);
        EXPECT_EQ(fact(0x7341ace2745221a3), k.allied);
        EXPECT_EQ(fact(0xb4e60ce36db840c7), k.either);
        EXPECT_FALSE(fact(0xa0394cb1cc73d9b6));
        EXPECT_FALSE(fact(0x3980bc06ab8b562b)) << "no armed controller of the team";
        EXPECT_FALSE(fact(0x8ee42e1ddd2ecc92));
        EXPECT_EQ(fact(0xe5979fca1eaa876b), k.recent);
        EXPECT_EQ(fact(0x34d2041ef050b286), k.carried);
        // These facts are written as false and not left out, since the lookup in the helper fails
        // the test for a missing key.
        EXPECT_FALSE(fact(0x4722cffabd1b0bb8)) << "no primary record";
    }
}

// Makes the source the player character, so ConsiderPlayer judges the same two characters as the
// hit tests.
class PlayerNotice : public HitEvents {
protected:
    void SetUp() override {
        // The base goes first here and last in TearDown, so the player pointer is set only while
        // the fixture around the source is in place.
        HitEvents::SetUp();
        SetPlayerCharacter(&source_);
    }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        HitEvents::TearDown();
    }
};

TEST_F(PlayerNotice, ASignalForAnAlliedPlayerReleasesNothingUnlessItIsCodeElevenWithTheFlag) {
    TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, true);
    StepDriver driver;
    victim_.driver = &driver;
    // Allied: only code 11 with the player's flag releases the step driver, in a releasing mode.
    const struct {
        int32_t code;
        uint8_t flags;
        int32_t mode;
        uint32_t releases;
    } cases[] = {{12, 0x00, 22, 0}, {12, 0x04, 22, 0}, {11, 0x00, 22, 0},
                 {11, 0x04, 22, 1}, {11, 0x04, 24, 1}, {11, 0x04, 21, 0}};
    for (const auto& k : cases) {
        driver.releases = 0;
        driver.mode = k.mode;
        source_.playerStateFlags = k.flags;
        Character::ConsiderPlayer(&victim_, k.code);
        EXPECT_EQ(driver.releases, k.releases)
            << "code " << k.code << " flags " << int(k.flags) << " mode " << k.mode;
    }
    victim_.blocked = true;
    driver.releases = 0;
    source_.playerStateFlags = 0x04;
    Character::ConsiderPlayer(&victim_, 11);
    EXPECT_EQ(driver.releases, 0u) << "a blocked character takes no notice";
    victim_.blocked = false;
    // Not allied: nothing is released.
    TeamRelations::SetAllied(TeamRelations::GetTable(), 1, 2, false);
    driver.releases = 0;
    driver.mode = 22;
    // Both signals are sent in a releasing mode and with the flag still set from above, so the
    // missing alliance is what stops them.
    for (const int32_t code : {11, 12}) Character::ConsiderPlayer(&victim_, code);
    EXPECT_EQ(driver.releases, 0u);
    EXPECT_EQ(victim_.targetRequest.priority, 0) << "signals never set the target request";
    // The driver is a local, so the victim must not keep its address after the test.
    victim_.driver = nullptr;
}

// A player the character knows of, close by, sets its target request (300 s, priority 5) for
// every code but the two signals; only code 2 raises the notice event.
TEST_F(PlayerNotice, EveryOtherCodeSetsTheTargetRequestAndOnlyCodeTwoRaisesTheNotice) {
    victim_.knowledge = new CharacterKnowledge(0);
    victim_.knowledge->Attach(victim_.GetHandle());
    EventPost post;
    victim_.registryEntry = &post;
    // The victim has to know the player before it can notice it, so the test plants a record and
    // then marks it as just seen.
    ASSERT_TRUE(Character::SubmitTargetRecord(&victim_, source_.GetHandle(), 3));
    victim_.knowledge->ProcessQueued();
    auto* seen = dynamic_cast<KnowledgeEntry*>(
        ActorKnowledge::FindNewestByHandle(victim_.knowledge, source_.GetHandle()));
    ASSERT_NE(seen, nullptr);
    seen->SightLevelStamps[1] = clock_.now;  // seen just now
    source_.transform.position = victim_.transform.position + Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    for (const int32_t code : {2, 3, 11}) {
        // Empties the queue and the request before each code, so that a request or notice can only
        // come from the call that follows.
        ResetDeferredQueueStoreForTests();
        TargetRequest::Init(&victim_.targetRequest);
        Character::ConsiderPlayer(&victim_, code);
        // Codes 2 and 3 set the request. Code 11 is one of the two signals, and for a hostile
        // player it does nothing here.
        const bool set = code != 11;
        EXPECT_EQ(victim_.targetRequest.priority, set ? 5 : 0) << "code " << code;
        if (set) {
            // The expiry is an absolute time: the present plus 300 whole units, written with the
            // shift that kUnit stands for.
            EXPECT_EQ(victim_.targetRequest.expiry, clock_.now + (GameTime{300} << 32)) << "code " << code;
        }
        // The queue can hold other events too, so the notices are counted by their key instead of
        // by the size of the queue.
        int32_t notices = 0;
        for (int32_t i = 0; i < GetDeferredQueueStore()->count; ++i)
            if (static_cast<PendingRaise*>(GetDeferredQueueStore()->items[i])->eventKey == 0x12c1e8a8f73a78e0)
                ++notices;
        EXPECT_EQ(notices, code == 2 ? 1 : 0) << "code " << code;
    }
    // Past the near range a player behind the character goes unnoticed.
    TargetRequest::Init(&victim_.targetRequest);
    // Negative z is behind the victim, whose default orientation faces along positive z. At this
    // distance of 10 the direction counts, whereas at 1 unit it did not matter.
    source_.transform.position = victim_.transform.position + Vec4{0.0f, 0.0f, -10.0f, 0.0f};
    Character::ConsiderPlayer(&victim_, 3);
    EXPECT_EQ(victim_.targetRequest.priority, 0) << "behind";
    // With bit 3 of status byte 6 the request is set but no notice is raised.
    victim_.statusFlags[6] = 0x08;
    // Emptied again, because the check after the call looks for any notice at all in the queue.
    ResetDeferredQueueStoreForTests();
    source_.transform.position = victim_.transform.position + Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Character::ConsiderPlayer(&victim_, 2);
    EXPECT_EQ(victim_.targetRequest.priority, 5);
    for (int32_t i = 0; i < GetDeferredQueueStore()->count; ++i)
        EXPECT_NE(static_cast<PendingRaise*>(GetDeferredQueueStore()->items[i])->eventKey,
                  0x12c1e8a8f73a78e0u);
    victim_.statusFlags[6] = 0;
    // Straight ahead, the notice range is the first distance not noticed.
    for (const float ahead : {24.9f, 25.0f}) {
        TargetRequest::Init(&victim_.targetRequest);
        source_.transform.position = victim_.transform.position + Vec4{0.0f, 0.0f, ahead, 0.0f};
        // Uses code 3, which sets the request without raising a notice, so the range is tested
        // through the request alone.
        Character::ConsiderPlayer(&victim_, 3);
        EXPECT_EQ(victim_.targetRequest.priority, ahead < 25.0f ? 5 : 0) << ahead;
    }
    ResetDeferredQueueStoreForTests();
    delete victim_.knowledge;
    victim_.knowledge = nullptr;
}

}  // namespace

// The slot-5 component hears of every hit but an impact, with its source and time; of an impact
// it hears the source's script id, where it struck and its push.
TEST_F(HitEvents, TheSlotFiveComponentHearsOfEachHitAndWhereAnImpactStruck) {
    victim_.componentTable = CharacterComponentTable::Create();
    CharacterComponent5* c5 = CharacterComponent5::Create(&victim_);
    ASSERT_NE(c5, nullptr);
    // The component is found in slot 5 of the table. The table is made here because the fixture's
    // victim starts without this component in place.
    ComponentTable::Set(victim_.componentTable, 5, c5);
    source_.scriptId = 0x5c71;
    for (const int32_t kind : {HitEvent::kDirect, HitEvent::kArea}) {
        const EventMessage e = Hit(kind, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(c5->lastHitKind, kind);
        EXPECT_EQ(c5->lastHitSource, source_.GetHandle());
        EXPECT_EQ(c5->lastHitTime, clock_.now);
    }
    // Told once for the direct hit and once for the area hit, although both deal 0. The separate
    // count of impact notes is still untouched.
    EXPECT_EQ(c5->hitsTold, 2u);
    EXPECT_EQ(c5->hitNotes, 0u);

    EventMessage impact = Hit(HitEvent::kImpact, 0.0f);
    impact.hit.pointCount = 1;
    impact.hit.points[0].position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    impact.hit.points[0].direction = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    HitResult r;
    HitResult::Construct(&r);
    Character::ApplyHitResult(&victim_, &impact, &r, false, false);
    EXPECT_EQ(c5->hitsTold, 2u) << "an impact is no hit the component is told of";
    EXPECT_EQ(c5->hitNotes, 1u);
    // An impact is reported by the source's script id, where the other hits pass its handle.
    EXPECT_EQ(c5->lastHitSender, 0x5c71u);
    EXPECT_EQ(c5->lastHitPosition, impact.hit.points[0].position);
    EXPECT_EQ(c5->lastHitDirection, impact.hit.points[0].direction);
    impact.hit.pointCount = 0;
    Character::ApplyHitResult(&victim_, &impact, &r, false, false);
    // Without a point there is no position or push to pass on, so the note is left out altogether
    // and the count stays at 1.
    EXPECT_EQ(c5->hitNotes, 1u) << "an impact without a location says nothing";
}

// An impact with a location plays its impact effect there, carrying the cause; without an
// effect id, or at an unset position, it plays none.
TEST_F(HitEvents, AnImpactPlaysItsEffectAtItsLocationWithItsCause) {
    // An effect id and a position that has been set are both needed. The second and third rows
    // take away one each and nothing is spawned.
    const struct {
        uint64_t effect;
        bool unset;
        bool plays;
    } cases[] = {{0xeff1, false, true}, {0, false, false}, {0xeff1, true, false}};
    for (const auto& k : cases) {
        EventMessage e = Hit(HitEvent::kImpact, 0.0f);
        e.typeHash = 0xca05e;
        e.impact.nameHash = k.effect;
        e.hit.pointCount = 1;
        e.hit.points[0].position = k.unset ? UnsetPoint : Vec4{4.0f, 0.0f, 2.0f, 1.0f};
        e.hit.points[0].normal = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        const std::vector<EffectEntity*> effects = EffectsOwnedBy(&victim_);
        ASSERT_EQ(effects.size(), k.plays ? 1u : 0u) << "effect " << k.effect << " unset " << k.unset;
        if (!k.plays) continue;
        EXPECT_EQ(effects[0]->effectType, 0xeff1u);
        EXPECT_EQ(effects[0]->transform.position, e.hit.points[0].position);
        // The cause travels as a named parameter of the effect entity, found by the hash of its
        // name.
        const TypedValue* cause = EffectEntity::GetParameter(effects[0], HashName64("impact cause"));
        ASSERT_NE(cause, nullptr);
        EXPECT_EQ(cause->GetKey(), 0xca05eu);
        // Clears the effect from the victim so that the next case counts its own effects only.
        TakeEffectTypes(&victim_);
    }
}

// An impact whose path crosses close in front of the view shakes it, when both characters
// matter to the viewer and shakes are not suppressed, the event asks for one and does not
// refuse it; a path behind the view or far from it does not.
TEST_F(HitEvents, AnImpactCrossingCloseInFrontOfTheViewShakesIt) {
    Camera* camera = Camera::Get(0);
    // Camera 0 is shared, so the whole object is copied here and written back at the end.
    const Camera saved = *camera;
    camera->active = 1;
    camera->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    camera->forward = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    // The path starts 2 to the side and runs across the axis. At depth 3 it passes close in front
    // of the view; at -3 it passes behind and at 30 too far away. The other rows each remove one
    // condition at the close depth.
    const struct {
        float sourceRelevance;
        bool suppressed;
        float strength;
        uint8_t feedbackFlags;
        float pathZ;  // the path crosses the view's axis at this depth
        bool shakes;
    } cases[] = {
        {1.0f, false, 0.8f, 0, 3.0f, true},   {0.2f, false, 0.8f, 0, 3.0f, false},
        {1.0f, true, 0.8f, 0, 3.0f, false},   {1.0f, false, 0.0f, 0, 3.0f, false},
        {1.0f, false, 0.8f, 1, 3.0f, false},  {1.0f, false, 0.8f, 0, -3.0f, false},
        {1.0f, false, 0.8f, 0, 30.0f, false},
    };
    victim_.viewerRelevance = 1.0f;
    for (const auto& k : cases) {
        EntityRequestSlots* slots = GetEntityRequestSlots();
        // All records are set idle so that a shake from this case lands in the first one. An idle
        // record has a negative value, which is what the check on the first record tests.
        for (DelayedPlayerEffect& record : slots->delayed) record = DelayedPlayerEffect::Idle();
        source_.viewerRelevance = k.sourceRelevance;
        HitFeedback::gSuppressed = k.suppressed ? 1 : 0;
        EventMessage e = Hit(HitEvent::kImpact, 0.0f);
        e.strength = k.strength;
        // Bit 0 of flagsD is the event's own refusal of feedback, and it wins over a strength that
        // would shake the view.
        e.flagsD = k.feedbackFlags;
        e.hit.pointCount = 1;
        e.hit.points[0].position = Vec4{2.0f, 0.0f, k.pathZ, 1.0f};
        e.hit.points[0].direction = Vec4{-1.0f, 0.0f, 0.0f, 0.0f};
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        const DelayedPlayerEffect& first = slots->delayed[0];
        ASSERT_EQ(first.value >= 0.0f, k.shakes)
            << "relevance " << k.sourceRelevance << " suppressed " << k.suppressed << " strength "
            << k.strength << " flags " << int(k.feedbackFlags) << " z " << k.pathZ;
        if (!k.shakes) continue;
        EXPECT_FLOAT_EQ(first.value, 0.8f) << "a path across the view shakes it by its whole strength";
        EXPECT_EQ(first.vector, e.hit.points[0].direction);
    }
    HitFeedback::gSuppressed = 0;
    for (DelayedPlayerEffect& record : GetEntityRequestSlots()->delayed) record = DelayedPlayerEffect::Idle();
    *camera = saved;
}

TEST(HitFeedback, AShakeIsStrongestAcrossTheViewAndClampedAlongIt) {
    Camera camera{};
    camera.active = 1;
    camera.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
    camera.forward = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    const Vec4 at{0.0f, 1.0f, 2.0f, 1.0f};
    // The path crosses the view at a right angle, so the strength of 0.5 comes back whole. Its
    // direction has length 3, which must not make the shake stronger.
    EXPECT_FLOAT_EQ(HitFeedback::PathIntensity(&camera, at, Vec4{3.0f, 0.0f, 0.0f, 0.0f}, 0.5f), 0.5f);
    // At 45 degrees to the view the cosine is about 0.707, so about 0.293 of the strength is left:
    // 0.5 gives roughly 0.146.
    EXPECT_FLOAT_EQ(HitFeedback::PathIntensity(&camera, at, Vec4{1.0f, 0.0f, 1.0f, 0.0f}, 0.5f),
                    0.5f * (1.0f - std::sqrt(0.5f)));
    EXPECT_FLOAT_EQ(HitFeedback::PathIntensity(&camera, at, Vec4{3.0f, 0.0f, 0.0f, 0.0f}, 9.0f),
                    HitFeedback::kMaxIntensity);
    // Along the view's axis the path passes through the camera: at least the least shake.
    EXPECT_FLOAT_EQ(
        HitFeedback::PathIntensity(&camera, Vec4{0.0f, 0.0f, 2.0f, 1.0f}, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 0.5f),
        -1.0f)
        << "its nearest point is the camera itself, not in front of it";
    // Almost along the axis. The nearest point lies just in front of the camera, at z of about
    // 0.02, so the path counts. The cosine of about 0.995 leaves only some 0.0025 of the strength,
    // and the result is raised to the least shake.
    EXPECT_FLOAT_EQ(
        HitFeedback::PathIntensity(&camera, Vec4{0.0f, 0.0f, 2.0f, 1.0f}, Vec4{0.1f, 0.0f, 1.0f, 0.0f}, 0.5f),
        HitFeedback::kMinIntensity);
    // A direction of zero length, an inactive camera and a null camera all give a negative value,
    // the same sign that marks the absence of a shake.
    EXPECT_LT(HitFeedback::PathIntensity(&camera, at, Vec4{}, 0.5f), 0.0f);
    camera.active = 0;
    EXPECT_LT(HitFeedback::PathIntensity(&camera, at, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 0.5f), 0.0f);
    EXPECT_LT(HitFeedback::PathIntensity(nullptr, at, Vec4{1.0f, 0.0f, 0.0f, 0.0f}, 0.5f), 0.0f);
}

// A hostile hit on a character whose notify flag is set tells its interactive target of kind 0,
// with the value its behaviour state keeps; an allied hit, another kind of target or the flag
// clear tells nothing.
TEST_F(HitEvents, AHostileHitTellsTheInteractiveTargetItsUserWasHit) {
    InteractiveEntity target;
    // Registered because the victim holds its target as an untyped pointer. Both entities are
    // removed again before they go out of scope.
    InteractiveEntity::Register(&target);
    InteractiveEntity other;
    other.kind = 1;
    InteractiveEntity::Register(&other);
    victim_.behaviourState = BehaviourStateRecord::Create();
    // The value the target is expected to receive with the news, read back from it below.
    victim_.behaviourState->notifyValue = 0x7a1;
    const struct {
        uint8_t flags;
        InteractiveEntity* target;
        bool allied;
        bool told;
    } cases[] = {{1, &target, false, true},
                 {0, &target, false, false},
                 {1, &other, false, false},
                 {1, &target, true, false}};
    for (const auto& k : cases) {
        // Both counters are cleared and later added together, so a hit told to the wrong entity
        // would be noticed too.
        target.userHits = 0;
        other.userHits = 0;
        victim_.targetNotifyFlags = k.flags;
        // Converted to the base class before it becomes a void pointer. The reader can only turn
        // it back into the type it was stored as, and a base's address may differ from that of the
        // whole object.
        victim_.currentTarget = static_cast<EngineObject*>(k.target);
        // Clears the alliance a previous row may have made, so a row is hostile unless it says
        // otherwise.
        TeamRelations::Reset(TeamRelations::GetTable());
        if (k.allied) TeamRelations::SetAllied(TeamRelations::GetTable(), victim_.team, source_.team, true);
        const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(target.userHits + other.userHits, k.told ? 1u : 0u)
            << "flags " << int(k.flags) << " kind " << int(k.target->kind) << " allied " << k.allied;
        if (!k.told) continue;
        EXPECT_EQ(target.lastHitUser, victim_.GetHandle());
        EXPECT_EQ(target.userHitValue, 0x7a1u);
    }
    victim_.currentTarget = nullptr;
    BehaviourStateRecord::Release(victim_.behaviourState);
    victim_.behaviourState = nullptr;
    InteractiveEntity::Forget(&target);
    InteractiveEntity::Forget(&other);
}

// A reported hit has its owner evaluated unless it dealt nothing to a struck zone, the hit is
// ignored, the switch is on or it is of sub-type 6; the hit without damage likewise, and never
// for a fully spawned character.
TEST_F(HitEvents, AReportedHitHasItsOwnerEvaluatedUnderTheSwitch) {
    // The third and fourth rows both deal 0. With one struck zone the owner is not evaluated, and
    // with no struck zone it is, so a hit of 0 is only dropped when a zone took nothing. The other
    // rows vary the report, the switch and the sub-type.
    const struct {
        bool report;
        float amount;
        int32_t zones;
        uint8_t evaluationSwitch;
        int32_t subType;
        bool evaluated;
    } cases[] = {{true, 2.0f, 1, 0, 0, true}, {false, 2.0f, 1, 0, 0, false}, {true, 0.0f, 1, 0, 0, false},
                 {true, 0.0f, 0, 0, 0, true}, {true, 2.0f, 1, 1, 0, false},  {true, 2.0f, 1, 0, 6, false}};
    for (const auto& k : cases) {
        // The count of evaluated owners is global, so it is reset per row before the switch is
        // set.
        OwnerAction::Reset();
        OwnerAction::gEvaluationSwitch = k.evaluationSwitch;
        victim_.vitals.points = 10;
        EventMessage e = Hit(HitEvent::kDirect, k.amount);
        e.hitCategory = k.subType;
        HitResult r;
        HitResult::Construct(&r);
        r.amount = k.amount;
        // The zone count is preset in the result, as the event itself has no points that would
        // touch a zone.
        r.zoneCount = k.zones;
        Character::ApplyHitResult(&victim_, &e, &r, k.report, false);
        EXPECT_EQ(OwnerAction::EvaluatedCount(), k.evaluated ? 1u : 0u)
            << "report " << k.report << " amount " << k.amount << " zones " << k.zones << " switch "
            << int(k.evaluationSwitch) << " sub-type " << k.subType;
    }
    // Bit 1 of the entity flags stands for the fully spawned character, the case that is never
    // evaluated on the path without damage.
    for (const uint8_t entityFlags : {0, 0x02}) {
        OwnerAction::Reset();
        OwnerAction::gEvaluationSwitch = 0;
        victim_.flags = entityFlags;
        const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResultWithoutDamage(&victim_, &e, &r);
        EXPECT_EQ(OwnerAction::EvaluatedCount(), entityFlags == 0 ? 1u : 0u)
            << "entity flags " << int(entityFlags);
    }
    victim_.flags = 0;
    OwnerAction::Reset();
}

// A direct hit on the user of a forced item that the tracked target also uses asks the slot-5
// component's reaction test: a refused strength keeps the hit quiet.
TEST_F(HitEvents, TheSlotFiveReactionTestDecidesAForcedItemSharedWithTheTrackedTarget) {
    victim_.statusFlags[0] = 0x08;
    victim_.report = source_.GetHandle();
    victim_.componentTable = CharacterComponentTable::Create();
    CharacterComponent5* c5 = CharacterComponent5::Create(&victim_);
    ASSERT_NE(c5, nullptr);
    ComponentTable::Set(victim_.componentTable, 5, c5);
    WorldEntity item;
    Character tracked;
    Character stranger;
    victim_.useItem = &item;
    HeldItemDefinition definition{};
    HeldItem* held = HeldItemRecords::Take(&item, definition);
    // Forced but not shared, so the rule for a shared item with two users cannot be what keeps
    // these hits quiet.
    held->forced = 1;
    const EntityHandle savedTracked = *GlobalTrackedEntityHandle();
    *GlobalTrackedEntityHandle() = tracked.GetHandle();
    // The refusal keeps the hit quiet only when the tracked target is the second user. With a
    // stranger as second user the same refusal has no effect and the hit reports.
    const struct {
        Character* secondUser;
        bool refuses;
        bool quiet;
    } cases[] = {{&tracked, true, true}, {&tracked, false, false}, {&stranger, true, false}};
    for (const auto& k : cases) {
        ItemUsers::Set(&item, victim_.GetHandle(), k.secondUser->GetHandle());
        c5->refusesHitKind0 = k.refuses ? 1 : 0;
        source_.reports = 0;
        // Steps past the reaction gap, so a quiet row is the component's decision.
        clock_.now += 100 * kUnit;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.hitCategory = 2;
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(source_.reports, k.quiet ? 0 : 1)
            << "tracked user " << (k.secondUser == &tracked) << " refuses " << k.refuses;
    }
    *GlobalTrackedEntityHandle() = savedTracked;
    HeldItemRecords::Forget(&item);
    ItemUsers::Forget(&item);
    victim_.useItem = nullptr;
}

// How long a change of the responses counts as recent: the definition record's window, else
// the default one.
TEST_F(HitEvents, ARecentResponseChangeLastsTheDefinitionsWindow) {
    EXPECT_FALSE(Character::HasRecentResponseChange(&victim_)) << "never changed";
    // The window is open at its far end: a change 4 units old is recent and one exactly 5 units
    // old is not. The definition's window of 12 behaves the same at 11 and 12.
    victim_.responseChangeStamp = clock_.now - 4 * kUnit;
    EXPECT_TRUE(Character::HasRecentResponseChange(&victim_)) << "the default window is 5 units";
    victim_.responseChangeStamp = clock_.now - 5 * kUnit;
    EXPECT_FALSE(Character::HasRecentResponseChange(&victim_));
    constexpr uint64_t kDefinitionName = 0xde71;
    CharacterDefinition definition{};
    definition.responseWindow = 12.0f;
    ASSERT_NE(victim_.taskController, nullptr);
    NameRegistry::Register(kDefinitionName, &definition);
    // The definition is reached by name through the task controller's reference. The assertion
    // below makes sure that it resolves, as the default window would otherwise be tested a second
    // time.
    NamedRef::Init(&victim_.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    ASSERT_EQ(Character::GetDefinitionRecord(&victim_), &definition);
    victim_.responseChangeStamp = clock_.now - 11 * kUnit;
    EXPECT_TRUE(Character::HasRecentResponseChange(&victim_));
    victim_.responseChangeStamp = clock_.now - 12 * kUnit;
    EXPECT_FALSE(Character::HasRecentResponseChange(&victim_));
    // The reference is emptied before the name is unregistered, so it never names a definition
    // that is no longer there.
    NamedRef::InitEmpty(&victim_.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

// The group hears of an attack from the members that saw the victim within the alert radius,
// or within the victim's own sight range; the attacker's combat record keeps its victim, and a
// victim holding the engagement key posts a second stimulus above the first.
TEST_F(HitEvents, AnAttackReachesMembersWithinTheVictimsSightRangeAndMarksTheAttacker) {
    ResetDeferredQueueStoreForTests();
    StimulusRing::Clear(GetStimulusRing());
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    victim_.coordinatorIndex = index;
    victim_.scriptId = 0x71c7;
    source_.scriptId = 0x5152;
    victim_.lastAttackerId = source_.scriptId;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, victim_.GetHandle()));
    EventPost post;
    // At 35 units the member is told only when the victim's sight range of 40 is added. Without a
    // range the alert radius alone does not reach it.
    auto member = MakeAlly(victim_, 35.0f, &post, &clock_);
    ASSERT_TRUE(Character::SubmitTargetRecord(member.get(), victim_.GetHandle(), 3));
    member->knowledge->ProcessQueued();
    auto* entry = dynamic_cast<KnowledgeEntry*>(
        ActorKnowledge::FindNewestByHandle(member->knowledge, victim_.GetHandle()));
    ASSERT_NE(entry, nullptr);
    entry->SightLevel = 1;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
    SightProfile profile{};
    // A view described by its range alone, with no angles to satisfy, so distance is what the
    // second round tests.
    profile.primaryView.rangeOnly = 1;
    profile.primaryView.fixedRange = 40.0f;
    VariantRecord grid{};
    grid.profiles[0][0] = &profile;
    victim_.variantSelector.owner = victim_.GetHandle();

    for (const bool withRange : {false, true}) {
        victim_.variantSelector.keyRecord = withRange ? &grid : nullptr;
        source_.combatRecord = Character::CombatRecord{};
        // Makes the member forget the attacker and the victim alike, so the sighting of the victim
        // has to be submitted again in each round.
        member->knowledge->ClearAll();
        ASSERT_TRUE(Character::SubmitTargetRecord(member.get(), victim_.GetHandle(), 3));
        member->knowledge->ProcessQueued();
        entry = dynamic_cast<KnowledgeEntry*>(
            ActorKnowledge::FindNewestByHandle(member->knowledge, victim_.GetHandle()));
        ASSERT_NE(entry, nullptr);
        entry->SightLevel = 1;
        const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
        Character::AlertGroupOfAttack(&victim_, &e);
        member->knowledge->ProcessQueued();
        EXPECT_EQ(ActorKnowledge::FindNewestByHandle(member->knowledge, source_.GetHandle()) != nullptr,
                  withRange)
            << "a member 35 m off, range " << withRange;
        // The member was reached but did not stand close, so it keeps the victim's handle as the
        // ally to look after. A member 5 units off in the other alert test keeps none.
        EXPECT_EQ(member->allyAlertHandle.IsValid(), withRange) << "only a near member keeps no victim";
        EXPECT_EQ(source_.combatRecord.lastAttacked, victim_.GetHandle());
        EXPECT_EQ(source_.combatRecord.stamp, clock_.now);
        // Cleared by hand, because ClearAll empties the knowledge and this handle is kept by the
        // member itself.
        member->allyAlertHandle = EntityHandle{};
    }

    // The engagement key's holder posts the second stimulus.
    ASSERT_TRUE(ActorCoordinator::TakeRole(&coordinator, &victim_, 0xd306a96ce5f5f48, 0));
    // Emptied after the loop so that the count of 2 belongs to this one alert: the usual stimulus
    // and the one for holding the key.
    StimulusRing::Clear(GetStimulusRing());
    const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
    Character::AlertGroupOfAttack(&victim_, &e);
    ASSERT_EQ(GetStimulusRing()->Count, 2);
    const StimulusRecord& second = GetStimulusRing()->records[GetStimulusRing()->WriteIndex - 1];
    EXPECT_EQ(second.type, 0xb08bacce4737cb7au);
    // The first stimulus lies 1 unit above the victim, so the second must be higher than that.
    EXPECT_GT(second.point.y, victim_.transform.position.y + 1.0f);

    // The selector points at the local grid, so it is detached before the grid and its profile are
    // destroyed.
    victim_.variantSelector.keyRecord = nullptr;
    victim_.variantSelector.owner = EntityHandle{};
    ResetDeferredQueueStoreForTests();
    StimulusRing::Clear(GetStimulusRing());
    delete member->knowledge;
    member->knowledge = nullptr;
    victim_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The coordinated allies' alert reaches as far as the shared settings' alert radius.
TEST_F(HitEvents, AlliesAreAlertedWithinTheSharedAlertRadius) {
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    victim_.coordinatorIndex = index;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, victim_.GetHandle()));
    EventPost post;
    auto member = MakeAlly(victim_, 30.0f, &post, &clock_);
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
    // The member stands at 30, outside a radius of 20 and inside one of 40. Its knowledge is
    // cleared in between, so each radius is judged by itself.
    for (const float radius : {20.0f, 40.0f}) {
        member->knowledge->ClearAll();
        ASSERT_TRUE(Character::SubmitTargetRecord(member.get(), victim_.GetHandle(), 3));
        member->knowledge->ProcessQueued();
        GetSharedSettingsRecord()->alertRadius = radius;
        Character::AlertCoordinatedAllies(&victim_, &source_);
        member->knowledge->ProcessQueued();
        EXPECT_EQ(ActorKnowledge::FindNewestByHandle(member->knowledge, source_.GetHandle()) != nullptr,
                  radius > 30.0f)
            << "radius " << radius;
    }
    // The settings record is global, and a radius of 40 left in it would widen the alerts of other
    // tests.
    SharedSettingsRecord::Reset(GetSharedSettingsRecord());
    delete member->knowledge;
    member->knowledge = nullptr;
    victim_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// The computed result keeps the character's level before the hit beside the amount.
TEST_F(HitEvents, TheComputedResultKeepsTheLevelBeforeTheHit) {
    VitalsComponent::SetPoints(&victim_.vitals, victim_.vitals.maxPoints / 2);
    const EventMessage e = Hit(HitEvent::kDirect, 3.0f);
    HitResult r;
    HitResult::Construct(&r);
    Character::ProcessHitEvent(&victim_, &e, &r);
    // Compared with the level after the call: both are 50, so ProcessHitEvent works out the amount
    // without taking any points. That is left to ApplyHitResult.
    EXPECT_FLOAT_EQ(r.levelBefore, VitalsComponent::GetLevel(&victim_.vitals));
    EXPECT_FLOAT_EQ(r.levelBefore, 50.0f);
}

// On a machine without authority a character whose use item has two users reacts to every
// hit, even the one its item would keep quiet on the authority.
TEST_F(HitEvents, WithoutAuthorityAnItemWithTwoUsersKeepsNoHitQuiet) {
    victim_.statusFlags[0] = 0x08;
    victim_.report = source_.GetHandle();
    WorldEntity item;
    Character other;
    victim_.useItem = &item;
    ItemUsers::Set(&item, victim_.GetHandle(), other.GetHandle());
    HeldItemDefinition definition{};
    definition.flagWord = 0x10;
    HeldItem* held = HeldItemRecords::Take(&item, definition);
    // Forced, shared, two users, bit 4 and sub-type 4: exactly the combination that is quiet on
    // the authority, so the report in the second round is due to the missing authority alone.
    held->forced = 1;
    held->shared = 1;
    for (const bool authority : {true, false}) {
        // Authority is only given up inside a session here, so the flag is set along with it. Both
        // are put back after the loop.
        NetworkSessionFlag = 1;
        Session::SetAuthority(authority);
        source_.reports = 0;
        clock_.now += 100 * kUnit;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.hitCategory = 4;
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(source_.reports, authority ? 0 : 1) << "authority " << authority;
    }
    NetworkSessionFlag = 0;
    Session::SetAuthority(true);
    HeldItemRecords::Forget(&item);
    ItemUsers::Forget(&item);
    victim_.useItem = nullptr;
}

// A victim that stands for a bound character tells it of itself first: the bound one learns
// where the victim was hit and its timed status is stamped; when it is the only one listed, the
// group's attack event is not raised, and with another listed member it is.
TEST_F(HitEvents, AVictimTellsItsBoundCharacterFirstAndAloneRaisesNoGroupEvent) {
    ResetDeferredQueueStoreForTests();
    StimulusRing::Clear(GetStimulusRing());
    // This variant can stand for another character, which it names by a handle. It does not come
    // from the fixture, so its clock, team and attacker id are set here.
    CharacterVariantA stand;
    stand.clock = &clock_;
    stand.team = victim_.team;
    stand.scriptId = 0x7a7a;
    source_.scriptId = 0x5153;
    stand.lastAttackerId = source_.scriptId;
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    stand.coordinatorIndex = index;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, stand.GetHandle()));
    std::vector<std::unique_ptr<Victim>> built;
    std::vector<EventPost> posts(2);
    for (int32_t i = 0; i < 2; ++i) {
        auto member = MakeAlly(stand, 2.0f + i, &posts[i], &clock_);
        built.push_back(std::move(member));
    }
    TimedStatus status;
    TimedStatus::Init(&status);
    built[0]->timedStatus = &status;
    // The binding is by handle and is separate from the group. The bound character is also added
    // to the group, where it is the only member listed at first.
    stand.boundCharacter = built[0]->GetHandle();
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, built[0]->GetHandle()));

    const EventMessage e = Hit(HitEvent::kDirect, 1.0f);
    Character::AlertGroupOfAttack(&stand, &e);
    built[0]->knowledge->ProcessQueued();
    // The bound character had no earlier record of the victim, unlike the members of other tests.
    // It is told directly and does not have to have seen anything.
    EXPECT_NE(ActorKnowledge::FindNewestByHandle(built[0]->knowledge, stand.GetHandle()), nullptr);
    EXPECT_EQ(status.floorStamp, clock_.now);
    EXPECT_EQ(GetDeferredQueueStore()->count, 0) << "the bound one alone raises nothing";

    // A second member that saw the victim close by makes the attack the group's event.
    ASSERT_TRUE(Character::SubmitTargetRecord(built[1].get(), stand.GetHandle(), 3));
    built[1]->knowledge->ProcessQueued();
    auto* entry = dynamic_cast<KnowledgeEntry*>(
        ActorKnowledge::FindNewestByHandle(built[1]->knowledge, stand.GetHandle()));
    ASSERT_NE(entry, nullptr);
    // The second member gets a current sighting, which makes it count as a witness close by and
    // turns the attack into an event for the group.
    entry->SightLevel = 1;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, built[1]->GetHandle()));
    // Emptied so that the single event found below comes from the second alert.
    ResetDeferredQueueStoreForTests();
    Character::AlertGroupOfAttack(&stand, &e);
    ASSERT_EQ(GetDeferredQueueStore()->count, 1);
    EXPECT_EQ(static_cast<PendingRaise*>(GetDeferredQueueStore()->items[0])->eventKey, 0xa8397428b249e81du);

    ResetDeferredQueueStoreForTests();
    StimulusRing::Clear(GetStimulusRing());
    for (auto& member : built) {
        // The timed status is a local lent to the first member, so the pointer is dropped before
        // the members are destroyed.
        member->timedStatus = nullptr;
        delete member->knowledge;
        member->knowledge = nullptr;
    }
    stand.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// A victim with a use item, or of variant E, alerts no coordinated ally.
TEST_F(HitEvents, AVictimWithAUseItemAlertsNoCoordinatedAlly) {
    ActorCoordinator coordinator;
    const int32_t index = CoordinatorRegistry::Add(GetCoordinatorRegistry(), &coordinator);
    ASSERT_GE(index, 0);
    victim_.coordinatorIndex = index;
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, victim_.GetHandle()));
    EventPost post;
    auto member = MakeAlly(victim_, 3.0f, &post, &clock_);
    ASSERT_TRUE(MemberSet::Add(&coordinator.members, member->GetHandle()));
    WorldEntity item;
    // The member is near and has just seen the victim in both rounds, so the item in use is the
    // only thing that can keep it from being told.
    for (const bool withItem : {true, false}) {
        // Clears what an earlier round may have taught the member, then the sighting of the victim
        // is planted anew.
        member->knowledge->ClearAll();
        ASSERT_TRUE(Character::SubmitTargetRecord(member.get(), victim_.GetHandle(), 3));
        member->knowledge->ProcessQueued();
        victim_.useItem = withItem ? &item : nullptr;
        Character::AlertCoordinatedAllies(&victim_, &source_);
        member->knowledge->ProcessQueued();
        EXPECT_EQ(ActorKnowledge::FindNewestByHandle(member->knowledge, source_.GetHandle()) != nullptr,
                  !withItem)
            << "use item " << withItem;
    }
    victim_.useItem = nullptr;
    delete member->knowledge;
    member->knowledge = nullptr;
    victim_.coordinatorIndex = -1;
    CoordinatorRegistry::Clear(GetCoordinatorRegistry());
}

// With a hit reaction component, the reaction gap runs from the reaction the component last
// noted, not from the character's own stamp.
TEST_F(HitEvents, TheReactionGapRunsFromTheReactionComponentsLastReaction) {
    victim_.statusFlags[0] = 0x08;
    victim_.report = source_.GetHandle();
    victim_.componentTable = CharacterComponentTable::Create();
    CharacterComponent3* reaction = CharacterComponent3::Create(&victim_);
    ASSERT_NE(reaction, nullptr);
    ComponentTable::Set(victim_.componentTable, CharacterComponentTable::kHitReactionSlot, reaction);
    for (const bool recent : {true, false}) {
        // A reaction noted a tenth of a unit ago falls inside the gap, and one noted 10 units ago
        // lies outside it.
        reaction->lastReactionTime = recent ? clock_.now - kUnit / 10 : clock_.now - 10 * kUnit;
        // By this stamp alone the character has never reacted and would be free to react in both
        // rounds. The quiet first round therefore shows that the component's time is the one
        // consulted.
        victim_.lastReactionStamp = kNeverTime;
        source_.reports = 0;
        const EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        EXPECT_EQ(source_.reports, recent ? 0 : 1) << "the component reacted recently: " << recent;
    }
}

// A started reaction to one of the two marked causes leaves the reaction marker at the
// character while the option is on; another cause, a reaction that did not start, or the
// option off leaves none.
TEST_F(HitEvents, AStartedReactionToAMarkedCauseLeavesItsMarkerWhileTheOptionIsOn) {
    victim_.statusFlags[0] = 0x08;
    // The first two rows show that either cause leaves a marker. The others switch the option off,
    // use an unmarked cause, or let the reaction not start, and each of these is enough to leave
    // none.
    const struct {
        bool option;
        uint64_t cause;
        bool started;
        bool marker;
    } cases[] = {{true, 0xf9236d1e24832c9a, true, true},
                 {true, 0xe11aca4625d26fa9, true, true},
                 {false, 0xf9236d1e24832c9a, true, false},
                 {true, 0x1234, true, false},
                 {true, 0xf9236d1e24832c9a, false, false}};
    for (const auto& k : cases) {
        HitFeedback::gReactionMarkers = k.option ? 1 : 0;
        victim_.busy = k.started;
        clock_.now += 100 * kUnit;
        EventMessage e = Hit(HitEvent::kDirect, 0.0f);
        e.typeHash = k.cause;
        HitResult r;
        HitResult::Construct(&r);
        Character::ApplyHitResult(&victim_, &e, &r, false, false);
        // Taking the effects also clears them, so a marker from one row is not seen by the next.
        // The comparison asks for exactly one effect of the marker's type.
        const std::vector<uint64_t> effects = TakeEffectTypes(&victim_);
        EXPECT_EQ(effects == std::vector<uint64_t>{HitFeedback::kReactionMarker}, k.marker)
            << "option " << k.option << " cause " << std::hex << k.cause << " started " << k.started;
    }
    HitFeedback::gReactionMarkers = 0;
    victim_.busy = false;
}

// Every applied hit leaves one statistics sample: what it dealt, keyed by the team it came from.
TEST_F(HitEvents, AnAppliedHitRecordsWhatItDealtByTheSourcesTeam) {
    Stats::Reset();
    const EventMessage e = Hit(HitEvent::kDirect, 7.9f);
    HitResult r;
    HitResult::Construct(&r);
    // The event and the result both carry 7.9. The sample is a whole number with the fraction cut
    // off, so it reads 7 and not 8.
    r.amount = 7.9f;
    Character::ApplyHitResult(&victim_, &e, &r, false, false);
    ASSERT_EQ(Stats::Count(), 1);
    // The key ends in the number of the source's team, which the fixture sets to 2.
    EXPECT_STREQ(Stats::Recent(0)->key, "hit taken from team 2");
    EXPECT_EQ(Stats::Recent(0)->count, 7);
    Stats::Reset();
}
