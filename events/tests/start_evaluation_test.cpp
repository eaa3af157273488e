/*
 * Sends start requests through a participant's evaluation and checks where each one ends. The
 * evaluation looks up the definition by the request's key, finds the entry for the participant's
 * own definition key, picks one of its details and composes the key of the resource to spawn, and
 * it can refuse at many points on the way. Each evaluation counts one result code, which the
 * fixture reads back. Much of the input is global, such as session flags, overrides, actor hooks
 * and the clock, so the tables of cases rebuild the fixture for each case and the tests clear the
 * hooks they set. Other tests follow the request's slot, its completion, the text fallbacks and
 * the network announcements.
 */
#include "events/start_evaluation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/actors/actor_entity.h"
#include "engine/core/services.h"
#include "engine/core/time_mode.h"
#include "engine/data/resources.h"
#include "engine/events/request_slot.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/world/entity_now.h"
#include "engine/world/world_groups.h"
#include "events/definition_scopes.h"
#include "events/event_entity_hooks.h"
#include "events/family_b_entity.h"
#include "events/family_b_switches.h"
#include "events/response_rules.h"
#include "events/service/completion_record.h"
#include "events/sorted_key_vector.h"
#include "events/start_request.h"
#include "events/tests/event_content_fixture.h"
#include "events/tests/heard_completion.h"
#include "events/text_fallback_object.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kPrimary = 0x313a2d00e34a1384;
constexpr uint64_t kResponse = 0x5100;
// Ties the participant to the entry: the entry and the participant's definitionKey both carry it.
// A participant with another key, such as 0x5300 below, finds no entry.
constexpr uint64_t kMember = 0x5200;
// A definition with this identity is let past the quiet time and the rule list's restriction in
// the cases below.
constexpr uint64_t kExclusiveKey = 0x7e4d1892908685eb;
// 1.0 as a 16-bit float. The 0x3bff used further down is the next value below it, so it is no
// longer a certain chance and has to be rolled.
constexpr uint16_t kHalfOne = 0x3c00;
// Definition flags: every composed key is listed, so the evaluation reaches the spawn.
constexpr uint64_t kListedBit = uint64_t{1} << 62;

// The session's authority as the process starts, before any test sets it.
const uint8_t kAuthorityAtStart = EventSessionAuthority;

// A participant whose choice of response can name a target entity.
class ChoosingParticipant : public FamilyBEntity {
public:
    // All three outputs are written even when the choice is declined. With a target set, the
    // response key and value handed back are still 0, so the choice names nothing but the target.
    bool ChooseResponse(const ResponseDefinition*, uint64_t* chosenKey, uint64_t* targetId,
                        uint64_t* chosenValue) override {
        *chosenKey = 0;
        *targetId = chosenTarget;
        *chosenValue = 0;
        return chosenTarget != 0;
    }
    bool MayStart() const override { return mayStart; }
    uint64_t chosenTarget = 0;
    // False by default, so a type 0 response is refused unless a test sets this; the other types
    // used here start without it.
    bool mayStart = false;
};

class Owner : public ActorEntity {
public:
    // Gives the participant held inside the owner, so an Owner can be the target of a start while
    // a plain ActorEntity cannot. The participant ends with its owner.
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    ChoosingParticipant participant;
};

// Set up afresh for each case: the entry points at the details beside it.
struct Content {
    // The entry keeps a pointer to this array and both definitions keep one to the entry, so a
    // copied Content would still point into the first.
    DefinitionDetail details[2];
    DefinitionEntry entry;
    ResponseDefinition definition;
    ResponseDefinition exclusive;
};

class StartEvaluationTest : public EventContentFixture {
public:
    void SetUp() override {
        EventContentFixture::SetUp();
        // 0xd1 and 0xd2 are the keys by which requests name a detail. Neither has a text until a
        // test gives it one.
        content_.details[0] = {0xd1, 0xe1, 0, nullptr};
        content_.details[1] = {0xd2, 0xe2, 0, nullptr};
        // A certain chance, a cursor of -1 and two details. From that cursor the sequential pick
        // starts at the first detail.
        content_.entry = {kMember, kHalfOne, -1, 2, content_.details};
        // Cleared in full, because the tables of cases call SetUp again on the same object and
        // flags or types of an earlier case would stay.
        content_.definition = {};
        content_.exclusive = {};
        ResetStartResultCounts();
        ResetStartEvaluationForTests();
        ResetFamilyBSwitchesForTests();
        owner_ = std::make_unique<Owner>();
        owner_->scriptId = 0x500;
        owner_->team = 3;
        Participant().owner = owner_->GetHandle();
        Participant().definitionKey = kMember;
        // Both definitions share the one entry, so a test that changes its chance or its details
        // changes them for both. Type 1 has no exemption from the quiet time or the restriction.
        for (ResponseDefinition* d : {&content_.definition, &content_.exclusive}) {
            d->type = 1;
            d->flags = kListedBit;
            d->chance = kHalfOne;
            d->entryCount = 1;
            d->entries = &content_.entry;
        }
        content_.definition.identity = kResponse;
        content_.exclusive.identity = kExclusiveKey;
        // What is filed is the address: tests change the definition afterwards and the evaluation
        // sees the change.
        FileDefinition(kPrimary, &content_.definition);
        FileDefinition(kPrimary, &content_.exclusive);
    }
    void TearDown() override {
        // Fallbacks() returns a finished list, so the world's own list is not being walked while
        // its objects are destroyed.
        for (TextFallbackObject* object : Fallbacks()) Entity::Destroy(object);
        TextFallbackObject::ResetCounts();
        NetworkSessionFlag = 0;
        ResetStartEvaluationForTests();
        ResetFamilyBSwitchesForTests();
        owner_.reset();
        EventContentFixture::TearDown();
    }

