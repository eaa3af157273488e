/*
 * Checks the request that says what a character should look at, on a request kept apart from the
 * character's own. A setter takes effect when its priority is at least the current one; it then
 * sets the expiry and posts a message, which reaches the listener when the global queue is pumped.
 * Resolve turns the request into a world point without changing it, IsSatisfied tests a point
 * against distance and angle limits, and Update stores the point or drops the request. The
 * fixture's clock starts at 1000 units and requests last 90.
 */
#include "targeting/look/target_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "character/class/character.h"
#include "character/variants/character_variants.h"
#include "engine/actors/sight_world.h"
#include "engine/players/player_record.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "navigation/target_slots.h"

namespace {

// What the listener keeps of one message. There are three keys when the third argument is a plain
// key and two when it is an owned block, whose point then goes to thirdPoint.
struct Posted {
    std::vector<uint64_t> keys;
    int32_t thirdTag = 0;
    Vec4 thirdPoint{};
};

// An entity with script id 5 is recorded as {77, class, 5}; a point as {77, class} with its
// coordinates copied out. The copy takes a Vec4's size, so a block has to hold at least that much.
void Record(void* context, NamedMessage* message) {
    auto* posted = static_cast<std::vector<Posted>*>(context);
    Posted p;
    for (int32_t i = 0; i < 2; ++i) p.keys.push_back(message->Arg(i).GetKey());
    p.thirdTag = message->Arg(2).tag;
    if (const void* block = message->Arg(2).GetOwnedBlock())
        std::memcpy(&p.thirdPoint, block, sizeof(Vec4));
    else
        p.keys.push_back(message->Arg(2).GetKey());
    posted->push_back(p);
}

class TargetRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        character_.clock = &clock_;
        character_.scriptId = 77;
        // The queue is shared by the whole program, so messages left in it would be recorded as
        // this test's own.
        GetGlobalMessageQueue()->Clear();
        RegisterNamedMessageListener(TargetRequest::kNewTargetEvent, Record, &posted_);
    }
    void TearDown() override {
        // Must name the same event, function and context as the registration. The context is a
        // member of the fixture and would be gone at the next message.
        UnregisterNamedMessageListener(TargetRequest::kNewTargetEvent, Record, &posted_);
        GetGlobalMessageQueue()->Clear();
        character_.clock = GetEntityClock();
    }
    // Messages are recorded here and not when a setter posts them. The list keeps growing during a
    // test, so its size is the total since SetUp.
    std::vector<Posted>& Pump() {
        GetGlobalMessageQueue()->Pump();
        return posted_;
    }

    EntityClock clock_{1, Units(1000), Units(1) / 30};
    Character character_;
    TargetRequest request_;
    std::vector<Posted> posted_;
    const GameTime duration_ = Units(90);
    // Up to 10 units away, at an angle from 0 to 45 degrees.
    const TargetLimits limits_{10.0f, 0.0f, 45.0f};
};

TEST_F(TargetRequestTest, SettersNeedTheCurrentPrioritySetExpiryAndTellListeners) {
    WorldEntity other;
    other.scriptId = 5;
    // Priority 3 beats the fresh request's 0, and the expiry is 1000 + 90 = 1090. The last
    // argument becomes the setter flag: 0 clears it, and the 1 passed further down sets it.
    TargetRequest::SetEntity(&request_, &character_, &other, &duration_, 3, &limits_, 0);
    EXPECT_EQ(request_.kind, TargetKind::Entity);
    EXPECT_EQ(request_.expiry, Units(1090));
    EXPECT_EQ(request_.flags & TargetRequest::kSetterFlag, 0);
    EXPECT_EQ(request_.limits.maxAngle, 45.0f);

    // A lower priority changes nothing and posts nothing; an equal one replaces.
    TargetRequest::SetPathAhead(&request_, &character_, &duration_, 2, &limits_, 1);
    EXPECT_EQ(request_.kind, TargetKind::Entity);
    clock_.now = Units(1010);
    const Vec4 point{1.0f, 2.0f, 3.0f, 1.0f};
    // An equal priority is enough to replace the target. The expiry counts from the new time, 1010
    // + 90 = 1100, and does not extend the old one.
    TargetRequest::SetPoint(&request_, &character_, point, &duration_, 3, &limits_, 1);
    EXPECT_EQ(request_.kind, TargetKind::LocalPoint);
    EXPECT_EQ(request_.expiry, Units(1100));
    EXPECT_NE(request_.flags & TargetRequest::kSetterFlag, 0);

    const std::vector<Posted>& posted = Pump();
    // Three setters were called, but the one with the lower priority posted nothing.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].keys, (std::vector<uint64_t>{77, TargetRequest::kCharacterClass, 5}));
    EXPECT_EQ(posted[1].keys, (std::vector<uint64_t>{77, TargetRequest::kLocalPointClass}));
    EXPECT_EQ(posted[1].thirdTag, ValueTag::OwnedBlock);
    EXPECT_EQ(posted[1].thirdPoint, point);
}

