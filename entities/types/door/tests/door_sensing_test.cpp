// What a door senses: one planned path and two movers around a door at the origin whose leaf
// hangs along +z from the hinge, up to its height, with its plane's normal along +x.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "engine/actors/secondary_actor.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/time.h"
#include "engine/navigation/link_object.h"
#include "engine/render/debug_draw.h"
#include "engine/world/entity_targets.h"
#include "entities/events/event_message.h"
#include "entities/types/door/door_hooks.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

// The planned paths and movers the door's questions find.
struct Traffic {
    // Entities are known by address. One that is missing here has no path, one missing from movers
    // is no mover, and a mover missing from velocities stands still.
    std::map<const WorldEntity*, std::vector<Vec4>> paths;
    std::map<const WorldEntity*, Vec4> movers;
    std::map<const WorldEntity*, Vec4> velocities;
};
// The door hooks are plain function pointers and carry no state of their own, so they reach the
// running test's traffic through this pointer. It must be set whenever they can be called.
Traffic* g_traffic = nullptr;

// Writes at most capacity points and returns how many it wrote, which is 0 for an entity without a
// planned path.
int32_t ReadPath(const WorldEntity* entity, Vec4* out, int32_t capacity) {
    const auto found = g_traffic->paths.find(entity);
    if (found == g_traffic->paths.end()) return 0;
    int32_t n = 0;
    for (const Vec4& p : found->second)
        if (n < capacity) out[n++] = p;
    return n;
}

// Returns false and leaves the outputs untouched for an entity that is no mover. Otherwise the
// mover faces the identity way, with a zero offset.
bool ReadMover(const WorldEntity* entity, Transform* at, Vec4* velocity, Vec4* offset) {
    const auto found = g_traffic->movers.find(entity);
    if (found == g_traffic->movers.end()) return false;
    Transform::InitIdentity(at);
    at->position = found->second;
    const auto moving = g_traffic->velocities.find(entity);
    *velocity = moving != g_traffic->velocities.end() ? moving->second : Vec4{};
    *offset = Vec4{};
    return true;
}

// The overflow entity an over-full door spawns.
class OverflowEntity : public PropEntity {
public:
    static ClassDescriptor descriptor;
    OverflowEntity() {
        typeRecord = ClassRecord<OverflowEntity>();
        ++made;
    }
    // The count runs on for the whole program, so a test must compare it with the value it had
    // before.
    static inline int32_t made = 0;
};
ClassDescriptor OverflowEntity::descriptor{};
// The registration runs as this constant is initialised, so spawning the door's overflow type by
// its name creates the class above and can be counted.
const bool kOverflowRegistered = RegisterClass<OverflowEntity>(
    SwingDoorEntity::kOverflowType, kPropEntityType, 0x10000, ClassFactoryOf<OverflowEntity>);

// Sets one door at the origin and replaces the door's questions about paths and movers with
// answers from traffic_. The hooks and the path check list are shared, so copies are kept and
// written back in TearDown.
class DoorSensingTest : public DoorTest {
protected:
    void SetUp() override {
        DoorTest::SetUp();
        saved_ = GetDoorHooks();
        // The traffic and both stubs are in place before the door is spawned, so nothing the door
        // asks from then on reaches the real hooks.
        g_traffic = &traffic_;
        GetDoorHooks().readPath = &ReadPath;
        GetDoorHooks().readMover = &ReadMover;
        door_ = Spawn();
        ASSERT_NE(door_, nullptr);
        door_->pendingCounter = 0;
        checks_ = GetPathCheckList();
        DebugDraw::Clear();
    }
    void TearDown() override {
        GetPathCheckList() = checks_;
        // The hooks go back before g_traffic is cleared, because the stubs follow that pointer
        // without testing it.
        GetDoorHooks() = saved_;
        g_traffic = nullptr;
        DebugDraw::Clear();
        DoorTest::TearDown();
    }
    // The character whose path the doors check.
    void CheckPathOf(const WorldEntity* entity, std::vector<Vec4> points) {
        // Adds to the list without checking for room, so a test that calls this repeatedly sets
        // the count back to 0 first. The list keeps a handle and the map an address, so the entity
        // must live through the pass.
        PathCheckList& list = GetPathCheckList();
        list.entries[list.count++] = entity->GetHandle();
        traffic_.paths[entity] = std::move(points);
    }

