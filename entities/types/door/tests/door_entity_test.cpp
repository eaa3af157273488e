#include "entities/types/door/door_entity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/animation/anim_player.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/log.h"
#include "engine/navigation/link_object.h"
#include "engine/spatial/body_part_motion.h"
#include "engine/spatial/physics_body.h"
#include "engine/spatial/side_volume.h"
#include "entities/door_casts.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

using B = TypedValue;

struct MessageLog {
    std::vector<std::pair<uint64_t, uint64_t>> seen;  // {message, first argument}
    static void Listen(void* context, NamedMessage* message) {
        static_cast<MessageLog*>(context)->seen.push_back({message->id, message->Arg(0).GetKey()});
    }
};

TEST_F(DoorTest, SpawnSetsTheSidesFromItsParametersAndTheAlternativeModeOpensSideB) {
    struct Case {
        bool sideA;
        bool sideB;
        bool alternativeMode;
        bool usable;
        uint8_t expectSideB;
    };
    const Case cases[] = {
        {false, false, true, false, 1},  // the alternative mode lets an unusable door open to side B
        {false, false, true, true, 0},
        {false, false, false, false, 0},
        {true, true, false, false, 1},
    };
    for (const Case& c : cases) {
        GetDoorSettings().alternativeMode = c.alternativeMode ? 1 : 0;
        SwingDoorEntity* door = Spawn(With({{SwingDoorEntity::kSideAKey, B::MakeBool(c.sideA)},
                                            {SwingDoorEntity::kSideBKey, B::MakeBool(c.sideB)},
                                            {SwingDoorEntity::kAlternativeModeKey, B::MakeBool(c.usable)}}));
        ASSERT_NE(door, nullptr);
        EXPECT_EQ(door->sideAAllowed, c.sideA ? 1 : 0);
        EXPECT_EQ(door->sideBAllowed, c.expectSideB);
        EXPECT_EQ(door->initialSideA, c.sideA ? 1 : 0);
        EXPECT_EQ(door->initialSideB, c.sideB ? 1 : 0);
    }
}

TEST_F(DoorTest, SpawnChoosesTheAnimationNamePairsByItsClosedSides) {
    const uint64_t open[2] = {SwingDoorEntity::kOpenPairFirst, SwingDoorEntity::kOpenPairSecond};
    const uint64_t closed[2] = {SwingDoorEntity::kClosedPairFirst, SwingDoorEntity::kClosedPairSecond};
    struct Case {
        bool closedA;
        bool closedB;
        bool both;
        uint64_t names[4];
    };
    const Case cases[] = {
        {false, false, false, {open[0], open[1], closed[0], closed[1]}},
        {true, false, false, {open[0], open[1], 0, 0}},
        {false, true, false, {closed[0], closed[1], 0, 0}},
        {true, true, true, {open[0], open[1], closed[0], closed[1]}},
    };
    for (const Case& c : cases) {
        SwingDoorEntity* door = Spawn(With({{SwingDoorEntity::kClosedSideAKey, B::MakeBool(c.closedA)},
                                            {SwingDoorEntity::kClosedSideBKey, B::MakeBool(c.closedB)},
                                            {SwingDoorEntity::kBothPairsKey, B::MakeBool(c.both)}}));
        ASSERT_NE(door, nullptr);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_EQ(door->animationNames[i], c.names[i]) << c.closedA << c.closedB << i;
        EXPECT_EQ(door->hasClosedSide, c.closedA || c.closedB ? 1 : 0);
    }
}

