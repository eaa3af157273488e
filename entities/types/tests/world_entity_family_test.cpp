/*
 * Exercises the family's base prop through two small subclasses, and the family's operations that
 * find entities by name hash or walk a parent's children. One subclass notes the hooks the base
 * calls, which shows what reached it and in what order; the other holds pointers that a move in
 * memory must correct. The keyed tests give entities a name hash and then work through that hash
 * alone. Their results also depend on two globals, the player character and the key context
 * source, which TearDown clears or puts back.
 */
#include "entities/types/world_entity_family.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/actors/attached_children.h"
#include "engine/core/assert.h"
#include "engine/memory/memory.h"
#include "engine/world/world.h"
#include "entities/base/class_registry.h"

namespace {

// A member of the family that records the order its steps ran in.
class TestFamilyProp : public FamilyPropEntity {
public:
    static ClassDescriptor descriptor;

    TestFamilyProp() { typeRecord = ClassRecord<TestFamilyProp>(); }

    void ReadParameters(SpawnResult* out, const SpawnParameterSet* params) override {
        steps.push_back("parameters");
        rate = SpawnParameterSet::GetFloat(params, kRateKey, rate);
        out->code = 0;
    }
    // The step is noted before the id is compared, so messages the class does not own show up in
    // the list as well.
    bool HandleOwnMessage(NamedMessage* message) override {
        steps.push_back("own message");
        return message->id == kOwnMessage;
    }
    void UpdateOwn() override { steps.push_back("own update"); }

    static constexpr uint64_t kRateKey = 0x5151;
    static constexpr uint64_t kOwnMessage = 0x5252;
    std::vector<std::string> steps;
    float rate = 1.0f;
};
ClassDescriptor TestFamilyProp::descriptor{};

// A member with a pointer into itself and one elsewhere, to be moved.
class MovableProp : public FamilyPropEntity {
public:
    // Runs on the copy, whose pointers still hold addresses from the old block. MoveIfInside
    // shifts a pointer by delta when it lies between oldBegin and oldEnd and leaves others alone,
    // so each pointer member can be passed without knowing where it points.
    void RelocateOwn(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) override {
        MoveIfInside(inner, delta, oldBegin, oldEnd);
        MoveIfInside(outside, delta, oldBegin, oldEnd);
    }

