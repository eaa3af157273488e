/*
 * Runs the developer pick one frame at a time against a scripted click, cursor, view and frame
 * step, then checks what it spawned. Test entity classes are registered under the types the pick
 * can spawn, and their SpawnInit appends what they were handed to a global list, because the
 * factory creates them out of the fixture's reach. Frame then fills in each entry's type. Frame
 * and TearDown both go through that list and use its entity pointers, so a test that destroys an
 * entity itself must clear the list before either runs again.
 */
#include "app/frame/developer_pick.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "app/frame/tests/frame_world.h"
#include "character/core/item_data.h"
#include "engine/core/assert.h"
#include "engine/platform/window.h"
#include "engine/render/view.h"
#include "engine/spatial/physics_body.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "navigation/inventory.h"

namespace {

constexpr uint64_t kThrownItemType = 0x5e11e07a11f0c001;
constexpr uint64_t kOtherProjectile = 0x5e11e07a11f0c002;

// What each spawn handed its entity.
struct Spawned {
    // 0 until Frame fills it in after the pick has run.
    uint64_t type;
    Transform transform;
    // -1 when the request carried no flags, which keeps that apart from flags of 0; speed does the
    // same.
    int32_t flags;
    uint64_t projectile;
    uint64_t thrownItem;
    float speed;
    bool settings;  // the spawn settings record came with the request
    WorldEntity* entity;
};
std::vector<Spawned> g_spawned;
// Shared by each PickTarget, so the entities have a body but no state of their own in it; SetUp
// resets it.
PhysicsBody g_body;

class PickTarget : public WorldEntity {
public:
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        WorldEntity::SpawnInit(out, params);
        parts_[0] = {};
        // Gives the entity one part with a body, which the mode B test reads the velocity back
        // from. The list and its part are members, so the pointers last as long as the entity.
        parts_[0].physics = &g_body;
        list_ = {1, parts_};
        physicsParts = &list_;
        g_spawned.push_back({0, transform, SpawnParameterSet::GetInt(params, kProjectileFlagsParameter, -1),
                             SpawnParameterSet::GetU64(params, kProjectileParameter, 0),
                             SpawnParameterSet::GetU64(params, kThrownItemParameter, 0),
                             SpawnParameterSet::GetFloat(params, kInitialSpeedParameter, -1.0f),
                             SpawnParameterSet::Find(params, kSpawnSettingsParameter) != nullptr, this});
    }

private:
    BodyPart parts_[1];
    BodyPartList list_{};
};

// A kind whose spawn the entity refuses.
class RefusedTarget : public WorldEntity {
public:
    void SpawnInit(SpawnResult* out, const SpawnParameterSet* params) override {
        WorldEntity::SpawnInit(out, params);
        out->code = 1;
    }
};
ClassDescriptor g_refused;

// One descriptor per type the pick may spawn; the entity's type record tells them apart.
ClassDescriptor g_descriptors[5];
// Index i here belongs to g_descriptors[i]; registration and TypeOf both rely on the shared order.
constexpr uint64_t kTypes[5] = {kDefaultSpawnKind, kSpawnKinds[0], kProjectileType, kThrownItemType,
                                kSpawnKinds[4]};
// Registration happens while the globals are initialised, so the types exist before the first
// test; nothing reads the value itself.
[[maybe_unused]] const bool kRegistered = [] {
    // The fifth kind is left unregistered: a kind without a type record spawns nothing.
    for (int32_t i = 0; i < 4; ++i)
        TypeRegistry::Register(
            &g_descriptors[i], nullptr, kTypes[i],
            [](void*, void* place) { return FactoryCreate<PickTarget>(place); }, 0, kWorldEntityTypeHash);
    TypeRegistry::Register(
        &g_refused, nullptr, kSpawnKinds[1],
        [](void*, void* place) { return FactoryCreate<RefusedTarget>(place); }, 0, kWorldEntityTypeHash);
    return true;
}();