    DoorHooks saved_;
    PathCheckList checks_;
    Traffic traffic_;
    SwingDoorEntity* door_ = nullptr;
};

TEST_F(DoorSensingTest, APathThroughTheLeafSetsTheCrossingAndOneBesideItNothing) {
    struct Case {
        const char* what;
        std::vector<Vec4> path;
        uint32_t bytes;
    };
    // The leaf lies in the plane x = 0 and reaches from z = 0 to z = 1. The second path meets that
    // plane at z = 1.5, past the leaf's edge, and the third stops at x = -0.5. The last one stays
    // at x = -1 on its first segment and crosses at z = 0.5 on its second.
    const Case cases[] = {
        {"through the leaf", {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}}, kSensingPathCrosses},
        {"through the plane beside the leaf",
         {{-1, 1, 0.5f, 1}, {-0.5f, 1, 1.5f, 1}, {1, 1, 1.5f, 1}},
         kSensingReset},
        {"ending before the plane", {{-2, 1, 0.5f, 1}, {-0.5f, 1, 0.5f, 1}}, kSensingReset},
        {"along the plane", {{0, 1, 0.2f, 1}, {0, 1, 0.8f, 1}}, kSensingReset},
        {"a bend that crosses on its second segment",
         {{-1, 1, 3, 1}, {-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}},
         kSensingPathCrosses},
    };
    for (const Case& c : cases) {
        GetPathCheckList().count = 0;
        BodyDriveEntity walker;
        CheckPathOf(&walker, c.path);
        door_->SensingPass();
        // The second case expects the reset value right after a case that set the crossing, so
        // each pass must begin by resetting its bytes.
        EXPECT_EQ(door_->SensingBytes(), c.bytes) << c.what;
    }
}

TEST_F(DoorSensingTest, TheFirstCrossingEndsThePassBeforeTheMovers) {
    BodyDriveEntity walker;
    BodyDriveEntity mover;
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    traffic_.movers[&mover] = Vec4{0.5f, 0, 0.5f, 1};  // in the approach box: would clear the approach
    CheckPathOf(&walker, {{-1, 1, 0.5f, 1}, {1, 1, 0.5f, 1}});
    door_->SensingPass();
    // The whole set of bytes is compared. Had the movers been looked at too, the one near the leaf
    // would have changed the others.
    EXPECT_EQ(door_->SensingBytes(), kSensingPathCrosses);

    // Without the path, the mover near the leaf is found by the automatic door's walk.
    GetPathCheckList().count = 0;
    door_->SensingPass();
    EXPECT_EQ(door_->someoneNear, 1);
    EXPECT_EQ(door_->approachClear, 0);
    EXPECT_EQ(door_->pathCrossing, 0);
}

TEST_F(DoorSensingTest, OnlyAnAutomaticDoorWatchesMoversAndAFarOneLeavesItClear) {
    BodyDriveEntity near;
    BodyDriveEntity far;
    // The near entity is alive from the start but becomes a mover only when it is entered further
    // down, so the first two passes know the far one alone.
    traffic_.movers[&far] = Vec4{20, 0, 0, 1};
    door_->SensingPass();
    EXPECT_EQ(door_->SensingBytes(), kSensingReset);
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    door_->SensingPass();
    EXPECT_EQ(door_->SensingBytes(), kSensingReset) << "the far mover is neither near nor approaching";
    traffic_.movers[&near] = Vec4{0.5f, 0, 0.5f, 1};
    // The complement is computed as an int, so it is narrowed back to the width of the flags.
    door_->flags &= static_cast<uint8_t>(~SwingDoorEntity::kAutomaticFlag);
    door_->SensingPass();
    EXPECT_EQ(door_->SensingBytes(), kSensingReset) << "a door that is not automatic ignores movers";
}

