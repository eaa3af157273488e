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
#include "engine/actors/character_agent.h"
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
#include "engine/world/entity_state.h"
#include "engine/world/messages.h"
#include "engine/world/world.h"
#include "engine/world/world_entity_snapshot.h"
#include "events/participant_lookup.h"
#include "navigation/aux_object.h"
#include "navigation/target_slots.h"

namespace {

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
    ~OneBoneSetup() {
        SkeletonSetups::Reset();
        if (data_ != nullptr) StartupDataService::Release(data_);
    }
    OneBoneSetup(const OneBoneSetup&) = delete;
    OneBoneSetup& operator=(const OneBoneSetup&) = delete;
    // The data was read and the set-up filed.
    bool Filed() const { return filed_; }

private:
    StartupDataService service_{};
    StartupData* data_ = nullptr;
    bool filed_ = false;
};

TEST(CharacterBaseSpawn, TheBaseStageRunsItsStepsInOrder) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    c.contactRadius = 2.5f;
    const SpawnParameterSet params = MakeParams(true, false, 0);
    SpawnResult result{9, nullptr};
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
    EXPECT_EQ(GetEntityRequestHandler(&c, true), nullptr);
    const SpawnParameterSet params = MakeParams(true, false, 0);
    SpawnResult result{};
    c.CharacterBase::InitialiseFromSpawn(&result, &params);
    ASSERT_NE(c.aimHelper, nullptr);
    FamilyBEntity* participant = c.aimHelper;
    EXPECT_EQ(GetEntityRequestHandler(&c, false), participant);
    EXPECT_EQ(GetEntityRequestHandler(&c, true), participant);
}

TEST(CharacterBaseSpawn, AFailedEngineStepReturnsItsResultAndLeavesTheRestAsItWas) {
    ScopedAssertThrow assertThrow;
    CharacterVariantA c;
    c.optionB = 1;
    c.contactRadius = 2.5f;
    c.spawnWord = 0x100;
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
    struct Engaged : CharacterVariantA {
        bool IsEngaged() const override { return true; }
    };
    Engaged c;
    c.contactRadius = 3.0f;
    CharacterBaseSnapshot snapshot;
    c.contactFlag = 0x02;  // only bit 0 is the player contact
    c.WriteSnapshot(&snapshot);
    EXPECT_EQ(snapshot.contactFlags, CharacterBaseSnapshot::kEngaged);
    c.contactFlag = 0x01;
    c.WriteSnapshot(&snapshot);
    EXPECT_EQ(snapshot.contactFlags, CharacterBaseSnapshot::kEngaged | CharacterBaseSnapshot::kTouchesPlayer);
    EXPECT_EQ(snapshot.contactRadius, 3.0f);

    AttachedState other;
    other.typeRecord = TypeRegistry::RecordOf(AttachedStateB::Descriptor());
    c.WriteSnapshot(&other);  // not a base snapshot: nothing is written, nothing breaks
    EXPECT_EQ(CharacterBaseSnapshot::Cast(&other), nullptr);

    c.attachedState = &snapshot;
    EXPECT_EQ(CharacterBaseSnapshot::FromHandle(c.GetHandle()), &snapshot);
    c.attachedState = nullptr;
}

TEST(SnapshotStates, TheEngineSnapshotResolverAnswersEveryValidSnapshotOfItsClassOnly) {
    class Invalid : public WorldEntitySnapshot {
    public:
        bool IsValid() const override { return false; }
    };
    WorldEntity entity;
    WorldEntitySnapshot plain;
    CharacterBaseSnapshot derived;
    AttachedStateB controller;
    Invalid invalid;
    EXPECT_EQ(Entity::GetSnapshotState(static_cast<const WorldEntity*>(nullptr)), nullptr);
    EXPECT_EQ(Entity::GetSnapshotState(&entity), nullptr) << "no attached state";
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
    stale.id += 1;
    EXPECT_EQ(Entity::GetSnapshotState(stale), nullptr) << "a stale handle resolves nothing";
    EXPECT_EQ(Entity::GetSnapshotStateB(stale), nullptr);
    entity.attachedState = nullptr;
}