TEST_F(TargetRequestTest, AReferenceIsSetOnceInItsWindowAndNeverAgainForTheSameObject) {
    WorldEntity first;
    first.engineKey = 0x1001;
    WorldEntity second;
    second.engineKey = 0x1002;
    // The unset stamp of a fresh request never limits.
    TargetRequest::SetReference(&request_, &character_, &first, &duration_, 1, &limits_, 0);
    EXPECT_EQ(request_.referenceId, 0x1001u);
    // Exactly 300 units after the first reference the window still refuses another; one unit
    // later, at 301, it is open.
    clock_.now += Units(300);
    TargetRequest::SetReference(&request_, &character_, &second, &duration_, 1, &limits_, 0);
    EXPECT_EQ(request_.referenceId, 0x1001u) << "within 300 units";
    clock_.now += Units(1);
    TargetRequest::SetReference(&request_, &character_, &first, &duration_, 1, &limits_, 0);
    // The stamp still reads 1000, so the refused call did not restart the window, and the second
    // object can be set at the same moment.
    EXPECT_EQ(request_.lastReferenceSet, Units(1000)) << "the same object is ignored at any time";
    TargetRequest::SetReference(&request_, &character_, &second, &duration_, 1, &limits_, 0);
    EXPECT_EQ(request_.referenceId, 0x1002u);
    EXPECT_EQ(Pump().size(), 2u);
}

TEST_F(TargetRequestTest, APointTurnsAndMovesWithTheCharacter) {
    // Set while the character is in its starting place. After the half turn the point lies at z
    // -5, and the step moves it to x 2, so the request follows the character without being set
    // again.
    TargetRequest::SetPoint(&request_, &character_, Vec4{0.0f, 0.0f, 5.0f, 1.0f}, &duration_, 1, &limits_, 0);
    TargetOutput out;
    TargetRequest::Resolve(&request_, &out, &character_);
    EXPECT_EQ(out.status, TargetOutput::kValid);
    EXPECT_NEAR(out.first.z, 5.0f, 1e-5f);
    // A half turn about the vertical axis and a step along x.
    character_.transform.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    character_.transform.position = Vec4{2.0f, 0.0f, 0.0f, 1.0f};
    TargetRequest::Resolve(&request_, &out, &character_);
    EXPECT_NEAR(out.first.x, 2.0f, 1e-5f);
    EXPECT_NEAR(out.first.z, -5.0f, 1e-5f);
    EXPECT_EQ(out.second, out.first);
}

TEST_F(TargetRequestTest, ResolvingAGoneTargetGivesNothingAndLeavesTheRequest) {
    TargetOutput out;
    {
        WorldEntity gone;
        TargetRequest::SetEntity(&request_, &character_, &gone, &duration_, 1, &limits_, 0);
    }
    // Resolve reports the loss but leaves the kind as it was; it does not clear the request by
    // itself.
    EXPECT_EQ(TargetRequest::Resolve(&request_, &out, &character_)->status, TargetOutput::kNothing);
    EXPECT_EQ(request_.kind, TargetKind::Entity);
    // The distinguished character is looked at through its record's first focus point only.
    WorldEntity player;
    PlayerRecord record;
    record.focusPoints[0] = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    SetPlayerCharacter(&player);
    TargetRequest::SetToDistinguishedCharacter(&request_, &character_, &duration_, 1, &limits_, 0);
    // The player is set but has no record yet. Its own position is not used instead, so there is
    // no point to give.
    EXPECT_EQ(TargetRequest::Resolve(&request_, &out, &character_)->status, TargetOutput::kNothing);
    player.attachedState = &record;
    EXPECT_EQ(TargetRequest::Resolve(&request_, &out, &character_)->first, record.focusPoints[0]);
    // The record was declared after the player and is destroyed first, so the link is cut before
    // either goes.
    player.attachedState = nullptr;
    SetPlayerCharacter(nullptr);
    // Idle answers the stored point while its status is set.
    TargetRequest::Init(&request_);
    // Init already leaves a status that lets the stored point through; just the point is written
    // here. Setting the status to 0 then hides it.
    request_.storedFirst = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    EXPECT_EQ(TargetRequest::Resolve(&request_, &out, &character_)->first, request_.storedFirst);
    request_.storedStatus = 0;
    EXPECT_EQ(TargetRequest::Resolve(&request_, &out, &character_)->status, TargetOutput::kNothing);
}