TEST_F(DoorSensingTest, WithTheDebugSettingOffNothingIsDrawn) {
    BodyDriveEntity walker;
    // The path meets the plane twice: at z = 3 beside the leaf, then at z = 0.5 through it. These
    // are the two hits that are drawn as spheres, and the second one ends the walk.
    CheckPathOf(&walker, {{-1, 1, 3, 1}, {1, 1, 3, 1}, {1, 1, 0.5f, 1}, {-1, 1, 0.5f, 1}});
    door_->SensingPass();
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
    EXPECT_EQ(DebugDraw::SphereCount(), 0u);
    GetDoorSettings().debugDraw = 1;
    door_->SensingPass();
    // The leaf in both windings (four triangles of three edges), the path up to its crossing.
    EXPECT_GE(DebugDraw::LineCount(), 12u + 2u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, 0xff0000ffu);
    EXPECT_EQ(DebugDraw::SphereCount(), 2u) << "the two hits of the plane";
}

TEST_F(DoorSensingTest, AnEntityNotifiedExactly300SecondsAfterTheLastUseGetsNoMessage) {
    EntityClock clock{};
    BodyDriveEntity bystander;
    bystander.clock = &clock;
    bystander.team = 3;
    bystander.transform.position = Vec4{0.5f, 0, -0.5f, 1};  // behind the leaf's swing, within reach
    door_->team = 4;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    // With the last use at 0, the clock's value is the time that has passed.
    door_->lastUseTime = 0;
    struct Case {
        int64_t now;
        bool notified;
    };
    // Times count seconds in their upper 32 bits: 0x12c is 300, so 0x12c00000000 is 300 seconds
    // exactly. At that value no message comes, while one step less still brings it.
    for (const Case& c : {Case{0x12c00000000, false}, Case{0x12c00000000 - 1, true}, Case{0, true}}) {
        // The source stays on the entity between cases, so it is cleared to keep an earlier
        // message from passing for a new one.
        bystander.lastEventSource.Clear();
        clock.now = c.now;
        door_->NotifySwingPath();
        EXPECT_EQ(bystander.lastEventSource == door_->GetHandle(), c.notified) << c.now;
    }
    // A bystander without a clock of its own lives by the engine's.
    EntityClock* engineClock = GetEntityClock();
    // The engine's clock is shared, so its time is kept and put back after this check.
    const GameTime engineNow = engineClock->now;
    bystander.clock = nullptr;
    engineClock->now = 0x12c00000000;
    bystander.lastEventSource.Clear();
    door_->NotifySwingPath();
    EXPECT_FALSE(bystander.lastEventSource.IsSet());
    engineClock->now = engineNow;
    // The last case left this clock at 0, a time at which the bystander was told. The silence that
    // follows therefore comes from the teams no longer being hostile.
    bystander.clock = &clock;
    // Not hostile: nothing.
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
    bystander.lastEventSource.Clear();
    door_->NotifySwingPath();
    EXPECT_FALSE(bystander.lastEventSource.IsSet());
}

TEST_F(DoorSensingTest, TheFourthAttachedObjectSpawnsExactlyOneOverflowEntity) {
    RegistryObject objects[6];
    for (RegistryObject& object : objects) ASSERT_TRUE(ObjectRegistry::Add(&object));
    const int32_t before = OverflowEntity::made;
    // Six objects are offered. Three are held, the fourth spawns the overflow entity, and the
    // fifth and sixth must not spawn another.
    for (RegistryObject& object : objects) door_->AttachObject(&object);
    EXPECT_EQ(OverflowEntity::made - before, 1);
    EXPECT_EQ(door_->attachedCount, 3u);
}

}  // namespace

