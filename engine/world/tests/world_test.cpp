/*
 * Runs entities through their whole life, from spawn request to deletion, using a probe class
 * registered under a test type key. The probe logs its callbacks and counts its live instances in
 * file-level variables, which the tests compare with the expected order and totals. The fixture
 * resets that log and the world state around each test and registers the types again. The tests
 * without the fixture cover parameter sets, team relations, body parts, skeletons and the name
 * registry.
 */
#include "engine/world/world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/assert.h"

namespace {

constexpr uint64_t kProbeType = 0x4000000000000001;
constexpr uint64_t kAbstractType = 0x4000000000000003;
constexpr uint64_t kNotEntityType = 0x4000000000000004;
constexpr uint64_t kPowerKey = 0x77;

// Raised by Probe's constructor and lowered by its destructor, so 0 at the end of a test shows
// that no probe leaked. SetUp does not reset it, so a leak would also upset the tests that follow.
int liveProbes = 0;
std::vector<std::string> calls;

class TickCounter : public LogicComponent {
public:
    void Tick() override { ++ticks; }
    int ticks = 0;
};

class Probe : public WorldEntity {
public:
    static ClassDescriptor descriptor;
    Probe() {
        ++liveProbes;
        typeRecord = TypeRegistry::RecordOf(&descriptor);
    }
    ~Probe() override {
        --liveProbes;
        calls.push_back("destroyed");
    }
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        WorldEntity::SpawnInit(out, params);
        // The default of -1 differs from the member's initial 0, which tells a spawn without the
        // key from a SpawnInit that never ran.
        power = SpawnParameterSet::GetFloat(params, kPowerKey, -1.0f);
        // Key 0x99 lets a test force a failed initialisation with code 5; the base class has run
        // by then, so its setup has to be undone.
        if (SpawnParameterSet::GetBool(params, 0x99, false)) out->code = 5;
    }
    void Activate(SpawnResult* out, const SpawnParameterSet* params) override {
        WorldEntity::Activate(out, params);
        calls.push_back("activated");
        // The call is logged before the failure is set, so an activation that fails with code 6
        // still leaves "activated" in the log.
        if (SpawnParameterSet::GetBool(params, 0x98, false)) out->code = 6;
    }
    void Remove() override { calls.push_back("removed"); }
    LogicComponent* CreateLogicComponent(void*) override { return new TickCounter; }
    float power = 0.0f;
};
ClassDescriptor Probe::descriptor{};
ClassDescriptor abstractDescriptor{};
ClassDescriptor notEntityDescriptor{};

void* MakeProbe(void*, void* place) {
    return FactoryCreate<Probe>(place);
}

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWorldState();
        calls.clear();
        TypeRegistry::Register(&Probe::descriptor, nullptr, kProbeType, MakeProbe, 0, kWorldEntityTypeHash);
        // Takes the same last argument as Probe, but its factory returns null: the type is known,
        // yet nothing can be built from it.
        TypeRegistry::Register(
            &abstractDescriptor, nullptr, kAbstractType, [](void*, void*) -> void* { return nullptr; }, 0,
            kWorldEntityTypeHash);
        // This factory returns a valid pointer to a plain int, so a null check cannot reject it;
        // the spawn has to refuse the type itself. It is static because the pointer outlives
        // SetUp.
        static int notAnEntity = 0;
        TypeRegistry::Register(
            &notEntityDescriptor, nullptr, kNotEntityType, [](void*, void*) -> void* { return &notAnEntity; },
            0, 0);
    }
    void TearDown() override {
        // The descriptors are globals that outlive the fixture, so each test destroys them here
        // before the next SetUp registers them again.
        Probe::descriptor.Destroy();
        abstractDescriptor.Destroy();
        notEntityDescriptor.Destroy();
        ResetWorldState();
    }

    // Builds a request that SpawnEntity accepts, placed at (1, 2, 3) so that a test can recognise
    // the position on the entity.
    static SpawnParams Request(uint64_t type) {
        SpawnParams params;
        Transform at;
        Transform::InitIdentity(&at);
        at.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
        SpawnParams::ConstructAt(&params, type, nullptr, at);
        SpawnParams::Init(&params, 0);
        return params;
    }
};

