/*
 * Exercises the character base piece by piece: the spawn stage, messages, snapshots, relocation in
 * memory, pose, settings, table-backed queries, attached objects and debug text. Characters are
 * wired by hand, so a query can be asked again with one condition changed. Several tests lend a
 * character, a table or a global the address of a local object, and such pointers are cleared
 * before the local goes out of scope, which makes the closing lines of those tests part of their
 * correctness. The query tests share a fixture that supplies a component table and a ready agent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/aim_helper_entity.h"
#include "character/core/character_base_snapshot.h"
#include "character/variants/character_variants.h"
#include "components/character_component19.h"
#include "components/character_component5.h"
#include "engine/actors/character_agent.h"
#include "engine/actors/component_table.h"
#include "engine/actors/layout_object.h"
#include "engine/animation/character_pose.h"
#include "engine/bodies/entity_parts.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/settings_record.h"
#include "engine/memory/memory.h"
#include "engine/platform/session.h"
#include "engine/render/effect_component.h"
#include "engine/world/attached_objects.h"
#include "engine/world/entity_state.h"
#include "engine/world/entity_targets.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_entity_snapshot.h"
#include "events/participant_lookup.h"
#include "navigation/aux_object.h"
#include "navigation/target_slots.h"

namespace {

// Both options are stored even when false, but the refusal code is stored only when it is not 0,
// so a 0 means the key is absent from the set and not present with a zero value.
SpawnParameterSet MakeParams(bool optionA, bool optionB, int32_t refusedCode) {
    SpawnParameterSet params;
    SpawnParameterSet::Set(&params, kSpawnOptionAKey, TypedValue::MakeBool(optionA));
    SpawnParameterSet::Set(&params, kSpawnOptionBKey, TypedValue::MakeBool(optionB));
    if (refusedCode != 0) SpawnParameterSet::Set(&params, kSpawnRefusedKey, TypedValue::MakeInt(refusedCode));
    return params;
}

// A one-bone skeleton set-up read from data and filed under a key, for the life of a test.
class OneBoneSetup {
public:
    // The key hash is installed before Load, so it is in place while the names in the text are
    // read. If Load gives null, the && skips AddFromData and Filed() reports false; tests assert
    // Filed() before they rely on the key.
    explicit OneBoneSetup(uint64_t key) {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(
            &service_, [](const char* text, size_t length) { return HashName64(text, length); });
        const std::string bones = R"({"bones": [{"name": "root"}]})";
        data_ = StartupDataService::Load(
            &service_, {nullptr, "skeleton.json", bones.data(), bones.size(), 8192, 64, {}, false});
        const char* why = nullptr;
        filed_ = data_ != nullptr && SkeletonSetups::AddFromData(key, &data_->root, &why);
    }
    // Set-ups are dropped before the data they were built from is released. Reset takes no key, so
    // it is not limited to the set-up filed here: two of these objects alive at once would disturb
    // each other.
    ~OneBoneSetup() {
        SkeletonSetups::Reset();
        if (data_ != nullptr) StartupDataService::Release(data_);
    }
    // A copy would release the same data a second time in its destructor.
    OneBoneSetup(const OneBoneSetup&) = delete;
    OneBoneSetup& operator=(const OneBoneSetup&) = delete;
    // The data was read and the set-up filed.
    bool Filed() const { return filed_; }

private:
    StartupDataService service_{};
    StartupData* data_ = nullptr;
    bool filed_ = false;
};

// The option values and the radius start out different from what the stage should leave, so that
// each check shows a write. The radius, for instance, goes from 2.5 to 0.
TEST(CharacterBaseSpawn, TheBaseStageRunsItsStepsInOrder) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    c.contactRadius = 2.5f;
    const SpawnParameterSet params = MakeParams(true, false, 0);
    // The code starts at 9, so reading 0 afterwards proves that the stage wrote its result.
    SpawnResult result{9, nullptr};
    // The qualified name calls the base's stage directly and bypasses an override in the variant;
    // only the base's own steps are measured here.
    c.CharacterBase::InitialiseFromSpawn(&result, &params);

    EXPECT_EQ(result.code, 0);
    EXPECT_EQ(c.spawnStamp, kNeverTime);
    ASSERT_NE(c.agent, nullptr);
    EXPECT_EQ(c.agent->owner, &c);
    ASSERT_NE(c.aimHelper, nullptr);
    EXPECT_EQ(c.aimHelper->character, &c);
    EXPECT_EQ(static_cast<FamilyBEntity*>(c.aimHelper)->owner, c.GetHandle())
        << "it takes part for its character";
    EXPECT_EQ(c.optionA, 1);
    EXPECT_EQ(c.optionB, 0);
    EXPECT_EQ(c.contactRadius, 0.0f);
}

// The event service reaches a character through its participant: none before the spawn, the
// aim helper after it, forced or not.
TEST(CharacterBaseSpawn, TheSpawnedCharacterTakesPartInEventsThroughItsAimHelper) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    // Even the forced lookup gives null here, since there is no aim helper before the spawn stage
    // has run.
    EXPECT_EQ(GetEntityRequestHandler(&c, true), nullptr);
    const SpawnParameterSet params = MakeParams(true, false, 0);
    SpawnResult result{};
    c.CharacterBase::InitialiseFromSpawn(&result, &params);
    ASSERT_NE(c.aimHelper, nullptr);
    // Converted to the participant base first, because that is the pointer the lookup returns;
    // both sides of the comparison then have the same type.
    FamilyBEntity* participant = c.aimHelper;
    EXPECT_EQ(GetEntityRequestHandler(&c, false), participant);
    EXPECT_EQ(GetEntityRequestHandler(&c, true), participant);
}

TEST(CharacterBaseSpawn, AFailedEngineStepReturnsItsResultAndLeavesTheRestAsItWas) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    // Presets that tell the steps apart. spawnWord falls from 0x100 to 0, so the early steps ran.
    // optionB stays 1 although the parameters say false, and the radius stays 2.5, so the later
    // steps did not.
    c.optionB = 1;
    c.contactRadius = 2.5f;
    c.spawnWord = 0x100;
    // The refusal code 7 makes the engine's step fail, and the same 7 has to come back as the
    // result code.
    const SpawnParameterSet params = MakeParams(true, false, 7);
    SpawnResult result{};
    c.CharacterBase::InitialiseFromSpawn(&result, &params);

    EXPECT_EQ(result.code, 7);
    EXPECT_EQ(c.spawnWord, 0);  // the steps before the engine's ran
    EXPECT_NE(c.agent, nullptr);
    EXPECT_EQ(c.aimHelper, nullptr);
    EXPECT_EQ(c.optionA, 0);
    EXPECT_EQ(c.optionB, 1);
    EXPECT_EQ(c.contactRadius, 2.5f);
    EXPECT_EQ(c.knowledge, nullptr);
    EXPECT_EQ(c.componentTable, nullptr);
}

// An agent that gives back a prepared reply for whatever message arrives, so a test controls
// exactly what the character has to translate into a result.
class AnsweringAgent : public CharacterAgent {
public:
    using CharacterAgent::CharacterAgent;
    void HandleMessage(NamedMessage* /*message*/, AgentReply* out) override { *out = reply; }
    AgentReply reply{};
};

