/*
 * Exercises the support component from attach to exit, together with the pool handles and the
 * knowledge times it relies on. Creating it enters a default state at weight one; contact and
 * speed then decide its classification. Entering the spawn state looks ahead along the owner's
 * velocity for a prop's segment and spawns a support object there, and leaving the state finds
 * that object again through a handle and asks it to go. Support objects, props, special state
 * names and the player character are shared between tests, so whichever test sets them also resets
 * them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "character/class/character.h"
#include "components/character_component11.h"
#include "engine/animation/animation.h"
#include "engine/animation/graph_action.h"
#include "engine/bodies/posture_allowance.h"
#include "engine/core/assert.h"
#include "engine/interaction/action_report.h"
#include "engine/memory/pool_handle.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/reaction_props.h"
#include "knowledge/entries/actor_knowledge.h"
#include "navigation/tuning_record.h"

namespace {

using C11 = CharacterComponent11;

// The classification takes its speed from this velocity and the spawn state its look-ahead point.
// IsMoving does not: it reads the speed of the animation's motion.
class MovingCharacter : public Character {
public:
    Vec4* GetVelocity(Vec4* out) const override {
        *out = velocity;
        return out;
    }
    Vec4 velocity;
};

TEST(SupportComponent, AttachEntersTheDefaultStateAtWeightOne) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    // The count is shared by the whole process, so the test compares with a starting value and
    // does not expect zero.
    const int32_t live = SupportComponentCounts::Live();
    C11* c = C11::Create(&owner);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(C11::IsInDefaultState(c));
    EXPECT_FLOAT_EQ(C11::GetWeight(c), 1.0f);
    EXPECT_EQ(SupportComponentCounts::Live(), live + 1);
    EXPECT_EQ(C11::GetStateBlockSize(), 288u) << "the engine base is smaller";
    // Moves the weight off one first, so that the check after EnterDefault can pass only if
    // entering writes it again.
    C11::SetWeight(c, 0.25f);
    C11::EnterDefault(c);
    EXPECT_FLOAT_EQ(C11::GetWeight(c), 1.0f);
    delete c;
    EXPECT_EQ(SupportComponentCounts::Live(), live);
}

TEST(SupportComponent, TheSecondAttachFormKeepsItsArgumentAndStartsTheSameWay) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    MovingCharacter other;
    C11* first = C11::Create(&owner);
    ASSERT_NE(first, nullptr);
    // Create leaves this mark at 0 and the second form sets it to 1, which is how the two can be
    // told apart afterwards.
    EXPECT_EQ(first->support.attachedAlt, 0);
    delete first;
    // Built without Create, so nothing is attached yet. OnAttachAlt has to set the owner and the
    // entity and enter the default state by itself.
    C11* c = new C11();
    ASSERT_TRUE(C11::OnAttachAlt(c, &other, 7));
    EXPECT_EQ(c->support.owner, &other);
    EXPECT_EQ(c->entity, &other);
    EXPECT_EQ(c->support.attachArgument, 7);
    EXPECT_EQ(c->support.attachedAlt, 1);
    EXPECT_TRUE(C11::IsInDefaultState(c));
    EXPECT_FLOAT_EQ(C11::GetWeight(c), 1.0f);
    delete c;
}

TEST(SupportComponent, TheSpecialStateTestAsksTheEngineAboutTheEmptyName) {
    AnimStateNames::Reset();
    // The test function takes no argument, so its answer can change only through the shared set of
    // names. Marking a different name must leave it false.
    AnimStateNames::MarkSpecial(0x5e);
    EXPECT_FALSE(IsSpecialAnimState());
    AnimStateNames::MarkSpecial(0);
    EXPECT_TRUE(IsSpecialAnimState());
    AnimStateNames::Reset();
    EXPECT_FALSE(IsSpecialAnimState());
}

TEST(SupportComponent, TheClassificationReadsTheContactThenTheSpeed) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    C11* c = C11::Create(&owner);
    ASSERT_NE(c, nullptr);
    SupportContact contact;
    struct Case {
        const char* what;
        bool touching;
        uint32_t flags;
        uint32_t flags2;
        uint8_t flagsB;
        uint8_t flagsA;
        float value;
        float speed;
        int32_t expected;
    };
    // The rows follow the order of the decision. A missing contact gives 1 and the carried flag
    // gives 8 even at speed 0. On a support the speed is ignored: preferring it gives 4, otherwise
    // 1. Standing free, the speed counts if bit 1 of flags A is set and the value lies above the
    // minimum, or if support is preferred; speed 1 then gives 4 and speed 3 gives 8.
    const Case cases[] = {
        {"no contact", false, 0, 0, 0, 0, 0, 0, 1},
        {"carried, fast or slow", true, 0x20, 0, 0, 0, 0, 0, 8},
        {"on a support, preferring it", true, 0, 0x4, 1, 0, 0, 0, 4},
        {"on a support", true, 0, 0x8, 0, 0, 0, 9, 1},
        {"free standing", true, 0, 0, 0, 0, 0, 9, 1},
        {"free, speed decides, slow", true, 0, 0, 0, 2, 1.0f, 1, 4},
        {"free, speed decides, fast", true, 0, 0, 0, 2, 1.0f, 3, 8},
        {"free, value too small", true, 0, 0, 0, 2, 0.1f, 3, 1},
        {"free, value at the limit", true, 0, 0, 0, 2, C11::kSupportMinValue, 3, 1},
        {"free, only bit 0 of flags A", true, 0, 0, 0, 1, 1.0f, 3, 1},
        {"preferring support, fast", true, 0, 0, 1, 0, 0, 3, 8},
    };
    for (const Case& test : cases) {
        contact.stateWord = test.touching ? SupportContact::kTouching : 0;
        contact.flags = test.flags;
        contact.flags2 = test.flags2;
        // A row whose text begins with "n" gets no contact at all. Just the first row does so now,
        // and a new row must not begin with that letter unless it means the same.
        c->support.contact = test.what[0] == 'n' ? nullptr : &contact;
        c->flagsA = test.flagsA;
        c->flagsB = test.flagsB;
        c->value = test.value;
        owner.velocity = {test.speed, 0, 0, 0};
        EXPECT_EQ(C11::Classify(c), test.expected) << test.what;
    }
    // The flags and the speed of the last row are still set and would give 8 with a touching
    // contact. The result of 1 shows that the state word is tested before them.
    contact.stateWord = 2;  // a contact that no longer holds
    c->support.contact = &contact;
    EXPECT_EQ(C11::Classify(c), 1);
    delete c;
}

TEST(SupportComponent, TheOwnerMovesOnlyWithAContactAndAForwardSpeed) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&owner, &animation);
    C11* c = C11::Create(&owner);
    SupportContact contact;
    contact.stateWord = SupportContact::kTouching;
    // The speed is set before the first check, so the missing contact is the only thing that can
    // make it false.
    animation.motion.speed = 1.0f;
    EXPECT_FALSE(C11::IsMoving(c)) << "no contact";
    c->support.contact = &contact;
    EXPECT_TRUE(C11::IsMoving(c));
    animation.motion.speed = 0.0f;
    EXPECT_FALSE(C11::IsMoving(c)) << "standing";
    delete c;
    Entity::ForgetState(&owner);
}

TEST(SupportComponent, TheWeightCallbackReadsTheTablesSupportComponent) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    owner.componentTable = CharacterComponentTable::Create();
    C11* c = C11::Create(&owner);
    // The callback is given the entity and not the component, so it has to find the component in
    // slot 11 of the owner's table.
    ComponentTable::Set(owner.componentTable, 11, c);
    C11::SetWeight(c, 0.4f);
    // Both fields start with values the callback must overwrite: the flags go from 7 to 0 and the
    // value takes the component's weight.
    SupportWeightRecord record{7, 0.0f};
    SupportWeightCallback(&owner, &record);
    EXPECT_EQ(record.flags, 0);
    EXPECT_FLOAT_EQ(record.value, 0.4f);
    SupportWeightRecord untouched{7, 2.0f};
    // Without an entity there is no weight to read, and the record keeps the value it came with.
    SupportWeightCallback(nullptr, &untouched);
    EXPECT_FLOAT_EQ(untouched.value, 2.0f);
    delete owner.componentTable;
    owner.componentTable = nullptr;
}

TEST(PoolHandle, AReplacedObjectResolvesToNone) {
    alignas(8) uint8_t block[64] = {};
    PoolRecord pool{0, block};
    // The object sits 16 bytes into the pool's block, and the handle stores that distance together
    // with the generation, here 5.
    auto* object = new (block + 16) PooledObject{&pool, 5};
    PoolHandle handle;
    PoolHandle::FromObject(&handle, object);
    EXPECT_EQ(handle.offset, 16);
    EXPECT_EQ(PoolHandle::Resolve(handle), object);
    // Address and pool stay the same, so the generation is the one thing that tells the old object
    // from the new. A handle made at 5 no longer matches 6.
    object->generation = 6;  // the pool put another object there
    EXPECT_EQ(PoolHandle::Resolve(handle), nullptr);
    PoolHandle::Clear(&handle);
    EXPECT_EQ(PoolHandle::Resolve(handle), nullptr);
    PooledObject loose;  // outside any pool
    // An object without a pool yields an empty handle, so it cannot be found again through one.
    PoolHandle::FromObject(&handle, &loose);
    EXPECT_EQ(handle.pool, nullptr);
}

// An owner moving along x, a segment prop across its way ahead and the spawn state entered.
class SupportSpawnTest : public ::testing::Test {
protected:
    void SetUp() override {
        SupportObject::Reset();
        owner.velocity = Vec4{2.0f, 0.0f, 0.0f, 0.0f};  // looks 1 ahead: at (1, 0, 0)
        c = C11::Create(&owner);
        ASSERT_NE(c, nullptr);
        // Kept so that LeaveSpawn can switch back to the state the component started in.
        defaultState = c->runner.GetCurrentDescriptor();
    }
    // The component is deleted first, while the owner, the props and the support objects it may
    // refer to are still there. Deleting null is harmless if SetUp stopped early.
    void TearDown() override {
        delete c;
        ReactionPropRegistry::Reset();
        SupportObject::Reset();
        Entity::ForgetActionRecords(&owner);
        Entity::ForgetState(&owner);
    }
    // A prop at x = 1 whose segment runs along z, `height` above the owner's feet.
    void PlaceProp(float height, float halfLength) {
        prop.transform.position = Vec4{1.0f, height, 0.0f, 1.0f};
        record = ReactionProp{0x77, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, halfLength};
        ReactionPropRegistry::Register(&prop, &record);
    }
    // Switching and syncing belong together: the tests look at the result of the state's entry
    // only after both calls.
    void EnterSpawn() {
        StateRunner::SwitchTo(&c->runner, &kSupportSpawnState);
        StateRunner::Sync(&c->runner);
    }
    void LeaveSpawn() {
        StateRunner::SwitchTo(&c->runner, defaultState);
        StateRunner::Sync(&c->runner);
    }
    const StateDescriptor* defaultState = nullptr;
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    C11* c = nullptr;
    WorldEntity prop;
    ReactionProp record;
};

TEST_F(SupportSpawnTest, ASegmentAheadGetsASupportObjectWhoseModeAndWeightFollowWhereItIsMet) {
    // The height picks the mode and the half length picks the weight. In the last two rows the
    // owner is about 1 away from the segment: that is within a half length of 2, which gives the
    // default blend time, but beyond 0.5, which gives the full weight.
    const struct {
        float height;
        float halfLength;
        int32_t mode;
        float weight;
    } cases[] = {
        {1.0f, 2.0f, 2, C11::kDefaultBlendTime},  // above the limit: held up; within half the length
        {0.2f, 2.0f, 3, C11::kDefaultBlendTime},  // low: beside
        {0.2f, 0.5f, 3, 1.0f},                    // the owner stands farther off than half the length
    };
    for (const auto& k : cases) {
        PlaceProp(k.height, k.halfLength);
        // Neither expected weight is zero, so a spawn state that failed to set the weight would be
        // noticed.
        C11::SetWeight(c, 0.0f);
        EnterSpawn();
        SupportObject* object = GetSpawnedSupportObject(c);
        ASSERT_NE(object, nullptr) << k.height;
        EXPECT_EQ(object->kind, C11::kSupportObjectType);
        EXPECT_EQ(object->spawn.mode, k.mode) << k.height;
        EXPECT_EQ(object->spawn.target, &prop);
        EXPECT_EQ(object->spawn.callback, &SupportWeightCallback);
        // The segment runs along z through x = 1 at the prop's height, so the point where it is
        // met has the prop's own x and y.
        EXPECT_NEAR(object->spawn.point.x, 1.0f, 1e-5f);
        EXPECT_NEAR(object->spawn.point.y, k.height, 1e-5f);
        EXPECT_FLOAT_EQ(C11::GetWeight(c), k.weight) << k.height << " " << k.halfLength;
        // Leaving asks the object to go, then finishes the engine base.
        const uint32_t finishes = c->support.finishes;
        LeaveSpawn();
        EXPECT_EQ(object->releaseRequests, 1);
        EXPECT_EQ(SupportObject::FindChildOfType(&owner, C11::kSupportObjectType), nullptr);
        EXPECT_EQ(c->support.finishes, finishes + 1);
        // Takes the prop out before the next row registers it again with other measures.
        ReactionPropRegistry::Reset();
    }
}

TEST_F(SupportSpawnTest, NoSegmentWithinReachOrBehindTheOwnerSpawnsNothing) {
    // The search starts at the look-ahead point, x = 1, so this puts the prop 0.1 beyond its
    // reach.
    prop.transform.position = Vec4{1.0f + C11::kSegmentSearchScale + 0.1f, 0.0f, 0.0f, 1.0f};
    record = ReactionProp{0x77, Vec4{0.0f, 0.0f, 1.0f, 0.0f}, 1.0f};
    ReactionPropRegistry::Register(&prop, &record);
    EnterSpawn();
    EXPECT_EQ(GetSpawnedSupportObject(c), nullptr) << "beyond the search radius";
    EXPECT_EQ(SupportObject::SpawnCount(), 0u);
    LeaveSpawn();
    // The prop is well within the radius now, so distance no longer rules it out. It lies in front
    // of the owner at 0 but short of the look-ahead point at 1, and that alone must prevent the
    // spawn.
    prop.transform.position = Vec4{0.5f, 0.0f, 0.0f, 1.0f};  // near, but behind the look-ahead point
    EnterSpawn();
    EXPECT_EQ(SupportObject::SpawnCount(), 0u);
    LeaveSpawn();
}

TEST_F(SupportSpawnTest, ARefusedReleaseKeepsTheBaseAndAReplacedObjectIsNotReleased) {
    PlaceProp(0.0f, 1.0f);
    EnterSpawn();
    SupportObject* object = GetSpawnedSupportObject(c);
    ASSERT_NE(object, nullptr);
    // With this set the object turns down the request to go. The exit then stops before it
    // finishes the base, and the object stays a child of the owner.
    object->refusesRelease = 1;
    const uint32_t finishes = c->support.finishes;
    LeaveSpawn();
    EXPECT_EQ(object->releaseRequests, 1);
    EXPECT_EQ(c->support.finishes, finishes) << "the refusal ends the exit";
    EXPECT_NE(SupportObject::FindChildOfType(&owner, C11::kSupportObjectType), nullptr);

    // Clears the object that refused, so the second half starts with an empty pool and a fresh
    // spawn.
    SupportObject::Reset();
    EnterSpawn();
    object = GetSpawnedSupportObject(c);
    ASSERT_NE(object, nullptr);
    // The component is not told of this and keeps its handle to the released object.
    SupportObject::Release(object);  // the engine took it away; another spawn takes the place
    SupportObject::SpawnRecord other;
    SupportObject::InitSpawn(&other, 5, &prop);
    SupportObject* replacement = nullptr;
    // Spawn returns 0 on success and hands the object back through the last argument.
    ASSERT_EQ(SupportObject::Spawn(&other, 5, &prop, &replacement), 0u);
    // Same address, different object: this is what makes a plain pointer useless here. The
    // handle's generation no longer fits, so the lookup below gives null and the exit leaves the
    // newcomer alone.
    EXPECT_EQ(replacement, object) << "the pool reuses the place";
    EXPECT_EQ(GetSpawnedSupportObject(c), nullptr);
    LeaveSpawn();
    EXPECT_EQ(replacement->releaseRequests, 0) << "the stale handle skips the release";
    // One more than before the refused exit: that exit added nothing, while skipping a stale
    // object still finishes the base.
    EXPECT_EQ(c->support.finishes, finishes + 1);
}

TEST(SupportComponent, ThePostureModeIsTheRequestedOneUnlessTheKeyNamesAnAllowedPosture) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    C11* c = C11::Create(&owner);
    // The fallback differs from every posture made allowed in the table, so a 4 in the result can
    // only be the requested mode.
    owner.postureMode = 4;
    const struct {
        uint64_t key;
        int32_t allowed;  // the posture made allowed, -1 none
        int32_t expected;
    } cases[] = {
        {EnumToNameHash(2), 2, 2},  {EnumToNameHash(0), 0, 0},
        {EnumToNameHash(2), 3, 4},                   // another posture is allowed
        {EnumToNameHash(5), -1, 4}, {0x1234, 2, 4},  // a key naming no posture
    };
    for (const auto& k : cases) {
        // Drops the posture allowed by the row before. Without it posture 2 would still be allowed
        // in the third row, which would then give 2 and not 4.
        Entity::ForgetState(&owner);
        if (k.allowed >= 0) Entity::SetPostureAllowed(&owner, k.allowed, true);
        c->support.postureKey = k.key;
        // Starts at a value that no row expects, so a call that writes nothing fails the check.
        int32_t mode = -1;
        C11::GetPostureMode(c, &mode);
        EXPECT_EQ(mode, k.expected) << std::hex << k.key;
    }
    // Without an entity there is no requested mode to fall back on, and the answer is 0.
    c->entity = nullptr;
    int32_t mode = -1;
    C11::GetPostureMode(c, &mode);
    EXPECT_EQ(mode, 0);
    Entity::ForgetState(&owner);
    delete c;
}

TEST(SupportComponent, TheExitActionReturnsTheGraphToIdleReportsItAndReleasesTheBase) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    AnimationComponent animation{};
    Entity::SetAnimationComponent(&owner, &animation);
    C11* c = C11::Create(&owner);
    C11::ExitAction(c);
    EXPECT_EQ(animation.graph.requestedState, C11::kExitState);
    ActionReport report;
    ASSERT_TRUE(Entity::GetLastActionRecord(&owner, &report));
    EXPECT_EQ(report.action, C11::kExitState);
    // The report carries the id of the graph request, which ties it to the very state change made
    // by this exit.
    EXPECT_EQ(report.playerId, animation.graph.requestId);
    for (int32_t i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(report.values[i], C11::kDefaultBlendTime) << i;
    EXPECT_FLOAT_EQ(report.values[3], 1.0f);
    // Releases are counted apart from finishes: this action releases the base, whereas leaving the
    // spawn state finishes it.
    EXPECT_EQ(c->support.releases, 1u);
    delete c;
    Entity::ForgetActionRecords(&owner);
    Entity::ForgetState(&owner);
}

// Entries stamped when the test says, chained for the knowledge walk.
class StampedEntry : public KnowledgeEntryBase {
public:
    explicit StampedEntry(GameTime at) : stamp(at) {}
    // Writes the stamp to the caller's variable and returns that same pointer, so the result can
    // be dereferenced directly.
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = stamp); }
    GameTime stamp;
};
class ChainedKnowledge : public ActorKnowledge {
public:
    ChainedKnowledge() : ActorKnowledge(0) {}
    // The walk starts at the head, follows Next and stops at null, so a null head means no
    // entries. Overriding one overload hides the others of that name, which is why the using lines
    // bring the base's back.
    void BeginActive(Iterator* out) const override { *out = head; }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::BeginActive;
    using ActorKnowledge::EndActive;
    KnowledgeEntryBase* head = nullptr;
};

TEST(SupportComponent, ARecordIsStaleOnceTheOwnerLearntSomethingAfterIt) {
    ScopedAssertThrow assertThrow;
    // The clock stands at 1000, so an entry stamped 900 is 100 old.
    EntityClock clock{0, 1000, 0};
    Character owner;
    Character player;
    WorldEntity clockOwner;
    clockOwner.clock = &clock;
    owner.clock = &clock;
    player.clock = &clock;
    C11* c = C11::Create(&owner);
    ChainedKnowledge knowledge;
    StampedEntry older(400);
    StampedEntry newer(900);
    // The older entry comes first in the chain, so the right answer needs a walk over both: 1000 -
    // 900 = 100, not 1000 - 400 = 600.
    older.Next = &newer;
    GameTime since = 0;
    EXPECT_EQ(*Character::TimeSinceKnowledge(&owner, &since), kNeverTime) << "no knowledge";
    owner.knowledge = &knowledge;
    EXPECT_EQ(*Character::TimeSinceKnowledge(&owner, &since), kNeverTime) << "no entry";
    knowledge.head = &older;
    EXPECT_EQ(*Character::TimeSinceKnowledge(&owner, &since), 100) << "the newest of two";
    EXPECT_FALSE(C11::IsStale(c, -100000)) << "no player, however old the record";
    SetPlayerCharacter(&player);
    WorldEntity* const character = c->entity;
    // This entity has a clock but is not a character, so it has no knowledge to compare the record
    // with. The real owner is put back before the checks that need it.
    c->entity = &clockOwner;
    EXPECT_FALSE(C11::IsStale(c, -100000)) << "an owner that is no character";
    c->entity = character;
    // A record is stale when it is older than the newest knowledge. A record of 800 is 200 old
    // against 100, so it is stale; one of 900 ties at 100 and one of 950 is 50 old, so neither is.
    EXPECT_TRUE(C11::IsStale(c, 800));   // learnt 100 ago, the record is 200 old
    EXPECT_FALSE(C11::IsStale(c, 900));  // as old as the newest entry
    EXPECT_FALSE(C11::IsStale(c, 950));
    // With no entry the time since knowledge is kNeverTime, so even a record as old as the clock
    // does not count as stale.
    knowledge.head = nullptr;
    EXPECT_FALSE(C11::IsStale(c, 0)) << "nothing known";
    // The player pointer is shared and the knowledge object is destroyed before the owner, so both
    // pointers are cleared while their targets still exist.
    SetPlayerCharacter(nullptr);
    owner.knowledge = nullptr;
    delete c;
}

}  // namespace
