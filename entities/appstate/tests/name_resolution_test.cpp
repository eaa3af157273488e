/*
 * Checks how a name key is turned into an entity handle, and when two names count as compatible.
 * Some keys are answered directly from the player's control object, a held handle or the focus
 * handle; a networked player's name comes next, and only then is the world pool searched for the
 * nearest related entity. The fixture replaces the pair table and pool walker with small versions
 * that read one global world, and counts the walks, so a test can tell which route gave the
 * answer. Setup and teardown must stay paired, because the links and handles are shared by the
 * whole process.
 */
#include "entities/appstate/name_resolution.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

#include "engine/core/assert.h"
#include "engine/core/services.h"
#include "engine/platform/network_game.h"
#include "engine/platform/session.h"
#include "engine/players/player_entities.h"
#include "engine/render/effect_service.h"
#include "engine/sync/sync.h"
#include "engine/world/engine_answers.h"
#include "engine/world/world.h"
#include "entities/appstate/app_state_links.h"

namespace {

constexpr uint64_t kGroupName = 0x6001;   // the second key of a pair: a name that stands for others
constexpr uint64_t kMemberName = 0x6002;  // the first key of that pair
constexpr uint64_t kOtherName = 0x6003;
constexpr uint64_t kPairWildcard = 0xe6f7b419052023cd;

// A small world: a pair table, a pool walked under its own lock, service 11's reference point.
struct SmallWorld {
    // Each entry is a member's key followed by its group's key. The order matters: a search starts
    // only for a key that stands second in some pair.
    std::vector<std::pair<uint64_t, uint64_t>> pairs = {{kMemberName, kGroupName}};
    std::vector<WorldEntity*> pool;
    SharedMutex lock;
    int32_t walks = 0;
};
// The replaced links are plain function pointers with no argument for the fixture, so they reach
// the current world through this global. It is set only between setup and teardown.
SmallWorld* g_world = nullptr;

// The two flags choose which column to search. With the default pair, the group key is found when
// only the second column is asked for, and the member key is not.
bool HasKey(uint64_t key, bool first, bool second) {
    for (const auto& [a, b] : g_world->pairs)
        if ((first && a == key) || (second && b == key)) return true;
    return false;
}

// Order does not matter, and the wildcard is related to everything. Membership in the table is a
// separate question, answered by the function above.
bool AreRelated(uint64_t a, uint64_t b) {
    if (a == b || a == kPairWildcard || b == kPairWildcard) return true;
    for (const auto& [x, y] : g_world->pairs)
        if ((x == a && y == b) || (x == b && y == a)) return true;
    return false;
}

uint32_t Walk(WorldEntityVisit visit, void* context, std::source_location loc) {
    // Counted before the lock is taken, so a count of zero in a test means that neither the lock
    // nor the pool was touched.
    ++g_world->walks;
    ScopedSharedLock hold(&g_world->lock, loc);
    // Confirms that this thread holds the shared lock exactly once while the visitor runs, so a
    // caller that had already taken it would fail here.
    EXPECT_EQ(g_world->lock.SharedDepthOfThisThread(), 1);
    uint32_t visited = 0;
    for (WorldEntity* entity : g_world->pool) {
        // Skips an entity whose handle slot no longer points back to it, as a handle made from it
        // would not lead to it.
        if (entity->handleSlot->entity.load() != entity) continue;
        entity->touched = 1;
        ++visited;
        // A visitor stops the walk by returning false; the entity it stopped on is already
        // counted.
        if (!visit(entity, context)) break;
    }
    return visited;
}

// Attached to an entity to make it count as disabled, so the search must pass it over however near
// it is.
class DisabledState : public AttachedState {
public:
    bool IsValid() const override { return false; }
};

class NameResolutionTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_world = &world_;
        // Saved before the two calls below replace the links, so that teardown can put the earlier
        // ones back.
        links_ = GetAppStateLinks();
        SetPairTableLinks({&HasKey, &AreRelated});
        SetWorldPoolWalker(&Walk);
        effects_.referencePoint = {0.0f, 0.0f, 0.0f, 1.0f};
        ServiceLocator::Register(11, &effects_, sizeof(effects_));
    }
    void TearDown() override {
        // Runs before the fixture's members are destroyed, so the links, the service entry and the
        // handles are withdrawn while what they refer to still exists.
        RestoreAppStateLinks(links_);
        ServiceLocator::Register(11, nullptr, 0);
        NetworkSessionFlag = 0;
        Session::ResetNetworkGame();
        SetPlayerCharacter(nullptr);
        PlayerEntities::Reset();
        HeldNameHandle = {};
        EngineAnswers::Reset();
        g_world = nullptr;
    }

    WorldEntity* Add(uint64_t name, float x) {
        // The entity is owned here and the pool holds a plain pointer. Separate allocation keeps
        // that pointer valid when the vector grows.
        entities_.push_back(std::make_unique<WorldEntity>());
        WorldEntity* entity = entities_.back().get();
        entity->nameHash = name;
        entity->transform.position = {x, 0.0f, 0.0f, 1.0f};
        world_.pool.push_back(entity);
        return entity;
    }

    static EntityHandle Resolve(uint64_t key) {
        // Starts from a handle that is not null, so a null result proves that the resolver wrote
        // it. The made-up slot address must never be followed.
        EntityHandle out = {reinterpret_cast<HandleSlot*>(0x10), 5};
        return *ResolveNameToHandle(&out, key);
    }

    ScopedAssertThrow assertThrow_;
    SmallWorld world_;
    AppStateLinks links_{};
    EffectService effects_{};
    std::vector<std::unique_ptr<WorldEntity>> entities_;
};

