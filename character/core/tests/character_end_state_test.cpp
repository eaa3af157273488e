#include <gtest/gtest.h>

#include <vector>

#include "character/class/animation_driver.h"
#include "character/class/character.h"
#include "character/core/character_end_state.h"
#include "character/core/character_slot_registry.h"
#include "engine/actors/step_attachment.h"
#include "engine/actors/step_driver.h"
#include "engine/core/random.h"
#include "engine/world/entity_now.h"
#include "entities/types/entity_request_slots.h"
#include "events/response_rules.h"
#include "events/service/deferred_queue_store.h"
#include "events/service/pending_event_request.h"

namespace {

// The fixture gives its character this name; the first test expects one of five named variants for
// it.
constexpr uint64_t kVariantEndName = 0x545b26172b9f448f;

// Answers the state's questions from fields and records the calls it makes back, so a test moves
// the state on by changing a field between updates. The defaults describe a timed end with an
// unsettled body that may not be retired.
class Ending : public Character {
public:
    bool HasTimedEnd() const override { return timed; }
    bool IsBodySettled() const override { return settled; }
    void ApplyNamedVariant(uint64_t name, int32_t /*mode*/) override { variants.push_back(name); }
    void ResetMotion(float, float, bool flag) override {
        ++resets;
        resetFlag = flag;
    }
    // Counts only calls that switch the change on; one with `on` false leaves the count as it is.
    void BeginStateChange(bool on, float, float, bool) override { stateChanges += on ? 1 : 0; }
    bool CanRetire() const override { return retirable; }
    void Retire() override { ++retired; }
    void OnSlotRegistryChanged() override { ++registryChanges; }
    // A placed character: its slot can be refreshed from it.
    void* GetSpawnRecord() const override { return const_cast<int*>(&spawnRecord); }
    int spawnRecord = 0;
    bool timed = true;
    bool settled = false;
    std::vector<uint64_t> variants;
    int32_t resets = 0;
    // Starts true so that the false expected after the reset must come from the call itself.
    bool resetFlag = true;
    int32_t stateChanges = 0;
    bool retirable = false;
    int32_t retired = 0;
    int32_t registryChanges = 0;
};

class EndStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The whole count sits above the low 32 bits, so the clock reads 100; the store test
        // builds its due time with the same shift.
        GetEntityClock()->now = GameTime{100} << 32;
        c_.nameHash = kVariantEndName;
        // The slots outlast a test, so they are cleared at both ends; otherwise an old request
        // could enter the count.
        if (EntityRequestSlots* slots = GetEntityRequestSlots()) EntityRequestSlots::Reset(slots);
    }
    void TearDown() override {
        if (EntityRequestSlots* slots = GetEntityRequestSlots()) EntityRequestSlots::Reset(slots);
    }
    // Counts the slots aimed at this character only, so requests for other entities do not matter.
    // The slots must exist by the time this is called.
    int32_t Requests() const {
        EntityRequestSlots* slots = GetEntityRequestSlots();
        int32_t n = 0;
        for (const EntityRequest& r : slots->slots) n += r.target == c_.GetHandle() ? 1 : 0;
        return n;
    }

    Ending c_;
    CharacterEndState state_{&c_};
};

