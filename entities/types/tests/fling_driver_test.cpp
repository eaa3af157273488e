/*
 * Throws one entity through the air with a driver and checks the launch, the floor on vertical
 * speed and the flight. The fixture hands the driver a body part's velocity and seeds the global
 * random generator just before the launch, so a test can replay the same draws and work out the
 * expected push and spin. The flight test overwrites the launched values and then calls the step
 * by hand.
 */
#include "entities/types/fling_driver.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/spatial/part_motion_queries.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/spatial.h"
#include "engine/world/world.h"

namespace {

class FlingDriverTest : public testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        SpatialScene::Clear();
        part_.physics = &body_;
        body_.simulated = 1;
    }
    void TearDown() override {
        // The global queue is emptied ahead of the deletes below. target_ may be null by now,
        // which delete accepts.
        GetGlobalMessageQueue()->Pump();
        delete target_;
        delete driver_;
        SpatialScene::Clear();
        SetFrameDeltaTime(0.0f);
        ResetWorldState();
    }

    // Starts the driver on the target with the part moving at `velocity`, from a known draw.
    void Start(const Vec4& velocity, const Quat& rotation = Quat{}, float blend = 0.0f) {
        part_.velocity = velocity;
        part_.transform.position = target_->transform.position;
        target_->transform.rotation = rotation;
        // Seeding comes last before the launch, so nothing else can take a draw and shift the
        // sequence that Draws replays. The rotation is set earlier because the launch reads its up
        // axis from it.
        SeedRandom(7);
        driver_->Start(target_, &part_, blend);
    }
    // The draws Start makes, in its order: r2, r1, a skipped one, r', r.
    static void Draws(float out[5]) {
        SeedRandom(7);
        for (int32_t i = 0; i < 5; ++i) out[i] = RandomFloat01();
    }

    BodyPart part_{};
    PhysicsBody body_{};
    WorldEntity* target_ = new WorldEntity;
    FlingDriver* driver_ = new FlingDriver;
};

TEST_F(FlingDriverTest, TheLaunchIsLimitedPushedAndSpunFromTheSequenceInOrder) {
    float r[5];
    Draws(r);
    // Upright: the up axis is +y, the side axis the fallback +z.
    Start(Vec4{0, 0, -100, 0});
    const float c = FlingDriver::kUpPush;
    EXPECT_NEAR(driver_->velocity.z,
                -FlingDriver::kMaxSpeed + (r[1] * FlingDriver::kSidePushScale + FlingDriver::kSidePushBase),
                1e-4f)
        << "scaled to the maximum before the push";
    EXPECT_NEAR(driver_->velocity.y, std::max(r[0] * c + c, FlingDriver::kUprightMinimum), 1e-5f);
    EXPECT_NEAR(driver_->spinRates.x, r[4] * FlingDriver::kSidePushScale + 1.0f, 1e-6f);
    EXPECT_NEAR(driver_->spinRates.y, r[3] * FlingDriver::kSpinScale - FlingDriver::kSpinOffset, 1e-6f);
    EXPECT_EQ(driver_->spinRates.z, FlingDriver::kSpinOffset);
    EXPECT_EQ(driver_->spinRates.w, driver_->spinRates.y);
    EXPECT_EQ(FlingDriver::Cast(driver_), driver_);

    // A part already rising keeps its speed and gains the push along the up axis.
    Start(Vec4{0, 5, 0, 0});
    // The driver is started again without a reset. Nothing of the first launch is in the expected
    // sum, so Start must replace the velocity, not add to it.
    EXPECT_NEAR(driver_->velocity.y, 5.0f + r[0] * c + c, 1e-5f);
    EXPECT_EQ(driver_->target, target_->GetHandle());

    // A fast horizontal part is limited across x and z together.
    Start(Vec4{30, 0, 40, 0});
    // The horizontal length here is 50, from 30 and 40. Testing the combined length catches a
    // limit applied to each axis by itself.
    EXPECT_NEAR(
        std::sqrt(driver_->velocity.x * driver_->velocity.x + driver_->velocity.z * driver_->velocity.z),
        FlingDriver::kMaxSpeed, 1e-4f);
}