// The registered kinds are all PickTarget objects, so the C++ class can't tell them apart; the
// type record is compared with each descriptor's instead. 0 means none of the four.
uint64_t TypeOf(const WorldEntity* entity) {
    for (int32_t i = 0; i < 4; ++i) {
        if (entity->typeRecord == TypeRegistry::RecordOf(&g_descriptors[i])) return kTypes[i];
    }
    return 0;
}

class DeveloperPickTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetDeveloperPick();
        Item::ResetDataForTests();
        g_spawned.clear();
        g_body = {};
        // A step above zero means the game is running; tests set 0 to pause it.
        clock()->frameStepSeconds = 1.0f / 60.0f;
        ViewRecord* view = GetViewRecord(0);
        saved_ = *view;
        view->position = {1.0f, 2.0f, 3.0f, 1.0f};
        view->forward = {0.0f, 0.0f, 1.0f, 0.0f};
        view->fieldOfView = 90.0f;
        PlatformMouse::SetCursorPosition(0.5f, 0.5f);  // the middle of the view
    }
    void TearDown() override {
        // The character belongs to player_, which is destroyed only after TearDown, so the world
        // lets go of it first.
        SetPlayerCharacter(nullptr);
        for (const Spawned& spawned : g_spawned) Entity::Destroy(spawned.entity);
        Entity::DeleteHeld();
        *GetViewRecord(0) = saved_;
        ResetDeveloperPick();
        Item::ResetDataForTests();
    }

    FrameState* clock() { return services_.clock(); }

    // One frame of the pick, with a click in it when asked.
    void Frame(bool click) {
        // Written anew each frame, so a click lasts for one frame only.
        clock()->pickInput = click ? kPickClickBit : 0;
        RunDeveloperPick();
        for (Spawned& spawned : g_spawned) spawned.type = TypeOf(spawned.entity);
    }

    // A player character holding an item of the type, with the type's data filed.
    // A type name of 0 holds an item of a type with no data.
    Character* PlayerHolding(const ItemData& data) {
        player_ = std::make_unique<Character>();
        player_->inventory = new Inventory;
        Inventory::AddItem(player_->inventory,
                           new InventoryItem(1, data.typeName != 0 ? data.typeName : 0x5e11));
        Inventory::SelectItem(player_->inventory, 0);
        Item::FileData(data);
        SetPlayerCharacter(player_.get());
        return player_.get();
    }

    ScopedAssertThrow assertThrow_;
    FrameServices services_;
    ViewRecord saved_{};
    std::unique_ptr<Character> player_;
};