TEST(CharacterBaseMessages, TheAgentAnswersFirstWithItsLongValueElseItsBool) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    auto* agent = new AnsweringAgent(&c);
    c.agent = agent;
    // A reply lists handled, the bool and the long value. A long value other than 0 wins: {1, 1,
    // 0x55} gives the key 0x55. A long value of 0 counts as none, so {1, 1, 0} falls back to the
    // bool and gives true. With handled at 0 both values are ignored.
    const struct {
        AgentReply reply;
        int32_t tag;
        uint64_t value;
    } cases[] = {
        {{1, 1, 0x55}, ValueTag::Key, 0x55},
        {{1, 1, 0}, ValueTag::Bool, 1},
        {{1, 0, 0}, ValueTag::Bool, 0},
        {{0, 1, 0x55}, ValueTag::None, 0},  // not handled: the root's handler, which answers nothing
    };
    for (const auto& k : cases) {
        agent->reply = k.reply;
        // A new message for each reply, so a result left by the previous case cannot satisfy the
        // next check.
        NamedMessage message;
        message.id = 0x42;
        c.HandleMessage(&message);
        EXPECT_EQ(message.result.tag, k.tag);
        if (k.tag == ValueTag::Key) {
            EXPECT_EQ(message.result.GetKey(), k.value);
        }
        if (k.tag == ValueTag::Bool) {
            EXPECT_EQ(message.result.GetBool(), k.value != 0);
        }
    }
}

TEST(CharacterBaseSnapshotWriter, WritesOnlyIntoABaseSnapshot) {
    ScopedAssertThrow assertThrow;
    // Forces the engaged answer, so the kEngaged bit is expected in both writes and only the
    // contact bit varies between them.
    struct Engaged : CharacterVariantA {
        bool IsEngaged() const override { return true; }
    };
    Engaged c;
    c.contactRadius = 3.0f;
    CharacterBaseSnapshot snapshot;
    c.contactFlag = 0x02;  // only bit 0 is the player contact
    c.WriteSnapshot(&snapshot);
    EXPECT_EQ(snapshot.contactFlags, CharacterBaseSnapshot::kEngaged);
    // Now bit 0 is set, so the same snapshot must gain kTouchesPlayer beside kEngaged.
    c.contactFlag = 0x01;
    c.WriteSnapshot(&snapshot);
    EXPECT_EQ(snapshot.contactFlags, CharacterBaseSnapshot::kEngaged | CharacterBaseSnapshot::kTouchesPlayer);
    EXPECT_EQ(snapshot.contactRadius, 3.0f);

    AttachedState other;
    // The type record, not the C++ type, is what marks this state as another class; it makes the
    // cast below answer null.
    other.typeRecord = TypeRegistry::RecordOf(AttachedStateB::Descriptor());
    c.WriteSnapshot(&other);  // not a base snapshot: nothing is written, nothing breaks
    EXPECT_EQ(CharacterBaseSnapshot::Cast(&other), nullptr);

    c.attachedState = &snapshot;
    EXPECT_EQ(CharacterBaseSnapshot::FromHandle(c.GetHandle()), &snapshot);
    // The snapshot was declared after the character and is destroyed first, so the character must
    // let go of it here.
    c.attachedState = nullptr;
}

