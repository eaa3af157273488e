/*
 * Drives the world update and a controller's move notice, then checks through two counters that
 * the developer tools' hooks ran. The inspector and the recorder are shared objects that may
 * already hold counts, so each test reads its counter first and compares only the growth.
 */
#include <gtest/gtest.h>

#include "debug/character_debug_inspector.h"
#include "debug/developer_recorder.h"
#include "engine/world/transform.h"
#include "world/tests/world_fixture.h"
#include "world/world_controller.h"

namespace {

class WorldDeveloperLinkTest : public WorldFixture {};

TEST_F(WorldDeveloperLinkTest, InspectorRunsOncePerUpdate) {
    CharacterDebugInspector* inspector = CharacterDebugInspector::Instance();
    const uint32_t before = inspector->frameCount;
    WorldEntityManager::Update(manager_);
    WorldEntityManager::Update(manager_);
    // A hook that never ran would leave the count at before.
    EXPECT_EQ(inspector->frameCount, before + 2);
}

TEST_F(WorldDeveloperLinkTest, AMovedControllerIsMarkedInTheRecorder) {
    auto* controller = static_cast<WorldControllerEntity*>(WorldControllerEntity::Create(nullptr, nullptr));
    ASSERT_NE(controller, nullptr);
    const uint32_t marks = GetDeveloperRecorder()->marks;
    Transform moved;
    Transform::InitIdentity(&moved);
    WorldControllerEntity::MarkMoved(controller, moved, 0);
    EXPECT_EQ(GetDeveloperRecorder()->marks, marks + 1);
    WorldControllerEntity::Destroy(controller, 1);
}

}  // namespace
