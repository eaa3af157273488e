// What the event message does with the targeting rules' evaluation, and what it tells the
// character that dealt the hit.

#include <gtest/gtest.h>

#include <utility>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/hit_event_fields.h"
#include "character/core/hit_hook_object.h"
#include "character/core/hit_response_set.h"
#include "character/core/hit_result.h"
#include "character/variants/character_variants.h"
#include "components/table_parts.h"
#include "engine/actors/carrier_hit_record.h"
#include "engine/actors/carrier_view.h"
#include "engine/actors/step_driver.h"
#include "engine/core/global_mode.h"
#include "engine/core/services.h"
#include "engine/data/activity_postings.h"
#include "engine/platform/down_report.h"
#include "engine/platform/session.h"
#include "engine/players/reference_list.h"
#include "engine/render/debug_draw.h"
#include "engine/render/view_grid.h"
#include "engine/spatial/surface_materials.h"
#include "engine/world/entity_spawner.h"
#include "engine/world/messages.h"
#include "engine/world/vitals_component.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state.h"
#include "entities/base/owner_action.h"
#include "entities/events/event_message.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"
#include "knowledge/event_tracker.h"
#include "options/event_target_evaluation.h"
#include "options/frame_state.h"

namespace {

constexpr GameTime kUnit = GameTime{1} << 32;
constexpr uint64_t kEventMessageId = 0x41431f2bbdc5fd3d;
constexpr uint64_t kHeldEvent = 0x6e11c28d0eba7ef3;

class Evaluated : public Character {
public:
    bool IsActionBlocked() const override { return blocked; }
    bool IsActionAllowed() const override { return actionAllowed; }
    bool actionAllowed = true;
    StepDriver* GetStepDriver() const override { return driver; }
    void ApplyEventHit(const EventMessage* event, HitResult* result, bool report, bool evaluation) override {
        (void)event;
        (void)evaluation;
        // Stands for the hit's application: only the damage matters here.
        if (damages) VitalsComponent::ApplyDamage(&vitals, result->amount, 0, 0, true);
        ++applied;
        targeted = result->flagE;
        evaluateAgain = report;
    }
    void OnDownedByPlayer(const EventMessage*) override { ++downedByPlayer; }
    uint64_t* GetHitSurfaceKey(uint64_t* out) const override { return &(*out = surfaceKey); }
    void* GetAnchor() const override { return anchor; }
    void* anchor = nullptr;
    uint64_t surfaceKey = 0;
    int32_t downedByPlayer = 0;
    uint8_t reactionFlagsOfNextHit = 0;
    bool blocked = false;
    bool damages = false;
    StepDriver* driver = nullptr;
    int32_t applied = 0;
    uint8_t targeted = 0;
    bool evaluateAgain = false;
};

// What the rules answer, set by each case.
EventTargetEvaluation g_answer{};
int32_t g_asked = 0;
void Answer(EventTargetEvaluation* out, const void*, WorldEntity*) {
    ++g_asked;
    *out = g_answer;
}

int32_t HeldEventsRaised() {
    int32_t n = 0;
    for (int32_t i = 0; i < GetDeferredQueueStore()->count; ++i)
        if (static_cast<PendingRaise*>(GetDeferredQueueStore()->items[i])->eventKey == kHeldEvent) ++n;
    return n;
}

class EventEvaluation : public ::testing::Test {
protected:
    void SetUp() override {
        clock_.now = 100000 * kUnit;
        c_.clock = &clock_;
        source_.clock = &clock_;
        c_.team = 1;
        source_.team = 2;
        c_.vitals.points = 100;
        frame_ = FrameState::Construct(frameBlock_);
        ServiceLocator::Register(kFrameStateServiceId, frame_, sizeof(FrameState));
        ASSERT_TRUE(RegisterEventTargetEvaluator(&Answer));
        EXPECT_FALSE(RegisterEventTargetEvaluator(&Answer)) << "one set of rules at a time";
        ResetDeferredQueueStoreForTests();
        g_asked = 0;
    }
    void TearDown() override {
        UnregisterEventTargetEvaluator();
        ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
        ResetDeferredQueueStoreForTests();
        c_.componentTable = nullptr;
    }
    void Handle(uint8_t evaluationFlags, float amount = 1.0f, int32_t kind = 0) {
        EventMessage e(kind);
        e.source = source_.GetHandle();
        e.hit.amount = amount;
        e.flags2 = evaluationFlags;
        e.flags = c_.reactionFlagsOfNextHit;
        NamedMessage m;
        m.id = kEventMessageId;
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        Character::HandleEventMessage(&c_, &m);
    }