TEST_F(WorldTest, SpawnBuildsInitialisesAndHandsTheEntityOver) {
    // Static because the hook is a lambda without captures, which can reach only variables with
    // static storage.
    static WorldEntity* hooked = nullptr;
    SetSpawnHook([](void*, WorldEntity* e) { hooked = e; }, nullptr);
    SpawnParams params = Request(kProbeType);
    params.definitionId = 0xabc;
    SpawnParameterSet::Set(&params.parameters, kPowerKey, TypedValue::MakeFloat(2.5f));

    auto* probe = static_cast<Probe*>(SpawnEntity(&params, nullptr));
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(hooked, probe);
    // One entry means that the spawn activated the probe once and neither removed nor destroyed it
    // on the way.
    EXPECT_EQ(calls, std::vector<std::string>{"activated"});
    EXPECT_EQ(reinterpret_cast<uintptr_t>(probe) % 32, 0u);
    EXPECT_EQ(probe->transform.position, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(probe->definitionName, 0xabcu);
    EXPECT_FLOAT_EQ(probe->power, 2.5f);
    ASSERT_NE(probe->logicComponent, nullptr);
    EXPECT_EQ(probe->logicComponent->entity, probe);

    // The total is bounded only from below; the component's own counter shows that this probe
    // ticked exactly once.
    EXPECT_GE(EntityTicker::TickAll(), 1);
    EXPECT_EQ(static_cast<TickCounter*>(probe->logicComponent)->ticks, 1);
    Entity::Destroy(probe);
    EXPECT_EQ(liveProbes, 0);
}

TEST_F(WorldTest, SpawnRefusesWhatItCannotMake) {
    struct Case {
        const char* name;
        uint64_t type;
        bool init;
    };
    const Case cases[] = {
        {"unknown type", 0x4000000000000099, true},
        {"abstract type", kAbstractType, true},
        {"not a world entity", kNotEntityType, true},
        {"request never initialised", kProbeType, false},
    };
    for (const Case& c : cases) {
        SpawnParams params = Request(c.type);
        // Overwrites the flag after Request has finished, so the last case differs from a good
        // request in this field alone.
        params.initialised = c.init ? 1 : 0;
        EXPECT_EQ(SpawnEntity(&params), nullptr) << c.name;
    }
    EXPECT_EQ(SpawnEntity(nullptr), nullptr);
    // Catches a probe that was built for a refused request and then left behind, which the null
    // results would not show.
    EXPECT_EQ(liveProbes, 0);
}

// A failed initialise is never activated; a failed activation undoes the spawn as well.
TEST_F(WorldTest, FailedSpawnInitOrActivationLeavesNothingBehind) {
    struct Case {
        uint64_t failingKey;
        int32_t code;
        std::vector<std::string> calls;
    };
    // With key 0x99 SpawnInit sets 5, so the log starts at "removed"; with key 0x98 SpawnInit
    // passes and Activate sets 6, so "activated" comes first.
    const Case cases[] = {
        {0x99, 5, {"removed", "destroyed"}},
        {0x98, 6, {"activated", "removed", "destroyed"}},
    };
    for (const Case& c : cases) {
        static int hooked = 0;
        // A static keeps its value from one case to the next, so it is cleared for each.
        hooked = 0;
        calls.clear();
        SetSpawnHook([](void*, WorldEntity*) { ++hooked; }, nullptr);
        SpawnParams params = Request(kProbeType);
        SpawnParameterSet::Set(&params.parameters, c.failingKey, TypedValue::MakeBool(true));
        EXPECT_EQ(SpawnEntity(&params), nullptr) << c.code;
        EXPECT_EQ(GetLastSpawnCode(), c.code);
        EXPECT_EQ(calls, c.calls) << c.code;
        EXPECT_EQ(liveProbes, 0);
        // The spawn hook is told only of entities that are handed over, so a failed spawn must not
        // reach it.
        EXPECT_EQ(hooked, 0);
    }
}

TEST_F(WorldTest, RemovalRequestsWaitForTheFlushAndCountOnce) {
    static int removedByHook = 0;
    removedByHook = 0;
    SetRemovalHook([](void*, WorldEntity*) { ++removedByHook; }, nullptr);
    SpawnParams params = Request(kProbeType);
    // One request serves several spawns; each call builds a separate entity from it.
    WorldEntity* a = SpawnEntity(&params);
    WorldEntity* b = SpawnEntity(&params);
    const EntityHandle ha = a->GetHandle();
    Entity::RequestRemoval(a);
    Entity::RequestRemoval(a);
    Entity::RequestRemoval(b);
    // Three requests for two entities leave 2 pending, as the second one for a adds nothing.
    EXPECT_EQ(Entity::PendingRemovalCount(), 2u);
    EXPECT_EQ(ha.Resolve(), a) << "removal waits for the engine's next opportunity";
    Entity::Destroy(b);  // gone before the flush: skipped there
    // Drops what b's destruction logged, so that the log checked below belongs to a alone.
    calls.clear();
    // Two were pending and b is already gone, so the flush removes 1.
    EXPECT_EQ(Entity::FlushRemovalRequests(), 1);
    EXPECT_EQ(ha.Resolve(), nullptr);
    // Both routes reach the hook: Destroy for b and the flush for a.
    EXPECT_EQ(removedByHook, 2);
    EXPECT_EQ(calls, (std::vector<std::string>{"removed", "destroyed"}));
    EXPECT_EQ(liveProbes, 0);
}

// While deletions are held, a destroyed entity leaves every handle at once but stays whole for
// the jobs that resolved it before; the safe point finishes it.
TEST_F(WorldTest, HeldDeletionsWaitForTheSafePointAndClaimTheEntityOnce) {
    static int removedByHook = 0;
    removedByHook = 0;
    SetRemovalHook([](void*, WorldEntity*) { ++removedByHook; }, nullptr);
    SpawnParams params = Request(kProbeType);
    auto* held = static_cast<Probe*>(SpawnEntity(&params));
    held->power = 3.0f;
    const EntityHandle handle = held->GetHandle();
    calls.clear();
    Entity::HoldDeletions();
    Entity::Destroy(held);
    Entity::Destroy(held);  // a second job had resolved it too
    EXPECT_EQ(handle.Resolve(), nullptr) << "out of every handle at once";
    EXPECT_EQ(liveProbes, 1) << "still whole for the jobs that hold it";
    EXPECT_FLOAT_EQ(held->power, 3.0f);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(removedByHook, 0);

    // Two Destroy calls on the held entity make one deletion, so the result is 1 and the hook and
    // the destructor each run once.
    EXPECT_EQ(Entity::DeleteHeld(), 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"removed", "destroyed"}));
    EXPECT_EQ(removedByHook, 1);
    EXPECT_EQ(liveProbes, 0);
    // The hold ended at the safe point: the next destroy goes at once.
    Entity::Destroy(SpawnEntity(&params));
    EXPECT_EQ(liveProbes, 0);
    // The destroy above ran at once and queued nothing, so there is nothing left to delete.
    EXPECT_EQ(Entity::DeleteHeld(), 0);
}

