/*
 * Tests three gameplay steps through the global registries they read: saving and restoring named
 * values, spawning an entity from a named definition, and the debug camera ray. The fixtures and
 * the last test register local objects with those registries, so every such registration has to be
 * undone before the object goes away. The camera test also depends on call order, since a ray cast
 * in one call is drawn by a later one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/core/startable_service.h"
#include "engine/render/debug_draw.h"
#include "engine/render/view.h"
#include "engine/spatial/spatial.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "gameplay/camera_ray_probe.h"
#include "gameplay/paired_value_step.h"
#include "gameplay/spawn_from_definition.h"
#include "options/frame_state.h"

namespace {

constexpr uint64_t kNameA = 0xa1;
constexpr uint64_t kNameB = 0xb2;

// Puts a service with two named values at id 2 and a record that asks for three names, the last of
// which has no match. The service and the record are members, so a test can change either between
// steps and the next PairedValueStep sees it.
class PairedValueStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        service_.namedValueCount = 2;
        service_.namedValues[0] = {kNameA, 10};
        service_.namedValues[1] = {kNameB, 20};
        ServiceLocator::Register(2, &service_, sizeof(service_));
        record_.enable = 1;
        record_.count = 3;
        record_.nameHashes[0] = kNameA;
        record_.nameHashes[1] = kNameB;
        record_.nameHashes[2] = 0xdead;  // service 2 has no such value
    }
    // The locator was given the address of a member, so the entry is cleared before the fixture is
    // destroyed.
    void TearDown() override { ServiceLocator::Register(2, nullptr, 0); }

    ScopedAssertThrow assertThrow_;
    EngineStartableService service_ = {};
    PairedValueRecord record_ = {};
};

TEST_F(PairedValueStepTest, SavesDuringTheModeAndRestoresOnceAllowedAfterIt) {
    service_.modeReported = true;
    PairedValueStep(&record_);
    EXPECT_EQ(record_.hasSaved, 1);
    EXPECT_EQ(record_.saved[0], 10);
    EXPECT_EQ(record_.saved[1], 20);

    service_.modeReported = false;
    // Differs from the saved 10, so the checks can tell an untouched value from a restored one.
    service_.namedValues[0].value = 99;
    PairedValueStep(&record_);  // not allowed yet: nothing restored, the copy kept
    EXPECT_EQ(service_.namedValues[0].value, 99);
    EXPECT_EQ(record_.hasSaved, 1);

    service_.restoreAllowed = true;
    PairedValueStep(&record_);
    EXPECT_EQ(service_.namedValues[0].value, 10);
    EXPECT_EQ(service_.namedValues[1].value, 20);
    EXPECT_EQ(record_.hasSaved, 0);
    // With hasSaved back at 0 there is no copy left to write, so this 5 must survive the next step
    // although restoring is still allowed.
    service_.namedValues[0].value = 5;
    PairedValueStep(&record_);  // restored once only
    EXPECT_EQ(service_.namedValues[0].value, 5);
}

TEST_F(PairedValueStepTest, DisabledRecordOrMissingServiceDoesNothing) {
    service_.modeReported = true;
    record_.enable = 0;
    PairedValueStep(&record_);
    EXPECT_EQ(record_.hasSaved, 0);
    // Enabled again so that the missing service is the only thing left that can stop the save.
    record_.enable = 1;
    ServiceLocator::Register(2, nullptr, 0);
    PairedValueStep(&record_);
    EXPECT_EQ(record_.hasSaved, 0);
}

// The smallest entity the type registry can create. Its constructor fills typeRecord from its own
// descriptor, which is how the spawn test recognises the type it got.
class Spawned : public WorldEntity {
public:
    static ClassDescriptor descriptor;
    Spawned() { typeRecord = TypeRegistry::RecordOf(&descriptor); }
};
ClassDescriptor Spawned::descriptor{};
constexpr uint64_t kSpawnedType = 0x5a5a0001;
constexpr uint64_t kUnknownType = 0x5a5a0002;

void* MakeSpawned(void*, void* place) {
    return FactoryCreate<Spawned>(place);
}

class SpawnFromDefinitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        // Only kSpawnedType gets a factory. kUnknownType stays unregistered, so broken_ is found
        // by name and then fails at the spawn itself.
        TypeRegistry::Register(&Spawned::descriptor, nullptr, kSpawnedType, MakeSpawned, 0,
                               kWorldEntityTypeHash);
        NameRegistry::Register(0x1001, &definition_);
        NameRegistry::Register(0x1002, &broken_);
        Transform::InitIdentity(&request_.transform);
        request_.transform.position = Vec4{4.0f, 5.0f, 6.0f, 1.0f};
        request_.mode = 2;
    }
    void TearDown() override {
        // Both definitions are members registered by address, so the names must go before the
        // fixture does.
        NameRegistry::Reset();
        Spawned::descriptor.Destroy();
        ResetWorldState();
    }

    ScopedAssertThrow assertThrow_;
    SpawnDefinition definition_ = {kSpawnedType, 10.0f};
    SpawnDefinition broken_ = {kUnknownType, 10.0f};
    SpawnFromDefinitionRequest request_ = {};
};

TEST_F(SpawnFromDefinitionTest, SpawnsTheDefinitionsTypeAtTheRequestsTransform) {
    request_.definitionId = 0x1001;
    EntityHandle handle;
    int32_t status = -1;
    SpawnFromDefinition(&handle, &request_, &status, nullptr);
    EXPECT_EQ(status, kSpawnedFromDefinition);
    WorldEntity* entity = handle.Resolve();
    ASSERT_NE(entity, nullptr);
    EXPECT_EQ(entity->typeRecord, TypeRegistry::RecordOf(&Spawned::descriptor));
    EXPECT_FLOAT_EQ(entity->transform.position.y, 5.0f);
    Entity::Destroy(entity);
}

TEST_F(SpawnFromDefinitionTest, UnknownDefinitionOrFailedSpawnGivesTheEmptyHandle) {
    struct Case {
        uint64_t definitionId;
        int32_t status;
    };
    // The two ways to fail: id 0x9999 names no definition, while 0x1002 names one whose type
    // cannot be created.
    for (const Case& c : {Case{0x9999, kNoSuchDefinition}, Case{0x1002, kDefinitionSpawnFailed}}) {
        request_.definitionId = c.definitionId;
        EntityHandle handle;
        // Filled with junk so that the null slot and zero id checked below must have been written
        // by the call, not left over from the handle's constructor.
        std::memset(static_cast<void*>(&handle), 0x3c, sizeof(handle));
        int32_t status = -1;
        SpawnFromDefinition(&handle, &request_, &status, nullptr);
        EXPECT_EQ(status, c.status);
        EXPECT_EQ(handle.Resolve(), nullptr);
        EXPECT_EQ(handle.slot, nullptr);
        EXPECT_EQ(handle.id, 0);
    }
    request_.definitionId = 0x9999;
    EntityHandle handle;
    SpawnFromDefinition(&handle, &request_, nullptr, nullptr);  // no status asked for
    EXPECT_EQ(handle.Resolve(), nullptr);
}

// Follows one ray over two calls. The first call only sends it, FlipBatches makes the answer
// available, and the second call draws that answer and sends the next ray.
TEST(CameraRayProbeTest, DrawsTheRayOfThePreviousCallFromTheMainView) {
    DebugDraw::Clear();
    SpatialScene::Clear();
    ResetCameraRayProbe();
    alignas(16) unsigned char block[sizeof(FrameState)];
    FrameState* clock = FrameState::Construct(block);
    clock->time = SecondsToTime(12.5);
    ServiceLocator::Register(kFrameStateServiceId, clock, sizeof(FrameState));
    ViewRecord* view = GetViewRecord(0);
    view->position = Vec4{0, 0, 0, 1};
    view->forward = Vec4{0, 0, 1, 0};
    // Straight ahead of a view at the origin looking along z. The centre is at 50 and the radius
    // is 10, so the ray meets the near surface at z = 40, where the line must end.
    SpatialScene::AddSphere(Vec4{0, 0, 50, 1}, 10.0f, SceneShapeInfo{nullptr, 0, 1});
    const Vec4 textAt = {10, 20, 0, 0};

    CameraRayProbe::DebugDraw(&textAt);  // casts; nothing answered yet
    EXPECT_EQ(DebugDraw::LineCount(), 0u);
    SpatialScene::FlipBatches();
    CameraRayProbe::DebugDraw(&textAt);

    ASSERT_EQ(DebugDraw::LineCount(), 1u);
    EXPECT_EQ(DebugDraw::LineAt(0).colour, kDebugColourRed);
    EXPECT_NEAR(DebugDraw::LineAt(0).to.z, 40.0f, 1e-3f);
    ASSERT_EQ(DebugDraw::TextCount(), 1u);
    // rfind with position 0 can match only at the start, so this checks the prefix and ignores
    // whatever text follows. The 12.500 comes from the clock set to 12.5 seconds above.
    EXPECT_EQ(std::string(DebugDraw::TextAt(0).text).rfind("camera ray 12.500 s: hit", 0), 0u);
    EXPECT_NE(GetCameraRayProbe()->query.state, ProbeQuery::State::Free);  // the next ray is out

    ResetCameraRayProbe();
    SpatialScene::Clear();
    DebugDraw::Clear();
    *view = ViewRecord{};
    // Unregistered before the destructor runs, so the locator never refers to a destroyed clock.
    ServiceLocator::Register(kFrameStateServiceId, nullptr, 0);
    clock->~FrameState();
}

}  // namespace
