/*
 * Checks the Character functions that read state through the records attached to the character,
 * and the two gates that decide whether an action may start or a request be accepted. The base
 * fixture lends the character a type record and a body record; a test fills in their fields, calls
 * a getter and often removes the record to see the default. Definitions are reached by name
 * through a process-wide registry, so the tests that register names or tables take them out again.
 * The gate tests add a component table on top and raise one obstacle at a time from a character
 * that passes.
 */
#include <gtest/gtest.h>

#include "character/class/behaviour_state_record.h"
#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/core/character_definition.h"
#include "components/character_component10.h"
#include "components/character_component17.h"
#include "components/character_component2.h"
#include "components/character_component6.h"
#include "engine/actors/component_table.h"
#include "engine/actors/held_item.h"
#include "engine/animation/animation.h"
#include "engine/bodies/parts_component.h"
#include "engine/core/assert.h"
#include "engine/data/name_key_table.h"
#include "engine/data/named_ref.h"
#include "engine/data/resource_name_list.h"
#include "engine/platform/session.h"
#include "engine/world/entity_state.h"
#include "engine/world/world.h"
#include "gameplay/requests/request_holder.h"
#include "gameplay/requests/typed_payload.h"
#include "navigation/tuning_record.h"
#include "tasks/task_controller.h"

namespace {

// The same group is used for the registered tables and for the references, so a name can be found
// one by one or through the group's table.
constexpr uint64_t kRecordGroup = 0x89c3b07b545891f;

class Probe : public Character {
public:
    bool IsBusyState() const override { return busy; }
    bool IsStateFlagH() const override { return pressing; }
    bool IsInSecondaryState() const override { return secondary; }
    bool IsInOverrideState() const override { return overridden; }
    bool IsCarried() const override { return carried; }
    bool IsStateFlagF() const override { return flagF; }
    bool IsStateBlockB() const override { return blockB; }
    bool IsStateBlockC() const override { return blockC; }
    // The fixed 7 and 0.25 differ from the 3 and 2.0 that the tests expect from other sources, so
    // falling back to the stance is easy to recognise.
    int32_t GetStanceEnumValue() const override { return 7; }
    float GetStanceValue() const override { return 0.25f; }
    int32_t GetBodyModeFlag() const override { return bodyMode; }
    void* GetHeldItem() const override { return held; }
    uint64_t* GetResourceName(uint64_t* out) const override {
        *out = resourceName;
        return out;
    }

    bool busy = false, pressing = false, secondary = false, overridden = false, carried = false,
         flagF = false, blockB = false, blockC = false;
    int32_t bodyMode = 0;
    HeldItem* held = nullptr;
    uint64_t resourceName = 0;
};

class InterfaceReads : public ::testing::Test {
protected:
    void SetUp() override {
        c_.typeRef.typeRecord = &type_;
        c_.bodyRecord = &body_;
    }
    // The character only borrows the two records, so it lets go of them here. The hook and the
    // session flag are global, and a value left in them would change the body key or refuse
    // requests in later tests.
    void TearDown() override {
        c_.typeRef.typeRecord = nullptr;
        c_.bodyRecord = nullptr;
        // Only some tests create a holder, hence the check; the pointer is cleared after the
        // holder is destroyed.
        if (c_.requestSlot != nullptr) DestroyRequestHolder(c_.requestSlot);
        c_.requestSlot = nullptr;
        Character::bodyKeyOverrideHook = nullptr;
        NetworkSessionFlag = 0;
    }