TEST_F(FlingDriverTest, TheVerticalMinimumFollowsHowUprightTheTargetIs) {
    const float half = std::sqrt(0.5f);
    struct Case {
        Quat rotation;
        float minimum;
    };
    const Case cases[] = {
        {Quat{0, 0, half, half}, FlingDriver::kUpPush},  // on its side: up is horizontal
        {Quat{}, FlingDriver::kUprightMinimum},          // upright
    };
    for (const Case& c : cases) {
        // The part falls at 50, so even with the push added it stays below the minimum, and the
        // floor decides the result.
        Start(Vec4{0, -50, 0, 0}, c.rotation);
        EXPECT_NEAR(driver_->velocity.y, c.minimum, 1e-4f) << c.rotation.z;
    }
}

TEST_F(FlingDriverTest, TheFlightFallsTurnsAlongItsPathTellsTheLandedTargetAndEndsWithIt) {
    SetFrameDeltaTime(0.1f);
    Start(Vec4{0, 0, 0, 0});
    // Known values replace the random launch: 0.1 s at 4 along z gives the 0.4 below, and zero
    // spin leaves the facing to the path alone.
    driver_->velocity = Vec4{0, 1, 4, 0};
    driver_->spinRates = Vec4{};
    driver_->FlightStep();
    EXPECT_NEAR(driver_->velocity.y, 1.0f - FlingDriver::kGravity * 0.1f, 1e-5f);
    EXPECT_NEAR(target_->transform.position.z, 0.4f, 1e-5f);
    EXPECT_NEAR(target_->transform.rotation.w, 1.0f, 1e-5f)
        << "blend time 0: the flight's facing at once, along +z";
    driver_->velocity = Vec4{4, 1, 0, 0};
    driver_->FlightStep();
    EXPECT_NEAR(std::fabs(target_->transform.rotation.y), std::sqrt(0.5f), 1e-4f)
        << "turned to face along +x";

    SpatialScene::AddBox(Vec4{-5, -1, -5, 1}, Vec4{5, 0, 5, 1}, {nullptr, 0, Entity::kGroundFilter});
    target_->transform.position = Vec4{0, 0.02f, 0, 1};
    EXPECT_TRUE(Entity::TestGroundContact(target_, Vec4{-1, -1, -1, -1}));
    target_->transform.position = Vec4{0, 2.0f, 0, 1};
    EXPECT_FALSE(Entity::TestGroundContact(target_, Vec4{-1, -1, -1, -1})) << "beyond this frame's fall";

    EventQueue* queue = GetGlobalMessageQueue();
    const size_t queued = queue->Size();
    driver_->position = Vec4{0, 0.02f, 0, 1};
    driver_->velocity = Vec4{0, 0.5f, 0, 0};
    driver_->FlightStep();  // still rising: no landing
    EXPECT_EQ(queue->Size(), queued);
    driver_->position = Vec4{0, 0.15f, 0, 1};
    driver_->velocity = Vec4{0, -0.1f, 0, 0};
    driver_->FlightStep();
    EXPECT_EQ(queue->Size(), queued + 1) << "falling onto the box: the landing message";

    // A step of 0.1 against a blend time of 1 covers a tenth of the turn, so y stays near 1. With
    // no blending it would drop to 0.
    driver_->blendTime = 1.0f;
    driver_->position = Vec4{0, 3, 0, 1};
    driver_->velocity = Vec4{0, 1, 4, 0};
    target_->transform.rotation = Quat{0, 1, 0, 0};  // facing back along -z
    driver_->FlightStep();
    EXPECT_GT(std::fabs(target_->transform.rotation.y), 0.5f) << "a tenth of the way from where it faced";

    delete target_;
    // Nulled so that TearDown does not delete it twice. The driver holds a handle, so the step can
    // find the target gone. It then asks for its own removal, and driver_ stays for TearDown to
    // delete.
    target_ = nullptr;
    driver_->FlightStep();
    EXPECT_EQ(Entity::PendingRemovalCount(), 1u) << "the driver goes with its target";
}

}  // namespace