TEST_F(WorldTest, PlayerAndLookupsFollowTheEntityLife) {
    SpawnParams params = Request(kProbeType);
    WorldEntity* e = SpawnEntity(&params);
    // The name and the id get different values, so a lookup that searched the wrong field would be
    // noticed. Both are set after the spawn, and the lookups must still find them.
    e->nameHash = 0x5151;
    e->scriptId = 0x6161;
    SetPlayerCharacter(e);
    EXPECT_EQ(GetPlayerCharacter(), e);
    EXPECT_EQ(World::FindEntityByName(0x5151), e);
    EXPECT_EQ(World::FindEntityById(0x6161), e);
    EXPECT_EQ(World::FindEntityById(0x5151), nullptr);
    EXPECT_EQ(World::FindEntityByName(0), nullptr) << "0 names nothing";
    Entity::Destroy(e);
    // Nobody clears the player by hand; destroying the entity is enough to empty it.
    EXPECT_EQ(GetPlayerCharacter(), nullptr);
    EXPECT_EQ(World::FindEntityByName(0x5151), nullptr);
}

TEST_F(WorldTest, RelocationDriverMovesTheEntity) {
    SpawnParams params = Request(kProbeType);
    auto* probe = static_cast<Probe*>(SpawnEntity(&params));
    // Set on the derived class, to show that the move carries the whole Probe and not just its
    // WorldEntity part.
    probe->power = 7.0f;
    const EntityHandle handle = probe->GetHandle();
    // The target block needs the full size of the derived class and the 32-byte alignment that the
    // spawn test checks.
    void* block = MemAllocAligned(sizeof(Probe), 32);
    auto* moved = static_cast<Probe*>(RelocateEntity(probe, sizeof(Probe), block));
    MemFreeAligned(probe, sizeof(Probe), 32);  // the old block is raw memory now
    EXPECT_EQ(handle.Resolve(), moved);
    // The component points back at its entity, so the move has to redirect it; otherwise it would
    // still refer to the freed block.
    EXPECT_EQ(moved->logicComponent->entity, moved);
    EXPECT_FLOAT_EQ(moved->power, 7.0f);
    moved->engineOwned = 0;  // the test owns the new block
    Entity::Destroy(moved);
    MemFreeAligned(block, sizeof(Probe), 32);
    // One spawn and one Destroy give 0 only if the relocation itself leaves the number of live
    // probes unchanged.
    EXPECT_EQ(liveProbes, 0);
}