    ChoosingParticipant& Participant() { return owner_->participant; }

    // The one result code the request's evaluation counted.
    int32_t Outcome(const StartRequest& request) {
        // Clears the counts first so that earlier starts do not show. The value EnqueueResponse
        // returns is dropped here; tests that need it call the method themselves. If no code was
        // counted the result is -1.
        ResetStartResultCounts();
        Participant().EnqueueResponse(request, nullptr);
        int32_t found = -1;
        // The loop goes on after a hit, so an evaluation that counted two different codes fails
        // the test.
        for (int32_t code = 0; code < kStartResultCodeCount; ++code) {
            if (StartResultCount(code) == 0) continue;
            EXPECT_EQ(found, -1) << "a second code " << code;
            found = code;
        }
        return found;
    }

    static StartRequest Request(uint64_t key = kResponse) {
        StartRequest request;
        request.key = key;
        request.mode = StartRequest::kNormalMode;
        return request;
    }

    // The text fallbacks in the world.
    static std::vector<TextFallbackObject*> Fallbacks() {
        std::vector<TextFallbackObject*> found;
        // The visitor is passed as a plain function and cannot capture, so the vector travels
        // through the context pointer.
        ForEachInWorldList(
            nullptr, WorldGroup::ServiceObjects,
            [](WorldEntity* entity, void* context) {
                if (TextFallbackObject* object = TextFallbackObject::Cast(entity))
                    static_cast<std::vector<TextFallbackObject*>*>(context)->push_back(object);
                // True keeps the walk going; objects of other kinds in the group are passed over
                // by the null cast.
                return true;
            },
            &found, 0);
        return found;
    }

    std::unique_ptr<Owner> owner_;
    Content content_;
};