    EntityClock clock_{};
    Evaluated c_;
    CharacterVariantA source_;
    alignas(FrameState) unsigned char frameBlock_[sizeof(FrameState)];
    FrameState* frame_ = nullptr;
};

// Only an event that asks is evaluated, and never for a character whose mode is 3. A mode of 2
// or more names the hit zone, mode 3 marks the hit as targeted, and the hit's own evaluation
// follows only a mode-0 answer or one that accepts it.
TEST_F(EventEvaluation, TheRulesAnswerNamesTheZoneMarksATargetedHitAndGatesTheNextEvaluation) {
    const struct {
        uint8_t flags;
        int32_t characterMode;
        uint8_t mode;
        uint8_t accept;
        bool asked;
        uint64_t zone;
        uint8_t targeted;
        bool evaluateAgain;
    } cases[] = {
        {0x00, 0, 3, 0, false, 0, 0, false},   {0x04, 3, 3, 0, false, 0, 0, true},
        {0x04, 0, 0, 0, true, 0, 0, true},     {0x04, 0, 1, 0, true, 0, 0, false},
        {0x04, 0, 1, 1, true, 0, 0, true},     {0x04, 0, 2, 0, true, 0x20e, 0, false},
        {0x04, 0, 3, 1, true, 0x20e, 1, true},
    };
    for (const auto& k : cases) {
        c_.lastHitZone = 0;
        c_.modeWord = k.characterMode;
        g_answer = EventTargetEvaluation{};
        g_answer.mode = k.mode;
        g_answer.accept = k.accept;
        g_answer.key = 0x20e;
        g_asked = 0;
        const int32_t counted = EventTargetEvaluationCount();
        Handle(k.flags);
        SCOPED_TRACE(testing::Message() << "flags " << int(k.flags) << " character mode " << k.characterMode
                                        << " mode " << int(k.mode) << " accept " << int(k.accept));
        EXPECT_EQ(g_asked, k.asked ? 1 : 0);
        EXPECT_EQ(EventTargetEvaluationCount() - counted, k.asked ? 1 : 0);
        EXPECT_EQ(c_.lastEvaluation.mode, k.asked ? k.mode : 0) << "the character keeps the answer";
        EXPECT_EQ(c_.lastHitZone, k.zone);
        ASSERT_EQ(c_.applied, 1);
        EXPECT_EQ(c_.targeted, k.targeted);
        EXPECT_EQ(c_.evaluateAgain, k.evaluateAgain);
        c_.applied = 0;
    }
}

// A blocked character keeps its zone: a naming answer releases its engaged hold, and the first
// time its step driver holds it the held event is raised, once.
TEST_F(EventEvaluation, ABlockedCharacterLetsGoOfItsHoldAndSaysOnceThatItIsHeld) {
    CharacterComponentTable table;
    ReactionComponent hold;
    table.reactionComponent = &hold;
    c_.componentTable = &table;
    StepDriver driver;
    c_.driver = &driver;
    c_.blocked = true;
    g_answer = EventTargetEvaluation{};
    g_answer.key = 0x20e;
    const struct {
        uint8_t mode;
        uint8_t engaged;
        uint8_t holding;
        uint32_t releases;
        int32_t raised;
    } cases[] = {
        {1, 1, 1, 0, 0},  // an answer that names nothing
        {2, 0, 0, 0, 0},  // nothing held, the driver not holding
        {2, 1, 0, 1, 0},  // the hold let go
        {2, 1, 1, 1, 1},  // and the driver holds: raised
        {3, 1, 1, 1, 0},  // raised once only
    };
    for (const auto& k : cases) {
        g_answer.mode = k.mode;
        hold.engaged = k.engaged;
        hold.releases = 0;
        driver.holding = k.holding;
        ResetDeferredQueueStoreForTests();
        Handle(0x04);
        SCOPED_TRACE(testing::Message() << "mode " << int(k.mode) << " engaged " << int(k.engaged)
                                        << " holding " << int(k.holding));
        EXPECT_EQ(hold.releases, k.releases);
        EXPECT_EQ(hold.engaged, k.engaged != 0 && k.releases == 0 ? 1 : 0);
        EXPECT_EQ(HeldEventsRaised(), k.raised);
        EXPECT_EQ(c_.lastHitZone, 0u) << "a blocked character names no zone";
    }
    EXPECT_EQ(c_.holdEventRaised, 1);
    c_.driver = nullptr;
}

// A blocked character is still evaluated as the owner of a hit that deals something, unless
// it takes no hits, keeps the full spawn parts or owner evaluation is switched off.
TEST_F(EventEvaluation, ABlockedCharacterIsEvaluatedAsTheHitsOwnerUnlessSomethingHoldsItBack) {
    c_.blocked = true;
    const struct {
        float amount;
        int32_t state;
        uint8_t flags;
        uint8_t switchedOff;
        uint64_t evaluated;
    } cases[] = {{1.0f, 0, 0x00, 0, 1},
                 {0.0f, 0, 0x00, 0, 0},
                 {1.0f, VitalsComponent::kIgnoresHits, 0x00, 0, 0},
                 {1.0f, 0, 0x02, 0, 0},
                 {1.0f, 0, 0x00, 1, 0}};
    for (const auto& k : cases) {
        OwnerAction::Reset();
        c_.vitals.state = k.state;
        c_.flags = k.flags;
        OwnerAction::gEvaluationSwitch = k.switchedOff;
        Handle(0x00, k.amount);
        EXPECT_EQ(OwnerAction::EvaluatedCount(), k.evaluated)
            << "amount " << k.amount << " state " << k.state << " flags " << int(k.flags) << " off "
            << int(k.switchedOff);
    }
    OwnerAction::gEvaluationSwitch = 0;
    OwnerAction::Reset();
    c_.vitals.state = 0;
    c_.flags = 0;
    c_.blocked = false;
}

// The character that dealt the hit learns of it: how many it dealt and to whom.
TEST_F(EventEvaluation, TheDealerOfTheHitIsTold) {
    Handle(0x00);
    EXPECT_EQ(source_.hitsDealt, 1u);
    EXPECT_EQ(source_.lastHitVictim, c_.GetHandle());
    Handle(0x00);
    EXPECT_EQ(source_.hitsDealt, 2u);
}

// In a session the victim's entry notes each hit by the peer that plays the source, and a
// character that goes down is reported with its attacker's peer and the other peers of the
// session; offline the list is left alone and nothing is reported.
// A variant-C character the hit it takes leaves blocked.
class BlockedByItsHit : public CharacterVariantC {
public:
    bool IsActionBlocked() const override { return blocked; }
    void ApplyEventHit(const EventMessage*, HitResult*, bool, bool) override { blocked = true; }
    bool blocked = false;
};

// A hit the award table takes and that leaves the character blocked is marked above it for
// the developer, only while the switch is on.
TEST_F(EventEvaluation, AnAwardedDownIsMarkedAboveTheCharacterOnlyWithTheSwitch) {
    ActivityTable awards;
    NameRegistry::Register(0xe9567600eca8e4b5, &awards);
    for (const bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        BlockedByItsHit c;
        c.clock = &clock_;
        c.vitals.points = 100;
        c.transform.position = Vec4{0.0f, 1.0f, 0.0f, 1.0f};
        HitDebugDrawSwitch = on ? 1 : 0;
        DebugDraw::Clear();
        EventMessage e(0);
        e.source = source_.GetHandle();
        e.hit.amount = 5.0f;
        NamedMessage m;
        m.id = kEventMessageId;
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        Character::HandleEventMessage(&c, &m);
        ASSERT_EQ(awards.postings, on ? 2u : 1u) << "the award table took the hit";
        ASSERT_EQ(DebugDraw::SphereCount(), on ? 1u : 0u);
        if (on) {
            EXPECT_GT(DebugDraw::SphereAt(0).centre.y, 1.0f) << "above the character";
        }
    }
    HitDebugDrawSwitch = 0;
    NameRegistry::Register(0xe9567600eca8e4b5, nullptr);
    DebugDraw::Clear();
}

class SessionEvents : public EventEvaluation {
protected:
    void SetUp() override {
        EventEvaluation::SetUp();
        ReferenceList::Clear(GetGlobalReferenceList());
        Session::ResetDownReports();
        c_.scriptId = 0xc1;
        source_.scriptId = 0x51;
        c_.damages = true;
        c_.hitResponses = HitResponseSet::Create();  // the set computes the hit's amount
    }
    void TearDown() override {
        NetworkSessionFlag = 0;
        ReferenceList::Clear(GetGlobalReferenceList());
        Session::ResetDownReports();
        EventEvaluation::TearDown();
    }
};

TEST_F(SessionEvents, HitsAreNotedByTheSourcesPeerAndADownIsReportedToTheOtherPeers) {
    ReferenceList* list = GetGlobalReferenceList();
    Handle(0x00, 3.0f);
    EXPECT_EQ(ReferenceList::Count(list), 0u) << "offline";
    NetworkSessionFlag = 1;
    Handle(0x00, 3.0f);
    ASSERT_NE(ReferenceList::FindEntity(list, &c_), nullptr) << "the victim is referenced";
    EXPECT_EQ(ReferenceList::FindEntity(list, &c_)->hits.load(), 0u) << "its source plays for no peer";

    ASSERT_NE(ReferenceList::Add(list, source_.scriptId), nullptr);
    ReferenceList::SetPeerId(list, source_.scriptId, 7);
    c_.actionAllowed = false;
    Handle(0x00, 3.0f);
    EXPECT_EQ(ReferenceList::FindEntity(list, &c_)->hits.load(), 0u) << "the victim may not act";
    c_.actionAllowed = true;
    ReferenceList::SetPeerId(list, source_.scriptId, 0);
    Handle(0x00, 3.0f);
    EXPECT_EQ(ReferenceList::FindEntity(list, &c_)->hits.load(), 0u) << "its source's peer id is 0";
    ASSERT_TRUE(ReferenceList::SetPeerId(list, source_.scriptId, 7));
    Handle(0x00, 3.5f);
    const ReferenceEntry* entry = ReferenceList::FindEntity(list, &c_);
    EXPECT_EQ(entry->hits.load(), 1u);
    EXPECT_EQ(entry->lastHitFrom.load(), 7u);
    EXPECT_EQ(entry->amountTaken.load(), 3);
    EXPECT_EQ(Session::GetLastDownReport().count, 0u) << "not down yet";

    // Peers 9 and 11 see it go down; 12 is no peer of the session, 7 brought it down.
    Character seen9, seen11, other12;
    seen9.scriptId = 0x90;
    seen11.scriptId = 0x91;
    other12.scriptId = 0x92;
    for (const auto& [who, id] : {std::pair{&seen9, 9u}, std::pair{&seen11, 11u}, std::pair{&other12, 12u}}) {
        ReferenceList::Add(list, who->scriptId);
        ReferenceList::SetPeerId(list, who->scriptId, id);
    }
    for (const uint32_t peer : {7u, 9u, 11u}) ASSERT_TRUE(ReferenceList::AddPeer(list, peer));
    EXPECT_FALSE(ReferenceList::AddPeer(list, 9)) << "a peer joins once";
    c_.vitals.points = 2;
    Handle(0x00, 5.0f);
    ASSERT_EQ(c_.vitals.points, 0);
    const Session::DownReport report = Session::GetLastDownReport();
    EXPECT_EQ(report.count, 1u);
    EXPECT_EQ(report.scriptId, 0xc1u);
    EXPECT_EQ(report.attackerPeerId, 7u);
    EXPECT_EQ(c_.attackerPeerId, 7u);
    EXPECT_EQ(report.attackerId, 0x51u);
    ASSERT_EQ(report.peerCount, 2);
    EXPECT_EQ(report.peerIds[0], 9u);
    EXPECT_EQ(report.peerIds[1], 11u);
    EXPECT_EQ(report.causeName, c_.nameHash);
    EXPECT_EQ(c_.downedByPlayer, 0) << "the source is no player";
}

// A player's source that brought the character down, with the replicate bit, is told to it.
TEST_F(SessionEvents, ACharacterThePlayerBringsDownWithTheReplicateBitHearsOfIt) {
    NetworkSessionFlag = 1;
    ReferenceList* list = GetGlobalReferenceList();
    ReferenceList::Add(list, source_.scriptId);
    ReferenceList::SetPeerId(list, source_.scriptId, 7);
    source_.typeKey = 0x333dc56ddffd8ea0;  // the player type
    const struct {
        uint8_t reactionFlags;
        int32_t told;
    } cases[] = {{0x00, 0}, {0x01, 1}};
    for (const auto& k : cases) {
        c_.vitals.points = 1;
        c_.downedByPlayer = 0;
        c_.reactionFlagsOfNextHit = k.reactionFlags;
        Handle(0x00, 5.0f);
        EXPECT_EQ(c_.downedByPlayer, k.told) << "reaction flags " << int(k.reactionFlags);
    }
}

// The test's carriers: the entity it names is a carrier.
WorldEntity* g_carrier = nullptr;
bool CarrierSource(WorldEntity* entity, CarrierView* out) {
    if (entity == nullptr || entity != g_carrier) return false;
    out->carrier = entity;
    return true;
}

// A carrier's hit record counts the hits it dealt that a victim took; an impact of a carrier
// that brings the character down is noted where the carrier was.
TEST_F(SessionEvents, ACarriersHitsAreRecordedAndItsImpactDownsNoted) {
    static const bool registered = Entity::RegisterCarrierSource(&CarrierSource);
    ASSERT_TRUE(registered);
    CarrierHitRecord::Reset();
    Handle(0x00, 2.0f);
    EXPECT_EQ(CarrierHitRecord::Of(&source_, false), nullptr) << "the source is no carrier yet";
    g_carrier = &source_;
    source_.transform.position = Vec4{4.0f, 0.0f, 2.0f, 1.0f};
    Handle(0x00, 0.0f);
    EXPECT_EQ(CarrierHitRecord::Of(&source_, false), nullptr) << "a hit that deals nothing";
    Handle(0x00, 2.0f);
    const CarrierHitRecord record = CarrierHitRecord::Read(CarrierHitRecord::Of(&source_, false));
    EXPECT_EQ(record.hits, 1u);
    EXPECT_EQ(record.lastVictim, c_.GetHandle());
    EXPECT_EQ(CarrierHitRecord::LastDown().count, 0u);
    c_.vitals.points = 1;
    Handle(0x00, 5.0f, 1);
    ASSERT_EQ(c_.vitals.points, 0) << "the impact brings it down";
    const CarrierHitRecord::Down down = CarrierHitRecord::LastDown();
    EXPECT_EQ(down.count, 1u);
    EXPECT_EQ(down.victim, c_.GetHandle());
    EXPECT_FLOAT_EQ(down.position.x, 4.0f);
    EXPECT_TRUE(down.counts);
    // In the world's mode 3 a down is noted but does not count.
    SetGlobalMode(3);
    c_.vitals.points = 1;
    Handle(0x00, 5.0f, 1);
    EXPECT_EQ(CarrierHitRecord::LastDown().count, 2u);
    EXPECT_FALSE(CarrierHitRecord::LastDown().counts);
    SetGlobalMode(0);
    g_carrier = nullptr;
    CarrierHitRecord::Reset();
}

// A reporting character tells the spawner of each hit a carrier dealt it while it could still
// act and the hit asks to be reported; the report's flags read the direct hit's flags.
TEST_F(SessionEvents, TheSpawnerHearsOfReportedCarrierHitsWithTheHitsFlags) {
    static const bool registered = Entity::RegisterCarrierSource(&CarrierSource);
    ASSERT_TRUE(registered);
    constexpr uint8_t kReport = 0x10;
    const struct {
        const char* what;
        uint8_t reportHits;
        bool carrier;
        bool blocked;
        uint8_t evaluationFlags;
        uint8_t flagsA;
        uint8_t flagsB;
        uint8_t statusByte11;
        bool reported;
        bool responded;
        bool downed;
        bool exposed;
    } cases[] = {
        {"a plain reported hit", 1, true, false, kReport, 0x00, 0x00, 0x00, true, false, false, false},
        {"no report without the character's switch", 0, true, false, kReport, 0, 0, 0, false, false, false,
         false},
        {"no report from a source that is no carrier", 1, false, false, kReport, 0, 0, 0, false, false, false,
         false},
        {"no report once blocked", 1, true, true, kReport, 0, 0, 0, false, false, false, false},
        {"no report the hit does not ask for", 1, true, false, 0x00, 0, 0, 0, false, false, false, false},
        {"the hit's responded word", 1, true, false, kReport, 0x04, 0x00, 0x00, true, true, false, false},
        {"a blocking hit", 1, true, false, kReport, 0x20, 0x08, 0x20, true, false, true, false},
        {"an exposed spot on a character that shows itself", 1, true, false, kReport, 0x00, 0x08, 0x20, true,
         false, false, true},
        {"an exposed spot on one that does not", 1, true, false, kReport, 0x00, 0x08, 0x00, true, false,
         false, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EntitySpawner::Reset();
        g_carrier = k.carrier ? &source_ : nullptr;
        c_.reportHits = k.reportHits;
        c_.blocked = k.blocked;
        c_.vitals.points = 100;
        EventMessage e(0);
        e.source = source_.GetHandle();
        e.hit.amount = 7.9f;
        e.flags2 = k.evaluationFlags;
        e.flagsA = k.flagsA;
        e.flagsB = k.flagsB;
        e.typeHash = 0x1234;
        c_.statusFlags[11] = k.statusByte11;
        NamedMessage m;
        m.id = kEventMessageId;
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        Character::HandleEventMessage(&c_, &m);
        const EntitySpawner::HitReport* report = EntitySpawner::LatestReport(EntitySpawner::Get());
        ASSERT_EQ(report != nullptr, k.reported);
        if (report == nullptr) continue;
        EXPECT_EQ(report->cause, 0x1234u);
        EXPECT_EQ(report->amount, 7) << "rounded toward zero";
        EXPECT_EQ(report->scriptId, c_.scriptId);
        EXPECT_EQ(report->responded != 0, k.responded);
        EXPECT_EQ(report->downed != 0, k.downed);
        EXPECT_EQ(report->exposed != 0, k.exposed);
        EXPECT_EQ(report->one, 1);
    }
    g_carrier = nullptr;
    c_.blocked = false;
    EntitySpawner::Reset();
}

// The report names where on the view's grid the first location lies (the top left cell without
// a grid or a location), the surface, and a response this very hit stamped; an amount no
// count can hold is reported as none.
TEST_F(SessionEvents, TheSpawnersReportLocatesTheHitAndReadsTheResponseStamp) {
    static const bool registered = Entity::RegisterCarrierSource(&CarrierSource);
    ASSERT_TRUE(registered);
    g_carrier = &source_;
    c_.reportHits = 1;
    c_.surfaceKey = 0x5afe;
    ViewGrid grid;  // at the origin, looking along +z
    grid.width = 100.0f;
    grid.height = 50.0f;
    auto report = [&](float amount, int32_t locations, uint8_t flagsA = 0) {
        EntitySpawner::Reset();
        c_.vitals.points = 100;
        EventMessage e(0);
        e.source = source_.GetHandle();
        e.hit.amount = amount;
        e.hit.pointCount = locations;
        e.hit.points[0].position = Vec4{0.0f, 0.0f, 10.0f, 1.0f};
        e.flags2 = 0x10;
        e.flagsA = flagsA;
        NamedMessage m;
        m.id = kEventMessageId;
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        Character::HandleEventMessage(&c_, &m);
        const EntitySpawner::HitReport* out = EntitySpawner::LatestReport(EntitySpawner::Get());
        return out != nullptr ? *out : EntitySpawner::HitReport{};
    };
    EntitySpawner::HitReport plain = report(3.0f, 1);
    EXPECT_EQ(plain.cellX, 0.0f) << "no grid";
    EXPECT_EQ(plain.surfaceKey, 0x5afeu);
    EXPECT_EQ(plain.zero, 0);
    EXPECT_EQ(plain.responded, 0);

    SetViewGrid(&grid);
    const EntitySpawner::HitReport centred = report(3.0f, 1);
    EXPECT_FLOAT_EQ(centred.cellX, 50.0f) << "straight ahead: the grid's middle";
    EXPECT_FLOAT_EQ(centred.cellY, 25.0f);
    EXPECT_EQ(report(3.0f, 0).cellX, 0.0f) << "no location";
    EXPECT_EQ(report(1e12f, 1).amount, 0);
    SetViewGrid(nullptr);

    // A response stamped by this hit answers for it; a pair of never stamps does not.
    c_.lastHitStamp = c_.lastResponseStamp = 77 * kUnit;
    EXPECT_EQ(report(3.0f, 1).responded, 1);
    c_.lastHitStamp = c_.lastResponseStamp = kNeverTime;
    EXPECT_EQ(report(3.0f, 1).responded, 0);
    // A hit that asks the response set is answered by a recent change of response alone.
    EXPECT_EQ(report(3.0f, 1, 0x08).responded, 0);
    c_.responseChangeStamp = clock_.now;
    EXPECT_EQ(report(3.0f, 1, 0x08).responded, 1);
    c_.responseChangeStamp = kNeverTime;
    g_carrier = nullptr;
    c_.reportHits = 0;
    EntitySpawner::Reset();
}

// A table whose control component may hold its character at its anchor.
class AnchoringTable : public CharacterComponentTable {
public:
    ControlComponent* GetControlComponent() const override { return control; }
    ControlComponent* control = nullptr;
};

// A hit on a surface whose material forbids reports is not answered by any response, and an
// exposed spot is not exposed on a character its control component holds at its anchor.
TEST_F(SessionEvents, TheSpawnersReportHeedsTheSurfaceMaterialAndTheCharactersAnchor) {
    static const bool registered = Entity::RegisterCarrierSource(&CarrierSource);
    ASSERT_TRUE(registered);
    g_carrier = &source_;
    c_.reportHits = 1;
    c_.statusFlags[11] = 0x20;  // shows itself
    AnchoringTable table;
    ControlComponent control;
    table.control = &control;
    c_.componentTable = &table;
    int anchor = 0;
    SurfaceMaterials::Reset();
    ASSERT_TRUE(SurfaceMaterials::SetForbidsReports(0x77, true));
    const struct {
        const char* what;
        uint64_t secondPartKey;
        bool anchored;
        bool hasAnchor;
        bool responded;
        bool exposed;
    } cases[] = {
        {"a free character on a plain surface", 0x55, false, true, true, true},
        {"a location on a forbidding material", 0x77, false, true, false, true},
        {"an anchored character", 0x55, true, true, true, false},
        {"anchored by its control without an anchor", 0x55, true, false, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        EntitySpawner::Reset();
        control.anchored = k.anchored ? 1 : 0;
        c_.anchor = k.hasAnchor ? &anchor : nullptr;
        c_.vitals.points = 100;
        EventMessage e(0);
        e.source = source_.GetHandle();
        e.hit.amount = 2.0f;
        e.hit.pointCount = 2;
        e.hit.points[0].partKey = 0x55;
        e.hit.points[1].partKey = k.secondPartKey;
        e.flags2 = 0x10;
        e.flagsA = 0x04;  // the hit's responded word
        e.flagsB = 0x08;  // an exposed spot
        NamedMessage m;
        m.id = kEventMessageId;
        TypedValue::Assign(&m.args[0], &e);
        m.argCount = 1;
        Character::HandleEventMessage(&c_, &m);
        const EntitySpawner::HitReport* report = EntitySpawner::LatestReport(EntitySpawner::Get());
        ASSERT_NE(report, nullptr);
        EXPECT_EQ(report->responded != 0, k.responded);
        EXPECT_EQ(report->exposed != 0, k.exposed);
    }
    SurfaceMaterials::Reset();
    c_.anchor = nullptr;
    c_.statusFlags[11] = 0;
    g_carrier = nullptr;
    c_.reportHits = 0;
    EntitySpawner::Reset();
}

// The player's down of a character that could act is noted by the character's event memory;
// while the application state's spawn counter is set, a down by a hit of a kind other than 0
// spawns the down marker.
int32_t g_downMarkers = 0;
void* CountDownMarker(void*, void*) {
    ++g_downMarkers;
    return nullptr;
}

TEST_F(SessionEvents, ThePlayersDownIsNotedAndMarkedWhileTheApplicationStateCountsSpawns) {
    static ClassDescriptor marker{};
    TypeRegistry::Register(&marker, nullptr, 0xa78371b590fa2da7, &CountDownMarker, 0, kWorldEntityTypeHash);
    TypeRegistry::Build();
    AppState app;
    AppState::Register(&app);
    EventTracker tracker;
    c_.eventTracker = &tracker;
    source_.typeKey = 0x333dc56ddffd8ea0;  // the player type
    const struct {
        bool playerSource;
        int32_t spawnCounter;
        int32_t kind;
        int32_t noted;
        int32_t markers;
    } cases[] = {{true, 0, 1, 1, 0}, {true, 2, 1, 1, 1}, {true, 2, 0, 1, 0}, {false, 2, 1, 0, 0}};
    for (const auto& k : cases) {
        tracker.playerHits = 0;
        g_downMarkers = 0;
        app.spawnCounter = k.spawnCounter;
        source_.typeKey = k.playerSource ? 0x333dc56ddffd8ea0 : 0x1;
        c_.vitals.points = 1;
        Handle(0x00, 5.0f, k.kind);
        ASSERT_EQ(c_.vitals.points, 0);
        EXPECT_EQ(tracker.playerHits, k.noted) << k.playerSource << " kind " << k.kind;
        EXPECT_EQ(g_downMarkers, k.markers) << k.spawnCounter << " kind " << k.kind;
    }
    c_.eventTracker = nullptr;
    AppState::Register(nullptr);
    TypeRegistry::Unregister(&marker);
}

TEST(ReferenceLists, SixtyFourCharactersAreReferencedOnceEachInTheOrderAdded) {
    ReferenceList list;
    ReferenceEntry* first = ReferenceList::Add(&list, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(ReferenceList::Add(&list, 1), first) << "once";
    for (uint64_t id = 2; id <= ReferenceList::kCapacity; ++id)
        ASSERT_NE(ReferenceList::Add(&list, id), nullptr);
    EXPECT_EQ(ReferenceList::Add(&list, 65), nullptr) << "full";
    EXPECT_FALSE(ReferenceList::Contains(&list, 65));
    EXPECT_EQ(ReferenceList::Count(&list), 64u);
    EXPECT_EQ(ReferenceList::GetEntry(&list, 63)->scriptId, 64u);
    EXPECT_EQ(ReferenceList::GetEntry(&list, 64), nullptr);
    EXPECT_EQ(ReferenceList::GetEntry(&list, -1), nullptr);
    EXPECT_FALSE(ReferenceList::SetPeerId(&list, 65, 3));
    // An entry's character is the live one with its script id.
    EXPECT_EQ(ReferenceList::GetEntryEntity(&list, 0), nullptr);
    Character one;
    one.scriptId = 1;
    EXPECT_EQ(ReferenceList::GetEntryEntity(&list, 0), &one);
    EXPECT_EQ(ReferenceList::FindEntity(&list, &one), first);
    EXPECT_EQ(ReferenceList::FindEntity(&list, nullptr), nullptr);
    ReferenceList::Clear(&list);
    EXPECT_EQ(ReferenceList::Count(&list), 0u);
    EXPECT_EQ(ReferenceList::GetEntryEntity(&list, 0), nullptr);
}

}  // namespace