    int32_t block[4] = {};
    // Points into the object's own storage. A plain byte copy would leave it aimed at the old
    // block.
    int32_t* inner = &block[2];
    int32_t* outside = nullptr;
};
// Runs during static initialisation, before any test. The result is kept so that a test can assert
// that the registration succeeded.
const bool g_testPropRegistered = RegisterClass<TestFamilyProp>(0x5e17f00000000001, kPropEntityType, 0x10000,
                                                                ClassFactoryOf<TestFamilyProp>);

TEST(FamilyPropEntity, TheBaseInitialiseRunsFirstAndItsFailureStands) {
    ASSERT_TRUE(g_testPropRegistered);
    TestFamilyProp prop;
    SpawnParameterSet params;
    SpawnParameterSet::Set(&params, TestFamilyProp::kRateKey, TypedValue::MakeFloat(3.0f));
    // Starts at 9 so that the 0 expected below has to have been written by the spawn.
    SpawnResult result{9, nullptr};
    prop.SpawnInit(&result, &params);
    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(prop.rate, 3.0f);
    EXPECT_EQ(prop.steps, std::vector<std::string>{"parameters"});

    // A refused spawn: the base fails, the code is handed back and no parameter is read.
    for (int32_t code : {1, 0xcf10002}) {
        TestFamilyProp refused;
        // The value under this key comes back unchanged as the result code. The rate of 3 is still
        // in the same parameters, so a rate left at 1 proves that the subclass never got to read
        // them.
        SpawnParameterSet::Set(&params, kSpawnRefusedKey, TypedValue::MakeInt(code));
        refused.SpawnInit(&result, &params);
        EXPECT_EQ(result.code, code);
        EXPECT_EQ(refused.rate, 1.0f);
        EXPECT_TRUE(refused.steps.empty());
    }
}

TEST(FamilyPropEntity, MessagesUpdatesAndRelocation) {
    TestFamilyProp prop;
    NamedMessage own;
    own.id = TestFamilyProp::kOwnMessage;
    prop.HandleMessage(&own);
    NamedMessage other;
    other.id = 0x77;
    prop.HandleMessage(&other);
    prop.FrameUpdate();
    EXPECT_EQ(prop.steps, (std::vector<std::string>{"own message", "own message", "own update"}));
}

TEST(FamilyPropEntity, RelocationMovesTheClassesPointersIntoTheBlockThenTheBases) {
    // The engine copies the block and has the copy fix itself up.
    auto* prop = new MovableProp;
    int32_t elsewhere = 0;
    prop->outside = &elsewhere;
    // Taken before the move; at the end it must resolve to the new address, although nobody
    // updated the handle here.
    const EntityHandle handle = prop->GetHandle();
    void* block = MemAllocAligned(sizeof(MovableProp), 32);
    auto* moved = static_cast<MovableProp*>(RelocateEntity(prop, sizeof(MovableProp), block));
    // Only the memory is released. No destructor runs on the old block, because the object lives
    // on in the copy and is deleted there.
    MemFreeAligned(prop, sizeof(MovableProp), 32);  // the old block is raw memory now
    EXPECT_EQ(moved->inner, &moved->block[2]);
    EXPECT_EQ(moved->outside, &elsewhere);
    EXPECT_EQ(handle.Resolve(), moved) << "the base relocate ran";
    delete moved;
}

TEST(WorldEntityFamily, ChildrenOfTheKindGetTheValueUpToTheFirstMissingIndex) {
    WorldEntity owner;
    WorldEntityFamily::BroadcastToChildren(&owner, 2.0f);  // no children: nothing
    WorldEntityFamily::BroadcastToChildren(nullptr, 2.0f);
    auto* first = new AttachedChild(WorldEntityFamily::kBroadcastChildKind, 1);
    auto* otherKind = new AttachedChild(0x99, 1);
    // Attached third but second of its kind. The walk asks for index 0, 1, 2 within the kind and
    // stops at the first null, so the child of another kind in between neither ends it nor
    // receives the value.
    auto* second = new AttachedChild(WorldEntityFamily::kBroadcastChildKind, 1);
    for (AttachedChild* child : {first, otherKind, second}) ASSERT_TRUE(Entity::AttachChild(&owner, child));
    WorldEntityFamily::BroadcastToChildren(&owner, 2.5f);
    EXPECT_EQ(first->value, 2.5f);
    EXPECT_EQ(second->value, 2.5f);
    EXPECT_EQ(first->valueSets, 1);
    EXPECT_EQ(otherKind->valueSets, 0);
    EXPECT_EQ(EntityChildren::GetByKind(&owner, WorldEntityFamily::kBroadcastChildKind, 2), nullptr);
    // The children were allocated here but are not deleted here; once attached, they are let go
    // through their owner.
    Entity::ReleaseChildren(&owner);
}

// Three entities that differ in what they can answer: one holds keys and an owner, one has just an
// owner record, and one has neither.
class KeyedOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        holder_.nameHash = 0x4401;
        holder_.ownerWord = 0x55;
        record_.nameHash = 0x4402;
        record_.ownerWord = 0x66;
        plain_.nameHash = 0x4403;
    }
    void TearDown() override {
        SetPlayerCharacter(nullptr);
        SetKeyContextSource(context_);
    }

    ScopedAssertThrow assertThrow_;
    // Read while the fixture is being constructed, before a test body can install a source of its
    // own.
    KeyContextSource context_ = GetKeyContextSource();  // the character class's, put back
    KeyedHolder holder_;
    OwnerRecordEntity record_;
    WorldEntity plain_;
};