TEST_F(StartEvaluationTest, EachRefusalReportsItsOwnCode) {
    // Each case starts from a setup that passes and changes what its name says.
    // kStartNothingChanged is the sign of passing: the request got by the checks and reached the
    // spawn. Where two refusals could apply, the code shows which one is met first.
    struct Case {
        const char* name;
        void (*prepare)(StartEvaluationTest* test, StartRequest* request);
        int32_t code;
    };
    const Case cases[] = {
        {"a listed response reaches the spawn, which changes nothing",
         [](StartEvaluationTest*, StartRequest*) {}, kStartNothingChanged},
        {"no response key", [](StartEvaluationTest*, StartRequest* r) { r->key = 0; }, kStartNoResponseKey},
        {"no owner", [](StartEvaluationTest* t, StartRequest*) { t->Participant().owner = EntityHandle{}; },
         kStartNoOwner},
        {"not set up", [](StartEvaluationTest*, StartRequest*) { Shared()->setUp = 0; }, kStartNotSetUp},
        {"suspended",
         [](StartEvaluationTest* t, StartRequest*) {
             t->Participant().configFlags |= FamilyBEntity::kSuspendedFlag;
         },
         kStartSuspended},
        {"no definition key",
         [](StartEvaluationTest* t, StartRequest*) { t->Participant().definitionKey = 0; },
         kStartNoDefinitionKey},
        {"no definition", [](StartEvaluationTest*, StartRequest* r) { r->key = 0x9999; }, kStartNoDefinition},
        {"network session without authority, quiet mode, no bit 26",
         [](StartEvaluationTest*, StartRequest* r) {
             // In a session without authority the mode picks the code: quiet mode ends as
             // suspended here, while mode 0 in the next case ends as lacking authority.
             NetworkSessionFlag = 1;
             EventSessionAuthority = 0;
             r->mode = StartRequest::kQuietMode;
         },
         kStartSuspended},
        {"network session without authority, mode 0",
         [](StartEvaluationTest*, StartRequest* r) {
             NetworkSessionFlag = 1;
             EventSessionAuthority = 0;
             r->mode = 0;
         },
         kStartNoAuthority},
        {"game state held", [](StartEvaluationTest*, StartRequest*) { EventGameStateHeld = 1; },
         kStartUnavailable},
        {"game state held, type 26",
         [](StartEvaluationTest* t, StartRequest*) {
             // Type 26 passes a held game state, and further down also an owner whose flag 0x01
             // keeps it out of events.
             EventGameStateHeld = 1;
             t->content_.definition.type = 26;
         },
         kStartNothingChanged},
        {"quiet time running",
         [](StartEvaluationTest* t, StartRequest*) {
             // A stamp equal to the current time still counts as running.
             t->Participant().quietUntilStamp = NowOf(t->owner_.get());
         },
         kStartQuiet},
        {"quiet time running, type 22",
         [](StartEvaluationTest* t, StartRequest*) {
             t->Participant().quietUntilStamp = NowOf(t->owner_.get());
             t->content_.definition.type = 22;
         },
         kStartNothingChanged},
        {"quiet time running, the exclusive key",
         [](StartEvaluationTest* t, StartRequest* r) {
             t->Participant().quietUntilStamp = NowOf(t->owner_.get());
             r->key = kExclusiveKey;
         },
         kStartNothingChanged},
        {"quiet time long past",
         [](StartEvaluationTest* t, StartRequest*) {
             // Goes back two tolerances, because a stamp close to the present may still count as
             // running.
             t->Participant().quietUntilStamp = NowOf(t->owner_.get()) - 2 * kParticipantTimeTolerance;
         },
         kStartNothingChanged},
        {"rest time running, type 0",
         [](StartEvaluationTest* t, StartRequest*) {
             // The participant may not start either, since mayStart is false, so the resting code
             // also shows that the rest time is checked before MayStart.
             t->Participant().restUntilStamp = NowOf(t->owner_.get());
             t->content_.definition.type = 0;
         },
         kStartResting},
        {"type 0, the participant may not start",
         [](StartEvaluationTest* t, StartRequest*) { t->content_.definition.type = 0; }, kStartIdleRefused},
        {"type 0, the participant may start",
         [](StartEvaluationTest* t, StartRequest*) {
             t->content_.definition.type = 0;
             t->Participant().mayStart = true;
         },
         kStartNothingChanged},
        {"a target id that names nothing",
         [](StartEvaluationTest* t, StartRequest*) { t->Participant().chosenTarget = 0x7777; },
         kStartNoTarget},
        {"no entry for the definition key",
         [](StartEvaluationTest* t, StartRequest*) { t->Participant().definitionKey = 0x5300; },
         kStartNoEntry},
        {"chance roll fails", [](StartEvaluationTest* t, StartRequest*) { t->content_.entry.chance = 0; },
         kStartChanceFailed},
        {"a chance just below 1 passes its roll",
         [](StartEvaluationTest* t, StartRequest*) { t->content_.entry.chance = 0x3bff; },
         kStartNothingChanged},
        {"chance 0 while every roll passes",
         [](StartEvaluationTest* t, StartRequest*) {
             // With the switch set, even a chance of 0 passes, where the same chance was refused
             // two cases above.
             t->content_.entry.chance = 0;
             EventAlwaysRoll = 1;
         },
         kStartNothingChanged},
        {"no details", [](StartEvaluationTest* t, StartRequest*) { t->content_.entry.detailCount = 0; },
         kStartNoDetail},
        {"an owner never in events", [](StartEvaluationTest* t, StartRequest*) { t->owner_->flags |= 0x01; },
         kStartNoOwner},
        {"an owner never in events, type 26",
         [](StartEvaluationTest* t, StartRequest*) {
             t->owner_->flags |= 0x01;
             t->content_.definition.type = 26;
         },
         kStartNothingChanged},
        {"an owner never in events, type 27",
         [](StartEvaluationTest* t, StartRequest*) {
             t->owner_->flags |= 0x01;
             t->content_.definition.type = 27;
         },
         kStartNothingChanged},
        {"suspended, a named detail",
         [](StartEvaluationTest* t, StartRequest* r) {
             // The suspension holds a named detail back as well, though the quiet time does not.
             t->Participant().configFlags |= FamilyBEntity::kSuspendedFlag;
             r->detailKey = 0xd1;
         },
         kStartSuspended},
        {"the composed resource is unknown",
         [](StartEvaluationTest* t, StartRequest*) { t->content_.definition.flags = 0; }, kStartNoResource},
    };
    for (const Case& c : cases) {
        // The framework has already run SetUp once, so each round takes that down first and builds
        // anew. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        StartRequest request = Request();
        // Runs after the setup and before the evaluation, so what it writes to the fixture, the
        // globals or the request stands.
        c.prepare(this, &request);
        EXPECT_EQ(Outcome(request), c.code) << c.name;
    }
}

// A certain chance needs no roll: the choice sequence moves only for the detail pick.
TEST_F(StartEvaluationTest, ACertainChanceDrawsNoRoll) {
    Random expected;
    Random::Seed(&expected, 77);
    Random::Seed(&Shared()->choiceRandom, 77);
    // Stands for the one draw of the detail pick. Both sequences start from 77, so a further draw
    // for the chance would put the shared one a step ahead and the next numbers would differ.
    Random::NextFloat(&expected);
    ASSERT_EQ(Outcome(Request()), kStartNothingChanged);
    EXPECT_EQ(Random::Next(&Shared()->choiceRandom), Random::Next(&expected));
}

TEST_F(StartEvaluationTest, TheCompletionHearsWhetherTheRequestWasHandled) {
    g_heard = {};
    StartRequest request = Request(0x9999);
    // The key 0x9999 has no definition, so the request is refused; the completion must still be
    // signalled, once, with handled false.
    request.context = Completion();
    EXPECT_FALSE(Participant().EnqueueResponse(request, nullptr));
    EXPECT_EQ(g_heard.signals, 1);
    EXPECT_FALSE(g_heard.handled);
    // Read while request is still in scope, so the completion must be gone by the time
    // EnqueueResponse has returned.
    EXPECT_EQ(EventCompletion::LiveCount(), 0);
}