TEST(SnapshotStates, TheEngineSnapshotResolverAnswersEveryValidSnapshotOfItsClassOnly) {
    // Right class but reports itself invalid, which separates the validity check from the class
    // check.
    class Invalid : public WorldEntitySnapshot {
    public:
        bool IsValid() const override { return false; }
    };
    WorldEntity entity;
    WorldEntitySnapshot plain;
    CharacterBaseSnapshot derived;
    AttachedStateB controller;
    Invalid invalid;
    // The cast picks the pointer overload; a bare nullptr would not say which of the overloads is
    // meant.
    EXPECT_EQ(Entity::GetSnapshotState(static_cast<const WorldEntity*>(nullptr)), nullptr);
    EXPECT_EQ(Entity::GetSnapshotState(&entity), nullptr) << "no attached state";
    // A derived snapshot is accepted like the plain one. AttachedStateB is refused for its class,
    // and the last state is refused although its class fits, because IsValid() is false.
    const struct {
        AttachedState* state;
        bool found;
    } cases[] = {{&plain, true}, {&derived, true}, {&controller, false}, {&invalid, false}};
    for (const auto& k : cases) {
        entity.attachedState = k.state;
        AttachedState* want = k.found ? k.state : nullptr;
        EXPECT_EQ(Entity::GetSnapshotState(&entity), want);
        EXPECT_EQ(Entity::GetSnapshotState(entity.GetHandle()), want);
        EXPECT_EQ(Entity::GetSnapshotStateB(entity.GetHandle()), want);
    }
    entity.attachedState = &plain;
    EntityHandle stale = entity.GetHandle();
    // Changing the id by one leaves a handle that no longer matches the entity, although the
    // entity itself is still alive and still has a valid snapshot attached.
    stale.id += 1;
    EXPECT_EQ(Entity::GetSnapshotState(stale), nullptr) << "a stale handle resolves nothing";
    EXPECT_EQ(Entity::GetSnapshotStateB(stale), nullptr);
    // The states are destroyed before the entity, so none may stay attached.
    entity.attachedState = nullptr;
}

TEST(CharacterBaseRelocation, ACopiedBlockRebasesOnlyPointersIntoTheOldRange) {
    ScopedAssertThrow assertThrow;
    // Raw storage for the character before and after the move. Being static, both blocks keep
    // their addresses for the whole test, so old and new pointers can be compared after the copy.
    alignas(32) static uint8_t oldBlock[sizeof(CharacterVariantA)];
    alignas(32) static uint8_t newBlock[sizeof(CharacterVariantA)];
    auto* c = new (oldBlock) CharacterVariantA;
    const SpawnParameterSet params = MakeParams(false, false, 0);
    SpawnResult result{};
    c->CharacterBase::InitialiseFromSpawn(&result, &params);
    c->componentTable = CharacterBase::CreateComponentTable();
    Character::RegisterComponents(c);
    c->layoutObject = new LayoutObject;
    c->layoutObject->owner = c;
    int outside = 0;
    // An address outside the old block. Relocation must leave it alone, whereas a pointer to the
    // character itself has to be moved along.
    c->owner = &outside;
    c->targetSlots = new (MemAlloc(sizeof(TargetSlots))) TargetSlots{};
    // Two slots that differ in their context: this one points outside the block and must keep its
    // value, the next one points at the character and must follow it to the new address.
    const int32_t elsewhere = TargetSlots::Add(c->targetSlots, 0x72, 16, 1, nullptr, &outside);
    const int32_t gathering = TargetSlots::Add(c->targetSlots, 0x71, 16, 1, nullptr, c);
    CharacterAgent* agent = c->agent;
    AimHelperEntity* helper = c->aimHelper;
    // A pose of the type's skeleton set-up, which the engine keeps by the entity's address.
    const OneBoneSetup setup(0x5e1e);
    ASSERT_TRUE(setup.Filed());
    CharacterTypeRecord type;
    type.skeletonKey = 0x5e1e;
    // The type has to be set before TakePose, which finds the set-up through the type's
    // skeletonKey; without it no pose would be made.
    c->typeRef.typeRecord = &type;
    Character::TakePose(c);
    ASSERT_NE(c->pose, nullptr);
    ASSERT_NE(c->effectComponent, nullptr);
    CharacterPose* pose = c->pose;
    // Kept only as an address to look up after the move, to show that nothing is filed under it
    // any more.
    const WorldEntity* oldEntity = c;

    // The pointers kept above (agent, helper, pose) are compared with the moved character's: the
    // owned objects stay where they are, and only their way back to the character changes.
    auto* moved = static_cast<CharacterVariantA*>(RelocateEntity(c, sizeof(CharacterVariantA), newBlock));

    ASSERT_EQ(static_cast<void*>(moved), static_cast<void*>(newBlock));
    EXPECT_EQ(moved->agent, agent);  // owned objects live outside the block
    EXPECT_EQ(moved->aimHelper, helper);
    EXPECT_EQ(agent->owner, moved);
    EXPECT_EQ(helper->character, moved);
    EXPECT_EQ(moved->layoutObject->owner, moved);
    EXPECT_EQ(moved->owner, &outside);
    EXPECT_EQ(moved->targetSlots->entries[gathering].context, moved) << "a slot gathering for its character";
    EXPECT_EQ(moved->targetSlots->entries[elsewhere].context, &outside);
    // This pointer refers to storage inside the character itself. Copied byte for byte it would
    // still point into the old block, so it must be rebased to the new inline storage.
    EXPECT_EQ(moved->navAgent.extra.storage, moved->navAgent.extra.inlineStorage);
    EXPECT_EQ(CharacterComponentTable::GetSlot0(moved->GetComponentTable())->entity, moved);
    EXPECT_EQ(moved->GetHandle().Resolve(), moved);
    EXPECT_EQ(moved->pose, pose);
    EXPECT_EQ(Entity::GetPoseComponent(moved), &pose->component);
    EXPECT_EQ(Entity::GetPoseComponent(oldEntity), nullptr);
    const int64_t poses = CharacterPose::LiveCount();
    // Placement new means the destructor has to be called by hand. Only the moved character is
    // destroyed: the old block held the same owned pointers, and destroying both would release
    // them twice. It also runs before the set-up declared above goes out of scope.
    moved->~CharacterVariantA();
    EXPECT_EQ(CharacterPose::LiveCount(), poses - 1) << "the pose goes with its character";
}