TEST_F(EndStateTest, TheNamedVariantComesOnTheSecondUpdateAndTheReleaseAfterTheFourth) {
    // Draws the number the state is going to draw, then seeds again with 3 so that the state gets
    // the same one. This works only while the variant pick is the first draw after the second
    // seeding.
    SeedRandom(3);
    const uint32_t pick = RandomUInt() % 5;
    SeedRandom(3);
    CharacterEndState::Enter(&state_);
    EXPECT_EQ(c_.endedFlag, 1);
    CharacterEndState::Update(&state_);
    EXPECT_TRUE(c_.variants.empty()) << "never on the first update";
    CharacterEndState::Update(&state_);
    // The order counts: the index is the draw modulo 5, so a draw of 7 would select index 2, the
    // third name.
    const uint64_t names[] = {0xd5bfad052c58c182, 0xcad07e7044a9a925, 0x75c4e485db302444, 0x37dc15a0b4ec2a5d,
                              0xfc3dd1ed5897352e};
    ASSERT_EQ(c_.variants.size(), 1u);
    EXPECT_EQ(c_.variants[0], names[pick]);
    EXPECT_EQ(c_.GetAnimationDriver()->GetValue(), 255u) << "the graph is told of the end";
    EXPECT_EQ(c_.GetAnimationDriver()->lastRequestKey, 0x44b587fec5b6de77u);
    EXPECT_EQ(c_.GetAnimationDriver()->requestCount, 1);
    // Two updates have run already, so these bring the total to four; the fifth, below, is the one
    // that resets the motion.
    for (int32_t i = 2; i < 4; ++i) CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.resets, 0) << "frames 0 to 3";
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.resets, 1) << "frames 4";
    EXPECT_FALSE(c_.resetFlag);
    EXPECT_EQ(c_.variants.size(), 1u);
    EXPECT_EQ(c_.stateChanges, 5) << "every timed update begins the state change";
}

// Three entries share one running count, so the final 1 means that the last entry retired nothing.
// Retiring takes both an untimed end and CanRetire.
TEST_F(EndStateTest, EntryRetiresWhatTheEngineMayRetireUnlessTheEndIsTimed) {
    c_.retirable = true;
    CharacterEndState::Enter(&state_);
    EXPECT_EQ(c_.retired, 0) << "a timed end";
    c_.timed = false;
    CharacterEndState::Enter(&state_);
    EXPECT_EQ(c_.retired, 1);
    c_.retirable = false;
    CharacterEndState::Enter(&state_);
    EXPECT_EQ(c_.retired, 1);
}

TEST_F(EndStateTest, TheEndRequestGoesOutOnceUnlessDoneAtEntry) {
    ASSERT_NE(GetEntityRequestSlots(), nullptr);
    CharacterEndState::Enter(&state_);
    CharacterEndState::Update(&state_);
    CharacterEndState::Update(&state_);
    EXPECT_EQ(Requests(), 1);
    // Clears the request sent by the first half, so the 0 expected at the end speaks for the
    // second entry alone.
    EntityRequestSlots::Reset(GetEntityRequestSlots());
    c_.endRequestAllowed = 0;
    CharacterEndState::Enter(&state_);
    // With the request disallowed, Enter marks it as done already, and the update then finds
    // nothing to send.
    EXPECT_EQ(state_.requestDone, 1);
    CharacterEndState::Update(&state_);
    EXPECT_EQ(Requests(), 0);
}

TEST_F(EndStateTest, TheRequestNeedsALevelBelowOneAndTheCollapseItsPendingBit) {
    // The limit is strict: 1.0 sends nothing and 0.99 sends one request. Entering again in each
    // round lifts the done mark left by the round before.
    for (const float level : {1.0f, 0.99f}) {
        EntityRequestSlots::Reset(GetEntityRequestSlots());
        c_.endLevel = level;
        CharacterEndState::Enter(&state_);
        CharacterEndState::Update(&state_);
        EXPECT_EQ(Requests(), level < 1.0f ? 1 : 0) << level;
        EXPECT_EQ(state_.requestDone, 1) << "asked once either way";
    }
    // Both flag words start from 0 so that bits left by the loop cannot pass for a collapse. With
    // bit 0 of probeFlags pending, an update sets bit 0 of flags2 and bit 1 of probeFlags.
    c_.probeFlags = 0;
    c_.flags2 = 0;
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.flags2 & 0x01, 0) << "no collapse pending";
    c_.probeFlags = 0x01;
    CharacterEndState::Update(&state_);
    EXPECT_NE(c_.flags2 & 0x01, 0);
    EXPECT_NE(c_.probeFlags & 0x02, 0);
}