TEST_F(StartEvaluationTest, UsedDetailsArePrunedSoTheSecondPassAdmitsThem) {
    Participant().level = 2;  // only details whose use key has no stamp
    // With both use keys stamped, the first pass finds no detail to admit. The evaluation then
    // removes the entry's stamps and tries again, which is why the request passes and neither
    // stamp is left.
    StampIndex::Set(content_.details[0].useKey, 100);
    StampIndex::Set(content_.details[1].useKey, 200);
    EXPECT_EQ(Outcome(Request()), kStartNothingChanged);
    int64_t stamp = 0;
    EXPECT_FALSE(StampIndex::Get(content_.details[0].useKey, &stamp));
    EXPECT_FALSE(StampIndex::Get(content_.details[1].useKey, &stamp));
}

TEST_F(StartEvaluationTest, ARequestWaitingForItsOwnPerformanceBecomesThePendingStart) {
    // A start waits when the definition has this flag and the participant has a performer. The
    // request is then kept in startRequest, with the definition's type as its eventKind.
    content_.definition.flags |= FamilyBStartRequest::kStartUnlessSelfWaiting;
    content_.definition.type = 5;
    Participant().performer = owner_->GetHandle();  // something is being performed
    EXPECT_EQ(Outcome(Request()), kStartPending);
    EXPECT_EQ(Participant().startRequest.key, kResponse);
    EXPECT_EQ(Participant().startRequest.eventKind, 5);

    // The same key again is already waiting.
    EXPECT_EQ(Outcome(Request()), kStartAlreadyPerforming);

    // A pending start of a higher type stays; the request is evaluated further.
    ResponseDefinition lower = content_.definition;
    // The copy keeps the flags and the entry, so only its identity and type differ from the
    // pending start: 3 against 5 here, 9 against 5 below.
    lower.identity = 0x5101;
    lower.type = 3;
    FileDefinition(kPrimary, &lower);
    EXPECT_EQ(Outcome(Request(0x5101)), kStartNothingChanged);
    EXPECT_EQ(Participant().startRequest.key, kResponse);

    // One of a lower type is replaced.
    ResponseDefinition higher = content_.definition;
    higher.identity = 0x5102;
    higher.type = 9;
    FileDefinition(kPrimary, &higher);
    EXPECT_EQ(Outcome(Request(0x5102)), kStartPending);
    EXPECT_EQ(Participant().startRequest.key, 0x5102u);

    // An immediate request never waits.
    Participant().startRequest.key = 0;
    // The pending key was cleared just before, so this outcome cannot come from a comparison with
    // the start left by the step above.
    StartRequest immediate = Request();
    immediate.immediate = 1;
    EXPECT_EQ(Outcome(immediate), kStartNothingChanged);
    Participant().performer = EntityHandle{};
}

TEST_F(StartEvaluationTest, ANamedDetailMustBeInTheEntry) {
    StartRequest request = Request();
    request.detailKey = 0xd2;
    EXPECT_EQ(Outcome(request), kStartNothingChanged);
    // The entry holds 0xd1 and 0xd2, so 0xd9 is refused and no other detail is taken in its place.
    request.detailKey = 0xd9;
    EXPECT_EQ(Outcome(request), kStartNoDetail);
    // The quiet time does not hold a named detail back.
    Participant().quietUntilStamp = NowOf(owner_.get());
    request.detailKey = 0xd1;
    EXPECT_EQ(Outcome(request), kStartNothingChanged);
    // Naming a detail does not do away with the participant's own definition key.
    Participant().definitionKey = 0;
    EXPECT_EQ(Outcome(request), kStartNoDefinitionKey);
}

TEST_F(StartEvaluationTest,
       AnUnknownResourceFallsBackToTextAndIsAnnouncedInNormalModeOrWhenTheDefinitionAsks) {
    // Takes away the bit that lists each composed key, so the resource is unknown and the
    // evaluation turns to the fallback.
    content_.definition.flags = 0;
    content_.details[0].text = "first";
    content_.details[1].text = "second";
    // An announcement here rests on the text fallback being on as well as on the session and its
    // notices; the last step turns just the fallback off.
    EventTextFallbackA = 1;
    NetworkSessionFlag = 1;
    EventNetworkNotices = 1;
    // Points at the live list, so count and entries are read again after each request.
    const NetworkAnnouncements* announced = GetNetworkAnnouncements();

    EXPECT_EQ(Outcome(Request()), kStartNoResource);
    ASSERT_EQ(announced->count, 1);
    EXPECT_EQ(announced->entries[0].ownerId, owner_->scriptId);
    EXPECT_EQ(announced->entries[0].responseKey, kResponse);
    EXPECT_EQ(announced->entries[0].forced, 0);

    StartRequest quiet = Request();
    quiet.mode = StartRequest::kQuietMode;
    EXPECT_EQ(Outcome(quiet), kStartNoResource);
    EXPECT_EQ(announced->count, 1) << "a quiet request is not announced";
    // With 0x80 in the flag byte a quiet request is announced too, and its entry is marked as
    // forced.
    content_.definition.flagByte = 0x80;
    EXPECT_EQ(Outcome(quiet), kStartNoResource);
    ASSERT_EQ(announced->count, 2);
    EXPECT_EQ(announced->entries[1].forced, 1);

    EventTextFallbackA = 0;  // without the fallback nothing is announced
    // The flag byte still asks for an announcement, but with the fallback off the count stays at
    // 2.
    EXPECT_EQ(Outcome(Request()), kStartNoResource);
    EXPECT_EQ(announced->count, 2);
}

