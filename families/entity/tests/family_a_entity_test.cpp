/*
 * Exercises an entity class from construction to destruction, covering its casts, component
 * requests, command queue, placement check and registry slot. Most tests build an entity with the
 * fixture's Make(false), set its public fields directly and then call one operation. Definitions
 * arrive indirectly: a test registers one under a key in NameRegistry, NamedRef::Init ties the
 * entity's dataRecord to that key, and the operation reads the definition through it. Name
 * registry, placement table and clocks are shared beyond a single entity, so the order of setup
 * and clean-up matters.
 */
#include "families/entity/family_a_entity.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "character/class/character.h"
#include "engine/actors/component_requests.h"
#include "engine/actors/family_a_slot_table.h"
#include "engine/animation/playback_object.h"
#include "engine/memory/memory.h"
#include "engine/world/placement_table.h"
#include "families/entity/family_a_definition.h"
#include "families/entity/family_a_idle_time.h"
#include "families/entity/family_a_interceptor.h"
#include "families/entity/family_a_object.h"
#include "families/entity/family_b_companion.h"
#include "families/entity/tests/family_a_fixture.h"
#include "families/motion/family_a_motion_controller.h"
#include "families/motion/family_a_motion_states.h"
#include "navigation/inventory.h"

namespace {

using FamilyAEntityTest = FamilyAFixture;

// Adds nothing of its own, so a successful cast shows that ancestry is accepted and not just the
// exact class.
class DerivedFamilyA : public FamilyAEntity {};

// Runs Init before setting the kind, so the other fields hold their defaults and a test states
// only what it varies.
FamilyACommand Command(int32_t kind) {
    FamilyACommand command;
    FamilyACommand::Init(&command);
    command.kind = kind;
    return command;
}

TEST_F(FamilyAEntityTest, ANewEntityStartsWithItsDefaultsAndAnEmptyQueueOverItsOwnStorage) {
    FamilyAEntity* entity = Make(false);
    EXPECT_EQ(entity->flagsA, 0x20);
    EXPECT_EQ(entity->flagsD, 0x01);
    EXPECT_EQ(entity->commandQueue.items, entity->commandStorage);
    EXPECT_EQ(entity->commandQueue.capacity, 8);
    EXPECT_EQ(entity->commandQueue.count, 0);
    // The last slot is checked because the default kind must reach the end of the storage, not
    // just the first record.
    EXPECT_EQ(entity->commandStorage[7].kind, FamilyACommand::kNoCommand);
    EXPECT_EQ(entity->timerEnd, kIdleTimerValue);
    EXPECT_EQ(entity->stateRecord.channelA.id, FamilyAStateRecord::kDefaultChannel);
    EXPECT_EQ(entity->stateRecord.channelA.weightA, 1.0f);
    EXPECT_EQ(entity->stateRecord.idA, -1);
    EXPECT_EQ(entity->fadeValue, -1.0f);
    EXPECT_EQ(entity->keyedValuesFrame, -1);
    EXPECT_EQ(entity->registrySlot, -1);

    // Eight commands equal the capacity, so the clear below works on a queue that has been filled
    // and must bring the count, head and tail back to 0 together.
    for (int32_t i = 0; i < 8; ++i) entity->QueueCommand(Command(0));
    FamilyAEntity::ClearCommandQueue(entity);
    EXPECT_EQ(entity->commandQueue.count, 0);
    EXPECT_EQ(entity->commandQueue.head, 0);
    EXPECT_EQ(entity->commandQueue.tail, 0);
    Entity::Destroy(entity);
}

TEST_F(FamilyAEntityTest, CastsTakeTheClassAndItsDerivedClassesAndGiveNullOtherwise) {
    FamilyAEntity* plain = Make(false);
    DerivedFamilyA* derived = Make<DerivedFamilyA>(false);
    Character character;
    EXPECT_EQ(FamilyAEntity::Cast(nullptr), nullptr);
    EXPECT_EQ(FamilyAEntity::Cast(plain), plain);
    EXPECT_EQ(FamilyAEntity::Cast(derived), derived);
    EXPECT_EQ(FamilyAEntity::Cast(&character), nullptr);
    EXPECT_EQ(FamilyAEntity::CastAny(derived), derived);
    EXPECT_EQ(FamilyAEntity::CastAny(nullptr), nullptr);
    EXPECT_TRUE(IsOfClass(FamilyAEntity::StaticType(), &FamilyAEntity::descriptor));

    auto* object = static_cast<FamilyAObject*>(FamilyAEntity::CreateAttachedObject(plain));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->owner, plain);
    // Has the same owner as the object above, so the null from the cast depends on the
    // controller's class and not on whom it belongs to.
    EngineController foreign(plain);
    EXPECT_EQ(FamilyAObject::Cast(object), object);
    EXPECT_EQ(FamilyAObject::CastAny(object), object);
    EXPECT_EQ(FamilyAObject::Cast(&foreign), nullptr);
    EXPECT_EQ(FamilyAObject::Cast(nullptr), nullptr);
    FamilyAObject::Destroy(object);
    Entity::Destroy(plain);
    Entity::Destroy(derived);
}