TEST(SpawnParameterSetTest, GettersGiveTheDefaultForMissingOrMistypedValues) {
    SpawnParameterSet set;
    SpawnParameterSet::Set(&set, 1, TypedValue::MakeKey(0x1234));
    SpawnParameterSet::Set(&set, 2, TypedValue::MakeFloat(0.5f));
    SpawnParameterSet::Set(&set, 3, TypedValue::MakeInt(-4));
    SpawnParameterSet::Set(&set, 4, TypedValue::MakeBool(true));
    EXPECT_EQ(SpawnParameterSet::GetU64(&set, 1, 9), 0x1234u);
    EXPECT_FLOAT_EQ(SpawnParameterSet::GetFloat(&set, 2, 9.0f), 0.5f);
    EXPECT_EQ(SpawnParameterSet::GetInt(&set, 3, 9), -4);
    EXPECT_TRUE(SpawnParameterSet::GetBool(&set, 4, false));
    EXPECT_EQ(SpawnParameterSet::GetU64(&set, 99, 9), 9u);
    EXPECT_FLOAT_EQ(SpawnParameterSet::GetFloat(&set, 1, 9.0f), 9.0f) << "a key is not a float";
    EXPECT_FALSE(SpawnParameterSet::GetBool(nullptr, 4, false));
    SpawnParameterSet::Set(&set, 3, TypedValue::MakeInt(6));
    EXPECT_EQ(SpawnParameterSet::GetInt(&set, 3, 9), 6) << "a second Set replaces";
    // Keys 1 to 4 are taken, so the new ones start at 100. ASSERT_TRUE matters here: if a Set
    // failed, count would stop growing and the loop would not end.
    for (uint64_t k = 100; set.count < SpawnParameterSet::kCapacity; ++k) {
        ASSERT_TRUE(SpawnParameterSet::Set(&set, k, TypedValue::MakeInt(1)));
    }
    // A key not yet in the full set is refused.
    EXPECT_FALSE(SpawnParameterSet::Set(&set, 5000, TypedValue::MakeInt(1)));
}

TEST(TeamRelationsTest, HostilityIsDirectedAndAllianceMutual) {
    // This is the table that the calls without a table argument read, so the test resets it before
    // and after use.
    TeamRelationTable* table = TeamRelations::GetTable();
    TeamRelations::Reset(table);
    TeamRelations::SetHostile(table, 3, 200, true);
    TeamRelations::SetAllied(table, 1, 255, true);
    EXPECT_TRUE(TeamRelations::Test(3, 200));
    EXPECT_FALSE(TeamRelations::Test(200, 3));
    EXPECT_TRUE(TeamRelations::AreAllied(1, 255));
    EXPECT_TRUE(TeamRelations::AreAllied(table, 255, 1));
    EXPECT_FALSE(TeamRelations::AreAllied(1, 3));
    TeamRelations::Reset(table);
    EXPECT_FALSE(TeamRelations::Test(3, 200));
}

TEST(BodyPartsTest, FindByNameAndBones) {
    BodyPart parts[2] = {{0x10, {}, {}}, {0x20, {}, {}}};
    const BodyPartList list{2, parts};
    EXPECT_EQ(BodyPartList::FindByName(&list, 0x20, 0), 1);
    EXPECT_EQ(BodyPartList::FindByName(&list, 0x30, 0), -1);
    // A null list gives the same -1 as a name that is not found.
    EXPECT_EQ(BodyPartList::FindByName(nullptr, 0x20, 0), -1);

    const uint64_t names[1] = {0x44};
    Transform bones[1];
    bones[0].position = Vec4{5.0f, 0.0f, 0.0f, 1.0f};
    const Skeleton skeleton{1, names, bones};
    EXPECT_EQ(Skeleton::FindBone(&skeleton, 0x44), 0);
    EXPECT_EQ(Skeleton::FindBone(&skeleton, 0x45), -1);
    Transform out;
    EXPECT_TRUE(Skeleton::GetBoneTransform(&skeleton, 0, &out));
    EXPECT_FLOAT_EQ(out.position.x, 5.0f);
    // The skeleton has one bone, so index 1 is just past the end.
    EXPECT_FALSE(Skeleton::GetBoneTransform(&skeleton, 1, &out));
}

TEST(NameRegistryTest, GetGivesTheRecordOrNull) {
    NameRegistry::Reset();
    int record = 0;
    NameRegistry::Register(0x42, &record);
    EXPECT_EQ(NameRegistry::Get(0x42), &record);
    EXPECT_EQ(NameRegistry::Get(0x43), nullptr);
    // The registry holds the address of a local variable, so the entry is taken out before that
    // variable goes away.
    NameRegistry::Unregister(0x42);
    EXPECT_EQ(NameRegistry::Get(0x42), nullptr);
}

}  // namespace