TEST_F(DoorTest, SpawnSetsTheRestOfTheDoorUp) {
    MessageLog log;
    for (uint64_t id : {SwingDoorEntity::kPartMessage, SwingDoorEntity::kSwingStartMessage})
        RegisterNamedMessageListener(id, &MessageLog::Listen, &log);
    SpawnParameterSet params = With({{SwingDoorEntity::kKeepOpenKey, B::MakeBool(true)},
                                     {SwingDoorEntity::kDisabledKey, B::MakeInt(3)},
                                     {SwingDoorEntity::kSecondOptionKey, B::MakeInt(1)},
                                     {SwingDoorEntity::kClosedSideAKey, B::MakeBool(true)}});
    SwingDoorEntity* door = Spawn(params);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->pendingCounter, 2);
    EXPECT_EQ(door->stateFlags, kDoorKeepOpen | kDoorClosedSideA);
    EXPECT_EQ(door->forcedKeepOpen, 1);
    EXPECT_EQ(door->enabled, 0);
    EXPECT_EQ(door->secondOption, 1);
    EXPECT_EQ(door->team, 255);
    EXPECT_EQ(door->followSourceMode, 0);
    EXPECT_EQ(door->SensingBytes(), kSensingReset);
    EXPECT_EQ(door->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
    ASSERT_NE(door->animationPlayer, nullptr);
    ASSERT_NE(door->sideVolumeA, nullptr);
    ASSERT_NE(door->sideVolumeB, nullptr);
    EXPECT_EQ(door->sideVolumeA->enabled, 0);
    EXPECT_EQ(door->sideVolumeB->key, SwingDoorEntity::kSideVolumeBKey);
    ASSERT_NE(Entity::GetPropertyComponent(door), nullptr);
    EXPECT_EQ(Entity::GetPropertyComponent(door)->kind, SwingDoorEntity::kDefaultPropertyKind);
    EXPECT_EQ(ReplicationService::RegistrationCount(), 1);
    // The leaf's quad lies in the door's bounds.
    for (const Vec4& corner : door->corners) {
        EXPECT_GE(corner.x, door->boundsMin.x);
        EXPECT_LE(corner.z, door->boundsMax.z);
    }
    EXPECT_LT(door->boundsMin.y, door->boundsMax.y);
    // The three spawn messages carry their names as keys (tag 7), in order.
    const std::vector<std::pair<uint64_t, uint64_t>> expected = {
        {SwingDoorEntity::kPartMessage, SwingDoorEntity::kPartMessageFirst},
        {SwingDoorEntity::kPartMessage, SwingDoorEntity::kPartMessageSecond},
        {SwingDoorEntity::kSwingStartMessage, SwingDoorEntity::kHingeName}};
    EXPECT_EQ(log.seen, expected);
    EXPECT_EQ(EntityHandle::FromEntity(door), door->GetHandle());
}

TEST_F(DoorTest, SpawnFindsTheHingePartAndBoneAndTheNavigationLink) {
    BodyPart parts[2];
    PhysicsBody bodies[2];
    parts[0].name = 0x77;
    parts[1].name = SwingDoorEntity::kHingeName;
    parts[0].physics = &bodies[0];
    parts[1].physics = &bodies[1];
    BodyPartList list{2, parts};
    const uint64_t bones[3] = {0x1, 0x2, SwingDoorEntity::kHingeName};
    Transform boneTransforms[3];
    Skeleton skeleton{3, bones, boneTransforms};
    PoseComponent pose{&skeleton};
    LinkObject link;
    LinkObject reverse;
    link.linkFlags = LinkObject::kUseReverse;
    link.reverse = &reverse;
    constexpr uint64_t kLinkId = 0x5151;
    NavLink::File(kLinkId, &link);

    ModelEntry entries[2];
    entries[1].flagged = 1;
    ModelPart modelParts[1] = {{2, entries}};
    ModelComponent model{1, modelParts};
    SwingDoorEntity door;
    door.physicsParts = &list;
    Entity::SetPoseComponent(&door, &pose);
    Entity::SetModelComponent(&door, &model);
    SpawnParameterSet params = With({{SwingDoorEntity::kNavigationLinkKey, B::MakeKey(kLinkId)}});
    SpawnResult result{};
    door.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(bodies[1].damageMode, SwingDoorEntity::kHingeMode);
    EXPECT_EQ(bodies[1].recordFlags & SwingDoorEntity::kHingeBodyFlag, SwingDoorEntity::kHingeBodyFlag);
    EXPECT_EQ(bodies[0].damageMode, 0);
    EXPECT_EQ(door.hingeBone, 2);
    // The link asks for its reverse: the door keeps that one.
    EXPECT_EQ(ObjectId::Resolve(door.navigationLink), &reverse);
    EXPECT_EQ(pose.bindingCount, 1);
    ASSERT_NE(pose.bindingBlock, nullptr);
    for (int32_t word = 0; word < 4; ++word) EXPECT_EQ(pose.bindingBlock[word], 0u) << word;
    EXPECT_EQ(model.flaggedNotices, 1u);
    EXPECT_EQ(model.refreshes, 1u);
    EXPECT_EQ(door.animationPlayer->bound, door.GetHandle());
    door.Remove();
    NavLink::Unfile(kLinkId);
    ObjectId::Forget(&reverse);
}