TEST_F(FamilyAEntityTest, TheClassificationFlagIsTheCachedAnswerOfTheEngine) {
    FamilyAEntity* entity = Make(false);
    uint64_t name = 0;
    EXPECT_EQ(FamilyAEntity::GetClassificationFlag(entity), 0);
    EXPECT_EQ(*entity->GetClassificationName(&name), 0xebada5168620c5feu);
    // Changing the engine's value alone leaves the getter at 0. RefreshClassificationFlag takes
    // the value over and sets kClassificationTaken in flagsD, and from then on the name hash
    // differs as well.
    entity->engineClassification = 1;
    EXPECT_EQ(FamilyAEntity::GetClassificationFlag(entity), 0);  // not asked yet
    entity->RefreshClassificationFlag();
    EXPECT_EQ(FamilyAEntity::GetClassificationFlag(entity), 1);
    EXPECT_NE(entity->flagsD & FamilyAEntity::kClassificationTaken, 0);
    EXPECT_EQ(*entity->GetClassificationName(&name), 0x1ba65229592c08d9u);
    Entity::Destroy(entity);
}

// The destructor's owned objects, each telling the log when it goes.
std::vector<std::string>* g_log = nullptr;
// The base destructors are virtual, so deleting one of these through the entity's base-class
// pointer still adds its entry. g_log is not checked for null, so it must point to a live vector
// whenever such an object is destroyed.
struct LoggedCompanion : FamilyBCompanion {
    ~LoggedCompanion() override { g_log->push_back("companion"); }
};
struct LoggedInterceptor : FamilyAInterceptor {
    ~LoggedInterceptor() override { g_log->push_back("interceptor"); }
};
struct LoggedController : FamilyAMotionController {
    ~LoggedController() override { g_log->push_back("controller"); }
};
struct LoggedInventory : Inventory {
    ~LoggedInventory() override { g_log->push_back("inventory"); }
};

TEST_F(FamilyAEntityTest, TheDestructorReleasesWhatTheEntityOwnsInOrder) {
    std::vector<std::string> log;
    g_log = &log;
    // Taken before Make, so equality at the end requires the blocks allocated from this heap in
    // between to be returned.
    const size_t inUse = HeapScope::Current()->BytesInUse();
    FamilyAEntity* entity = Make(false);
    entity->companion = new LoggedCompanion;
    entity->messageInterceptor = new LoggedInterceptor;
    entity->motionController = new LoggedController;
    entity->inventory = new LoggedInventory;
    // Has no logging destructor, so its release shows in the byte count and not in the log.
    // MemAlloc returns raw memory, and the assignment that follows gives it its values.
    entity->player = static_cast<PlaybackObject*>(MemAlloc(sizeof(PlaybackObject)));
    *entity->player = PlaybackObject{};
    // Taken while the entity is alive, because the raw pointer can't be used after Destroy, while
    // the handle can still be asked whether its entity exists.
    const EntityHandle handle = entity->GetHandle();

    Entity::Destroy(entity);
    EXPECT_EQ(log, (std::vector<std::string>{"companion", "interceptor", "controller", "inventory"}));
    EXPECT_FALSE(handle.IsValid());  // the base destructor ran last
    EXPECT_EQ(HeapScope::Current()->BytesInUse(), inUse) << "the entity and its player's block went back";
    // The vector is a local of this test, so the global pointer must not outlive it.
    g_log = nullptr;
}