TEST_F(NameResolutionTest, TheNearestRelatedEntityFromTheReferencePoint) {
    WorldEntity* far = Add(kMemberName, 20.0f);
    Add(kOtherName, 1.0f);  // not related to the group
    // The closest of all at 0.5, yet it must lose. From the origin the other candidates are 4 and
    // 20 away, so the one at -4 wins; distance is what counts, not the sign of x.
    WorldEntity* disabled = Add(kMemberName, 0.5f);
    DisabledState state;
    disabled->attachedState = &state;
    WorldEntity* near = Add(kMemberName, -4.0f);  // met after the disabled one
    Add(kMemberName, 2000.0f);                    // beyond the search limit

    EXPECT_EQ(Resolve(kGroupName), near->GetHandle());
    EXPECT_EQ(world_.walks, 1);
    // The reference point is service 11's.
    effects_.referencePoint = {18.0f, 0.0f, 0.0f, 1.0f};
    // From x = 18 the order turns round: the entity at 20 is 2 away and the one at -4 is 22 away.
    EXPECT_EQ(Resolve(kGroupName), far->GetHandle());
    // A member's own name is related to itself, but no pair names it second.
    EXPECT_EQ(Resolve(kMemberName), EntityHandle{});
    // The state is a local of this test while the entity lives on in the fixture, so it is
    // detached before the local goes out of scope.
    disabled->attachedState = nullptr;
}

TEST_F(NameResolutionTest, OfTwoAtOneDistanceTheFirstInPoolOrderWins) {
    WorldEntity* first = Add(kMemberName, 3.0f);
    Add(kMemberName, -3.0f);
    // Both are 3 away. A later entity replaces the best one only when it is strictly nearer, so
    // pool order settles ties.
    EXPECT_EQ(Resolve(kGroupName), first->GetHandle());
}

TEST_F(NameResolutionTest, AKeyNoPairNamesSecondIsNotLookedForInThePool) {
    Add(kOtherName, 1.0f);
    EXPECT_EQ(Resolve(kOtherName), EntityHandle{});
    EXPECT_EQ(world_.walks, 0) << "the world lock is never taken";
    // The wildcard is related to every entity, but no pair holds it second, so the search is
    // refused before relation is ever asked.
    EXPECT_EQ(Resolve(kPairWildcard), EntityHandle{});
    EXPECT_EQ(world_.walks, 0);
}

TEST_F(NameResolutionTest, ANetworkedPlayersNameWinsOverANearerEntity) {
    WorldEntity* nearest = Add(kGroupName, 0.0f);
    WorldEntity* player = Add(0x7777, 50.0f);
    NetworkPlayerEntry entry = {player->GetHandle(), kGroupName};
    // Slot 63 shows that the scan gets that far and does not stop at the empty slots before it.
    // The entry is a local, and teardown resets the network game that points to it.
    Session::GetNetworkPlayerTable()->entries[63] = &entry;
    NetworkSessionFlag = 1;
    EXPECT_EQ(Resolve(kGroupName), player->GetHandle());
    EXPECT_EQ(world_.walks, 0);
    // Players of other names leave the key to the world.
    entry.nameKey = kOtherName;
    EXPECT_EQ(Resolve(kGroupName), nearest->GetHandle());
    entry.nameKey = kGroupName;
    // The table is read only while a networked game runs.
    NetworkSessionFlag = 0;
    // The entry's name matches again, so the cleared flag alone is what keeps the player from
    // being chosen.
    EXPECT_NE(Resolve(kGroupName), player->GetHandle());
}