TEST_F(TargetRequestTest, SatisfiedByHoldOrByDistanceThenHorizontalAngle) {
    Transform eye;
    character_.GetEyeTransform(&eye);
    // Measured from the eyes, not from the character's position, since the limits are tested from
    // there.
    const Vec4 ahead = eye.position + Vec4{0.0f, 0.0f, 5.0f, 0.0f};
    const Vec4 behind = eye.position + Vec4{0.0f, 0.0f, -5.0f, 0.0f};
    const Vec4 above = eye.position + Vec4{0.0f, 5.0f, 0.0f, 0.0f};
    const float nan = std::nanf("");
    struct Case {
        const char* name;
        Vec4 point;
        TargetLimits limits;
        uint8_t hold;
        uint8_t force;
        bool satisfied;
    };
    // Both angle bounds are inclusive, as 0 degrees passes a cone from 0 to 0. A point straight
    // above has no horizontal direction and counts as 90 degrees. A comparison with NaN is false,
    // so such a bound rejects nothing. Hold skips the limits unless the call is forced.
    const Case cases[] = {
        {"ahead, in the cone", ahead, {10.0f, 0.0f, 45.0f}, 0, 0, true},
        {"straight ahead in a cone of no width", ahead, {10.0f, 0.0f, 0.0f}, 0, 0, true},
        {"ahead, too far", ahead, {4.0f, 0.0f, 45.0f}, 0, 0, false},
        {"behind", behind, {10.0f, 0.0f, 45.0f}, 0, 0, false},
        {"behind, held", behind, {10.0f, 0.0f, 45.0f}, 1, 0, true},
        {"behind, held but forced", behind, {10.0f, 0.0f, 45.0f}, 1, 1, false},
        {"above is 90 degrees", above, {10.0f, 89.0f, 91.0f}, 0, 0, true},
        {"above, under 80", above, {10.0f, 0.0f, 80.0f}, 0, 0, false},
        {"NaN bounds pass", behind, {10.0f, nan, nan}, 0, 0, true},
    };
    for (const Case& c : cases) {
        request_.flags = c.hold != 0 ? TargetRequest::kHold : 0;
        EXPECT_EQ(TargetRequest::IsSatisfied(&request_, &character_, c.point, &c.limits, c.force),
                  c.satisfied)
            << c.name;
    }
}

TEST_F(TargetRequestTest, AHeldHandleIsLookedAtOnlyWhileItsEntityLivesAndTheReferenceTakesTheRequest) {
    WorldEntity other;
    HandleHolder holder;
    holder.handle = other.GetHandle();
    TargetRequest::SetEntityFrom(&request_, &character_, nullptr, &duration_, 2, &limits_);
    EXPECT_EQ(request_.kind, TargetKind::Idle) << "no holder";
    HandleHolder stale;
    stale.handle = other.GetHandle();
    // Changing the id makes the handle refer to an entity that no longer holds the slot, so it
    // must not resolve to the one living there now.
    ++stale.handle.id;  // an earlier holder of the slot
    TargetRequest::SetEntityFrom(&request_, &character_, &stale, &duration_, 2, &limits_);
    EXPECT_EQ(request_.kind, TargetKind::Idle) << "a stale handle";
    // A refused call must not claim its priority, or it would shut out later requests of a lower
    // one.
    EXPECT_EQ(request_.priority, 0);
    TargetRequest::SetEntityFrom(&request_, &character_, &holder, &duration_, 2, &limits_);
    EXPECT_EQ(request_.kind, TargetKind::Entity);
    EXPECT_EQ(request_.entity, other.GetHandle());

    WorldEntity object;
    object.engineKey = 0x2001;
    // Refused for its priority of 1 against 2, and the object is not noted either. Otherwise the
    // same object would count as already set in the next call.
    TargetRequest::SetReference(&request_, &character_, &object, &duration_, 1, &limits_, 0);
    EXPECT_EQ(request_.kind, TargetKind::Entity) << "below the current priority";
    EXPECT_EQ(request_.referenceId, 0u);
    TargetRequest::SetReference(&request_, &character_, &object, &duration_, 2, &limits_, 0);
    EXPECT_EQ(request_.kind, TargetKind::Reference);
    EXPECT_EQ(request_.expiry, clock_.now + duration_);
}