// A missing resource with a text shows the text for a time that grows with its length; the
// object takes the request's slot, and gives it up when its time has run out.
TEST_F(StartEvaluationTest, ATextFallbackHoldsItsTextAndTheSlotUntilItsTimeRunsOut) {
    alignas(FrameState) unsigned char block[sizeof(FrameState)];
    // Builds the clock in local storage and registers it as the frame state service, so the test
    // decides what time the fallbacks read. It has to be unregistered before the block goes out of
    // scope.
    FrameState* clock = FrameState::Construct(&block);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    // The two clocks stand at different times, 50 and 80, so an expiry shows which of them it was
    // taken from.
    clock->time = GameTime{50} << 32;
    clock->realTime = GameTime{80} << 32;
    content_.definition.flags = 0;
    content_.details[0].text = "a text of twenty-two.";  // 21 characters
    // Both details carry the same text, so it does not matter which one is picked.
    content_.details[1].text = content_.details[0].text;
    EventTextFallbackA = 1;
    EngineRequestSlot::ResetTotals();
    EngineRequestSlot slot;
    EngineRequestSlot::Arm(&slot, owner_->GetHandle(), 9);
    const int32_t textHeapId = TextFallbackObject::kTextHeap;
    Allocator* textHeap = HeapRegistry::Get(&textHeapId);
    // Without a registered heap under that id the default allocator is measured. The bytes in use
    // now are the mark to which the text copies must bring it back.
    if (textHeap == nullptr) textHeap = GetDefaultAllocator();
    const size_t textBytesBefore = textHeap->BytesInUse();

    EXPECT_EQ(Outcome(Request()), kStartNoResource);
    // A second start, this time with the slot. The first went through Outcome without one, so two
    // fallbacks exist and one of them holds a slot.
    Participant().EnqueueResponse(Request(), &slot);
    std::vector<TextFallbackObject*> shown = Fallbacks();
    ASSERT_EQ(shown.size(), 2u);
    // Takes whichever of the two is armed, so the order of the world's list does not matter.
    TextFallbackObject* held = shown[0]->requestSlot.IsArmed() ? shown[0] : shown[1];
    ASSERT_TRUE(held->requestSlot.IsArmed()) << "the second start's slot moved into its fallback";
    EXPECT_EQ(held->requestSlot.id, 9u);
    EXPECT_FALSE(slot.IsArmed());
    EXPECT_EQ(EngineRequestSlot::GetTotals().refused, 0u) << "a taken slot is not refused";
    ASSERT_NE(held->text, nullptr);
    EXPECT_STREQ(held->text, content_.details[0].text);
    EXPECT_NE(held->text, content_.details[0].text) << "a copy";
    // 21 / 80 x 4.5 + 1.5 seconds from the game clock, to a float's rounding: a build for a
    // processor with fused multiply-add may round the duration once where another rounds twice.
    const GameTime expected = clock->time + SecondsToClockTicks(21.0f / 80.0f * 4.5f + 1.5f);
    EXPECT_NEAR(static_cast<double>(held->expiry - expected), 0.0, 4096.0);
    const GameTime expiry = held->expiry;
    EXPECT_EQ(TextFallbackObject::SpawnedCount(), 2u);

    // One tick before the expiry both objects stay; at the expiry itself they go. Both were
    // started at the same clock time with the same text, so they end together.
    clock->time = expiry - 1;
    TextFallbackObject::UpdateAll();
    EXPECT_EQ(Fallbacks().size(), 2u);
    clock->time = expiry;
    TextFallbackObject::UpdateAll();
    EXPECT_TRUE(Fallbacks().empty());
    EXPECT_EQ(textHeap->BytesInUse(), textBytesBefore) << "the copies went back with their objects";
    EXPECT_EQ(TextFallbackObject::ExpiredCount(), 2u);
    EXPECT_EQ(EngineRequestSlot::GetTotals().cancelled, 1u) << "the armed slot is cancelled as it goes";

    // With the time mode set the real-time word decides; a text of 80 or more shows 6 seconds.
    std::string longText(80, 'x');
    content_.details[0].text = longText.c_str();
    content_.details[1].text = longText.c_str();
    EngineTimeMode = 1;
    EXPECT_EQ(Outcome(Request()), kStartNoResource);
    ASSERT_EQ(Fallbacks().size(), 1u);
    // Compared exactly, since 6.0 has no rounding in a float. The sum starts from the real time of
    // 80, not from the game time.
    EXPECT_EQ(Fallbacks()[0]->expiry, clock->realTime + SecondsToClockTicks(6.0f));
    EngineTimeMode = 0;
    // Takes the local clock out of the services before its storage ends.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
}

