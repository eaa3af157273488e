/*
 * Exercises a character's requests and its use of objects: slot pointers, the pooled active
 * request, orders to use an object now or later, and the searches for something usable nearby.
 * Object ids, interaction points, near notices and pooled records are shared state, so tests that
 * touch them reset them first. The objects are locals: a search finds them once they are
 * registered, and they are forgotten again before they go out of scope. Results are read from the
 * object's use record, the character's count of uses begun, and the captured log.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/core/interactive_entity.h"
#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/interaction/interaction.h"
#include "engine/tasks/task_controller_base.h"
#include "engine/world/entity_targets.h"
#include "engine/world/pooled_records.h"
#include "options/near_object_notices.h"
#include "tasks/move_to_task.h"
#include "tasks/task_controller.h"

namespace {

// Counts the captured lines containing "character ", so that other log output does not change the
// totals.
int32_t Warnings(const ScopedLogCapture& capture) {
    int32_t n = 0;
    for (const LogLine& line : capture.Lines())
        n += line.text.find("character ") != std::string::npos ? 1 : 0;
    return n;
}

TEST(CharacterRequests, TheTopSlotPointerIsTheFirstSetFromIndexTwoDown) {
    struct Case {
        uint64_t slots[3];
        uint64_t top;
    };
    // {5, 0, 7} gives 7 from index 2, while {5, 6, 0} passes over the empty index 2 and gives 6
    // from index 1. With no slot set the answer is null.
    for (const Case& k : {Case{{0, 0, 0}, 0}, Case{{5, 0, 0}, 5}, Case{{5, 0, 7}, 7}, Case{{5, 6, 0}, 6}}) {
        Character c;
        for (int32_t i = 0; i < 3; ++i) Character::SetSlotPointer(&c, i, k.slots[i]);
        EXPECT_EQ(reinterpret_cast<uint64_t>(c.GetTopSlotPointer()), k.top);
    }
}

TEST(CharacterRequests, ANewRequestReleasesTheLiveOneAndAStaleHandleOnlyClears) {
    PooledRecords::Reset();
    Character c;
    Character::StartRequest(&c, 0x77, 3);
    PooledRecord* first = Character::GetActiveRequest(&c);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value64, 0x77u);
    EXPECT_EQ(first->value32, 3u);
    Character::StartRequest(&c, 0x78, 4);
    // Two requests were made and one record is live, so the first was really released and its
    // handle not merely overwritten.
    EXPECT_EQ(PooledRecords::LiveCount(), 1) << "the first request's record went back to the pool";
    EXPECT_EQ(Character::GetActiveRequest(&c)->value64, 0x78u);

    // The record released elsewhere: the handle is stale, so nothing more is released.
    PooledRecord* other = PooledRecords::Create(0x1);
    PooledRecords::Release(Character::GetActiveRequest(&c));
    Character::ReleaseActiveRequest(&c);
    EXPECT_EQ(c.activeRequest.pool, nullptr);
    EXPECT_EQ(PooledRecords::LiveCount(), 1) << "the unrelated record stays";
    PooledRecords::Release(other);
}

// One object that takes users and has an id, and one character with nothing stored. A test that
// wants a refusal turns acceptsUsers off or brings an object without an id.
class UsedObjects : public ::testing::Test {
protected:
    void SetUp() override {
        ObjectId::Reset();
        object_.acceptsUsers = 1;
        ObjectId::Make(&object_);
    }
    void TearDown() override { ObjectId::Reset(); }

    Character c_;
    InteractiveEntity object_;
};

TEST_F(UsedObjects, ADelayedOrderIsStoredAndOneHeldStillIsWarnedOfOnce) {
    ScopedLogCapture capture;
    // An order holds the object, a delay, two arguments and the interrupt flag. With a delay of 5
    // it is only stored, with the flag as the third stored argument.
    Character::SetUsedObject(&c_, {&object_, 5, 1, 2, 1});
    EXPECT_EQ(c_.usedObject, object_.id);
    EXPECT_EQ(c_.usedObjectDelay, 5u);
    EXPECT_EQ(c_.usedObjectArgs[0], 1);
    EXPECT_EQ(c_.usedObjectArgs[1], 2);
    EXPECT_EQ(c_.usedObjectArgs[2], 1);
    EXPECT_EQ(Warnings(capture), 0);

    // A delay of 0 means at once. The warning is due to the first order, which is still waiting in
    // the character when this one arrives.
    Character::SetUsedObject(&c_, {&object_, 0, 3, 4, 0});
    EXPECT_EQ(Warnings(capture), 1);
    EXPECT_EQ(c_.usedObject, 0u) << "an order at once clears the stored one";
    // The count covers both orders, so the delayed one had begun no use.
    EXPECT_EQ(c_.usesBegun, 1u);
    EXPECT_EQ(object_.use.useArguments[0], 3) << "the use is begun with the order's own arguments";
    EXPECT_EQ(object_.use.useArguments[1], 4);
}

TEST_F(UsedObjects, ARefusedOrUnregisteredObjectIsWarnedOfAndChangesNothing) {
    // Each of the three orders below adds one warning: a refusing object, one without an id, and
    // null. The first has a delay, so the refusal has to be found before an order is stored.
    ScopedLogCapture capture;
    object_.acceptsUsers = 0;
    Character::SetUsedObject(&c_, {&object_, 5, 1, 2, 1});
    InteractiveEntity unknown;
    Character::SetUsedObject(&c_, {&unknown, 0, 0, 0, 0});
    Character::SetUsedObject(&c_, {nullptr, 0, 0, 0, 0});
    EXPECT_EQ(Warnings(capture), 3);
    EXPECT_EQ(c_.usedObject, 0u);
    EXPECT_EQ(c_.usesBegun, 0u);
}

TEST(CharacterRequests, MayUseAnObjectByItsKindThenByUseControlAndItsOwnTest) {
    // Gives the table a switch for use control and a settable current target, the two things about
    // the character that the use test asks through virtual calls.
    struct Controlled : Character {
        bool HasUseControl() const override { return control; }
        void* GetCurrentTarget() const override { return target; }
        bool control = true;
        void* target = nullptr;
    };
    Controlled c;
    c.physicsBody.extents = {0.5f, 1.0f, 0.5f, 0};
    InteractiveEntity seat;  // kind 0, reachable where the character stands
    seat.acceptsUsers = 1;
    seat.usePoint = {0, 0, 0, 1};
    InteractiveEntity free;
    free.kind = 9;
    InteractiveEntity door;
    door.kind = 1;
    struct Case {
        const char* name;
        const InteractiveEntity* object;
        uint8_t fullParts;
        uint8_t restricted;
        bool control;
        bool may;
    };
    // `fullParts` goes into the character's flags and `restricted` into its probe flags, where bit
    // 0x10 turns the restriction on. The fourth and fifth rows both lack use control, and only the
    // restricted one is refused.
    const Case cases[] = {
        {"a usable seat", &seat, 0, 0, true, true},
        {"not with the full spawn parts", &seat, 0x02, 0, true, false},
        {"restricted, with use control", &seat, 0, 0x10, true, true},
        {"restricted, without use control", &seat, 0, 0x10, false, false},
        {"use control only counts while restricted", &seat, 0, 0, false, true},
        {"kind 9 while unrestricted", &free, 0, 0, false, true},
        {"kind 9 restricted asks its own test", &free, 0, 0x10, true, false},
        {"no object", nullptr, 0, 0, true, false},
    };
    for (const Case& k : cases) {
        c.flags = k.fullParts;
        c.probeFlags = k.restricted;
        c.control = k.control;
        EXPECT_EQ(Character::MayUseInteractive(&c, k.object, nullptr), k.may) << k.name;
    }
    // With both flag words at 0, the current target is the one thing that changes between the two
    // calls below.
    c.flags = 0;
    c.probeFlags = 0;
    c.target = &door;
    EXPECT_FALSE(Character::MayUseInteractive(&c, &door, nullptr)) << "its current target";
    c.target = &seat;
    EXPECT_TRUE(Character::MayUseInteractive(&c, &seat, nullptr)) << "only a kind-1 target is refused";
}

TEST(CharacterRequests, TheNearestAcceptingObjectOfTheKindIsUsed) {
    ObjectId::Reset();
    Character c;
    c.transform.position = {0, 0, 0, 1};
    InteractiveEntity near;
    InteractiveEntity nearer;
    InteractiveEntity otherKind;
    InteractiveEntity beyond;
    // The objects are registered before their positions and the odd kind are set, so the search
    // has to read both when it runs and not when an object is filed.
    for (InteractiveEntity* object : {&near, &nearer, &otherKind, &beyond}) {
        object->kind = 2;
        object->acceptsUsers = 1;
        InteractiveEntity::Register(object);
    }
    near.position = {2, 0, 0, 1};
    nearer.position = {0, 0, 1, 1};
    // The closest of all, at 0.5, but it becomes kind 3. If the kind were not checked it would
    // beat `nearer`, which stands 1 away.
    otherKind.position = {0.5f, 0, 0, 1};
    otherKind.kind = 3;
    beyond.position = {3.5f, 0, 0, 1};
    EXPECT_TRUE(Character::UseNearbyObjectOfKind(&c, 2, 0.2f));
    EXPECT_EQ(nearer.use.usesBegun, 1);
    EXPECT_EQ(nearer.use.user, &c);
    EXPECT_FLOAT_EQ(nearer.use.useBlendTime, 0.2f);
    EXPECT_EQ(near.use.usesBegun + otherKind.use.usesBegun, 0);
    EXPECT_EQ(c.usesBegun, 1u);
    // `near`, at 2, would still accept. The search settles on the nearest object first and asks it
    // afterwards, so one refusal ends the call.
    nearer.acceptsUsers = 0;
    EXPECT_FALSE(Character::UseNearbyObjectOfKind(&c, 2, 0.2f)) << "the nearest refuses: none is used";
    EXPECT_EQ(near.use.usesBegun, 0);
    // From x 7.5 the closest kind-2 object is `beyond`, 4 away, so there is no candidate to ask.
    c.transform.position = {7.5f, 0, 0, 1};
    EXPECT_FALSE(Character::UseNearbyObjectOfKind(&c, 2, 0.2f)) << "none within the search radius";
    EXPECT_FALSE(Character::UseNearbyObjectOfKind(&c, 0x102, 0.2f)) << "no kind that wide";
    for (InteractiveEntity* object : {&near, &nearer, &otherKind, &beyond}) InteractiveEntity::Forget(object);
    ObjectId::Reset();
}

TEST(CharacterRequests, TheNearestPointIsUsedThroughItsOwnerElseTheNearestPlainObject) {
    ObjectId::Reset();
    InteractionPoints::Reset();
    Character c;
    c.transform.position = {0, 0, 0, 1};
    EXPECT_FALSE(Character::UseNearestInteractionPoint(&c, 0.0f, 0)) << "no point, no object";

    InteractiveEntity plain;  // kind 0, the fallback
    plain.acceptsUsers = 1;
    plain.position = {1, 0, 0, 1};
    InteractiveEntity owner;
    owner.kind = 4;
    owner.acceptsUsers = 1;
    // About 12.7 from the character, out of reach of a search by distance. Only its points can
    // lead to its being used.
    owner.position = {9, 0, 9, 1};
    InteractiveEntity::Register(&plain);
    const uint32_t ownerId = InteractiveEntity::Register(&owner);
    EXPECT_TRUE(Character::UseNearestInteractionPoint(&c, 0.0f, 0));
    EXPECT_EQ(plain.use.usesBegun, 1) << "no point: the nearest plain object";

    // Point 31, at 2.5, is placed before point 30, at 2.0, so point 30 can win only by distance
    // and not by order. Point 29, at 3.5, lies past the radius of 3.
    Transform at{};
    at.position = {0, 0, 2.5f, 1};
    InteractionPoints::PlaceOnObject(31, at, 6, ownerId);
    at.position = {0, 0, 2.0f, 1};
    InteractionPoints::PlaceOnObject(30, at, 6, ownerId);
    at.position = {0, 0, 3.5f, 1};
    InteractionPoints::PlaceOnObject(29, at, 6, ownerId);  // beyond the search radius
    EXPECT_TRUE(Character::UseNearestInteractionPoint(&c, 0.5f, 2));
    EXPECT_EQ(owner.use.usesBegun, 1) << "the point's owner is used";
    EXPECT_FLOAT_EQ(owner.use.useBlendTime, 0.5f);
    EXPECT_EQ(owner.use.usePointFlag, 2) << "a point's use carries the point flag";
    // Still the one use from the call before. The plain object is nearer than the point, 1 against
    // 2, yet a point in reach goes first.
    EXPECT_EQ(plain.use.usesBegun, 1);
    EXPECT_EQ(c.interaction.pointId, 30);
    EXPECT_EQ(c.interaction.weight, 1.0f);
    owner.acceptsUsers = 0;
    EXPECT_FALSE(Character::UseNearestInteractionPoint(&c, 0.0f, 0)) << "the owner refuses";
    EXPECT_EQ(plain.use.usesBegun, 1) << "a refused point does not fall back";
    // From z 10 the closest point is 6.5 away and the plain object about 10, so the search for a
    // point and the fallback both come up empty.
    c.transform.position = {0, 0, 10, 1};
    owner.acceptsUsers = 1;
    EXPECT_FALSE(Character::UseNearestInteractionPoint(&c, 0.0f, 0)) << "every point beyond 3";
    InteractiveEntity::Forget(&plain);
    InteractiveEntity::Forget(&owner);
    InteractionPoints::Reset();
    ObjectId::Reset();
}

TEST(CharacterRequests, TheNearbyScanTellsObjectsOfKindsZeroAndTwoWithinItsRadius) {
    ObjectId::Reset();
    NearObjectNotices::Reset();
    Character c;
    c.transform.position = {1, 0, 1, 1};
    InteractiveEntity plain, shared, other, far;
    shared.kind = 2;
    other.kind = 1;
    // Just 0.1 outside the character's own notify radius, while the others stand 1 away. It keeps
    // the default kind, as `plain` does, so distance alone leaves it out.
    far.position = {1, 0, 1 + c.GetNotifyRadius() + 0.1f, 1};
    plain.position = shared.position = other.position = {1, 0, 2, 1};
    for (InteractiveEntity* object : {&plain, &shared, &other, &far}) InteractiveEntity::Register(object);
    Character::NotifyNearbyObjects(&c);
    EXPECT_EQ(plain.nearNotices, 1u);
    EXPECT_EQ(plain.lastNear, c.GetHandle());
    EXPECT_EQ(NearObjectNotices::GetCount(&shared), 1u);
    EXPECT_EQ(NearObjectNotices::GetLast(&shared), c.GetHandle());
    EXPECT_EQ(shared.nearNotices, 0u) << "kind 2 is told through the options side";
    EXPECT_EQ(other.nearNotices + NearObjectNotices::GetCount(&other), 0u) << "kind 1 is skipped";
    EXPECT_EQ(far.nearNotices, 0u);
    // The scan also stores where it was made.
    EXPECT_EQ(c.nearbyScanPosition, c.transform.position);
    for (InteractiveEntity* object : {&plain, &shared, &other, &far}) InteractiveEntity::Forget(object);
    NearObjectNotices::Reset();
    ObjectId::Reset();
}

TEST(CharacterRequests, AStartedRequestTellsTheCharacterFirst) {
    // Keeps what the hook was given, to be compared with the request's own value and kind.
    struct Told : Character {
        void OnStartRequest(uint64_t value, int32_t kind) override {
            toldValue = value;
            toldKind = kind;
        }
        uint64_t toldValue = 0;
        int32_t toldKind = 0;
    };
    PooledRecords::Reset();
    Told c;
    Character::StartRequest(&c, 0x91, 6);
    EXPECT_EQ(c.toldValue, 0x91u);
    EXPECT_EQ(c.toldKind, 6);
    // Empties the handle before the pool is filled, so the null pool checked below can come only
    // from the start that failed.
    Character::ReleaseActiveRequest(&c);
    // With the pool full no record is made: the handle stays empty.
    while (PooledRecords::Create(0x1) != nullptr) {
    }
    Character::StartRequest(&c, 0x92, 7);
    EXPECT_EQ(c.activeRequest.pool, nullptr);
    EXPECT_EQ(Character::GetActiveRequest(&c), nullptr);
    // Takes back the records made by the filling loop, which kept no pointer to them.
    PooledRecords::Reset();
}

TEST_F(UsedObjects, AnOrderAtOnceClearsTheStoredBytesAndInterruptsOnlyWhenAsked) {
    // Leaves the pushed task as the only one in the controller, so a null current state later on
    // means that it was interrupted.
    auto pushTask = [&] {
        MoveToTaskParams params;
        MoveToTaskParams::Init(&params);
        TaskControllerBase::Clear(c_.taskController);
        return TaskControllerBase::Push(c_.taskController, 1, MoveToTaskParams::kTypeId, &params,
                                        sizeof(params));
    };
    Character::SetUsedObject(&c_, {&object_, 5, 1, 2, 1});
    EXPECT_EQ(c_.GetTopSlotPointer(), nullptr) << "a stored order is no slot pointer";
    ASSERT_TRUE(pushTask());
    Character::SetUsedObject(&c_, {&object_, 0, 0, 0, 0});
    // These held 1, 2 and 1 from the delayed order.
    EXPECT_EQ(c_.usedObjectArgs[0], 0);
    EXPECT_EQ(c_.usedObjectArgs[1], 0);
    EXPECT_EQ(c_.usedObjectArgs[2], 0);
    EXPECT_NE(TaskControllerBase::GetCurrentState(c_.taskController), nullptr) << "no interrupt asked";
    // The same order with the last field set. The task pushed above is still current, so that
    // field alone decides whether it is dropped.
    Character::SetUsedObject(&c_, {&object_, 0, 0, 0, 1});
    EXPECT_EQ(TaskControllerBase::GetCurrentState(c_.taskController), nullptr) << "interrupted";
    // The two orders at once each began a use; the delayed one did not.
    EXPECT_EQ(c_.usesBegun, 2u);
    TaskControllerBase::Clear(c_.taskController);
}

TEST_F(UsedObjects, AnUnregisteredObjectIsNamedInItsWarning) {
    ScopedLogCapture capture;
    InteractiveEntity unknown;
    unknown.displayName = "crate 7";
    Character::SetUsedObject(&c_, {&unknown, 0, 0, 0, 0});
    // Looks at the whole capture and not just lines counted by Warnings, so the order may log
    // nothing besides this one line.
    ASSERT_EQ(capture.Lines().size(), 1u);
    EXPECT_NE(capture.Lines()[0].text.find("crate 7"), std::string::npos) << capture.Lines()[0].text;
}

}  // namespace