TEST_F(TargetRequestTest, DistanceIsMeasuredTrulyAndAPathTooShortGivesNothing) {
    Transform eye;
    character_.GetEyeTransform(&eye);
    const Vec4 ahead = eye.position + Vec4{0.0f, 0.0f, 10.0f, 0.0f};
    // The point is 10 units ahead, so limits half a unit to either side catch a distance that is
    // only roughly right.
    const TargetLimits justBeyond{10.5f, 0.0f, 45.0f};
    const TargetLimits justShort{9.5f, 0.0f, 45.0f};
    EXPECT_TRUE(TargetRequest::IsSatisfied(&request_, &character_, ahead, &justBeyond, 0));
    EXPECT_FALSE(TargetRequest::IsSatisfied(&request_, &character_, ahead, &justShort, 0));
    EXPECT_EQ(TargetRequest::GetSettings(&request_, &character_), nullptr) << "no controller slots";
}

TEST_F(TargetRequestTest, UsersHoldTheInterestSlotWhileAnyIsActive) {
    TargetSlots slots{};
    character_.targetSlots = &slots;
    TargetRequest::AddUser(&request_, &character_);
    // Two users share one slot: the first release leaves it in place, the second removes it, and
    // Find then answers -1.
    TargetRequest::AddUser(&request_, &character_);
    EXPECT_GE(TargetSlots::Find(&slots, TargetRequest::kInterestSlotKey), 0);
    TargetRequest::ReleaseUser(&request_, &character_);
    EXPECT_GE(TargetSlots::Find(&slots, TargetRequest::kInterestSlotKey), 0);
    TargetRequest::ReleaseUser(&request_, &character_);
    EXPECT_EQ(TargetSlots::Find(&slots, TargetRequest::kInterestSlotKey), -1);
    // The slots are a local of this test, while the character lives on until the fixture is
    // destroyed.
    character_.targetSlots = nullptr;
}

// A passenger beside the player's character in a carrier looks out ahead and to one side of its
// seat, the other side with the side coin set; anyone else looks at the player's focus point.
TEST_F(TargetRequestTest, APassengerBesideThePlayersCharacterLooksOutOfTheCarrier) {
    CharacterVariantB carrier;
    Character driver;
    driver.scriptId = 12;
    WorldEntity player;
    PlayerRecord record;
    record.focusPoints[0] = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
    // The id in the player's record matches the driver's script id, 12; this is what marks the
    // driver as the player's character.
    record.entityId = driver.scriptId;
    player.attachedState = &record;
    SetPlayerCharacter(&player);
    // The first slot holds the driver and the second the passenger. Which slot the character sits
    // in matters, as the cases below show.
    carrier.occupantSlots[0] = driver.GetHandle();
    carrier.occupantSlots[1] = character_.GetHandle();
    character_.hostHandle = carrier.GetHandle();
    character_.transform.position = {2.0f, 0.0f, 3.0f, 1.0f};
    TargetRequest::SetToDistinguishedCharacter(&request_, &character_, &duration_, 1, &limits_, 0);

    TargetOutput out;
    TargetRequest::Resolve(&request_, &out, &character_);
    ASSERT_EQ(out.status, TargetOutput::kValid);
    Transform eye;
    character_.GetEyeTransform(&eye);
    // Facing down the forward axis: ahead and turned toward one side, below eye height.
    EXPECT_GT(out.first.z, eye.position.z);
    EXPECT_NE(out.first.x, eye.position.x);
    EXPECT_LT(out.first.y, eye.position.y);
    EXPECT_EQ(out.second, out.first);
    const float oneSide = out.first.x - eye.position.x;
    EXPECT_GT(oneSide, 0.0f) << "without the coin it turns toward the first axis";
    // Set by hand so that both sides are tested without chance. The offset along x changes its
    // sign and keeps its size.
    request_.flags |= TargetRequest::kSideCoin;
    TargetRequest::Resolve(&request_, &out, &character_);
    EXPECT_FLOAT_EQ(out.first.x - eye.position.x, -oneSide) << "the coin turns it to the other side";

    struct Case {
        const char* what;
        int32_t seat;
        uint64_t playerId;
    };
    // The first case swaps the seats; the second gives the record id 13, which the driver's 12
    // does not match. Either is enough to fall back to the focus point.
    const Case others[] = {{"in the first seat", 0, 12}, {"beside someone other than the player", 1, 13}};
    for (const Case& c : others) {
        carrier.occupantSlots[0] = c.seat == 0 ? character_.GetHandle() : driver.GetHandle();
        carrier.occupantSlots[1] = c.seat == 0 ? driver.GetHandle() : character_.GetHandle();
        record.entityId = c.playerId;
        // The request is not set again between the cases: the seats are read each time it is
        // resolved.
        EXPECT_EQ(TargetRequest::Resolve(&request_, &out, &character_)->first, record.focusPoints[0])
            << c.what;
    }
    // The carrier is destroyed at the end of this test, before the character, so the character
    // must no longer name it as host.
    character_.hostHandle = EntityHandle{};
    player.attachedState = nullptr;
    SetPlayerCharacter(nullptr);
}

}  // namespace