TEST_F(DeveloperPickTest, AClickStoresTheViewRayAndStartsTheCooldown) {
    // With a spawn mode on, the empty list at the end is due to the pause and not to a missing
    // mode.
    GetDeveloperPick()->spawnModeB = 1;
    Frame(false);
    EXPECT_EQ(GetDeveloperPick()->pickPending, 0) << "no click, no ray";
    // Any value but 0 would do: the check below shows that taking the click clears it.
    clock()->clickValue = 5;
    clock()->frameStepSeconds = 0.0f;  // paused: the ray is kept, not used
    Frame(true);
    const DeveloperPick* pick = GetDeveloperPick();
    EXPECT_EQ(clock()->clickValue, 0);
    EXPECT_EQ(pick->pickPending, 1);
    EXPECT_EQ(pick->pickCooldown, kPickCooldownFrames);
    EXPECT_EQ(pick->pickOrigin, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    EXPECT_NEAR(pick->pickDirection.z, 1.0f, 1e-6f) << "the middle of the view looks straight ahead";

    // Clicks during the cooldown are not taken; the count runs down to 0 and then one is.
    PlatformMouse::SetCursorPosition(1.0f, 0.5f);
    // The frame that brings the count to 0 still ignores its click, so the next ray is taken
    // kPickCooldownFrames + 1 frames after the first.
    for (int32_t frame = 1; frame <= kPickCooldownFrames; ++frame) {
        Frame(true);
        EXPECT_EQ(pick->pickCooldown, kPickCooldownFrames - frame);
    }
    // The cursor has been at the right edge all this time, so an unchanged direction shows that
    // the ignored clicks left the stored ray alone.
    EXPECT_NEAR(pick->pickDirection.z, 1.0f, 1e-6f);
    Frame(true);
    EXPECT_EQ(pick->pickCooldown, kPickCooldownFrames);
    // The right edge of a 90-degree view at 16:9 is tan(45) x 16/9 to the side.
    EXPECT_NEAR(pick->pickDirection.x / pick->pickDirection.z, 1920.0f / 1080.0f, 1e-4f);
    EXPECT_TRUE(g_spawned.empty()) << "still paused";
}

TEST_F(DeveloperPickTest, APausedGameSpawnsOnTheFirstFrameWithAStep) {
    GetDeveloperPick()->spawnModeB = 1;
    clock()->frameStepSeconds = 0.0f;
    Frame(true);
    Frame(false);
    EXPECT_TRUE(g_spawned.empty());
    clock()->frameStepSeconds = 1.0f / 60.0f;
    // No click in this frame: the spawn comes from the ray kept through the paused frames.
    Frame(false);
    ASSERT_EQ(g_spawned.size(), 1u);
    EXPECT_EQ(GetDeveloperPick()->pickPending, 0);
    Frame(false);
    EXPECT_EQ(g_spawned.size(), 1u) << "one click, one spawn";
}

TEST_F(DeveloperPickTest, ModeBSpawnsTheChosenKindAtTheRayAndSendsItsBodyAlong) {
    struct Case {
        int32_t kind;
        uint64_t type;  // 0: nothing spawns
    };
    // Kinds count from 1, so 1 picks kSpawnKinds[0] and 5 picks kSpawnKinds[4], the unregistered
    // one. 0 and 6 lie outside the range and fall back to the default.
    for (const Case& c :
         {Case{0, kDefaultSpawnKind}, Case{6, kDefaultSpawnKind}, Case{1, kSpawnKinds[0]}, Case{5, 0}}) {
        g_spawned.clear();
        GetDeveloperPick()->spawnModeB = 1;
        GetDeveloperPick()->spawnKind = c.kind;
        // The previous case's click started the cooldown, which would swallow this one.
        GetDeveloperPick()->pickCooldown = 0;
        Frame(true);
        if (c.type == 0) {
            EXPECT_TRUE(g_spawned.empty()) << "kind " << c.kind;
            continue;
        }
        ASSERT_EQ(g_spawned.size(), 1u) << "kind " << c.kind;
        EXPECT_EQ(g_spawned[0].type, c.type) << "kind " << c.kind;
        EXPECT_EQ(g_spawned[0].transform.position, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
        EXPECT_EQ(g_spawned[0].transform.rotation.w, 1.0f) << "the identity rotation";
        EXPECT_TRUE(g_spawned[0].settings);
        EXPECT_NEAR(g_spawned[0].entity->physicsParts->parts[0].velocity.z, kPickSpeed.z, 1e-5f);
        Entity::Destroy(g_spawned[0].entity);
    }
    g_spawned.clear();
}

TEST_F(DeveloperPickTest, ModeAWinsAndWithoutAPlayerSpawnsTheDefaultProjectile) {
    DeveloperPick* pick = GetDeveloperPick();
    pick->spawnModeA = 1;
    pick->spawnModeB = 1;
    // The flags come out as 2 | (spawnFlag & 1): 1 gives 3 here, and 2 gives 2 further down.
    pick->spawnFlag = 1;
    Frame(true);
    ASSERT_EQ(g_spawned.size(), 1u);
    EXPECT_EQ(g_spawned[0].type, kProjectileType);
    EXPECT_EQ(g_spawned[0].projectile, kDefaultProjectile);
    EXPECT_EQ(g_spawned[0].flags, 0x3) << "bit 1 always, bit 0 from the flag";
    EXPECT_NEAR(g_spawned[0].transform.rotation.w, 1.0f, 1e-6f) << "aimed straight ahead";

    g_spawned.clear();
    pick->spawnFlag = 2;  // only bit 0 is taken
    pick->pickCooldown = 0;
    PlatformMouse::SetCursorPosition(1.0f, 0.5f);
    Frame(true);
    ASSERT_EQ(g_spawned.size(), 1u);
    EXPECT_EQ(g_spawned[0].flags, 0x2);
    // Rotation keeps the length of the unit forward vector, so the match also needs the stored
    // direction to be of unit length.
    const Vec4 aimed = Transform::Rotate(&g_spawned[0].transform, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(aimed.x, pick->pickDirection.x, 1e-5f) << "the projectile faces along the ray";
    EXPECT_NEAR(aimed.z, pick->pickDirection.z, 1e-5f);
}

TEST_F(DeveloperPickTest, TheHeldItemsProjectileRecordDecidesWhatIsThrown) {
    GetDeveloperPick()->spawnModeA = 1;
    struct Case {
        ItemData data;
        uint64_t type;  // 0: nothing spawns
        uint64_t projectile;
    };
    // Rows two and three both name no projectile and differ only in the key: an empty record falls
    // back to the default, while a key other than kThrowItemKey spawns nothing.
    const Case cases[] = {
        {{kThrownItemType, {{0, 0}}, 0.0f, kOtherProjectile}, kProjectileType, kOtherProjectile},
        {{kThrownItemType, {{0, 0}}, 0.0f, 0}, kProjectileType, kDefaultProjectile},
        {{kThrownItemType, {{kOtherProjectile, 0}}, 0.0f, 0}, 0, 0},
        // An item of a type without data throws the default projectile.
        {{0, {{kThrowItemKey, 0}}, 0.0f, kOtherProjectile}, kProjectileType, kDefaultProjectile},
    };
    for (const Case& c : cases) {
        g_spawned.clear();
        PlayerHolding(c.data);
        GetDeveloperPick()->pickCooldown = 0;
        Frame(true);
        if (c.type == 0) {
            EXPECT_TRUE(g_spawned.empty());
            continue;
        }
        ASSERT_EQ(g_spawned.size(), 1u);
        EXPECT_EQ(g_spawned[0].type, c.type);
        EXPECT_EQ(g_spawned[0].projectile, c.projectile);
        Entity::Destroy(g_spawned[0].entity);
    }
    g_spawned.clear();
}

TEST_F(DeveloperPickTest, AnItemWhoseRecordSaysSoIsThrownItselfAndTheThrowPosted) {
    GetDeveloperPick()->spawnModeA = 1;
    // The record also names a projectile, but kThrowItemKey takes precedence and the item's own
    // type is spawned. The 16 is the configured value behind the speed: its square root is 4.
    PlayerHolding({kThrownItemType, {{kThrowItemKey, 0}}, 16.0f, kOtherProjectile});
    EventQueue* queue = GetGlobalMessageQueue();
    // The queue is global and may already hold messages, so only the growth is checked.
    const size_t queued = queue->Size();
    Frame(true);
    ASSERT_EQ(g_spawned.size(), 1u);
    EXPECT_EQ(g_spawned[0].type, kThrownItemType);
    EXPECT_EQ(g_spawned[0].thrownItem, kThrownItemType);
    EXPECT_EQ(g_spawned[0].speed, 4.0f) << "the square root of the configured value";
    EXPECT_EQ(queue->Size(), queued + 1) << "the throw is told";
    // Keeps the posted throw from reaching later tests.
    queue->Clear();
}

}  // namespace