TEST(CharacterBaseAimHelper, TheHelperComesFromTheCurrentHeapAndGoesBackToIt) {
    Allocator* heap = HeapScope::Current();
    const size_t before = heap->BytesInUse();
    AimHelperEntity* helper = AimHelperEntity::Create();
    ASSERT_NE(helper, nullptr);
    // At least the object's size, since an allocator may round up or add bookkeeping. After the
    // delete the count must match the starting value exactly.
    EXPECT_GE(heap->BytesInUse(), before + sizeof(AimHelperEntity));
    delete helper;
    EXPECT_EQ(heap->BytesInUse(), before);
}

// A character is posed only when its type names a skeleton set-up the data holds; then it also
// gets an effect component and the pose's body parts, unless it has its own. Taking a pose
// twice keeps the first; dropping it gives back everything taking it made, and dropping again
// does nothing.
TEST(CharacterBasePose, ATypesKnownSetUpGivesThePoseAndAnEffectComponentThatDropPoseTakesBack) {
    const OneBoneSetup setup(0x5e1e);
    ASSERT_TRUE(setup.Filed());
    // Stand for a component and body parts the character already has. They belong to the test, so
    // DropPose must leave the character's pointers to them in place.
    EffectComponent own{};
    BodyPartList ownParts{};
    // A pose needs both a type and a key that is filed: 0x5e1e is, 0x5e1f is not, and 0 means the
    // type names none. The last two rows show that an existing component or part list does not
    // prevent the pose, it only keeps that one item from being replaced.
    const struct {
        const char* what;
        bool typed;
        uint64_t key;
        bool hasComponent;
        bool hasParts;
        bool posed;
    } cases[] = {
        {"no type", false, 0x5e1e, false, false, false},
        {"a type without a set-up", true, 0, false, false, false},
        {"a set-up the data lacks", true, 0x5e1f, false, false, false},
        {"a known set-up", true, 0x5e1e, false, false, true},
        {"a known set-up, a component of its own", true, 0x5e1e, true, false, true},
        {"a known set-up, body parts of its own", true, 0x5e1e, false, true, true},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        Character c;
        CharacterTypeRecord type;
        type.skeletonKey = k.key;
        c.typeRef.typeRecord = k.typed ? &type : nullptr;
        c.effectComponent = k.hasComponent ? &own : nullptr;
        c.physicsParts = k.hasParts ? &ownParts : nullptr;
        Character::TakePose(&c);
        EXPECT_EQ(c.pose != nullptr, k.posed);
        EXPECT_EQ(c.animationDriver.skeleton, k.posed ? &c.pose->skeleton : nullptr);
        EXPECT_EQ(Entity::GetPoseComponent(&c), k.posed ? &c.pose->component : nullptr);
        EXPECT_EQ(c.ownedEffectComponent != nullptr, k.posed && !k.hasComponent);
        // Without a component of its own the character uses the owned one. When it is not posed
        // both are null, so the same comparison covers that case too.
        EXPECT_EQ(c.effectComponent, k.hasComponent ? &own : c.ownedEffectComponent);
        // Three outcomes: its own parts stay, otherwise a pose brings its part list, otherwise
        // there are none.
        EXPECT_EQ(c.physicsParts, k.hasParts ? &ownParts : k.posed ? &c.pose->partList : nullptr);
        CharacterPose* first = c.pose;
        Character::TakePose(&c);
        EXPECT_EQ(c.pose, first) << "a second call keeps the first pose";

        Character::DropPose(&c);
        EXPECT_EQ(c.pose, nullptr);
        EXPECT_EQ(c.animationDriver.skeleton, nullptr);
        EXPECT_EQ(Entity::GetPoseComponent(&c), nullptr);
        EXPECT_EQ(c.ownedEffectComponent, nullptr);
        EXPECT_EQ(c.effectComponent, k.hasComponent ? &own : nullptr) << "only its own component goes";
        EXPECT_EQ(c.physicsParts, k.hasParts ? &ownParts : nullptr) << "only the pose's parts go";
        // The second call finds nothing left to drop and must return quietly.
        Character::DropPose(&c);
        // The lent component and parts outlive this pass's character, so the pointers are taken
        // back before it is destroyed.
        c.effectComponent = nullptr;
        c.physicsParts = nullptr;
        Entity::ForgetParts(&c);
    }
}