TEST_F(StartEvaluationTest, TheDetailKeyTakesTheNamedEntitysNameAndThePresentersStyle) {
    // The sixth hook gives the presenter's style class: 1 here leads to the ending _a, and other
    // tests use 2 for _b and 0 for none. The hooks are global, so they are emptied again at the
    // end.
    SetEventActorHooks({nullptr, nullptr, nullptr, nullptr, nullptr,
                        [](const WorldEntity*) { return int32_t{1}; }, nullptr});
    constexpr uint64_t kNamedKey = 0x4400;
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 4);
    // The owner is entered twice: under the named key it supplies the name, and under the default
    // payload key it is the presenter who supplies the style.
    for (uint64_t key : {kNamedKey, StartRequest::kDefaultPayloadKey}) {
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(values, &result, &key, TypedValue::MakeKey(owner_->scriptId));
    }
    const std::string name = owner_->GetDebugName();
    uint64_t out = 0;
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, kNamedKey, 0, values);
    EXPECT_EQ(out, HashCombine(0xd1, ("_" + name + "_a").c_str()));
    // Without a named key only the style is added to the detail key.
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, 0, 0, values);
    EXPECT_EQ(out, HashCombine(0xd1, "_a"));
    // Without values neither the named entity nor the presenter can be found, so the detail key
    // comes back as it was.
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, kNamedKey, 0, nullptr);
    EXPECT_EQ(out, 0xd1u);
    content_.definition.flags = 0;  // no particular key is available: the detail key stays
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, kNamedKey, 0, values);
    EXPECT_EQ(out, 0xd1u);
    ResponseRules::ReleaseValues(values);
    SetEventActorHooks({});
}

// A presenter of no style class that is held in place presents in the second style.
TEST_F(StartEvaluationTest, AHeldPresenterWithoutStyleTakesTheSecondStyle) {
    // The hook answers 0, so a style can come only from the owner's state.
    SetEventActorHooks({nullptr, nullptr, nullptr, nullptr, nullptr,
                        [](const WorldEntity*) { return int32_t{0}; }, nullptr});
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 4);
    SortedKeyInsertResult result;
    // The composing call below passes a payload key of 0, and the presenter is then looked up
    // under this default key.
    LockedKeyVector::InsertOrAssign(values, &result, &StartRequest::kDefaultPayloadKey,
                                    TypedValue::MakeKey(owner_->scriptId));
    uint64_t out = 0;
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, 0, 0, values);
    EXPECT_EQ(out, 0xd1u) << "not held: no style";
    // This bit marks the owner as held in place; it is the one thing changed between the two
    // calls.
    owner_->stateFlags |= 0x04;
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, 0, 0, values);
    EXPECT_EQ(out, HashCombine(0xd1, "_b"));
    ResponseRules::ReleaseValues(values);
    SetEventActorHooks({});
}

TEST_F(StartEvaluationTest, TheRuleListsFlagsRestrictMostTypesAndHoldIdleRequests) {
    // Both items are locals whose addresses go into the rule list, so they have to be taken out
    // before the test ends.
    ResponseRuleItem restrict {uint64_t{1} << 21};
    ResponseRuleItem hold{uint64_t{1} << 10};
    ASSERT_TRUE(ResponseRules::AddRuleItem(&restrict));
    // Brings the flags in line with the rule list, which is why it follows the additions and the
    // removals alike.
    UpdateResponseFlags();
    EXPECT_TRUE(ResponseFlags::CensusDirty());
    EXPECT_EQ(Outcome(Request()), kStartRestricted);
    StartRequest exclusive = Request(kExclusiveKey);
    EXPECT_EQ(Outcome(exclusive), kStartNothingChanged) << "the exclusive key is never restricted";
    content_.definition.type = 7;  // between the restricted ranges
    EXPECT_EQ(Outcome(Request()), kStartNothingChanged);
    content_.definition.type = 1;
    // The definition's exemption sits at the same bit as the restriction in the rule item.
    content_.definition.flags |= uint64_t{1} << 21;
    EXPECT_EQ(Outcome(Request()), kStartNothingChanged) << "the definition's bit 21 lets it through";

    // Not restricted, because the exemption is still set, but type 0 asks the participant, which
    // may not start.
    content_.definition.type = 0;
    EXPECT_EQ(Outcome(Request()), kStartIdleRefused);
    ASSERT_TRUE(ResponseRules::AddRuleItem(&hold));
    UpdateResponseFlags();
    // The participant still may not start, so the changed code shows that the hold is checked
    // before MayStart.
    EXPECT_EQ(Outcome(Request()), kStartIdleHeld);
    ResponseRules::RemoveRuleItem(&hold);
    ResponseRules::RemoveRuleItem(&restrict);
    UpdateResponseFlags();
    EXPECT_FALSE(ResponseFlags::Restrict());
    EXPECT_FALSE(ResponseFlags::Hold());
}