TEST_F(FamilyAEntityTest, DeclaredComponentsFollowTheDefinitionAndTheFlags) {
    constexpr uint64_t kDefinitionKey = 0x5151;
    constexpr uint64_t kAnimation = 0x9a7ce19baa54c278;
    constexpr uint64_t kOptional = 0xafc72554d0f6393d;
    constexpr uint64_t kLink = 0x8f18a8e1bc204ce3;
    constexpr uint64_t kExtra = 0x61ca0ab95393e89;
    constexpr uint64_t kParameter = 0x81b46a69304ee2c9;
    constexpr uint64_t kEntry = 0xf9817fff570a64a4;
    // The bytes 204 to 207 feed optionalComponentA, optionalComponentB, optionalParameter and
    // optionalAnimEntry in that order. The flagsC member is an expected result, while flagsA is an
    // input.
    struct Case {
        const char* name;
        uint8_t byte204, byte205, byte206, byte207, flagsA;
        uint64_t extraObject;
        std::vector<uint64_t> expected;
        uint8_t flagsC;
    };
    // The rows also fix precedence. With both optional components set to 1, the first one wins:
    // the link appears and flagsC stays 0. The second alone gives the same kOptional key without
    // the link and sets 0x08. In the last row flagsA is 0x28, the default 0x20 plus bit 3 (0x08),
    // which removes the parameter and the entry and keeps 0x04 out of flagsC.
    const Case cases[] = {
        {"nothing optional", 0, 0, 0, 0, 0x20, 0, {kAnimation}, 0},
        {"first optional component with its link", 1, 1, 0, 0, 0x20, 0, {kAnimation, kOptional, kLink}, 0},
        {"second optional component", 0, 1, 0, 0, 0x20, 0, {kAnimation, kOptional}, 0x08},
        {"extra object", 0, 0, 0, 0, 0x20, 7, {kAnimation, kExtra}, 0},
        {"parameter and entry", 0, 0, 1, 1, 0x20, 0, {kAnimation, kParameter, kEntry}, 0x04},
        {"flag bit 3 suppresses both", 0, 0, 1, 1, 0x28, 0, {kAnimation}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyADefinition definition{};
        definition.optionalComponentA = c.byte204;
        definition.optionalComponentB = c.byte205;
        definition.optionalParameter = c.byte206;
        definition.optionalAnimEntry = c.byte207;
        // Registers the address of a loop local, so each pass must unregister the key before the
        // definition goes out of scope. The entity, which refers to that key, is destroyed first.
        NameRegistry::Register(kDefinitionKey, &definition);
        FamilyAEntity* entity = Make(false);
        NamedRef::Init(&entity->dataRecord, kDefinitionKey, 0);
        entity->flagsA = c.flagsA;
        entity->extraObject = c.extraObject;
        ComponentRequestList requests;
        entity->DeclareComponents(&requests);
        std::vector<uint64_t> keys;
        // Keys are gathered in request order, so the vector comparison checks the order of
        // declaration as well as the set of keys.
        for (int32_t i = 0; i < requests.count; ++i) keys.push_back(requests.requests[i].key);
        EXPECT_EQ(keys, c.expected);
        EXPECT_EQ(entity->flagsC, c.flagsC);
        EXPECT_EQ(entity->tuningId, 0x28874edbe610815u);
        const ComponentRequest* animation = ComponentRequestList::Find(&requests, kAnimation);
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->nameCount, 2);
        EXPECT_EQ(animation->type, 14);
        Entity::Destroy(entity);
        NameRegistry::Unregister(kDefinitionKey);
    }
}