namespace {

// An entity whose current target is the object it is handed.
class Targeting : public BodyDriveEntity {
public:
    // Lets a test choose what the entity is heading for, as a bare address. Null stands for no
    // target.
    void* GetCurrentTarget() const override { return target; }
    void* target = nullptr;
};

// Walks GetUserSide through its rules in turn: no user, closed, open, the alternative mode and
// tracking. It returns the side and, outside the alternative mode, also stores it in userSide.
TEST_F(DoorSensingTest, TheUserSideIsTakenInTheHingeBonesFrameOrInTheAlternativeModeTheDoors) {
    // The hinge bone faces the other way: its frame's z runs against the door's.
    const uint64_t bones[1] = {SwingDoorEntity::kHingeName};
    Transform bone;
    // This is a half turn about y, so the user's z of 0.5 becomes -0.5 in the bone's frame. The
    // two frames then give opposite answers, which shows which of them was used.
    bone.rotation = Quat{0.0f, 1.0f, 0.0f, 0.0f};
    Skeleton skeleton{1, bones, &bone};
    PoseComponent pose{&skeleton};
    Entity::SetPoseComponent(door_, &pose);
    door_->hingeBone = 0;
    BodyDriveEntity user;
    user.transform.position = Vec4{0.5f, 0.0f, 0.5f, 1.0f};
    EXPECT_FALSE(door_->GetUserSide()) << "no user yet";
    door_->user = user.GetHandle();
    EXPECT_TRUE(door_->GetUserSide()) << "closed: the bone's z decides";
    EXPECT_EQ(door_->userSide, 1);
    // Open, the side the user stands on in the door's frame decides, except close to the leaf
    // on the bone's other side.
    struct Open {
        float angle;
        float z;
        bool side;
    };
    // In these four cases the side goes with the sign of the angle whatever the z is: true at 0.5
    // for z = 0.5 and z = -3, false at -0.5 for z = -0.5 and z = 3.
    for (const Open& c : {Open{0.5f, 0.5f, true}, Open{-0.5f, -0.5f, false}, Open{0.5f, -3.0f, true},
                          Open{-0.5f, 3.0f, false}}) {
        door_->angle = c.angle;
        user.transform.position = Vec4{0.5f, 0.0f, c.z, 1.0f};
        EXPECT_EQ(door_->GetUserSide(), c.side) << c.angle << " " << c.z;
        EXPECT_EQ(door_->userSide, c.side ? 1 : 0) << c.angle << " " << c.z;
    }
    door_->angle = 0.0f;
    user.transform.position = Vec4{0.5f, 0.0f, 0.5f, 1.0f};
    EXPECT_TRUE(door_->GetUserSide());
    GetDoorSettings().alternativeMode = 1;
    EXPECT_FALSE(door_->GetUserSide()) << "the alternative rule reads the door's own frame";
    EXPECT_EQ(door_->userSide, 1) << "and leaves the side byte";
    GetDoorSettings().alternativeMode = 0;
    door_->sideTracking = 1;
    // The stored side is set against what the bone's frame would give at this position, so a fresh
    // calculation would return true.
    door_->userSide = 0;
    EXPECT_FALSE(door_->GetUserSide()) << "tracking keeps the side it has";
    // The pose and its skeleton are locals of this test, while the door lives on into TearDown, so
    // the door must let go of them here.
    Entity::SetPoseComponent(door_, nullptr);
}

// For such an actor the side may come from a recorded crossing, from its motion or from where it
// stands. The steps change one of these at a time, so the inputs left over from earlier steps
// matter.
TEST_F(DoorSensingTest, ASecondaryActorsSideFollowsItsCrossingAndItsTraversal) {
    SecondaryActor actor;
    actor.transform.position = Vec4{0.5f, 0.0f, -0.5f, 1.0f};  // on the negative side
    door_->user = actor.GetHandle();
    const Vec4 across{1.0f, 0.0f, 0.0f, 0.0f};  // along the door plane's normal
    // Tracking: an open door takes the side from the crossing's direction.
    door_->sideTracking = 1;
    door_->angle = 0.5f;
    actor.crossingCount = 1;
    actor.crossingDirection = across;
    door_->userSide = 1;
    EXPECT_FALSE(door_->GetUserSide()) << "crossed along the normal of a door open positive";
    actor.crossingDirection = across * -1.0f;
    EXPECT_TRUE(door_->GetUserSide());
    // The angle changes sign while the crossing stays reversed, and the answer remains true. The
    // sign of the angle therefore does not turn the result round.
    door_->angle = -0.5f;
    EXPECT_TRUE(door_->GetUserSide()) << "the normal turns with the angle: the crossing decides";
    actor.crossingDirection = across;
    EXPECT_FALSE(door_->GetUserSide());
    actor.crossingCount = 0;
    // The direction left in the actor would give false, so true shows that it is not read once the
    // count is 0. The closed door after it is told apart in the same way.
    door_->userSide = 1;
    EXPECT_TRUE(door_->GetUserSide()) << "no crossing: the side stays";
    actor.crossingCount = 1;
    door_->angle = 0.0f;
    EXPECT_TRUE(door_->GetUserSide()) << "a closed door: the side stays";
    // Untracked: one traversing an open door goes by its motion.
    door_->sideTracking = 0;
    door_->angle = 0.5f;
    actor.traversal.active = 1;
    // The recorded crossing still points along the normal, which meant false while tracking. True
    // here therefore does not come from it.
    actor.motion = across * -1.0f;
    EXPECT_TRUE(door_->GetUserSide());
    actor.motion = across;
    EXPECT_FALSE(door_->GetUserSide());
    door_->angle = 0.0f;
    actor.motion = Vec4{};
    EXPECT_TRUE(door_->GetUserSide()) << "closed: where it stands decides";
    door_->user.Clear();
}

TEST_F(DoorSensingTest, TheUserTestAsksWhetherTheLinksUserIsHeadingThroughIt) {
    // The hook takes a function pointer, so the lambda cannot capture. A static local can be used
    // without capturing and lets the test change which entity counts as a character.
    static WorldEntity* s_character = nullptr;
    GetDoorHooks().castCharacter = [](WorldEntity* e) -> WorldEntity* {
        return e == s_character ? e : nullptr;
    };
    LinkObject link;
    door_->navigationLink = ObjectId::Make(&link);
    Targeting user;
    s_character = &user;
    link.user = user.GetHandle();
    EXPECT_FALSE(door_->UserTest()) << "a door moved by its animation is not in use by itself";
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    // The door is automatic and the link has a user, but that user has no target yet.
    EXPECT_FALSE(door_->UserTest());
    LinkObject elsewhere;
    LinkObject reverse;
    link.reverse = &reverse;
    user.target = &elsewhere;
    EXPECT_FALSE(door_->UserTest()) << "heading for another link";
    user.target = &reverse;
    EXPECT_TRUE(door_->UserTest()) << "heading through it the other way";
    user.target = &link;
    EXPECT_TRUE(door_->UserTest());
    // The target is still the link itself, so the failed cast is the one thing that changes the
    // answer.
    s_character = nullptr;
    EXPECT_FALSE(door_->UserTest()) << "only a character counts";
    // The door's id refers to a link that is a local of this test, so the link is withdrawn before
    // it goes out of scope.
    ObjectId::Forget(&link);
}

TEST_F(DoorSensingTest, OnlyEntitiesWithinTheNotifyRadiusAndInFrontOfTheSwingAreTold) {
    EntityClock clock{};
    door_->team = 4;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    door_->lastUseTime = 0;
    struct Case {
        Vec4 position;
        bool notified;
    };
    // The second stands about 2.83 from the hinge, out of reach. The fourth is about 0.71 from it,
    // the same as the first, so its side of the leaf is what keeps it from being told.
    const Case cases[] = {{{0.5f, 0, -0.5f, 1}, true},
                          {{2.0f, 0, -2.0f, 1}, false},
                          {{-1.0f, 0, -0.5f, 1}, false},
                          {{0.5f, 0, 0.5f, 1}, false}};
    for (const Case& c : cases) {
        // A new bystander for each case starts with no event source, so nothing has to be cleared
        // between cases.
        BodyDriveEntity bystander;
        bystander.clock = &clock;
        bystander.team = 3;
        bystander.transform.position = c.position;
        door_->NotifySwingPath();
        EXPECT_EQ(bystander.lastEventSource == door_->GetHandle(), c.notified)
            << c.position.x << "," << c.position.z;
    }
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
}

}  // namespace