TEST_F(DoorTest, TextsComeFromThePropertyComponentCutTo31Characters) {
    struct Case {
        const char* primary;
        const char* secondary;
        std::string expectPrimary;
        std::string expectSecondary;
    };
    const std::string longText(40, 'x');
    const Case cases[] = {
        {"front", "back", "front", "back"},
        {"", "back", "back", "back"},
        {nullptr, nullptr, "", ""},
        {longText.c_str(), nullptr, std::string(31, 'x'), ""},
    };
    for (const Case& c : cases) {
        // The component is made at spawn; its texts are the engine's, filled here before the read.
        SwingDoorEntity* door = Spawn();
        ASSERT_NE(door, nullptr);
        if (c.primary != nullptr)
            PropertyComponent::SetText(door->properties, SwingDoorEntity::kPrimaryTextKey, c.primary);
        if (c.secondary != nullptr)
            PropertyComponent::SetText(door->properties, SwingDoorEntity::kSecondaryTextKey, c.secondary);
        door->ReadTexts();
        EXPECT_EQ(std::string(door->GetText(1)), c.expectPrimary);
        EXPECT_EQ(std::string(door->GetText(0)), c.expectSecondary);
    }
}

TEST_F(DoorTest, ARefusedRegistrationLogsOneLineAndFailsWithTheRegistryCode) {
    std::vector<SwingDoorEntity*> doors;
    for (uint32_t i = 0; i < DoorRegistry::kCapacity; ++i) {
        SwingDoorEntity* door = Spawn();
        ASSERT_NE(door, nullptr) << i;
        doors.push_back(door);
    }
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), static_cast<int32_t>(DoorRegistry::kCapacity));

    ScopedLogCapture capture;
    SwingDoorEntity refused;
    SpawnParameterSet params;
    SpawnResult result{};
    refused.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, SwingDoorEntity::kRefusedCode);
    EXPECT_EQ(refused.pendingCounter, 0);  // nothing after the registration ran
    int32_t level3 = 0;
    for (const LogLine& line : capture.Lines()) level3 += line.level == 3 ? 1 : 0;
    EXPECT_EQ(level3, 1);
    // Through the engine the refused spawn gives no entity.
    EXPECT_EQ(Spawn(), nullptr);
    EXPECT_EQ(GetLastSpawnCode(), SwingDoorEntity::kRefusedCode);
}