    ScopedAssertThrow assertThrow_;
    CharacterTypeRecord type_;
    BodyRecord body_;
    Probe c_;
};

TEST_F(InterfaceReads, TheTypeAndBodyGettersReadTheirRecordsAndAnswerDefaultsWithoutThem) {
    type_.interfaceValues[0] = 11;
    type_.interfaceValues[1] = -3;
    type_.interfaceScales[0] = 0.5f;
    type_.interfaceScales[1] = 2.5f;
    type_.interfaceKey = 0x1234;
    body_.keyA = 0xa;
    body_.keyB = 0xb;
    body_.keyC = 0xc;
    EXPECT_EQ(Character::GetTypeValueA(&c_), 11);
    EXPECT_EQ(Character::GetTypeValueB(&c_), -3);
    EXPECT_FLOAT_EQ(Character::GetTypeScaleA(&c_), 0.5f);
    EXPECT_FLOAT_EQ(Character::GetTypeScaleB(&c_), 2.5f);
    EXPECT_EQ(Character::GetTypeKey(&c_), 0x1234u);
    EXPECT_EQ(Character::GetBodyKeyA(&c_), 0xau);
    EXPECT_EQ(Character::GetBodyKeyB(&c_), 0xbu);
    EXPECT_EQ(Character::GetBodyKeyC(&c_), 0xcu);

    // Without their records the values and keys answer 0 but the scales answer 1, which leaves a
    // product unchanged.
    c_.typeRef.typeRecord = nullptr;
    c_.bodyRecord = nullptr;
    EXPECT_EQ(Character::GetTypeValueA(&c_), 0);
    EXPECT_EQ(Character::GetTypeValueB(&c_), 0);
    EXPECT_FLOAT_EQ(Character::GetTypeScaleA(&c_), 1.0f);
    EXPECT_FLOAT_EQ(Character::GetTypeScaleB(&c_), 1.0f);
    EXPECT_EQ(Character::GetTypeKey(&c_), 0u);
    EXPECT_EQ(Character::GetBodyKeyA(&c_), 0u);
    EXPECT_EQ(Character::GetBodyKeyB(&c_), 0u);
    EXPECT_EQ(Character::GetBodyKeyC(&c_), 0u);
}

TEST_F(InterfaceReads, TheOverrideHookReplacesTheThirdBodyKeyOnlyOutsideANetworkedSession) {
    body_.keyC = 0xc;
    // The hook receives the body's key, 0xc, and its result is used in its place, 0xd. During a
    // networked session the same hook stays installed but has no effect.
    Character::bodyKeyOverrideHook = [](const Character*, uint64_t key) { return key + 1; };
    EXPECT_EQ(Character::GetBodyKeyC(&c_), 0xdu);
    NetworkSessionFlag = 1;
    EXPECT_EQ(Character::GetBodyKeyC(&c_), 0xcu);
}

TEST_F(InterfaceReads, TheStanceEnumIsTheBodysNameWhenItNamesAMovementMode) {
    int32_t out = 0;
    EXPECT_EQ(*Character::GetEnumFromName(&c_, &out), 7) << "no name key: the stance enum";
    body_.nameKey = EnumToNameHash(3);
    EXPECT_EQ(*Character::GetEnumFromName(&c_, &out), 3);
    // The hash of mode 3 is turned back into 3, but 0x77 matches no mode, so the answer falls back
    // to the stance enum just as it does without a name.
    body_.nameKey = 0x77;
    EXPECT_EQ(*Character::GetEnumFromName(&c_, &out), 7);
}

TEST_F(InterfaceReads, TheActiveScaleFollowsBusyPressingAndTheSecondaryState) {
    type_.interfaceScales[2] = 0.75f;
    type_.interfaceScales[3] = 1.5f;
    // Busy comes first and gives 0 and false. When not pressing, the scale is 1 and the secondary
    // state is ignored. When pressing, it is the third type scale, 0.75, or the fourth, 1.5, in
    // the secondary state. A third scale of 0 in the last row also answers false.
    const struct {
        bool busy, pressing, secondary;
        float third;
        float want;
        bool answer;
    } cases[] = {
        {true, true, false, 0.75f, 0.0f, false},  {false, false, true, 0.75f, 1.0f, true},
        {false, true, false, 0.75f, 0.75f, true}, {false, true, true, 0.75f, 1.5f, true},
        {false, true, false, 0.0f, 0.0f, false},
    };
    for (const auto& k : cases) {
        c_.busy = k.busy;
        c_.pressing = k.pressing;
        c_.secondary = k.secondary;
        type_.interfaceScales[2] = k.third;
        // Starts at a value no case expects, so a path that returns without writing is caught;
        // even the refusals must write 0.
        float out = -1.0f;
        EXPECT_EQ(Character::GetActiveScale(&c_, &out), k.answer);
        EXPECT_FLOAT_EQ(out, k.want) << k.busy << k.pressing << k.secondary;
    }
}

TEST_F(InterfaceReads, TheTypeReferenceKeyAndTheSecondaryDefinitionAreFoundInTheRecordGroup) {
    // Only the addresses of these two bytes matter: a lookup succeeds when it returns the pointer
    // stored beside the key.
    static const uint8_t typeRecord = 1, secondary = 2;
    static const uint64_t keys[] = {0x100, 0x200};
    static const void* const records[] = {&typeRecord, &secondary};
    static const NameKeyTable table{2, keys, records};
    NameRegistry::RegisterTable(kRecordGroup, &table);
    c_.typeRef.copy1 = 0x100;
    c_.taskController->secondaryDefinitionName = 0x200;
    EXPECT_EQ(Character::GetTypeRefKey(&c_), 0x100u);
    EXPECT_EQ(Character::LookupTypeRefRecord(&c_), &typeRecord);
    EXPECT_EQ(Character::GetSecondaryDefinitionName(&c_), 0x200u);
    EXPECT_EQ(Character::LookupSecondaryDefinition(&c_), &secondary);
    // 0x300 is a name that the table lacks and 0 stands for no name; both lookups give null.
    c_.typeRef.copy1 = 0x300;
    c_.taskController->secondaryDefinitionName = 0;
    EXPECT_EQ(Character::LookupTypeRefRecord(&c_), nullptr);
    EXPECT_EQ(Character::LookupSecondaryDefinition(&c_), nullptr);
    NameRegistry::RegisterTable(kRecordGroup, nullptr);

    uint8_t second = 5;
    NameRegistry::Register(0x5ca7000000000201, &second);
    // This record is registered by itself and not in the group's table, so the reference finds it
    // through its name alone.
    NamedRef::Init(&c_.taskController->secondDefinitionRef, 0x5ca7000000000201, kRecordGroup);
    EXPECT_EQ(Character::GetSecondDefinitionRecord(&c_), &second);
    // The reference is emptied before the name is unregistered, so the read that follows meets an
    // empty reference, not a dangling name.
    NamedRef::InitEmpty(&c_.taskController->secondDefinitionRef);
    NameRegistry::Unregister(0x5ca7000000000201);
    EXPECT_EQ(Character::GetSecondDefinitionRecord(&c_), nullptr);
}

// Two payload kinds name their definition in different ways, and each byte getter answers only for
// its own kind. The flag is true when the getter for the current payload finds a byte other than
// zero.
TEST_F(InterfaceReads, RequestPayloadsNameTheDefinitionWhoseFirstByteIsRead) {
    constexpr uint64_t kDefinition = 0x5ca7000000000301;
    constexpr uint64_t kGroupDefinition = 0x400;
    uint8_t definition = 0;
    // Static because the static table below keeps its address; its value therefore outlives the
    // test and is set back to 0 at the end.
    static uint8_t groupDefinition = 0;
    static const uint64_t keys[] = {kGroupDefinition};
    static const void* const records[] = {&groupDefinition};
    static const NameKeyTable table{1, keys, records};
    NameRegistry::RegisterTable(kRecordGroup, &table);
    NameRegistry::Register(kDefinition, &definition);
    c_.requestSlot = CreateRequestHolder<ActionRequestHolder>(EntityHandle{});
    ASSERT_NE(c_.requestSlot, nullptr);
    EXPECT_FALSE(Character::HasRequestDefinitionFlag(&c_)) << "an empty slot";

    TypedPayloadA9a0 a9a0{};
    TypedPayloadA9a0::Construct(&a9a0, EntityHandle{}, kDefinition, 0, 0, 0);
    RequestHolder::Assign(c_.requestSlot, &a9a0);
    EXPECT_EQ(Character::GetRequestDefinitionByte(&c_), 0);
    EXPECT_FALSE(Character::HasRequestDefinitionFlag(&c_));
    // The byte is changed in the definition itself, without assigning the payload again, so the
    // getter must look it up on each call.
    definition = 9;
    EXPECT_EQ(Character::GetRequestDefinitionByte(&c_), 9);
    EXPECT_EQ(Character::GetRequestPayloadByte(&c_), 0) << "not the 3419 kind";
    EXPECT_TRUE(Character::HasRequestDefinitionFlag(&c_));

    TypedPayload3419 other{};
    TypedPayload3419::Construct(&other, EntityHandle{}, nullptr, kGroupDefinition, 0, 0);
    RequestHolder::Assign(c_.requestSlot, &other);
    // The first definition still holds 9, so a 0 here shows that the new payload has taken the
    // place of the old one.
    EXPECT_EQ(Character::GetRequestDefinitionByte(&c_), 0);
    EXPECT_FALSE(Character::HasRequestDefinitionFlag(&c_));
    groupDefinition = 4;
    EXPECT_EQ(Character::GetRequestPayloadByte(&c_), 4);
    EXPECT_TRUE(Character::HasRequestDefinitionFlag(&c_));

    groupDefinition = 0;
    NameRegistry::Unregister(kDefinition);
    NameRegistry::RegisterTable(kRecordGroup, nullptr);
}

TEST_F(InterfaceReads, TheRequestTargetIsThePayloadsElseThePlayersForAFullCharacter) {
    Probe target;
    c_.requestSlot = CreateRequestHolder<ActionRequestHolder>(EntityHandle{});
    // The handle starts out pointing at the character, so an empty result proves that the function
    // wrote to it.
    EntityHandle out = EntityHandle::FromEntity(&c_);
    EXPECT_EQ(Character::GetRequestTargetHandle(&c_, &out)->slot, nullptr) << "no payload, not full";

    TypedPayloadA9a0 a9a0{};
    TypedPayloadA9a0::Construct(&a9a0, EntityHandle::FromEntity(&target), 0, 0, 0, 0);
    RequestHolder::Assign(c_.requestSlot, &a9a0);
    EXPECT_EQ(Character::GetRequestTargetHandle(&c_, &out)->Resolve(), &target);
}

TEST_F(InterfaceReads, ACharacterOfTheFullPartSetWithoutAPayloadTargetsThePlayer) {
    Probe player;
    SetPlayerCharacter(&player);
    EntityHandle out;
    EXPECT_EQ(Character::GetRequestTargetHandle(&c_, &out)->Resolve(), nullptr) << "not of the full part set";
    // Bit 0x02 marks the full part set. Only with it does a character without a payload fall back
    // to the player, and without a player the handle stays empty.
    c_.flags |= 0x02;
    EXPECT_EQ(Character::GetRequestTargetHandle(&c_, &out)->Resolve(), &player);
    SetPlayerCharacter(nullptr);
    EXPECT_EQ(Character::GetRequestTargetHandle(&c_, &out)->Resolve(), nullptr) << "no player";
    c_.flags &= static_cast<uint8_t>(~0x02);
}

TEST_F(InterfaceReads, TheBehaviourReadsAreItsSettingsReferenceAndTwoStartValues) {
    EXPECT_EQ(Character::GetBehaviourReference(&c_), nullptr);
    EXPECT_EQ(Character::GetBehaviourValueA(&c_), 0u);
    EXPECT_EQ(Character::GetBehaviourValueB(&c_), 0u);
    BehaviourStateRecord record;
    record.startValue = 0x61;
    record.secondStartValue = 0x62;
    c_.behaviourState = &record;
    // The getter returns the address of the member inside the record, not a copy, so it is valid
    // only as long as the record.
    EXPECT_EQ(Character::GetBehaviourReference(&c_), &record.approachSettingsRef);
    EXPECT_EQ(Character::GetBehaviourValueA(&c_), 0x61u);
    EXPECT_EQ(Character::GetBehaviourValueB(&c_), 0x62u);
    c_.behaviourState = nullptr;
}

TEST_F(InterfaceReads, ResettingTheAnimationScalesGivesTheThirdTheTypesPoseScale) {
    Character::ResetAnimationScales(&c_);  // no animation component: nothing to reset
    type_.poseScale = 0.8f;
    PoseRecord* pose = AnimationComponent::GetPoseRecord(Entity::CreateAnimationComponent(&c_), 0);
    ASSERT_NE(pose, nullptr);
    // All five numbers are moved off their reset values first, so each one that the reset missed
    // would show as 3 or 5.
    pose->scalar = 3.0f;
    for (float& scale : pose->scales) scale = 5.0f;
    Character::ResetAnimationScales(&c_);
    EXPECT_FLOAT_EQ(pose->scales[0], 1.0f);
    EXPECT_FLOAT_EQ(pose->scales[1], 1.0f);
    EXPECT_FLOAT_EQ(pose->scales[2], 0.8f);
    EXPECT_FLOAT_EQ(pose->scales[3], 1.0f);
    EXPECT_FLOAT_EQ(pose->scalar, 1.0f);
}

TEST_F(InterfaceReads, ResourceNamesAreTheCharactersOwnThenTheTypesInOrder) {
    static const uint64_t names[] = {0x21, 0x22};
    static const NameKeyList list{2, names};
    type_.resourceNames = &list;
    ResourceNameList out;
    // A null list is accepted and ignored.
    Character::AddResourceNames(&c_, nullptr);
    Character::AddResourceNames(&c_, &out);
    ASSERT_EQ(out.count, 2) << "no own name";
    c_.resourceName = 0x20;
    // The names are appended to the list as it stands, without removing duplicates: 2 from before,
    // the character's own and 2 from the type make 5.
    Character::AddResourceNames(&c_, &out);
    ASSERT_EQ(out.count, 5);
    EXPECT_EQ(out.names[2], 0x20u);
    EXPECT_EQ(out.names[3], 0x21u);
    EXPECT_EQ(out.names[4], 0x22u);
}

TEST_F(InterfaceReads, AHeldItemGivesStanceTwoOnlyToItsSecondUserWhenItEngages) {
    HeldItemDefinition engaging{};
    engaging.flags = HeldItemDefinition::kEngagesWhenUsed;
    HeldItemDefinition plain{};
    Probe other;
    HeldItem item{};
    c_.held = &item;
    // Both conditions must hold together: the definition engages and the second user is this very
    // character. Each other row breaks one of them, the last by having no definition, and gets the
    // ordinary stance value.
    const struct {
        const HeldItemDefinition* definition;
        const WorldEntity* secondUser;
        float want;
    } cases[] = {
        {&engaging, &c_, 2.0f},
        {&plain, &c_, 0.25f},
        {&engaging, &other, 0.25f},
        {nullptr, &c_, 0.25f},
    };
    for (const auto& k : cases) {
        item.definition = k.definition;
        item.secondUser = EntityHandle::FromEntity(k.secondUser);
        EXPECT_FLOAT_EQ(Character::GetItemStance(&c_), k.want);
    }
    c_.held = nullptr;
    EXPECT_FLOAT_EQ(Character::GetItemStance(&c_), 0.25f);
}

TEST_F(InterfaceReads, TheBodyModeBitFollowsTheFlagAndALiveCarriersBitKeepsThePartsModeOn) {
    PartsComponent parts;
    Probe carrier;
    // Kept so that the checks cover the whole byte: the refresh may change bit 4 and must leave
    // the other seven as they were.
    const uint8_t before = c_.statusFlags[11];
    c_.bodyMode = 1;
    Character::RefreshBodyMode(&c_);
    EXPECT_EQ(c_.statusFlags[11], before) << "no parts component, nothing changes";

    c_.partsComponent = &parts;
    Character::RefreshBodyMode(&c_);
    EXPECT_EQ(c_.statusFlags[11], before | 0x10) << "only bit 4 changes";
    EXPECT_EQ(parts.activeMode, 1);
    c_.bodyMode = 0;
    Character::RefreshBodyMode(&c_);
    EXPECT_EQ(c_.statusFlags[11] & 0x10, 0);
    EXPECT_EQ(parts.activeMode, 0);

    // 0xef has every bit except bit 4, so a test on the wrong bit, or on the whole byte, would
    // hold the mode on here.
    carrier.statusFlags[11] = 0xef;
    c_.carrierHandle = EntityHandle::FromEntity(&carrier);
    Character::RefreshBodyMode(&c_);
    EXPECT_EQ(parts.activeMode, 0) << "a carrier without bit 4 leaves the character's own flag to decide";
    carrier.statusFlags[11] = 0x10;
    // The two results part here. The status bit follows the character's own flag, now 0, while the
    // parts mode is on if either that flag or the carrier's bit is.
    Character::RefreshBodyMode(&c_);
    EXPECT_EQ(c_.statusFlags[11] & 0x10, 0) << "the character's own bit follows its flag";
    EXPECT_EQ(parts.activeMode, 1) << "the carrier's bit holds the mode on";
    // The parts component is a local of this test, so the character lets go of it before the end.
    c_.partsComponent = nullptr;
}

TEST_F(InterfaceReads, TheDefinitionFlagsNeedTheirSlotComponentAndARegisteredDefinition) {
    constexpr uint64_t kDefinitionName = 0x5ca7000000000401;
    CharacterDefinition definition{};
    definition.slot2Flag = 1;
    definition.slot10Flag = 1;
    c_.componentTable = CharacterComponentTable::Create();
    // Flag A needs the component in slot 2 and flag B the one in slot 10, beside the definition.
    // They are added at different moments to show that neither is enough by itself.
    ComponentTable::Set(c_.componentTable, 2, CharacterComponent2::Create());
    EXPECT_FALSE(Character::GetDefinitionFlagA(&c_)) << "no definition";
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&c_.taskController->definitionRef, kDefinitionName, kRecordGroup);
    EXPECT_TRUE(Character::GetDefinitionFlagA(&c_));
    EXPECT_FALSE(Character::GetDefinitionFlagB(&c_)) << "no slot-10 component";
    ComponentTable::Set(c_.componentTable, 10, CharacterComponent10::Create(&c_));
    EXPECT_TRUE(Character::GetDefinitionFlagB(&c_));
    // The reference and the component are unchanged, so the new answer shows that the flag is read
    // from the definition on each call.
    definition.slot2Flag = 0;
    EXPECT_FALSE(Character::GetDefinitionFlagA(&c_));
    NamedRef::InitEmpty(&c_.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

class ActionGates : public InterfaceReads {
protected:
    void SetUp() override {
        // The base setup has to be called by hand, since this override replaces it; without it the
        // character would have no type or body record. The teardown is inherited as it is.
        InterfaceReads::SetUp();
        c_.componentTable = CharacterComponentTable::Create();
    }
};

TEST_F(ActionGates, AnActionStartsOnlyWhenNoStatusStateOrTablePartHoldsItBack) {
    EXPECT_TRUE(c_.CanStartAction());
    // Each bit is set alone and cleared again, so every refusal belongs to one status byte: bit 0
    // of byte 3, bit 6 of byte 6 and bit 3 of byte 9.
    const struct {
        int32_t byte;
        uint8_t bit;
    } bits[] = {{3, 0x01}, {6, 0x40}, {9, 0x08}};
    for (const auto& b : bits) {
        c_.statusFlags[b.byte] |= b.bit;
        EXPECT_FALSE(c_.CanStartAction()) << b.byte;
        c_.statusFlags[b.byte] &= static_cast<uint8_t>(~b.bit);
    }
    // Pointers to members let one loop raise each state in turn and lower it before the next.
    for (bool Probe::*state : {&Probe::carried, &Probe::flagF, &Probe::blockB, &Probe::overridden}) {
        c_.*state = true;
        EXPECT_FALSE(c_.CanStartAction());
        c_.*state = false;
    }
    c_.componentTable->blockingPart.active = 1;
    EXPECT_FALSE(c_.CanStartAction());
    c_.componentTable->blockingPart.active = 0;

    CharacterComponent17* step = CharacterComponent17::Create();
    ComponentTable::Set(c_.componentTable, 17, step);
    // Having no step component did not stop the action above, but one whose clips are not resolved
    // does.
    EXPECT_FALSE(c_.CanStartAction()) << "the step component is not ready";
    step->clipsResolved = 1;
    EXPECT_TRUE(c_.CanStartAction());

    delete c_.componentTable;
    // Cleared at once, because the next call reads the pointer and must find null instead of the
    // deleted table.
    c_.componentTable = nullptr;
    EXPECT_FALSE(c_.CanStartAction()) << "no component table";
}

TEST_F(ActionGates, AModuleHoldingItsFlagStopsTheActionUnlessTheIdleActionPlays) {
    struct Flagging : TableComponent {
        // Stands in slot 5 and does nothing but raise the flag, so the refusal below can come from
        // nowhere else.
        bool TestFlagA() const override { return true; }
    };
    ComponentTable::Set(c_.componentTable, 5, new Flagging);
    EXPECT_FALSE(c_.CanStartAction());
    CharacterComponent6* idle = CharacterComponent6::Create(&c_);
    ComponentTable::Set(c_.componentTable, 6, idle);
    EXPECT_FALSE(c_.CanStartAction()) << "the idle component plays nothing";
    // The flag is still raised. What lifts the refusal is that the idle component is playing; its
    // mere presence, checked just before, was not enough.
    idle->player.state = AnimActionPlayer::kPlaying;
    EXPECT_TRUE(c_.CanStartAction());
    idle->player.state = 0;
}

TEST_F(ActionGates, ARequestIsRefusedByTheSessionTheTableTheHeldItemAndTheStates) {
    EXPECT_TRUE(c_.CanAcceptRequest(nullptr));
    NetworkSessionFlag = 1;
    EXPECT_FALSE(c_.CanAcceptRequest(nullptr));
    NetworkSessionFlag = 0;

    // Each state refuses by itself while option A is 0. The block after this one shows that the
    // option excuses the override state; the other two are not tried with it.
    for (bool Probe::*state : {&Probe::blockB, &Probe::blockC, &Probe::overridden}) {
        c_.*state = true;
        EXPECT_FALSE(c_.CanAcceptRequest(nullptr));
        c_.*state = false;
    }
    c_.overridden = true;
    c_.optionA = 1;
    EXPECT_TRUE(c_.CanAcceptRequest(nullptr)) << "option A skips the override state";
    c_.overridden = false;
    c_.optionA = 0;

    // An item in the hand does not refuse by itself, only a count of 2 or the in-use state. The
    // count goes back to 1 before the state is set, so the two are checked apart.
    HeldItem item{};
    c_.held = &item;
    EXPECT_TRUE(c_.CanAcceptRequest(nullptr));
    item.count = 2;
    EXPECT_FALSE(c_.CanAcceptRequest(nullptr)) << "a stack of two";
    item.count = 1;
    item.stateWord = HeldItem::kInUseState;
    EXPECT_FALSE(c_.CanAcceptRequest(nullptr)) << "the item is busy";
    c_.held = nullptr;

    delete c_.componentTable;
    c_.componentTable = nullptr;
    EXPECT_FALSE(c_.CanAcceptRequest(nullptr)) << "no component table";
}

TEST_F(ActionGates, APlayersRequestNeedsTheBehaviourGateAndNoRootStateBlock) {
    static ClassDescriptor playerType{};
    // The type registry outlives the test, so the type is added only if it is not there yet, and
    // its descriptor is static for the same reason.
    if (TypeRegistry::Find(0x333dc56ddffd8ea0) == nullptr)
        TypeRegistry::Register(&playerType, nullptr, 0x333dc56ddffd8ea0, nullptr, 0, kWorldEntityTypeHash);
    Probe player;
    // The requester counts as a player through its type record; it is never set as the player
    // character.
    player.typeRecord = &TypeRegistry::Find(0x333dc56ddffd8ea0)->record;
    Probe other;
    BehaviourStateRecord record;
    c_.behaviourState = &record;
    EXPECT_TRUE(c_.CanAcceptRequest(&other)) << "another requester needs no gate";
    EXPECT_FALSE(c_.CanAcceptRequest(&player)) << "the gate bit is clear";
    // 0xf7 is every bit except bit 3, so no other bit can open the gate by accident.
    record.flags = 0xf7;
    EXPECT_FALSE(c_.CanAcceptRequest(&player)) << "only bit 3 opens the gate";
    record.flags = 0x08;
    // The qualified call skips the override and asks the base class directly. Once the gate is
    // open the override must give that same answer, whichever it is.
    const bool open = c_.CharacterBase::CanAcceptRequest(&player);
    EXPECT_EQ(c_.CanAcceptRequest(&player), open);
    // The root state bit is checked for both requesters: it turns the player away while the other
    // one is still accepted.
    c_.stateFlags |= 0x40;
    EXPECT_FALSE(c_.CanAcceptRequest(&player)) << "root state bit 6";
    EXPECT_TRUE(c_.CanAcceptRequest(&other)) << "the root state bit holds back only the player";
    c_.stateFlags &= ~uint64_t{0x40};
    c_.behaviourState = nullptr;
}

TEST_F(ActionGates, AFlaggedComponentRefusesUnlessThePrimaryPartTheIdleOrAHeldItemIsBusy) {
    struct Flagged : LogicComponent {
        // The flag sits in the second half of the word, and the component does nothing else.
        ComponentFlagWord GetFlagWord() const override { return {0, 0x8000000}; }
    };
    ComponentTable::Set(c_.componentTable, 5, new Flagged);
    // Makes sure that the table reports the component's flag; without it the refusal below could
    // have another cause.
    ASSERT_TRUE(ComponentTable::HasFlags(c_.componentTable, {0, 0x8000000}));
    EXPECT_FALSE(c_.CanAcceptRequest(nullptr));
    // Each of the three exceptions is tried alone with the flag still raised: the active primary
    // part, the held item and the playing idle component. Each is taken back before the next.
    c_.componentTable->primaryPart.active = 1;
    EXPECT_TRUE(c_.CanAcceptRequest(nullptr));
    c_.componentTable->primaryPart.active = 0;
    HeldItem item{};
    c_.held = &item;
    EXPECT_TRUE(c_.CanAcceptRequest(nullptr));
    c_.held = nullptr;
    CharacterComponent6* idle = CharacterComponent6::Create(&c_);
    ComponentTable::Set(c_.componentTable, 6, idle);
    EXPECT_FALSE(c_.CanAcceptRequest(nullptr)) << "an idle component that plays nothing";
    idle->player.state = AnimActionPlayer::kPlaying;
    EXPECT_TRUE(c_.CanAcceptRequest(nullptr));
    idle->player.state = 0;
}

}  // namespace