// The integers of the animation request come from the entity's two operations.
class ValuedFamilyA : public FamilyAEntity {
public:
    // Two different numbers make a swap visible: 11 must arrive as the request's first integer and
    // 22 as its second.
    int32_t GetAnimationValueA() const override { return 11; }
    int32_t GetAnimationValueB() const override { return 22; }
};

TEST_F(FamilyAEntityTest, EachDeclaredComponentCarriesItsKindTypeIntegersNamesAndBytes) {
    constexpr uint64_t kDefinitionKey = 0x5153;
    FamilyADefinition definition{};
    definition.optionalComponentA = 1;
    definition.optionalParameter = 1;
    definition.optionalAnimEntry = 1;
    NameRegistry::Register(kDefinitionKey, &definition);
    ValuedFamilyA* entity = Make<ValuedFamilyA>(false);
    NamedRef::Init(&entity->dataRecord, kDefinitionKey, 0);
    // A non-zero value asks for the extra component. With flagsA still at its default 0x20, bit 3
    // is clear, so the parameter and entry are declared too and the list reaches six requests.
    entity->extraObject = 9;
    ComponentRequestList requests;
    entity->DeclareComponents(&requests);

    struct Expected {
        uint64_t key;
        int32_t kind, type, first, second, nameCount;
        uint8_t options[3];
    };
    const Expected expected[] = {
        {0x9a7ce19baa54c278, 1, 14, 11, 22, 2, {1, 1, 2}}, {0xafc72554d0f6393d, 1, 6, 1, 2, 0, {0, 0, 2}},
        {0x8f18a8e1bc204ce3, 2, 12, 0, 0, 0, {0, 0, 0}},   {0x61ca0ab95393e89, 2, 13, 0, 0, 0, {0, 0, 0}},
        {0x81b46a69304ee2c9, 1, 5, 2, 0, 0, {0, 0, 0}},    {0xf9817fff570a64a4, 1, 15, 0, 0, 0, {0, 0, 0}},
    };
    // Stops the test on any other count, because the loop reads entries 0 to 5 and the table of
    // expected values has just six rows.
    ASSERT_EQ(requests.count, 6);
    for (int32_t i = 0; i < 6; ++i) {
        const ComponentRequest& r = requests.requests[i];
        const Expected& e = expected[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(r.key, e.key);
        EXPECT_EQ(r.kind, e.kind);
        EXPECT_EQ(r.type, e.type);
        EXPECT_EQ(r.first, e.first);
        EXPECT_EQ(r.second, e.second);
        EXPECT_EQ(r.nameCount, e.nameCount);
        for (int32_t b = 0; b < 3; ++b) EXPECT_EQ(r.options[b], e.options[b]);
    }
    EXPECT_EQ(requests.requests[0].names[0], 0x509903bb65ac341eu);
    EXPECT_EQ(requests.requests[0].names[1], 0x9efb3d2a17a23eebu);

    // The second optional component alone carries (1, 6, 2).
    definition.optionalComponentA = 0;
    definition.optionalComponentB = 1;
    // The definition was edited in place and needs no new registration, since the entity's record
    // still leads to the same object. A fresh list keeps the six earlier requests out of the
    // lookup.
    ComponentRequestList second;
    entity->DeclareComponents(&second);
    const ComponentRequest* optional = ComponentRequestList::Find(&second, 0xafc72554d0f6393d);
    ASSERT_NE(optional, nullptr);
    // With optionalComponentA set, the same key carried 1 and 2, so these integers tell the two
    // variants apart.
    EXPECT_EQ(optional->first, 2);
    EXPECT_EQ(optional->second, 0);
    Entity::Destroy(entity);
    NameRegistry::Unregister(kDefinitionKey);
}

TEST_F(FamilyAEntityTest, TheBaseFlagAndTheSuspensionAreReadFromTheirOwnBitsAndQueue) {
    FamilyAEntity* entity = Make(false);
    EXPECT_FALSE(entity->IsBaseFlagSet());
    entity->baseFlagByte = 0x01;
    EXPECT_TRUE(entity->IsBaseFlagSet());
    // Going from 0x01 to 0x02 shows that bit 0 is read, and not merely whether the byte is
    // non-zero.
    entity->baseFlagByte = 0x02;
    EXPECT_FALSE(entity->IsBaseFlagSet());

    EXPECT_FALSE(FamilyAEntity::IsSuspended(entity, false));
    entity->QueueCommand(Command(FamilyACommand::kSuspend));
    EXPECT_TRUE(FamilyAEntity::IsSuspended(entity, false)) << "a queued kind-7 command";
    // A negative head holds nothing, whatever the count and the last slot say.
    entity->commandStorage[FamilyAEntity::kQueueCapacity - 1] = Command(FamilyACommand::kSuspend);
    // The count is still 1 from the command queued above and slot 7 holds a suspend command, so a
    // search that trusted the count, or wrapped -1 round to 7, would wrongly find one.
    entity->commandQueue.head = -1;
    // The second argument is a mask of kinds: 0x80 is 1 << 7 and so selects kind 7, the suspend
    // command.
    EXPECT_EQ(FamilyAEntity::FindQueuedCommand(entity, 0x80), nullptr);
    EXPECT_FALSE(FamilyAEntity::IsSuspended(entity, false));
    FamilyAEntity::ClearCommandQueue(entity);
    // A record past the count is no longer queued.
    entity->QueueCommand(Command(FamilyACommand::kHalt));
    // Clearing put the head at 0, so the halt command sits in slot 0 with a count of 1, and slot 1
    // is the first record past the end.
    entity->commandStorage[1] = Command(FamilyACommand::kSuspend);
    EXPECT_EQ(FamilyAEntity::FindQueuedCommand(entity, 0x80), nullptr);
    FamilyAEntity::ClearCommandQueue(entity);

    // With a controller but no use object, and attached without the second test's answer,
    // neither state test holds.
    entity->motionController = FamilyAMotionController::Create(0);
    FamilyAMotionController::Init(entity->motionController, nullptr, entity);
    EXPECT_FALSE(FamilyAEntity::IsInStateA(entity));
    StateRunner::SwitchTo(entity->motionController, FamilyAMotionStates::Get(FamilyAMotionStates::kAttached));
    StateRunner::Sync(entity->motionController);
    // Asserted first, so that the false from IsInStateB can't simply mean that the controller
    // never became attached.
    ASSERT_TRUE(FamilyAMotionController::IsAttached(entity->motionController));
    EXPECT_FALSE(FamilyAEntity::IsInStateB(entity));
    // The motion controller needs no release of its own here, because the entity's destructor
    // destroys it.
    Entity::Destroy(entity);
}

TEST_F(FamilyAEntityTest, PlacementIsRefusedOnlyForANonExemptDefinitionTheTableRejects) {
    constexpr uint64_t kDefinitionKey = 0x5152;
    FamilyADefinition definition{};
    NameRegistry::Register(kDefinitionKey, &definition);
    FamilyAEntity* entity = Make(false);
    struct Case {
        bool withDefinition;
        uint8_t exempt;
        uint32_t refused;
        int32_t code;
    };
    // The rows run through the table accepting, the table refusing, an exempt definition, and no
    // definition at all. Only the second gives an error code, so a refusal needs a definition that
    // is present, not exempt and rejected by the table.
    const Case cases[] = {
        {true, 0, 0, 0}, {true, 0, 0x10000, 0xcf10005}, {true, 1, 0x10000, 0}, {false, 0, 0x10000, 0}};
    for (const Case& c : cases) {
        // Edits the registered definition in place, so each pass sees its own exemption without
        // registering again.
        definition.placementExempt = c.exempt;
        NamedRef::Init(&entity->dataRecord, c.withDefinition ? kDefinitionKey : 0, 0);
        PlacementTable::SetRefusedBits(c.refused);
        SpawnResult result;
        uint32_t flags = 0;
        entity->ValidatePlacement(&result, &flags);
        EXPECT_EQ(result.code, c.code);
        // The flag is raised in all four cases, accepted ones included, so a caller must look at
        // the code, not at this bit, to learn of a refusal.
        EXPECT_EQ(flags, 0x10000u);
    }
    // The refused bits belong to the table and not to the entity, so they would otherwise carry
    // over into later tests.
    PlacementTable::SetRefusedBits(0);
    Entity::Destroy(entity);
}

TEST_F(FamilyAEntityTest, TheQueueKeepsEightCommandsDroppingTheOldestAndFindsByKind) {
    FamilyAEntity* entity = Make(false);
    clock_->frameCounter = 12;
    // A new entity starts with 0x01 in flagsD. Clearing it lets the check below show that an
    // ignored command sets nothing.
    entity->flagsD = 0;
    entity->QueueCommand(Command(FamilyACommand::kNoCommand));
    EXPECT_EQ(entity->commandQueue.count, 0);
    EXPECT_EQ(entity->flagsD, 0);  // an ignored command forces nothing

    // Nine commands go into eight places, numbered 0 to 8 by value, and only number 0 has kind 7.
    // The ninth pushes number 0 out, which leaves 1 to 8 with number 1 at the head, each command
    // stamped with the frame counter as it is queued.
    for (int32_t i = 0; i < 9; ++i) {
        FamilyACommand command = Command(i == 0 ? 7 : 0);
        command.value = static_cast<uint64_t>(i);
        entity->QueueCommand(command);
    }
    EXPECT_EQ(entity->commandQueue.count, 8);
    EXPECT_EQ(entity->commandQueue.items[entity->commandQueue.head].value, 1u);  // the first was dropped
    EXPECT_EQ(entity->commandQueue.items[entity->commandQueue.head].stamp, 12u);
    EXPECT_NE(entity->flagsD & FamilyAEntity::kForcedUpdate, 0);
    EXPECT_EQ(FamilyAEntity::FindQueuedCommand(entity, 0x80), nullptr);  // the kind-7 one went

    // The queue is full, so this command pushes out number 1 and leaves numbers 2 to 8 ahead of
    // the new kind-7 record.
    entity->QueueCommand(Command(7));
    const FamilyACommand* suspend = FamilyAEntity::FindQueuedCommand(entity, 0x80);
    ASSERT_NE(suspend, nullptr);
    EXPECT_EQ(suspend->kind, 7);
    // The mask 0x01 is 1 << 0 and selects kind 0. Seven such commands remain, and the search
    // returns the oldest, whose value is 2.
    EXPECT_EQ(FamilyAEntity::FindQueuedCommand(entity, 0x01)->value, 2u);
    // A node command at the head is not live without a route follower and hides the rest
    // (queueing would drop it unplanned, so it is stored as a queue would hold it).
    FamilyAEntity::ClearCommandQueue(entity);
    // Clearing reset the head to 0 and the queue's items point at this storage, so filling slots 0
    // and 1 and setting tail and count to 2 forms a consistent queue by hand.
    entity->commandStorage[0] = Command(1);
    entity->commandStorage[1] = Command(7);
    entity->commandQueue.tail = 2;
    entity->commandQueue.count = 2;
    EXPECT_EQ(FamilyAEntity::FindQueuedCommand(entity, 0x80), nullptr);
    Entity::Destroy(entity);
}

TEST_F(FamilyAEntityTest, LeavingTheWorldGivesTheRegistrySlotBack) {
    // Called without false, Make returns an entity that already holds a registry slot, whereas
    // Make(false) leaves registrySlot at -1.
    FamilyAEntity* entity = Make();
    ASSERT_GE(entity->registrySlot, 0);
    EXPECT_EQ(FamilyARegistry::Count(registry_), 1);
    Entity::Destroy(entity);
    EXPECT_EQ(FamilyARegistry::Count(registry_), 0);
}

}  // namespace