TEST_F(EndStateTest, TheStoreIsDueAfterSettlingAndNotRepeatedOnceItSucceeded) {
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    // The registry is shared, so it is set up only if it has no slots yet, then emptied. That lets
    // the character added later land in slot 0, which the test reads.
    if (registry->slots == nullptr) CharacterSlotRegistry::Init(registry);
    CharacterSlotRegistry::ReleaseAll(registry);
    c_.timed = false;
    CharacterEndState::Enter(&state_);
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.stampC, kNeverTime) << "not settled";
    c_.settled = true;
    CharacterEndState::Update(&state_);
    // The clock reads 100 here, so the store falls due at 100 + 1041 = 1141. Moving the clock on
    // by 1042 gives 1142, just past it.
    const GameTime due = NowOf(&c_) + (GameTime{1041} << 32);
    EXPECT_EQ(c_.stampC, due);
    GetEntityClock()->now += (GameTime{1042} << 32);
    c_.scriptId = 0x5107;  // no slot holds it: the store fails and retries
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.stampC, due);
    ASSERT_TRUE(CharacterSlotRegistry::AddCharacter(registry, &c_));
    // Moved after being added, so the 3.0 found in the slot must come from the store and not from
    // AddCharacter.
    c_.transform.position.x = 3.0f;
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.stampC, kFarFuture);
    EXPECT_EQ(registry->slots[0].record.position.x, 3.0f) << "the slot took the settled state";
    // The stamp now lies in the far future, so this extra update has nothing due and the change
    // count stays at 1.
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.registryChanges, 1);
    // Empties the shared registry before the character it holds is destroyed.
    CharacterSlotRegistry::ReleaseAll(registry);
}

// A body the engine is still laying to rest, held by its step driver once it lies still.
class Resting : public Ending {
public:
    bool IsBodySettling() const override { return settling; }
    bool IsReactionPinned() const override { return pinned; }
    bool IsActionAllowed() const override { return actionAllowed; }
    int32_t GetBodyObjectState() const override { return bodyState; }
    StepDriver* GetStepDriver() const override { return driver; }
    StepAttachment* GetStepAttachment() const override { return attachment; }
    Vec4* GetRestPoint(Vec4* out) const override { return &(*out = Vec4{1.0f, 2.0f, 3.0f, 1.0f}); }
    // Points along x rather than up, so a copied rest normal can be told from the level ground
    // given to a pinned body.
    Vec4* GetRestNormal(Vec4* out) const override { return &(*out = Vec4{1.0f, 0.0f, 0.0f, 0.0f}); }
    // Lowers the point from y 2.0 to 1.5, keeps the normal and returns 7, a mark the tests look
    // for in groundHitFlags.
    uint64_t ComputeRestingGround(Vec4* point, Vec4* normal) const override {
        point->y -= 0.5f;  // refined down onto the ground
        (void)normal;
        return 7;
    }
    bool settling = true;
    bool pinned = false;
    bool actionAllowed = true;
    // The tests use -1 for no body object, 1 for a body that moves and 0 for one that lies still.
    int32_t bodyState = -1;
    StepDriver* driver = nullptr;
    StepAttachment* attachment = nullptr;
};

// Gives the names carried by the end events raised since the last call, then empties the queue, so
// each call reports only what is new. It reads every queued item as a PendingRaise, so nothing
// else may be queued.
std::vector<uint64_t> RaisedEndNames() {
    std::vector<uint64_t> names;
    const DeferredQueueStore* store = GetDeferredQueueStore();
    for (int32_t i = 0; i < store->count; ++i) {
        const auto* raise = static_cast<const PendingRaise*>(store->items[i]);
        if (raise->eventKey == 0x99eae79e20e235fb)
            names.push_back(ResponseRules::FindValue(raise->values, 0x8f01cb73ae66853c).GetKey());
    }
    ResetDeferredQueueStoreForTests();
    return names;
}

class RestingTest : public ::testing::Test {
protected:
    void SetUp() override {
        GetEntityClock()->now = GameTime{100} << 32;
        ResetDeferredQueueStoreForTests();
        c_.timed = false;
        c_.nameHash = 0x1234;
    }
    void TearDown() override { ResetDeferredQueueStoreForTests(); }
    Resting c_;
    CharacterEndState state_{&c_};
};