namespace {

TEST_F(DoorSensingTest, TheDebugLeafIsItsFourCornersInBothWindings) {
    GetDoorSettings().debugDraw = 1;
    door_->SensingPass();
    ASSERT_GE(DebugDraw::LineCount(), 12u);
    // Each corner is the end of one edge or more in each pair of windings.
    for (int32_t corner = 0; corner < 4; ++corner) {
        // The leaf is split along the diagonal between corners 0 and 2. A triangle has two edges
        // at each of its corners, so a corner on the diagonal counts 2 edges * 2 triangles * 2
        // windings = 8 and the others 4. Together that is 24, the two ends of 12 lines.
        int32_t touching = 0;
        for (size_t i = 0; i < 12; ++i) {
            const DebugLine line = DebugDraw::LineAt(i);
            touching += line.from == door_->corners[corner] || line.to == door_->corners[corner] ? 1 : 0;
        }
        // Corners 1 and 3 lie on both triangles, 2 and 4 on one, each drawn twice.
        EXPECT_EQ(touching, corner % 2 == 0 ? 8 : 4) << corner;
    }
}

TEST_F(DoorSensingTest, AMoverWithinReachThatNeitherEntersNorClosesInLeavesTheWayClear) {
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    BodyDriveEntity idle;
    // No velocity is entered, so the stub reports zero. At x = 2 the mover is also outside the
    // approach zone, which ends at 1.5.
    traffic_.movers[&idle] = Vec4{2.0f, 0, 0.5f, 1};  // two metres in front, standing still
    door_->SensingPass();
    EXPECT_EQ(door_->approachClear, 1);
}

}  // namespace