TEST_F(StartEvaluationTest, TheDeveloperOverrideReplacesTheResponseKeyOfTheOwnersSide) {
    constexpr uint64_t kOverrideThree = 0xaa4c66c0db0ba61c;  // override value 3; nothing is filed under it
    struct Case {
        const char* name;
        int32_t valueA;
        int32_t valueB;
        bool allied;
        uint8_t type;
        uint8_t gateA;
        uint64_t flags;
        int32_t code;
    };
    const uint64_t listed = kListedBit;
    // Telling the outcomes apart rests on the override keys having no definition:
    // kStartNoDefinition means the override replaced the request's key, kStartNothingChanged that
    // kResponse was kept. Value A counts for owners that take no allied events and value B for
    // those that do.
    const Case cases[] = {
        {"A for an owner that takes no allied events", 3, 0, false, 1, 0, listed, kStartNoDefinition},
        {"B is not this owner's", 0, 3, false, 1, 0, listed, kStartNothingChanged},
        {"B for an owner that takes allied events", 0, 3, true, 1, 0, listed, kStartNoDefinition},
        {"A is not an allied owner's", 3, 0, true, 1, 0, listed, kStartNothingChanged},
        {"type 26 without the gate", 3, 0, false, 26, 0, listed, kStartNothingChanged},
        {"type 25 without the gate", 3, 0, false, 25, 0, listed, kStartNoDefinition},
        {"type 26 with the gate", 3, 0, false, 26, 1, listed, kStartNoDefinition},
        {"a definition with flag 42", 3, 0, false, 1, 0, listed | uint64_t{1} << 42, kStartNothingChanged},
        {"a definition with flag 30", 3, 0, false, 1, 0, listed | uint64_t{1} << 30, kStartNothingChanged},
        {"the first value, 1", 1, 0, false, 1, 0, listed, kStartNoDefinition},
        {"the last value, 4", 4, 0, false, 1, 0, listed, kStartNoDefinition},
        {"a value past 4", 5, 0, false, 1, 0, listed, kStartNothingChanged},
    };
    for (const Case& c : cases) {
        TearDown();
        SetUp();
        // Static, so that the hook, a lambda without captures, can read it; it is therefore
        // assigned anew for each case.
        static bool s_allied = false;
        s_allied = c.allied;
        SetEventActorHooks({nullptr, nullptr, nullptr, nullptr, [](const WorldEntity*) { return s_allied; },
                            nullptr, nullptr});
        EventOverrideValueA = c.valueA;
        EventOverrideValueB = c.valueB;
        EventOverrideGateA = c.gateA;
        // Written after SetUp, which would put type 1 and the listed flag back.
        content_.definition.type = c.type;
        content_.definition.flags = c.flags;
        EXPECT_EQ(Outcome(Request()), c.code) << c.name;
        SetEventActorHooks({});
    }
    // Confirms what the table relies on for value 3: had a definition been filed under this key,
    // the replaced requests would not have ended without one.
    ASSERT_EQ(FindResponseDefinition(kOverrideThree), nullptr);
}

TEST_F(StartEvaluationTest, AChosenTargetMustCarryAParticipant) {
    Owner carrier;
    carrier.scriptId = 0x701;
    // Its id does resolve to an entity, unlike the 0x7777 of the table above, so the refusal comes
    // from the missing participant.
    ActorEntity plain;
    plain.scriptId = 0x702;
    Participant().chosenTarget = plain.scriptId;
    EXPECT_EQ(Outcome(Request()), kStartNoTarget);
    Participant().chosenTarget = carrier.scriptId;
    EXPECT_EQ(Outcome(Request()), kStartNothingChanged);
}

TEST_F(StartEvaluationTest, APendingStartOfTheSameTypeStays) {
    content_.definition.flags |= FamilyBStartRequest::kStartUnlessSelfWaiting;
    Participant().performer = owner_->GetHandle();
    ASSERT_EQ(Outcome(Request()), kStartPending);
    // The copy keeps type 1, the type of the start already waiting. Together with the earlier test
    // this fixes the rule: only a higher type replaces a pending start, an equal one goes on to
    // the spawn.
    ResponseDefinition same = content_.definition;
    same.identity = 0x5103;
    FileDefinition(kPrimary, &same);
    EXPECT_EQ(Outcome(Request(0x5103)), kStartNothingChanged);
    EXPECT_EQ(Participant().startRequest.key, kResponse);
    Participant().performer = EntityHandle{};
}

TEST_F(StartEvaluationTest, StampsArePrunedOnlyWhenNoDetailIsAdmitted) {
    Participant().level = 2;
    // The first pass can still admit the second detail, so no pruning is needed and the stamp of
    // the first must survive.
    StampIndex::Set(content_.details[0].useKey, 100);  // the second detail is still unused
    EXPECT_EQ(Outcome(Request()), kStartNothingChanged);
    int64_t stamp = 0;
    EXPECT_TRUE(StampIndex::Get(content_.details[0].useKey, &stamp));
}

TEST_F(StartEvaluationTest, TheSequentialPolicyPlaysTheDetailAfterTheEntrysCursor) {
    // An unlisted detail with a text is announced with its key, so the pick can be read.
    content_.definition.flags = 0;
    content_.details[0].text = "first";
    content_.details[1].text = "second";
    EventTextFallbackA = 1;
    NetworkSessionFlag = 1;
    EventNetworkNotices = 1;
    // Level 1 selects the sequential pick, where the level 2 of other tests looks at the use
    // stamps.
    Participant().level = 1;
    const NetworkAnnouncements* announced = GetNetworkAnnouncements();
    struct Case {
        int16_t cursor;
        uint64_t played;
    };
    // Cursor -1 leads to index 0, cursor 0 to index 1, and cursor 1 would lead past the two
    // details and wraps to index 0.
    for (const Case c : {Case{-1, 0xd1}, Case{0, 0xd2}, Case{1, 0xd1}}) {
        content_.entry.cursor = c.cursor;
        // Announcements add up over the cases, so the count before the request is the index of the
        // new one.
        const int32_t before = announced->count;
        EXPECT_EQ(Outcome(Request()), kStartNoResource);
        ASSERT_EQ(announced->count, before + 1);
        // The composed key equals the plain detail key here, because a definition without flags
        // leaves it unchanged.
        EXPECT_EQ(announced->entries[before].composedKey, c.played) << "cursor " << c.cursor;
    }
}