namespace {

// A claim is recent for 40 s by the entity's own clock, or by the game clock when it has none.
TEST_F(FamilyAEntityTest, AClaimIsRecentForFortySecondsByTheEntitysTime) {
    FamilyAEntity* entity = Make(false);
    entity->clock = nullptr;
    // With the game clock at 100 s, a claim made at 61 s is 39 s old and still recent, while one
    // made at 50 s is 50 s old and is not.
    clock_->UpdateScaled(100.0f);
    entity->claimedTime = SecondsToTime(61.0);
    EXPECT_TRUE(FamilyAEntity::IsRecentlyClaimed(entity));
    entity->claimedTime = SecondsToTime(50.0);
    EXPECT_FALSE(FamilyAEntity::IsRecentlyClaimed(entity));

    // By its own clock at 80 s, the same claim from 50 s is only 30 s old, so the answer changes
    // although claimedTime does not.
    EntityClock own{1, SecondsToTime(80.0), 0};
    entity->clock = &own;
    EXPECT_TRUE(FamilyAEntity::IsRecentlyClaimed(entity));
    // Replaces the pointer to the local clock before the entity is destroyed. The shared clock is
    // then reset to its defaults, so later tests don't inherit this one's time.
    entity->clock = GetEntityClock();
    Entity::Destroy(entity);
    *GetEntityClock() = EntityClock{};
}

TEST_F(FamilyAEntityTest, ActivationTakesARegistrySlotWithTheDefinitionsValueAndWeightOnlyWhenItSaysSo) {
    // The same key serves another test in this fixture, which works because both unregister it
    // when they are done with it.
    constexpr uint64_t kDefinitionKey = 0x5153;
    const struct {
        const char* name;
        bool withDefinition;
        uint8_t byte237;
        uint32_t value;
        float radius;
    } cases[] = {
        {"no definition", false, 0, 0, 0.0f},
        {"byte 237 clear", true, 0, 0, 0.0f},
        {"byte 237 set", true, 1, 40, 2.5f},
    };
    // The definition holds 40 and 2.5 in every pass, so the zeros expected in the first two rows
    // mean the values were withheld: once because the entity has no definition, once because
    // registerWithValues is 0. A slot is taken in all three cases. In the third, registryWeight
    // arrives as the record's radius.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FamilyADefinition definition{};
        definition.registryValue = 40;
        definition.registryWeight = 2.5f;
        definition.registerWithValues = c.byte237;
        NameRegistry::Register(kDefinitionKey, &definition);
        FamilyAEntity* entity = Make(false);
        NamedRef::Init(&entity->dataRecord, c.withDefinition ? kDefinitionKey : 0, 0);
        SpawnParameterSet params{};
        params.name = 0x77;
        params.scriptId = 201;
        // Starts with a non-zero code, so the 0 checked after Activate must have been written by
        // one of the two calls.
        SpawnResult result{5, nullptr};
        // Runs before Activate and copies the spawner's name and script id into the entity. Once
        // Activate has taken the slot, the registry finds the entity under that id, 201.
        entity->SpawnInit(&result, &params);
        EXPECT_EQ(entity->scriptId, 201u) << "the spawner's identity";
        EXPECT_EQ(entity->nameHash, 0x77u);
        entity->Activate(&result, &params);
        EXPECT_EQ(result.code, 0);
        // Stops the test if no slot was given, because the number is used below to look up the
        // record.
        ASSERT_GE(entity->registrySlot, 0);
        EXPECT_EQ(FamilyARegistry::FindByScriptId(registry_, 201), entity);
        const FamilyASlotRecord* record =
            FamilyASlotTable::GetRecord(GetFamilyASlotTable(), entity->registrySlot);
        EXPECT_EQ(record->value, c.value);
        EXPECT_EQ(record->radius, c.radius);
        Entity::Destroy(entity);  // leaving the world gives the slot back
        EXPECT_EQ(FamilyARegistry::Count(registry_), 0);
        NameRegistry::Unregister(kDefinitionKey);
    }
}

}  // namespace