namespace {

TEST_F(DoorSensingTest, AMoverThatWillCrossThePlaneOrCloseInFastBlocksTheApproach) {
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    // Dividing by the frame time fixes the distance covered in one frame, whatever the frame rate.
    // The first mover goes from z = 0.9 to -0.1, the second from x = 2 to 1.5.
    const float dt = GetFrameDeltaTime();
    struct Case {
        const char* what;
        Vec4 at;
        Vec4 velocity;
    };
    const Case cases[] = {
        {"crossing the plane beside the box", {1.0f, 0, 0.9f, 1}, {0, 0, -1.0f / dt, 0}},
        {"closing in fast from the front", {2.0f, 0, 0.5f, 1}, {-0.5f / dt, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        BodyDriveEntity mover;
        traffic_.movers[&mover] = c.at;
        traffic_.velocities[&mover] = c.velocity;
        door_->SensingPass();
        EXPECT_EQ(door_->approachClear, 0) << c.what;
        // The maps are keyed by address and this mover ends with the iteration, so its entries are
        // taken out before another entity can stand at the same address.
        traffic_.movers.erase(&mover);
        traffic_.velocities.erase(&mover);
    }
}

TEST_F(DoorSensingTest, ASegmentBesideThePlaneIsDrawnInThePathColour) {
    GetDoorSettings().debugDraw = 1;
    BodyDriveEntity walker;
    // The path ends 0.04 short of the plane, so its one segment is drawn without any crossing.
    CheckPathOf(&walker, {{-0.5f, 1, 0.5f, 1}, {-0.04f, 1, 0.5f, 1}});
    door_->SensingPass();
    bool drawn = false;
    // The first 12 lines are the leaf's own edges, so the search for the path begins after them.
    for (size_t i = 12; i < DebugDraw::LineCount(); ++i)
        drawn = drawn || DebugDraw::LineAt(i).colour == 0xff00ffffu;
    EXPECT_TRUE(drawn);
}

// An entity that keeps the event record it is sent.
class Struck : public BodyDriveEntity {
public:
    // A message without an event record is not counted. The base class still receives each
    // message, so the entity otherwise behaves like its parent.
    void HandleMessage(NamedMessage* message) override {
        if (const EventMessage* record = GetFirstListItem(message)) {
            ++count;
            point = record->hit.points[0].position;
            direction = record->hit.points[0].direction;
        }
        BodyDriveEntity::HandleMessage(message);
    }
    int32_t count = 0;
    Vec4 point;
    Vec4 direction;
};

TEST_F(DoorSensingTest, TheSwingTellsAtTheContactPointAndSparesItsBoundUser) {
    EntityClock clock{};
    door_->team = 4;
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, true);
    door_->lastUseTime = 0;
    Struck struck;
    struck.clock = &clock;
    struck.team = 3;
    struck.transform.position = Vec4{0.5f, 0, -0.5f, 1};
    door_->NotifySwingPath();
    ASSERT_EQ(struck.count, 1);
    // Halfway up and along the closed leaf.
    EXPECT_NEAR(struck.point.y, 1.05f, 1e-5f);
    // The contact point lies at half of the leaf's height of 2.1 and half of its length of 1.
    EXPECT_NEAR(struck.point.z, 0.5f, 1e-5f);
    EXPECT_EQ(struck.direction.x, -1.0f) << "the still leaf counts as swinging the negative way";
    door_->boundUser = struck.GetHandle();
    door_->NotifySwingPath();
    // Nothing but the bound user has changed since the first call, so the count staying at 1 is
    // due to that alone.
    EXPECT_EQ(struck.count, 1) << "the bound user is not told";
    door_->boundUser.Clear();
    TeamRelations::SetHostile(TeamRelations::GetTable(), 3, 4, false);
}

}  // namespace

namespace {

TEST_F(DoorSensingTest, APathWhoseBoxMissesTheDoorIsNeitherWalkedNorDrawn) {
    GetDoorSettings().debugDraw = 1;
    BodyDriveEntity walker;
    // Through the door's plane, but two metres beside the leaf along it.
    CheckPathOf(&walker, {{-1, 1, 3, 1}, {1, 1, 3, 1}});
    door_->SensingPass();
    // Exactly 12 lines means that not even the path's segment was drawn. A path that also bends
    // back to the leaf, as in the drawing test above, has a box that reaches the door and is
    // walked.
    EXPECT_EQ(DebugDraw::LineCount(), 12u) << "the leaf alone";
    EXPECT_EQ(door_->SensingBytes(), kSensingReset);
}

}  // namespace

namespace {

TEST_F(DoorSensingTest, TheApproachZoneAndBoxEndWhereTheyBegin) {
    // The zone reaches 1.5 to both sides of the plane with the limit itself left out: 1.49 is
    // inside, 1.5 and -1.5 are not.
    EXPECT_TRUE(door_->IsInApproachZone(Vec4{1.49f, 0, 0.5f, 1}));
    EXPECT_FALSE(door_->IsInApproachZone(Vec4{1.5f, 0, 0.5f, 1})) << "the zone's depth is not in it";
    EXPECT_FALSE(door_->IsInApproachZone(Vec4{-1.5f, 0, 0.5f, 1}));
    // A still mover on the door's plane is in no box before the leaf: the way stays clear.
    door_->flags |= SwingDoorEntity::kAutomaticFlag;
    BodyDriveEntity onThePlane;
    traffic_.movers[&onThePlane] = Vec4{0.0f, 0, 0.5f, 1};
    door_->SensingPass();
    EXPECT_EQ(door_->approachClear, 1);
}

TEST_F(DoorSensingTest, TheStimuliArePostedOnlyForAPlayerInsideTheZoneOnBothAxes) {
    // The counter is static for the sake of the lambda, which must not capture to fit the hook. It
    // is set back to 0 before each case.
    static int32_t s_posted = 0;
    GetDoorHooks().postStimulus = [](uint64_t, const Vec4&, const EntityHandle&, float, uint64_t) {
        ++s_posted;
    };
    BodyDriveEntity player;
    SetPlayerCharacter(&player);
    struct Case {
        Vec4 at;
        int32_t posted;
    };
    // The last two positions each leave the zone along one axis while standing at 0 on the other,
    // so a test of a single axis would let one of them through.
    for (const Case& c : {Case{{1, 0, 1, 1}, 2}, Case{{7, 0, 0, 1}, 0}, Case{{0, 0, -7, 1}, 0}}) {
        s_posted = 0;
        player.transform.position = c.at;
        door_->PostStimulusNearPlayer(true);
        EXPECT_EQ(s_posted, c.posted) << c.at.x << " " << c.at.z;
    }
    // The player is a local of this test, so the shared pointer to it is cleared before it goes
    // out of scope.
    SetPlayerCharacter(nullptr);
}

}  // namespace