TEST_F(KeyedOperationsTest, EntriesGoToTheNamedHolderWithThePlayersContext) {
    KeyedEntry* entry = WorldEntityFamily::AddKeyedEntry(0x4401, 7, false);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->key, 7u);
    EXPECT_EQ(entry->context, nullptr);

    // Static, because the lambdas below capture nothing and could not use local variables
    // otherwise.
    static WorldEntity player;
    static int context;
    SetPlayerCharacter(&player);
    EXPECT_TRUE(SetKeyContextSource(
        [](WorldEntity* character) -> void* { return character == &player ? &context : nullptr; }));
    EXPECT_EQ(WorldEntityFamily::AddKeyedEntry(0x4401, 8, false)->context, nullptr) << "not asked for";
    EXPECT_EQ(WorldEntityFamily::AddKeyedEntry(0x4401, 9, true)->context, &context);
    EXPECT_EQ(WorldEntityFamily::AddOwnKeyedEntry(0x4401, 10)->context, &context);
    EXPECT_NE(KeyedHolder::Find(&holder_, 10), nullptr);
    SetPlayerCharacter(nullptr);
    // This source would return a context for any character, even null. The entry still gets none,
    // so a missing player settles the matter by itself.
    SetKeyContextSource([](WorldEntity*) -> void* { return &context; });
    EXPECT_EQ(WorldEntityFamily::AddKeyedEntry(0x4401, 11, true)->context, nullptr) << "no player";

    EXPECT_TRUE(WorldEntityFamily::RemoveKeyedEntry(0x4401, 9));
    EXPECT_EQ(KeyedHolder::Find(&holder_, 9), nullptr);
    // The entry is already gone, so a repeated removal reports false and does no harm.
    EXPECT_FALSE(WorldEntityFamily::RemoveKeyedEntry(0x4401, 9));
}

TEST_F(KeyedOperationsTest, AnUnknownNameOrAnEntityThatHoldsNoKeysGivesNull) {
    for (uint64_t name : {0x9999ull, 0x4402ull, 0x4403ull}) {
        EXPECT_EQ(WorldEntityFamily::AddKeyedEntry(name, 7, true), nullptr) << name;
        EXPECT_EQ(WorldEntityFamily::AddOwnKeyedEntry(name, 7), nullptr) << name;
        EXPECT_FALSE(WorldEntityFamily::RemoveKeyedEntry(name, 7)) << name;
    }
    // Starts at 9, which none of the four answers equals, so a leftover value cannot pass for a
    // result. A name that is unknown, or an entity without an owner, reads as 0.
    uint64_t owner = 9;
    EXPECT_EQ(*WorldEntityFamily::ReadOwnerReference(&owner, 0x4401), 0x55u);
    EXPECT_EQ(*WorldEntityFamily::ReadOwnerReference(&owner, 0x4402), 0x66u) << "the entity's owner record";
    EXPECT_EQ(*WorldEntityFamily::ReadOwnerReference(&owner, 0x4403), 0u);
    EXPECT_EQ(*WorldEntityFamily::ReadOwnerReference(&owner, 0x9999), 0u);
}

TEST(WorldEntityFamily, TheFlagTestReadsBit26) {
    EXPECT_FALSE(WorldEntityFamily::TestFlag(nullptr));
    WorldEntity entity;
    EXPECT_TRUE(WorldEntityFamily::TestFlag(&entity));
    // The test is inverted: it is true while bit 26 is clear. Here all the other bits are set and
    // it stays true; below, bit 26 alone makes it false. A null entity gives false, the same
    // answer as a set bit.
    entity.stateFlags = ~(uint64_t{1} << 26);
    EXPECT_TRUE(WorldEntityFamily::TestFlag(&entity));
    entity.stateFlags = uint64_t{1} << 26;
    EXPECT_FALSE(WorldEntityFamily::TestFlag(&entity));
}

}  // namespace