TEST(CharacterBaseAuxObject, TheObjectIsBoundToItsCharacterSettingsAndParameters) {
    Character c;
    const int settings = 0;
    // An address that differs from the settings, so a mix-up of the two arguments would show. The
    // checks compare the pointers and do not read through this one.
    const auto* params = reinterpret_cast<const SpawnParameterSet*>(&settings + 1);
    AuxObject* aux = CharacterBase::CreateAuxObject(&c, &settings, params);
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->character, &c);
    EXPECT_EQ(aux->settings, &settings);
    EXPECT_EQ(aux->params, params);
    delete aux;  // gives the block back to the heap it came from
    // With no block to build in, Construct gives null back; a failed allocation can be passed
    // straight through.
    EXPECT_EQ(AuxObject::Construct(nullptr, &c, nullptr, nullptr), nullptr);
}

// The settings byte comes from the character's own valid record, else from the valid record
// of the entity it is linked with; both are withheld while the player's character carries the
// withholding tag (or there is none) and no local player plays.
TEST(CharacterBaseSettingByte, TheOwnValidRecordGivesTheByteElseTheLinkedOnesUnlessWithheld) {
    ScopedAssertThrow assertThrow;
    Character player;
    Character c;
    Character linked;
    // There has to be a player character without the tag, or the first reads would already be
    // withheld, as the last one is.
    SetPlayerCharacter(&player);
    SettingsRecord own{};
    SettingsRecord other{};
    own.value = 3;
    own.valid = 1;
    other.value = 9;
    other.valid = 1;
    c.settingsRecord = &own;
    linked.settingsRecord = &other;
    CharacterBase::SetLinkedEntity(&c, &linked);
    const auto read = [&c] {
        // Both fields start at 7, so zeros in the answer show that the call wrote them and did not
        // just return early.
        CharacterBase::SettingByte out{7, 7};
        c.GetSettingByte(&out);
        return std::pair<int, int>{out.value, out.valid};
    };
    EXPECT_EQ(read(), (std::pair<int, int>{3, 1}));
    own.valid = 0;
    EXPECT_EQ(read(), (std::pair<int, int>{9, 1})) << "the linked entity's";
    other.valid = 0;
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0}));
    // Makes the linked record valid again, so the next zeros can only come from the missing link.
    other.valid = 1;
    CharacterBase::SetLinkedEntity(&c, nullptr);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0})) << "no linked entity";

    CharacterBase::SetLinkedEntity(&c, &linked);
    // The tag goes on the player's character and not on c, yet it withholds c's value: the linked
    // record still holds a valid 9, but the read gives {0, 0}.
    Entity::AddTag(&player, 0x9565553d163fc92a);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0})) << "withheld";
    LocalPlayerRecord local{};
    // A local player lifts the withholding, whether the player's character carries the tag or, two
    // lines further on, there is no player character at all.
    SetLocalPlayerRecord(&local);
    EXPECT_EQ(read(), (std::pair<int, int>{9, 1})) << "a local player plays";
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(read(), (std::pair<int, int>{9, 1}));
    SetLocalPlayerRecord(nullptr);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0})) << "no player character and no local player";
    // The records were declared after the characters and are destroyed before them, so both
    // pointers are cleared.
    c.settingsRecord = nullptr;
    linked.settingsRecord = nullptr;
}

// A character whose target, carrying, override state and path link the test sets.
class QueryCharacter : public Character {
public:
    void* GetCurrentTarget() const override { return target; }
    bool IsCarried() const override { return carried; }
    bool IsInOverrideState() const override { return overridden; }
    const EngineObject* GetPathLinkObject() const override { return link; }
    void OnActivated() override { ++activations; }
    WorldEntity* target = nullptr;
    int activations = 0;
    bool carried = false;
    bool overridden = false;
    const EngineObject* link = nullptr;
};

// A component that is active by its mere presence, used to occupy a slot. It leaves its debug name
// to the base class, which the text test relies on.
class ActiveComponent : public TableComponent {
public:
    bool IsActive() const override { return true; }
};

// Stores the three arguments so that a test can see they arrive unchanged and in order, and
// answers true so that the call differs from a missing component.
class RecordingSlot5 : public CharacterComponent5 {
public:
    bool RequestAction(int32_t mode, int32_t index, int32_t value) override {
        asked[0] = mode, asked[1] = index, asked[2] = value;
        return true;
    }
    int32_t asked[3] = {};
};