TEST_F(TargetRequestTest, TheUpdateStoresTheTargetWhileItHoldsAndDropsItWhenLostOrRunOut) {
    struct Case {
        const char* name;
        float z;         // the point set, straight ahead
        GameTime after;  // time passed since it was set
        bool hold;
        bool kept;
    };
    // The limit is 10 units, so a point at 20 is lost unless it is held. Set at 1000 for 90 units,
    // the request has run out at 1090 exactly and not just after it.
    const Case cases[] = {
        {"in view", 5.0f, Units(10), false, true},
        {"beyond the limits", 20.0f, Units(10), false, false},
        {"held beyond the limits", 20.0f, Units(10), true, true},
        {"run out", 5.0f, Units(90), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        request_ = TargetRequest{};
        // Each case moves the clock on, so it goes back to 1000 to keep the expected expiry at
        // 1090.
        clock_.now = Units(1000);
        TargetRequest::SetPoint(&request_, &character_, Vec4{0.0f, 0.0f, c.z, 1.0f}, &duration_, 3, &limits_,
                                0);
        // Added after the setter, to the flags the setter has left.
        if (c.hold) request_.flags |= TargetRequest::kHold;
        clock_.now += c.after;
        TargetRequest::Update(&request_, &character_);
        // A dropped request falls back to idle, priority 0, no expiry and nothing stored, so the
        // next setter of any priority from 0 up can take it.
        EXPECT_EQ(request_.kind, c.kept ? TargetKind::LocalPoint : TargetKind::Idle);
        EXPECT_EQ(request_.priority, c.kept ? 3 : 0);
        EXPECT_EQ(request_.expiry, c.kept ? Units(1090) : kNeverTime);
        EXPECT_EQ(request_.storedStatus, c.kept ? TargetOutput::kValid : TargetOutput::kNothing);
        if (c.kept) {
            EXPECT_NEAR(request_.storedFirst.z, c.z, 1e-5f);
        }
    }
    // An idle request keeps what it stored.
    request_.storedStatus = TargetOutput::kNoPoint;
    request_.storedFirst = Vec4{7.0f, 0.0f, 0.0f, 1.0f};
    // The last case ran out, so the request is idle here. Update must not overwrite a point that
    // was stored from elsewhere.
    TargetRequest::Update(&request_, &character_);
    EXPECT_EQ(request_.storedStatus, TargetOutput::kNoPoint);
    EXPECT_EQ(request_.storedFirst.x, 7.0f);
}

namespace {

TEST_F(TargetRequestTest, APathAheadTellsListenersItsClassWithAnEmptyDetail) {
    TargetRequest::SetPathAhead(&request_, &character_, &duration_, 3, &limits_, 0);
    EXPECT_EQ(request_.kind, TargetKind::PathAhead);
    const std::vector<Posted>& posted = Pump();
    ASSERT_EQ(posted.size(), 1u);
    // A path has no entity or point to name, so the third argument is a plain key of 0 and not a
    // block; that is why three keys are recorded.
    EXPECT_EQ(posted[0].keys, (std::vector<uint64_t>{77, TargetRequest::kPathAheadClass, 0}));
}

}  // namespace