TEST_F(NameResolutionTest, TheFourSpecialNames) {
    // The steps below remove one obstacle at a time: no player, a player without a control object,
    // a control object with nothing in it. Each gives the null handle until a controlled entity is
    // set.
    for (uint64_t name : kControlledEntityNames) EXPECT_EQ(Resolve(name), EntityHandle{}) << "no player";
    WorldEntity* player = Add(0x1, 0.0f);
    WorldEntity* vehicle = Add(0x2, 0.0f);
    SetPlayerCharacter(player);
    for (uint64_t name : kControlledEntityNames) EXPECT_EQ(Resolve(name), EntityHandle{}) << "no control";
    ControlObject control;
    PlayerEntities::SetControl(player, &control);
    for (uint64_t name : kControlledEntityNames)
        EXPECT_EQ(Resolve(name), EntityHandle{}) << "controls nothing";
    control.current = vehicle->GetHandle();
    for (uint64_t name : kControlledEntityNames) EXPECT_EQ(Resolve(name), vehicle->GetHandle());

    EXPECT_EQ(Resolve(kHeldHandleName), EntityHandle{});
    WorldEntity* held = Add(0x3, 0.0f);
    HeldNameHandle = held->GetHandle();
    // Cleared so that the 1 checked below can only come from the resolution itself, which marks
    // the entity it finds.
    held->touched = 0;
    EXPECT_EQ(Resolve(kHeldHandleName), held->GetHandle());
    EXPECT_EQ(held->touched, 1);
    // Made outside the helper so that it can be destroyed early. The handle then outlives its
    // entity, and resolving it must give null instead of a dead pointer.
    auto gone = std::make_unique<WorldEntity>();
    HeldNameHandle = gone->GetHandle();
    gone.reset();
    EXPECT_EQ(Resolve(kHeldHandleName), EntityHandle{}) << "a stale handle is the null handle";

    FocusEntityHandle = vehicle->GetHandle();
    EXPECT_EQ(Resolve(kCurrentFocusName), vehicle->GetHandle());
    EXPECT_EQ(world_.walks, 0);
}

TEST_F(NameResolutionTest, TheEntityCallbackTouchesWhatTheHandleNames) {
    WorldEntity* member = Add(kMemberName, 1.0f);
    member->touched = 0;
    world_.pool.clear();  // found through the focus name, not the walk
    FocusEntityHandle = member->GetHandle();
    EXPECT_EQ(ResolveNameToEntity(kCurrentFocusName), member);
    EXPECT_EQ(member->touched, 1);
    // The pool is empty, so the group name passes the pair check but finds nothing, and the entity
    // form reports that as null.
    EXPECT_EQ(ResolveNameToEntity(kGroupName), nullptr);
    EXPECT_EQ(ResolveNamedEntity(kCurrentFocusName), member) << "the first name of the same routine";
}

TEST(AreNamesCompatible, EqualWildcardAndCrossGroupPairs) {
    const struct {
        uint64_t a, b;
        bool match;
    } cases[] = {
        {0x1234, 0x1234, true},
        {0x1234, 0x5678, false},
        {0xaf079722f9bf9572, 0x5678, true},  // wildcard either side
        {0x5678, 0xbda419d50fe61598, true},
        {0x593e64ec019716ad, 0x8a14e772d2353aa9, true},   // P with Q
        {0xa2bc9d349eb83bd2, 0x8a14ea72d2353fc2, true},   // P with Q
        {0xed6c86ee404a1cf2, 0x593e64ec019716ad, true},   // Q with P
        {0xa2bc9d349eb83bd2, 0x593e64ec019716ad, false},  // both in P
        {0xed6c83ee404a17d9, 0xed6c80ee404a12c0, false},  // both in Q
        {0xa2bc9d349eb83bd2, 0x5678, false},
        {0, ~uint64_t{0}, false},
    };
    // The table fixes that P matches Q in either order, while two names of the same group do not
    // match unless equal. A P name does not match an ordinary one, and zero is no wildcard. Both
    // functions must agree on each row.
    for (const auto& c : cases) {
        EXPECT_EQ(AreNamesCompatible(c.a, c.b), c.match) << std::hex << c.a << " " << c.b;
        EXPECT_EQ(TypeHashesMatch(c.a, c.b), c.match);
    }
}

}  // namespace