TEST_F(StartEvaluationTest, ANamedDetailNeedsAnOwnerAndWaitsForABusySessionElement) {
    StartRequest request = Request();
    request.detailKey = 0xd1;
    EXPECT_FALSE(Participant().EnqueueResponse(request, nullptr)) << "nothing was spawned";
    // The seventh hook says whether the owner's session element is busy. The variable is static so
    // that the lambda can read it without a capture.
    static bool s_busy = false;
    SetEventActorHooks(
        {nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, [](const WorldEntity*) { return s_busy; }});
    s_busy = true;
    struct Case {
        uint8_t type;
        int32_t code;
    };
    // Types 10 and 12 are refused while it is busy; 9 and 13, just outside them, pass.
    for (const Case c : {Case{9, kStartNothingChanged}, Case{10, kStartSessionBusy},
                         Case{12, kStartSessionBusy}, Case{13, kStartNothingChanged}}) {
        content_.definition.type = c.type;
        EXPECT_EQ(Outcome(request), c.code) << int(c.type);
    }
    s_busy = false;
    SetEventActorHooks({});
    Participant().owner = EntityHandle{};
    EXPECT_EQ(Outcome(request), kStartNoOwner);
}

TEST_F(StartEvaluationTest, WithTheSpecialPayloadAPresenterWithoutStyleTakesThePlayersStyle) {
    constexpr uint64_t kSpecialPayload = 0x5683de19e6ea1a10;
    Owner player;
    player.scriptId = 0x801;
    SetPlayerCharacter(&player);
    // Static for the hook's sake, and set to the local player on the next line. Both the hook and
    // the player character are cleared before that object ends.
    static const WorldEntity* s_player = nullptr;
    s_player = &player;
    // Only the player has a class, 2. The owner has none, so the ending _b can come only from the
    // player.
    SetEventActorHooks({nullptr, nullptr, nullptr, nullptr, nullptr,
                        [](const WorldEntity* actor) { return actor == s_player ? int32_t{2} : int32_t{0}; },
                        nullptr});
    LockedKeyVector* values = ResponseRules::MakeEmptyValues(ResponseRules::GetStore(), 4);
    // Both keys lead to the owner, so the presenter is the same in the two calls below and only
    // the payload key passed in differs.
    for (uint64_t key : {kSpecialPayload, StartRequest::kDefaultPayloadKey}) {
        SortedKeyInsertResult result;
        LockedKeyVector::InsertOrAssign(values, &result, &key, TypedValue::MakeKey(owner_->scriptId));
    }
    uint64_t out = 0;
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, 0, kSpecialPayload, values);
    EXPECT_EQ(out, HashCombine(0xd1, "_b"));
    ComposeDetailKey(&Participant(), &out, 0xd1, &content_.definition, 0, 0, values);
    EXPECT_EQ(out, 0xd1u) << "another payload: the presenter's own class, none";
    ResponseRules::ReleaseValues(values);
    SetEventActorHooks({});
    SetPlayerCharacter(nullptr);
}

TEST_F(StartEvaluationTest, TheRequestSlotIsServedRefusedOrMovedIntoThePendingStart) {
    EngineRequestSlot::ResetTotals();
    StartRequest named = Request();
    named.detailKey = 0xd1;
    EngineRequestSlot slot;
    EngineRequestSlot::Arm(&slot, owner_->GetHandle(), 7);
    Participant().EnqueueResponse(named, &slot);
    // The named detail counts as serving the slot even though the spawn changes nothing.
    EXPECT_EQ(EngineRequestSlot::GetTotals().notified, 1u)
        << "a named detail tells the engine it serves the slot";
    EXPECT_TRUE(slot.IsArmed()) << "and keeps it in use";
    EXPECT_EQ(EngineRequestSlot::GetTotals().refused, 0u);

    // A refusal posts the slot's refusal and sets it idle.
    Participant().EnqueueResponse(Request(0x9999), &slot);
    // The slot was still armed from the step before, so there was something to refuse; an idle
    // slot comes back.
    EXPECT_EQ(EngineRequestSlot::GetTotals().refused, 1u);
    EXPECT_FALSE(slot.IsArmed());

    // A pending start takes the slot with it.
    content_.definition.flags |= FamilyBStartRequest::kStartUnlessSelfWaiting;
    Participant().performer = owner_->GetHandle();
    // Armed again under a new id, 8 instead of 7, so the slot found in the pending start is known
    // to be this one.
    EngineRequestSlot::Arm(&slot, owner_->GetHandle(), 8);
    // Becoming the pending start counts as handled, although nothing has started yet.
    EXPECT_TRUE(Participant().EnqueueResponse(Request(), &slot));
    EXPECT_FALSE(slot.IsArmed());
    EXPECT_TRUE(Participant().startRequest.slot.IsArmed());
    EXPECT_EQ(Participant().startRequest.slot.id, 8u);
    Participant().performer = EntityHandle{};
}

}  // namespace

TEST(EventSessionAuthorityDefault, ThisMachineDecidesUntilTheSessionSaysOtherwise) {
    // Compares a copy taken before the tests ran, because some cases above set the authority to 0
    // and the live value could depend on which tests came first.
    EXPECT_EQ(kAuthorityAtStart, 1);
}