TEST_F(DoorTest, TheCheckedOperationsDoNothingForNullOrAnotherClass) {
    BodyDriveEntity notADoor;
    for (WorldEntity* entity : {static_cast<WorldEntity*>(nullptr), static_cast<WorldEntity*>(&notADoor)}) {
        SwingDoor::Close(entity, true);
        SwingDoor::CloseNow(entity);
        SwingDoor::SetEnabled(entity, false);
        SwingDoor::SetHold(entity, true);
        SwingDoor::SetSideClosed(entity, true, true);
        SwingDoor::KeepOpen(entity);
        SwingDoor::Open(entity, false);
        SwingDoor::ReadSettings(entity);
        EXPECT_FALSE(SwingDoor::IsEnabled(entity));
        EXPECT_FALSE(SwingDoor::IsHeld(entity));
        EXPECT_EQ(SwingDoor::GetSwingSpeed(entity), 0.0f);
        EXPECT_FALSE(SwingDoor::IsSideClosed(entity, true));
        EXPECT_FALSE(SwingDoor::IsFullyOpen(entity));
    }
    EXPECT_EQ(CastToEntityTypeC(&notADoor), nullptr);
    EXPECT_EQ(ReplicationService::PublishCount(), 0);
}

TEST_F(DoorTest, TheCheckedOperationsActOnADoorAndPublishItsState) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(CastToEntityTypeC(door), door);
    EXPECT_EQ(CastToSwingDoorEntity(door), door);
    const uint32_t id = Entity::GetPropertyComponent(door)->replicationId;

    SwingDoor::SetHold(door, true);
    EXPECT_TRUE(SwingDoor::IsHeld(door));
    EXPECT_EQ(ReplicationService::LastValue(6, id), kDoorHold);
    SwingDoor::SetSideClosed(door, true, false);
    EXPECT_TRUE(SwingDoor::IsSideClosed(door, false));
    EXPECT_FALSE(SwingDoor::IsSideClosed(door, true));
    EXPECT_EQ(door->hasClosedSide, 1);
    SwingDoor::KeepOpen(door);
    EXPECT_EQ(ReplicationService::LastValue(6, id), kDoorHold | kDoorClosedSideB | kDoorKeepOpen);
    SwingDoor::SetHold(door, false);
    EXPECT_FALSE(SwingDoor::IsHeld(door));

    SwingDoor::SetEnabled(door, false);
    EXPECT_FALSE(SwingDoor::IsEnabled(door));
    door->angle = -SwingDoorEntity::kFullOpenAngle;
    EXPECT_TRUE(SwingDoor::IsFullyOpen(door));
    door->angle = 0.5f * SwingDoorEntity::kFullOpenAngle;
    EXPECT_FALSE(SwingDoor::IsFullyOpen(door));
    EXPECT_EQ(door->UpdateOpenness(), 0);
    EXPECT_FLOAT_EQ(door->openness, 0.5f);
}

TEST_F(DoorTest, ReadSettingsTakesTheSidesKeepOpenAndEnabledFromTheComponentAgain) {
    SwingDoorEntity* door = Spawn(With({{SwingDoorEntity::kClosedSideAKey, B::MakeBool(true)},
                                        {SwingDoorEntity::kDisabledKey, B::MakeInt(1)}}));
    ASSERT_NE(door, nullptr);
    door->stateFlags = kDoorOpen | kDoorClosedSideB;
    door->enabled = 1;
    SwingDoor::ReadSettings(door);
    EXPECT_EQ(door->stateFlags, kDoorOpen | kDoorClosedSideA);
    EXPECT_EQ(door->enabled, 0);
    EXPECT_EQ(door->forcedKeepOpen, 0);
    SpawnParameterSet::Set(&door->properties->values, SwingDoorEntity::kKeepOpenKey, B::MakeBool(true));
    SwingDoor::ReadSettings(door);
    EXPECT_EQ(door->stateFlags, kDoorOpen | kDoorClosedSideA | kDoorKeepOpen);
    EXPECT_EQ(door->forcedKeepOpen, 1);
}