class AnswerTargeting : public TableTargetingPart {
public:
    // Agrees to exactly one triple, (1, 2, 3), so an argument lost or swapped on the way turns the
    // answer to false.
    bool CanTargetNow(int32_t a, int32_t b, int32_t c) const override { return a == 1 && b == 2 && c == 3; }
};

class FixedValue : public TableValuePart {
public:
    uint64_t GetValue() const override { return 0x1234; }
};

class CharacterBaseQueries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(ComponentTable::Init(&table_, CharacterComponentTable::kSlotCount));
        c_.componentTable = &table_;
        // The checks look at whether ownerRecord is set: clearing it is how the agent is made not
        // ready.
        agentOwner_ = 1;
        c_.agent = CharacterAgent::Create(&c_);
        ASSERT_NE(c_.agent, nullptr);
        c_.agent->ownerRecord = &agentOwner_;
    }
    // The table is declared after the character and so is destroyed first; the character must let
    // go of it before that. The local player record is global and may point at a local of the
    // finished test.
    void TearDown() override {
        c_.componentTable = nullptr;
        SetLocalPlayerRecord(nullptr);
    }
    // A table that lets its character act by the counted part alone.
    void MakeCountedReady() { table_.countedPart = TableCountedPart{1, 1, 2}; }

    QueryCharacter c_;
    CharacterComponentTable table_;
    int agentOwner_ = 0;
};

