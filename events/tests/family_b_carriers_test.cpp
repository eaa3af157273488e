#include "events/family_b_carriers.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/world/messages.h"
#include "engine/world/world.h"

namespace {

class FamilyBCarrierTest : public testing::Test {
protected:
    void SetUp() override { ResetWorldState(); }
    void TearDown() override {
        for (WorldEntity* entity : made_) Entity::Destroy(entity);
        ResetWorldState();
    }
    FamilyBCarrierEntity* Spawn() {
        SpawnParams params;
        SpawnParams::ConstructAt(&params, FamilyBCarrierEntity::kTypeHash, nullptr, Transform{});
        SpawnParams::Init(&params);
        SpawnParameterSet::Set(&params.parameters, FamilyBCarrierEntity::kFirstKey,
                               TypedValue::MakeKey(0x51));
        SpawnParameterSet::Set(&params.parameters, FamilyBCarrierEntity::kThirdKey,
                               TypedValue::MakeKey(0x53));
        auto* carrier = FamilyBCarrierEntity::Cast(SpawnEntity(&params));
        if (carrier != nullptr) made_.push_back(carrier);
        return carrier;
    }
    std::vector<WorldEntity*> made_;
};

TEST_F(FamilyBCarrierTest, SpawnSetsUpThePartWithItsOwnerKeysAndALevelOfZero) {
    FamilyBCarrierEntity* carrier = Spawn();
    ASSERT_NE(carrier, nullptr);
    EXPECT_EQ(carrier->part.Level(), 0);
    EntityHandle owner;
    carrier->part.CopyOwnerHandle(&owner);
    EXPECT_EQ(owner, carrier->GetHandle());
    uint64_t keys[3] = {};
    carrier->part.GetStyleKeys(0, &keys[0], &keys[1], &keys[2]);
    EXPECT_EQ(keys[0], 0x51u);
    EXPECT_EQ(keys[2], 0x53u);
    EXPECT_EQ(carrier->interfaceFlags & FamilyBCarrierEntity::kInterfaceEnabledBit,
              FamilyBCarrierEntity::kInterfaceEnabledBit);
    EXPECT_EQ(carrier->interfaceFlags & PropEntity::kInterfaceDisabledBit, 0);
    EXPECT_EQ(carrier->GetFamilyBEntity(), &carrier->part);

    FamilyBHostEntity host;
    EXPECT_EQ(host.part.Level(), 0);
    EXPECT_EQ(host.word, 256);
    EXPECT_FALSE(host.hosted[7].IsSet());
}

TEST_F(FamilyBCarrierTest, TheEightListedMessagesGoToThePartAndNoOtherDoes) {
    FamilyBCarrierEntity* carrier = Spawn();
    ASSERT_NE(carrier, nullptr);
    struct Case {
        uint64_t id;
        int32_t resultTag;
    };
    const Case cases[] = {
        {FamilyBCarrierEntity::kFirstFloat, ValueTag::None},
        {FamilyBCarrierEntity::kSecondFloat, ValueTag::None},
        {FamilyBCarrierEntity::kToHandlerB, ValueTag::Bool},
        {FamilyBCarrierEntity::kToHandlerA, ValueTag::Bool},
        {FamilyBCarrierEntity::kFirstQuery, ValueTag::Bool},
        {FamilyBCarrierEntity::kSecondQuery, ValueTag::Bool},
        {FamilyBCarrierEntity::kFloatQuery, ValueTag::Float},
        {FamilyBCarrierEntity::kTrigger, ValueTag::None},
    };
    for (const Case& c : cases) {
        NamedMessage message;
        message.id = c.id;
        message.argCount = 2;
        message.args[0] = TypedValue::MakeFloat(2.5f);
        message.args[1] = TypedValue::MakeHandle(carrier->GetHandle());
        carrier->HandleMessage(&message);
        EXPECT_EQ(message.result.tag, c.resultTag) << std::hex << c.id;
    }
    EXPECT_EQ(carrier->baseMessages, 0u) << "handled ids never reach the base";
    EXPECT_EQ(carrier->part.lastFloats[0], 2.5f);
    EXPECT_EQ(carrier->part.lastFloats[1], 2.5f);
    EXPECT_EQ(carrier->part.lastForwarded[0], FamilyBCarrierEntity::kToHandlerA);
    EXPECT_EQ(carrier->part.lastForwarded[1], FamilyBCarrierEntity::kToHandlerB);
    EXPECT_EQ(carrier->part.triggers, 1u);

    NamedMessage other;
    other.id = 0x777;
    other.argCount = 1;
    other.args[0] = TypedValue::MakeFloat(9.0f);
    carrier->HandleMessage(&other);
    EXPECT_EQ(carrier->baseMessages, 1u);
    EXPECT_EQ(carrier->part.lastFloats[0], 2.5f);
    EXPECT_TRUE(other.result.IsEmpty()) << "the base leaves an unknown id untouched";
}

TEST_F(FamilyBCarrierTest, AFloatSetterWithoutArgumentsPassesZero) {
    FamilyBCarrierEntity* carrier = Spawn();
    ASSERT_NE(carrier, nullptr);
    carrier->part.lastFloats[0] = carrier->part.lastFloats[1] = 7.0f;
    for (const uint64_t id : {FamilyBCarrierEntity::kFirstFloat, FamilyBCarrierEntity::kSecondFloat}) {
        NamedMessage message;
        message.id = id;
        carrier->HandleMessage(&message);
    }
    EXPECT_EQ(carrier->part.lastFloats[0], 0.0f);
    EXPECT_EQ(carrier->part.lastFloats[1], 0.0f);
    // Forwarding to handler A needs an argument: without one the result stays empty.
    NamedMessage bare;
    bare.id = FamilyBCarrierEntity::kToHandlerA;
    carrier->HandleMessage(&bare);
    EXPECT_TRUE(bare.result.IsEmpty());
    EXPECT_EQ(carrier->part.lastForwarded[0], 0u);
}

TEST_F(FamilyBCarrierTest, ARefusalOfCodeOneStopsTheSpawn) {
    SpawnParams params;
    SpawnParams::ConstructAt(&params, FamilyBCarrierEntity::kTypeHash, nullptr, Transform{});
    SpawnParams::Init(&params);
    SpawnParameterSet::Set(&params.parameters, kSpawnRefusedKey, TypedValue::MakeInt(1));
    EXPECT_EQ(SpawnEntity(&params), nullptr);
}

}  // namespace