TEST_F(DoorTest, TheFourthAttachedObjectSpawnsOneOverflowAndLaterOnesAreRefused) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    RegistryObject objects[5];
    for (RegistryObject& object : objects) ASSERT_TRUE(ObjectRegistry::Add(&object));
    for (int32_t i = 0; i < 3; ++i) EXPECT_TRUE(door->AttachObject(&objects[i]));
    EXPECT_TRUE(door->AttachObject(&objects[1]));  // already attached
    EXPECT_EQ(objects[0].ownerEntity, door->GetHandle());
    EXPECT_NE(objects[0].flagByte & SwingDoorEntity::kAttachedOpenBit, 0);
    EXPECT_EQ(door->attachOverflow, 0);
    EXPECT_FALSE(door->AttachObject(&objects[3]));
    EXPECT_EQ(door->attachOverflow, 1);
    EXPECT_FALSE(door->AttachObject(&objects[4]));
    EXPECT_EQ(door->attachedCount, 3u);

    door->DetachObject(&objects[0]);
    EXPECT_EQ(door->attachedCount, 2u);
    EXPECT_FALSE(objects[0].ownerEntity.IsSet());
    EXPECT_EQ(door->attachedObjects[0], objects[2].id);
}

TEST_F(DoorTest, SpawnAttachesTheMarkedObjectsInsideItsBox) {
    // The box is the door's own: taken from where the door stands, bounds included.
    const Vec4 door{10.0f, 0.0f, 0.0f, 0.0f};
    RegistryObject inside;
    inside.flagWord = SwingDoorEntity::kAttachableBit;
    inside.position = door + Vec4{0.0f, 1.0f, 0.5f, 1.0f};
    RegistryObject onTheEdge = inside;
    onTheEdge.position = door + Vec4{0.0f, 2.2f, 1.1f, 1.0f};
    RegistryObject unmarked = inside;
    unmarked.flagWord = 0;
    RegistryObject outside = inside;
    outside.position = door + Vec4{3.0f, 1.0f, 0.5f, 1.0f};
    RegistryObject atTheOrigin = inside;
    atTheOrigin.position = Vec4{0.0f, 1.0f, 0.5f, 1.0f};
    for (RegistryObject* object : {&inside, &onTheEdge, &unmarked, &outside, &atTheOrigin})
        ObjectRegistry::Add(object);
    SwingDoorEntity* spawned = Spawn({}, Vec4{10.0f, 0.0f, 0.0f, 1.0f});
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->attachedCount, 2u);
    EXPECT_EQ(spawned->attachedObjects[0], inside.id);
    EXPECT_EQ(spawned->attachedObjects[1], onTheEdge.id);
}

TEST_F(DoorTest, RemovalLeavesTheRegistryAndPostsTheDoorGoneEvent) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 1);
    GetGlobalMessageQueue()->Clear();
    Entity::Destroy(door);
    spawned_.clear();
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 0);
    EXPECT_EQ(GetDoorRegistry()->doorsRemoved, 1u);
    EXPECT_EQ(GetGlobalMessageQueue()->Size(), 1u);
    GetGlobalMessageQueue()->Clear();
}

}  // namespace

namespace {

TEST_F(DoorTest, ARefusedBaseSpawnListsNothing) {
    SwingDoorEntity door;
    SpawnParameterSet params = With({{kSpawnRefusedKey, B::MakeInt(1)}});
    SpawnResult result{};
    door.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(DoorRegistry::DoorCount(GetDoorRegistry()), 0);
    EXPECT_EQ(door.pendingCounter, 0);
}

TEST_F(DoorTest, ApplyToModelSetsEveryEntryOfEveryPartAndNoMore) {
    SwingDoorEntity* door = Spawn();
    ASSERT_NE(door, nullptr);
    ModelEntry entries[3];
    ModelPart parts[2] = {{2, entries}, {1, entries + 2}};
    ModelComponent model{1, parts};
    Entity::SetModelComponent(door, &model);
    door->ApplyToModel(0.5f);
    EXPECT_EQ(entries[0].value, 0.5f);
    EXPECT_EQ(entries[1].value, 0.5f);
    EXPECT_EQ(entries[2].valueSets, 0u) << "the model has one part";
    model.partCount = 2;
    door->ApplyToModel(0.25f);
    EXPECT_EQ(entries[2].value, 0.25f);
    Entity::SetModelComponent(door, nullptr);
}

}  // namespace