TEST(CharacterBaseRelocation, ACopiedBlockRebasesOnlyPointersIntoTheOldRange) {
    ScopedAssertThrow assertThrow;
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
    c->owner = &outside;
    c->targetSlots = new (MemAlloc(sizeof(TargetSlots))) TargetSlots{};
    const int32_t elsewhere = TargetSlots::Add(c->targetSlots, 0x72, 16, 1, nullptr, &outside);
    const int32_t gathering = TargetSlots::Add(c->targetSlots, 0x71, 16, 1, nullptr, c);
    CharacterAgent* agent = c->agent;
    AimHelperEntity* helper = c->aimHelper;
    // A pose of the type's skeleton set-up, which the engine keeps by the entity's address.
    const OneBoneSetup setup(0x5e1e);
    ASSERT_TRUE(setup.Filed());
    CharacterTypeRecord type;
    type.skeletonKey = 0x5e1e;
    c->typeRef.typeRecord = &type;
    Character::TakePose(c);
    ASSERT_NE(c->pose, nullptr);
    ASSERT_NE(c->effectComponent, nullptr);
    CharacterPose* pose = c->pose;
    const WorldEntity* oldEntity = c;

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
    EXPECT_EQ(moved->navAgent.extra.storage, moved->navAgent.extra.inlineStorage);
    EXPECT_EQ(CharacterComponentTable::GetSlot0(moved->GetComponentTable())->entity, moved);
    EXPECT_EQ(moved->GetHandle().Resolve(), moved);
    EXPECT_EQ(moved->pose, pose);
    EXPECT_EQ(Entity::GetPoseComponent(moved), &pose->component);
    EXPECT_EQ(Entity::GetPoseComponent(oldEntity), nullptr);
    const int64_t poses = CharacterPose::LiveCount();
    moved->~CharacterVariantA();
    EXPECT_EQ(CharacterPose::LiveCount(), poses - 1) << "the pose goes with its character";
}

TEST(CharacterBaseAimHelper, TheHelperComesFromTheCurrentHeapAndGoesBackToIt) {
    Allocator* heap = HeapScope::Current();
    const size_t before = heap->BytesInUse();
    AimHelperEntity* helper = AimHelperEntity::Create();
    ASSERT_NE(helper, nullptr);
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
    EffectComponent own{};
    BodyPartList ownParts{};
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
        EXPECT_EQ(c.effectComponent, k.hasComponent ? &own : c.ownedEffectComponent);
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
        Character::DropPose(&c);
        c.effectComponent = nullptr;
        c.physicsParts = nullptr;
        Entity::ForgetParts(&c);
    }
}

TEST(CharacterBaseAuxObject, TheObjectIsBoundToItsCharacterSettingsAndParameters) {
    Character c;
    const int settings = 0;
    const auto* params = reinterpret_cast<const SpawnParameterSet*>(&settings + 1);
    AuxObject* aux = CharacterBase::CreateAuxObject(&c, &settings, params);
    ASSERT_NE(aux, nullptr);
    EXPECT_EQ(aux->character, &c);
    EXPECT_EQ(aux->settings, &settings);
    EXPECT_EQ(aux->params, params);
    delete aux;  // gives the block back to the heap it came from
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
        CharacterBase::SettingByte out{7, 7};
        c.GetSettingByte(&out);
        return std::pair<int, int>{out.value, out.valid};
    };
    EXPECT_EQ(read(), (std::pair<int, int>{3, 1}));
    own.valid = 0;
    EXPECT_EQ(read(), (std::pair<int, int>{9, 1})) << "the linked entity's";
    other.valid = 0;
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0}));
    other.valid = 1;
    CharacterBase::SetLinkedEntity(&c, nullptr);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0})) << "no linked entity";

    CharacterBase::SetLinkedEntity(&c, &linked);
    Entity::AddTag(&player, 0x9565553d163fc92a);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0})) << "withheld";
    LocalPlayerRecord local{};
    SetLocalPlayerRecord(&local);
    EXPECT_EQ(read(), (std::pair<int, int>{9, 1})) << "a local player plays";
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(read(), (std::pair<int, int>{9, 1}));
    SetLocalPlayerRecord(nullptr);
    EXPECT_EQ(read(), (std::pair<int, int>{0, 0})) << "no player character and no local player";
    c.settingsRecord = nullptr;
    linked.settingsRecord = nullptr;
}

}  // namespace