TEST_F(CharacterBaseQueries, CanActNeedsAReadyTargetRecordOrEveryOtherGate) {
    Character target;
    struct Case {
        const char* name;
        // Lambdas that capture nothing convert to a plain function pointer, so everything a case
        // changes reaches it through these parameters.
        void (*arrange)(QueryCharacter*, CharacterComponentTable*, Character*);
        bool expected;
    };
    using Q = QueryCharacter;
    using T = CharacterComponentTable;
    const Case cases[] = {
        {"all gates open", [](Q*, T*, Character*) {}, true},
        {"no counted part", [](Q*, T* t, Character*) { t->countedPart.present = 0; }, false},
        {"counted part empty", [](Q*, T* t, Character*) { t->countedPart.count = 0; }, false},
        {"counted part not ready", [](Q*, T* t, Character*) { t->countedPart.ready = 0; }, false},
        {"blocking part active", [](Q*, T* t, Character*) { t->blockingPart.active = 1; }, false},
        {"slot 20 active", [](Q*, T* t, Character*) { ComponentTable::Set(t, 20, new ActiveComponent); },
         false},
        {"agent not ready", [](Q* c, T*, Character*) { c->agent->ownerRecord = nullptr; }, false},
        {"ready target record overrides a closed gate",
         [](Q* c, T* t, Character* target) {
             // Closes a gate that alone makes CanAct false, as an earlier row shows. A true answer
             // can then only come from the ready record for the current target.
             t->countedPart.present = 0;
             c->target = target;
             ASSERT_TRUE(ComponentTable::AddTargetRecord(t, target, 0, 0));
             t->targetRecords[0].ready = 1;
         },
         true},
        {"a record that is not ready does not",
         [](Q* c, T* t, Character* target) {
             // The same set-up without the ready mark: having a record for the target is not
             // enough.
             t->countedPart.present = 0;
             c->target = target;
             ASSERT_TRUE(ComponentTable::AddTargetRecord(t, target, 0, 0));
         },
         false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Opens all gates again before a case closes its own, because character and table are
        // shared by the cases. Setting the record count to 0 also puts the next added record at
        // index 0, where the cases look for it.
        MakeCountedReady();
        table_.blockingPart = TablePart{};
        table_.targetRecordCount = 0;
        ComponentTable::Set(&table_, 20, nullptr);
        c_.target = nullptr;
        c_.agent->ownerRecord = &agentOwner_;
        k.arrange(&c_, &table_, &target);
        EXPECT_EQ(c_.CanAct(), k.expected);
    }
    c_.componentTable = nullptr;
    EXPECT_FALSE(c_.CanAct()) << "no table";
}

TEST_F(CharacterBaseQueries, BlockedByRequestFlagCarryingOrABlockingModePart) {
    EXPECT_FALSE(c_.IsBlocked());
    c_.spawnWord = 0x0100;
    EXPECT_TRUE(c_.IsBlocked()) << "request flag";
    // All bits of the low byte are set but 0x0100 is not, so a test of the whole word against 0
    // would wrongly block here.
    c_.spawnWord = 0x00ff;
    EXPECT_FALSE(c_.IsBlocked()) << "the low byte is not the request flag";
    c_.carried = true;
    EXPECT_TRUE(c_.IsBlocked());
    c_.carried = false;
    // The first value enables the part and the second makes it blocking. {1, 0, 0} and {0, 1, 0}
    // each lack one half; {2, 1, 0} has both and shows that enabled means not 0 rather than
    // exactly 1.
    table_.blockingPart = TablePart{1, 0, 0};
    EXPECT_FALSE(c_.IsBlocked()) << "enabled but not blocking";
    table_.blockingPart = TablePart{0, 1, 0};
    EXPECT_FALSE(c_.IsBlocked()) << "blocking but not enabled";
    table_.blockingPart = TablePart{2, 1, 0};
    EXPECT_TRUE(c_.IsBlocked());
    c_.componentTable = nullptr;
    EXPECT_FALSE(c_.IsBlocked()) << "without a table only the flag and carrying block";
}

TEST_F(CharacterBaseQueries, ActiveComponentsTheLocalPlayersCharacterOrTheOverrideState) {
    EXPECT_FALSE(c_.HasActiveComponents(0, 0));
    ComponentTable::Set(&table_, 31, new ActiveComponent);
    EXPECT_TRUE(c_.HasActiveComponents(0, 0)) << "a high slot counts too";
    // Empties the slot, so that the later answers depend on the player record and the override
    // state alone.
    ComponentTable::Set(&table_, 31, nullptr);

    LocalPlayerRecord player{};
    SetLocalPlayerRecord(&player);
    EXPECT_FALSE(c_.HasActiveComponents(0, 0)) << "the record holds another character";
    EXPECT_FALSE(CharacterBase::IsLocalPlayerCharacter(nullptr));
    player.character = c_.GetHandle();
    EXPECT_TRUE(CharacterBase::IsLocalPlayerCharacter(&c_));
    EXPECT_TRUE(c_.HasActiveComponents(0, 0));
    // Clears the record again, so the override state below is the only reason left for a true
    // answer.
    SetLocalPlayerRecord(nullptr);
    EXPECT_FALSE(CharacterBase::IsLocalPlayerCharacter(&c_)) << "no record";

    c_.overridden = true;
    EXPECT_TRUE(c_.HasActiveComponents(0, 0));
}

TEST_F(CharacterBaseQueries, TargetingAndValueAskTheTablesParts) {
    AnswerTargeting targeting;
    FixedValue value;
    EXPECT_FALSE(c_.CanTargetNow(1, 2, 3)) << "no targeting part";
    EXPECT_EQ(c_.GetValuePartValue(), 0u) << "no value part";
    table_.targetingPart = &targeting;
    table_.valuePart = &value;
    EXPECT_TRUE(c_.CanTargetNow(1, 2, 3));
    EXPECT_FALSE(c_.CanTargetNow(1, 2, 4)) << "the arguments reach the part";
    EXPECT_EQ(c_.GetValuePartValue(), 0x1234u);
    // The part would still agree to (1, 2, 3); the override state must refuse before its answer
    // counts.
    c_.overridden = true;
    EXPECT_FALSE(c_.CanTargetNow(1, 2, 3));
    // Both parts are locals and go before the fixture's table does, so the table must not keep
    // pointing at them.
    table_.targetingPart = nullptr;
    table_.valuePart = nullptr;
}

TEST_F(CharacterBaseQueries, SlotComponentsAnswerWhenPresent) {
    // Starts at 9 so that the zero shows the vector was written even though no component is there.
    Vec4 out{9.0f, 9.0f, 9.0f, 9.0f};
    c_.GetSlot19Value(&out);
    EXPECT_EQ(out.x, 0.0f) << "zero without the slot-19 component";
    auto* slot19 = new CharacterComponent19;
    slot19->value = Vec4{1.0f, 2.0f, 3.0f, 4.0f};
    ComponentTable::Set(&table_, CharacterComponent19::kSlot, slot19);
    c_.GetSlot19Value(&out);
    EXPECT_EQ(out.y, 2.0f);
    EXPECT_EQ(out.w, 4.0f);

    EXPECT_FALSE(c_.CallSlot5Component(1, 2, 3)) << "false without the slot-5 component";
    auto* slot5 = new RecordingSlot5;
    ComponentTable::Set(&table_, 5, slot5);
    // Three different numbers, so a swapped pair would be noticed in the recorded arguments.
    EXPECT_TRUE(c_.CallSlot5Component(4, 5, 6));
    EXPECT_EQ(slot5->asked[0], 4);
    EXPECT_EQ(slot5->asked[1], 5);
    EXPECT_EQ(slot5->asked[2], 6);
}

TEST_F(CharacterBaseQueries, EquipModeTests) {
    EngineObject link{};
    struct Case {
        int32_t mode;
        bool withLink;
        uint8_t kind;
        uint8_t users;
        bool threeOrBusy;
        bool four;
    };
    // Mode 3 is enough by itself. In mode 0 the path link decides: kind 0 with 2 users counts as
    // busy, 1 user is too few, and kind 1 does not count even with 2 users. Mode 4 answers only
    // the other question.
    const Case cases[] = {
        {3, false, 0, 0, true, false}, {4, false, 0, 0, false, true}, {0, false, 0, 0, false, false},
        {0, true, 0, 2, true, false},  {0, true, 0, 1, false, false}, {0, true, 1, 2, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message()
                     << "mode " << k.mode << " kind " << int{k.kind} << " users " << int{k.users});
        // Qualified, so the member set is the one declared in the base, whatever a derived class
        // may name the same.
        c_.CharacterBase::equipMode = k.mode;
        link.kind = k.kind;
        link.userSlots = k.users;
        c_.link = k.withLink ? &link : nullptr;
        EXPECT_EQ(c_.IsEquipModeThreeOrBusy(), k.threeOrBusy);
        EXPECT_EQ(c_.IsEquipModeFour(), k.four);
    }
    struct PlainBase : CharacterBase {};
    PlainBase base;
    EXPECT_FALSE(base.IsEquipModeThreeOrBusy()) << "a base that is not a character has no path link";
}

TEST_F(CharacterBaseQueries, CarrierRefreshMarksTheRootAndKeepsTheRelationCode) {
    c_.relationCode = 6;
    c_.stateFlags = 0x1;
    // Adds bit 0x10 and keeps what was there: 0x1 becomes 0x11. The relation code 6 is copied to
    // carrierCode.
    c_.RefreshCarrierCode();
    EXPECT_EQ(c_.carrierCode, 6);
    EXPECT_EQ(c_.stateFlags, 0x11u);
}

TEST_F(CharacterBaseQueries, ReactivationTellsTheCharacterAgain) {
    // Called twice on purpose: the count of 2 shows that a repeated call is not swallowed for a
    // character already active.
    c_.Reactivate();
    c_.Reactivate();
    EXPECT_EQ(c_.activations, 2);
}

TEST_F(CharacterBaseQueries, FloatSettingRoundTrips) {
    // 0.75 has an exact binary form, and the value is expected back unchanged, so plain equality
    // is enough.
    c_.SetFloatSetting(0.75f);
    EXPECT_EQ(c_.GetFloatSetting(), 0.75f);
}

// ---- attached objects and the component text ----

TEST(CharacterBaseAttach, TheCharacterKeepsACopyUnderTheKeyAndANetworkedSessionMarksItReplicated) {
    ScopedAssertThrow assertThrow;
    int objectA = 0;
    int objectB = 0;
    for (const uint8_t networked : {uint8_t{0}, uint8_t{1}}) {
        QueryCharacter c;
        NetworkSessionFlag = networked;
        AttachRecord record{0x61ca0ab95393e89, &objectA, 0};
        AttachRecord* attached = c.AttachObject(record);
        // The session flag is global, so it is reset right after the attach and before an
        // assertion can leave the test early.
        NetworkSessionFlag = 0;
        ASSERT_NE(attached, nullptr);
        ASSERT_NE(attached, &record) << "the character keeps its own copy";
        // Changing the caller's record afterwards must not reach the character's copy, which still
        // has to hold objectA.
        record.object = &objectB;
        const AttachRecord* found = FindAttachedObject(&c, 0x61ca0ab95393e89);
        ASSERT_EQ(found, attached);
        EXPECT_EQ(found->object, &objectA);
        EXPECT_EQ(found->replicated, networked);
        EXPECT_EQ(record.replicated, 0) << "the caller's record is left as it was";
    }
}

class NamedComponent : public TableComponent {
public:
    // Keeps the pointer and not the text, so the string passed in must stay alive for as long as
    // the name may be read.
    explicit NamedComponent(const char* name, bool active = true) : name_(name), active_(active) {}
    bool IsActive() const override { return active_; }
    const char* GetDebugName() const override { return name_; }

private:
    const char* name_;
    bool active_;
};

TEST(CharacterBaseDebugText, TheTextNamesTheActiveComponentsInSlotOrderAndIsCutToFit) {
    ScopedAssertThrow assertThrow;
    QueryCharacter c;
    char text[CharacterBase::kComponentMaskTextSize];
    EXPECT_STREQ(c.DebugComponentMask(text), "") << "no table, no names";

    CharacterComponentTable table;
    ASSERT_TRUE(ComponentTable::Init(&table, CharacterComponentTable::kSlotCount));
    c.componentTable = &table;
    EXPECT_STREQ(c.DebugComponentMask(text), "");
    // Filled out of order (31, 3, 7, 0), so the expected text can only come out right if the slots
    // are walked in ascending order.
    ComponentTable::Set(&table, 31, new NamedComponent("last"));
    ComponentTable::Set(&table, 3, new NamedComponent("aim"));
    ComponentTable::Set(&table, 7, new NamedComponent("idle", false));
    ComponentTable::Set(&table, 0, new ActiveComponent);
    // Three active slots give three words: slot 0 supplies "component", the name ActiveComponent
    // inherits, then "aim" from slot 3 and "last" from slot 31.
    EXPECT_STREQ(c.DebugComponentMask(text), "component aim last") << "an inactive one is left out";

    const std::string longName(600, 'x');
    ComponentTable::Set(&table, 3, new NamedComponent(longName.c_str()));
    ComponentTable::Set(&table, 4, new NamedComponent(longName.c_str()));
    // The text as it would be without a limit: 10 + 600 + 1 + 600 + 5 = 1216 characters. The
    // comparison keeps at most sizeof(text) - 1 of them, because one place is needed for the
    // terminating zero.
    const std::string full = "component " + longName + " " + longName + " last";
    EXPECT_EQ(std::string(c.DebugComponentMask(text)), full.substr(0, sizeof(text) - 1));
    // The table is declared after the character and is destroyed first, so the character must not
    // still point at it.
    c.componentTable = nullptr;
}

}  // namespace