TEST_F(RestingTest, ASettlingBodyTakesTheRefinedRestingGroundAndAPinnedOneLevelGround) {
    CharacterEndState::Enter(&state_);
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.groundContactPoint, (Vec4{1.0f, 1.5f, 3.0f, 1.0f}));
    EXPECT_EQ(c_.groundNormal, (Vec4{1.0f, 0.0f, 0.0f, 0.0f}));
    EXPECT_EQ(c_.groundHitFlags, 7u);

    c_.pinned = true;
    CharacterEndState::Update(&state_);
    EXPECT_EQ(c_.groundNormal, (Vec4{0.0f, 1.0f, 0.0f, 0.0f}));

    c_.settled = true;  // settled: the probes read the ground again, the resting routine is left alone
    // Wipes the 7 left by the earlier updates; finding it again would mean that the resting
    // routine had run once more.
    c_.groundHitFlags = 0;
    CharacterEndState::Update(&state_);
    EXPECT_NE(c_.groundHitFlags, 7u);
}

TEST_F(RestingTest, TheEndEventIsRaisedOnceWhenTheStillBodyIsHeldAndNamesAStrongEnd) {
    StepDriver driver;
    CharacterEndState::Enter(&state_);
    CharacterEndState::Update(&state_);
    EXPECT_TRUE(RaisedEndNames().empty()) << "no body object";
    // The next updates each lack one condition: first the body is held but moving, then still but
    // not held. Only a still body held by its driver raises the event.
    c_.bodyState = 1;
    c_.driver = &driver;
    driver.SetHold(true);
    CharacterEndState::Update(&state_);
    EXPECT_TRUE(RaisedEndNames().empty()) << "the body still moves";
    c_.bodyState = 0;
    driver.SetHold(false);
    CharacterEndState::Update(&state_);
    EXPECT_TRUE(RaisedEndNames().empty()) << "the driver does not hold it";
    driver.SetHold(true);
    CharacterEndState::Update(&state_);
    EXPECT_EQ(RaisedEndNames(), std::vector<uint64_t>{0x1234}) << "the character's own name";
    EXPECT_EQ(c_.stateFlags & (uint64_t{1} << 49), 0u);
    CharacterEndState::Update(&state_);
    EXPECT_TRUE(RaisedEndNames().empty()) << "once";

    // The limit is strict: 0.75 keeps the character's own name and leaves bit 49 clear, while 0.8
    // swaps the name and sets the bit. Each round needs a new character and state because a state
    // raises its event once. The driver still holds from above.
    for (const float strength : {0.75f, 0.8f}) {
        Resting strong;
        strong.nameHash = 0x1234;
        strong.timed = false;
        strong.bodyState = 0;
        strong.driver = &driver;
        strong.endEffectCount = 1;
        strong.endEffectStrength[0] = strength;
        CharacterEndState s{&strong};
        CharacterEndState::Enter(&s);
        CharacterEndState::Update(&s);
        const bool isStrong = strength > 0.75f;
        EXPECT_EQ(RaisedEndNames(), std::vector<uint64_t>{isStrong ? 0x82371d43e16fa0b2 : 0x1234})
            << strength;
        EXPECT_EQ((strong.stateFlags & (uint64_t{1} << 49)) != 0, isStrong) << strength;
    }
}

// The attachment counts its own steps, so the count staying at 0 and then reaching 1 shows that
// the second update alone moved it.
TEST_F(RestingTest, TheAttachmentStepsWithTheBodyOnlyWhileActionIsNotAllowed) {
    StepAttachment attachment;
    c_.attachment = &attachment;
    CharacterEndState::Enter(&state_);
    CharacterEndState::Update(&state_);
    EXPECT_EQ(attachment.steps, 0u);
    c_.actionAllowed = false;
    CharacterEndState::Update(&state_);
    EXPECT_EQ(attachment.steps, 1u);
}

}  // namespace
