/*
 * Checks small character helpers one at a time: the component toggle, category key, option flags,
 * shared speed value, facing and base poses, and the engine focus. Small subclasses turn virtual
 * queries into plain fields, so a test sets the answer a helper will get, calls the helper and
 * reads what it wrote into the character. Several tests go through state outside the character,
 * namely the random seed, the name registry, the shared settings record and the engine focus
 * source; those that install a local object or change the shared record put it back before they
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "character/class/character.h"
#include "character/class/character_component_table.h"
#include "character/class/shared_settings.h"
#include "character/core/character_definition.h"
#include "character/core/direction_math.h"
#include "components/character_component2.h"
#include "engine/actors/component_table.h"
#include "engine/actors/focus_source.h"
#include "engine/core/random.h"
#include "engine/data/named_ref.h"
#include "engine/world/world.h"
#include "tasks/task_controller.h"

namespace {

// Lets a test choose the answers to three rule queries. PassesTeamRule returns a byte, so the bool
// behind it arrives as 0 or 1.
class RuledCharacter : public Character {
public:
    uint8_t PassesTeamRule() const override { return teamRule; }
    bool HasOptionA() const override { return optionA; }
    bool HasOptionB() const override { return optionB; }
    bool teamRule = false;
    bool optionA = false;
    bool optionB = false;
};

TEST(CharacterHelpers, TheSlotTwoToggleFollowsBitZeroUnlessBothBitsAskForChance) {
    RuledCharacter c;
    c.componentTable = CharacterComponentTable::Create();
    CharacterComponent2* slotTwo = CharacterComponent2::Create();
    ComponentTable::Set(c.componentTable, 2, slotTwo);
    struct Case {
        const char* what;
        uint8_t statusBits;
        uint8_t spawnByte;
        uint8_t expected;
    };
    const Case cases[] = {
        {"bit 0 alone", 0x01, 0x00, 1},
        {"bit 1 alone", 0x02, 0x00, 0},
        {"neither", 0x00, 0x00, 0},
        {"both with spawn flag 1", 0x03, 0x02, 0},
    };
    for (const Case& test : cases) {
        // Starts from the opposite of the expected value, so an update that writes nothing fails
        // the row.
        slotTwo->toggle = test.expected == 0 ? 1 : 0;
        // The upper four bits are all set, which shows that they take no part: status bits 0x03
        // are stored as 0xf3.
        c.statusFlags[4] = static_cast<uint8_t>(0xf0 | test.statusBits);
        c.spawnBytes[0] = test.spawnByte;
        Character::UpdateComponent2Toggle(&c);
        EXPECT_EQ(slotTwo->toggle, test.expected) << test.what;
    }
    // With spawn flag 1 it is off whatever the draw would give.
    c.statusFlags[4] = 0x03;
    c.spawnBytes[0] = 0x02;
    // One seed could give an even draw by chance, so four are tried.
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SeedRandom(seed);
        slotTwo->toggle = 1;
        Character::UpdateComponent2Toggle(&c);
        EXPECT_EQ(slotTwo->toggle, 0) << "seed " << seed;
    }
    // Without spawn flag 1 the toggle is the low bit of one draw.
    c.statusFlags[4] = 0x03;
    c.spawnBytes[0] = 0;
    for (uint64_t seed = 1; seed <= 4; ++seed) {
        SeedRandom(seed);
        // Works out the answer from the same seed in advance. The seed is then set again so that
        // the update meets the very same draw.
        const uint8_t expected = static_cast<uint8_t>(RandomUInt() & 1u);
        SeedRandom(seed);
        Character::UpdateComponent2Toggle(&c);
        EXPECT_EQ(slotTwo->toggle, expected) << "seed " << seed;
        // If the update drew once, this is the second number of the sequence. Seeding again and
        // discarding one number gives the value to compare it with.
        const uint32_t next = RandomUInt();
        SeedRandom(seed);
        RandomUInt();
        EXPECT_EQ(next, RandomUInt()) << "exactly one draw";
    }
    // This character is given no component table, yet both status bits ask for chance. The number
    // drawn afterwards must still be the first of its seed.
    RuledCharacter without;
    without.statusFlags[4] = 0x03;
    SeedRandom(9);
    const uint32_t first = RandomUInt();
    SeedRandom(9);
    Character::UpdateComponent2Toggle(&without);
    EXPECT_EQ(RandomUInt(), first) << "without the component nothing happens, not even a draw";
}

TEST(CharacterHelpers, TheCategoryKeyComesFromTheDefinitionThenTheTypeThenTheTeamRule) {
    constexpr uint64_t kDefinitionName = 0x5ca7000000000165;
    RuledCharacter c;
    CharacterDefinition definition{};
    // The registry holds the address of a local, and the task controller's reference reaches the
    // definition by this name. The definition is zeroed, and a category key of 0 counts as naming
    // none.
    NameRegistry::Register(kDefinitionName, &definition);
    NamedRef::Init(&c.taskController->definitionRef, kDefinitionName, 0x89c3b07b545891f);
    CharacterTypeRecord type;
    c.typeRef.typeRecord = &type;
    // Starts at a value that none of the cases expects, so an output left unwritten is noticed.
    uint64_t key = 1;

    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x9b404d6f1903d94cu) << "neither names one";
    c.teamRule = true;
    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x964499f29caf6756u) << "the team rule holds";
    type.categoryKey = 0x77;
    // The team rule is still on here, so the type's key is shown to come before it.
    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x77u);
    definition.categoryKey = 0x55;
    // The returned pointer is the caller's own output, which is what lets the other checks
    // dereference the call directly.
    EXPECT_EQ(Character::GetCategoryKey(&c, &key), &key);
    EXPECT_EQ(key, 0x55u) << "the definition's before the type's";
    c.typeRef.typeRecord = nullptr;
    definition.categoryKey = 0;
    c.teamRule = false;
    EXPECT_EQ(*Character::GetCategoryKey(&c, &key), 0x9b404d6f1903d94cu) << "no type record";

    // The reference is emptied before the name goes, and both happen while the definition still
    // exists.
    NamedRef::InitEmpty(&c.taskController->definitionRef);
    NameRegistry::Unregister(kDefinitionName);
}

TEST(CharacterHelpers, TheOptionFlagsRefreshBitsOneToThreeOfTheSecondBusyByte) {
    RuledCharacter c;
    // A reference into the character, so each check reads the byte as the last refresh left it.
    uint8_t& busy = Character::BusyFlags2(&c);
    // Bits 0 to 3 all start set. The refresh must clear the three it governs as well as set them,
    // leaving 0x01.
    busy = 0x0f;
    Character::RefreshOptionFlags(&c);
    EXPECT_EQ(busy, 0x01) << "bit 0 is not theirs; no attachments force the carried option";
    c.optionA = true;
    Character::RefreshOptionFlags(&c);
    // Option A is bit 1, so 0x01 becomes 0x03. Option B is bit 2, which gives 0x05 further down
    // once A has been cleared again.
    EXPECT_EQ(busy, 0x03);
    c.optionA = false;
    c.optionB = true;
    Character::RefreshOptionFlags(&c);
    EXPECT_EQ(busy, 0x05);
}

TEST(CharacterHelpers, TheSharedSpeedValueIsTheSharedSettingsRecords) {
    RuledCharacter c;
    SharedSettingsRecord* record = GetSharedSettingsRecord();
    EXPECT_FLOAT_EQ(c.GetSharedSpeedValue(), 1.0f);
    record->speedValue = 2.5f;
    EXPECT_FLOAT_EQ(c.GetSharedSpeedValue(), 2.5f);
    // The record is shared beyond this character, so it is reset; a leftover 2.5 would break the
    // check for 1.0 if the test were run again.
    SharedSettingsRecord::Reset(record);
}

TEST(CharacterHelpers, TheFacingPoseKeepsTheBaseRecordsPositionAndOnlyItsYaw) {
    RuledCharacter c;
    // A quarter turn about y, then a pitch about x: the view's forward axis leaves the ground.
    const float h = std::sqrt(0.5f);
    // h is both the sine and the cosine of 45 degrees, so this quaternion turns by twice that, 90
    // degrees about y.
    const Quat yaw{0.0f, h, 0.0f, h};
    // A quaternion holds half the angle: 0.3 here is a pitch of 0.6 radians, hence the sine of 0.6
    // in the check of the forward axis.
    const Quat pitch{std::sin(0.3f), 0.0f, 0.0f, std::cos(0.3f)};
    c.transform.position = Vec4{1.0f, 2.0f, 3.0f, 1.0f};
    c.transform.rotation = Multiply(yaw, pitch);
    c.viewDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    Character::UpdateFacingPose(&c);
    // The base record is read as the bytes of a Transform, copied into a local rather than used in
    // place.
    Transform base;
    std::memcpy(&base, c.baseRecord, sizeof(base));
    EXPECT_EQ(base.position, c.transform.position) << "the base record stands where the character does";
    const Vec4 forward = Transform::Forward(&base);
    EXPECT_NEAR(forward.y, -std::sin(0.6f), 1e-5f) << "the base record looks along the view, pitch and all";
    EXPECT_EQ(c.facingPose.position, c.transform.position);
    // With x and z at zero, the rotation is about the vertical axis alone.
    EXPECT_NEAR(c.facingPose.rotation.x, 0.0f, 1e-6f);
    EXPECT_NEAR(c.facingPose.rotation.z, 0.0f, 1e-6f);
    EXPECT_NEAR(c.facingPose.rotation.y, h, 1e-5f) << "the quarter turn alone";
    EXPECT_NEAR(c.facingPose.rotation.w, h, 1e-5f);

    // Looking straight down is degenerate: the rotation has no yaw to keep.
    c.transform.rotation = Quat{h, 0.0f, 0.0f, h};
    Character::UpdateFacingPose(&c);
    // Compared without a tolerance: the result is the identity rotation itself, not something
    // close to it.
    EXPECT_EQ(c.facingPose.rotation.y, 0.0f);
    EXPECT_EQ(c.facingPose.rotation.w, 1.0f);
}

class TargetingCharacter : public RuledCharacter {
public:
    // The entity is handed out as an untyped pointer, null until a test sets a target.
    void* GetCurrentTarget() const override { return target; }
    WorldEntity* target = nullptr;
};

TEST(CharacterHelpers, TheBaseRecordTurnsTowardTheCurrentTargetElseKeepsTheCharactersRotation) {
    TargetingCharacter c;
    WorldEntity target;
    c.target = &target;
    c.transform.position = Vec4{1.0f, 0.0f, 1.0f, 1.0f};
    c.viewDirection = Vec4{0.0f, 0.0f, 1.0f, 0.0f};
    // The offset from the character is (3, 0, 4) with length 5, so the direction is (0.6, 0, 0.8).
    // The view direction alone would give x = 0.
    target.transform.position = Vec4{4.0f, 0.0f, 5.0f, 1.0f};
    Character::UpdateBaseRecord(&c);
    Transform base;
    std::memcpy(&base, c.baseRecord, sizeof(base));
    const Vec4 forward = Transform::Forward(&base);
    EXPECT_NEAR(forward.x, 0.6f, 1e-5f) << "toward the target, not along the view";
    EXPECT_NEAR(forward.z, 0.8f, 1e-5f);
    c.transform.position = Vec4{1.0f, 1.0f, 1.0f, 1.0f};
    // The offset is now (0, 4, 3), giving (0, 0.8, 0.6). The base record keeps the height, unlike
    // the facing pose.
    target.transform.position = Vec4{1.0f, 5.0f, 4.0f, 1.0f};  // above and ahead
    Character::UpdateBaseRecord(&c);
    std::memcpy(&base, c.baseRecord, sizeof(base));
    EXPECT_NEAR(Transform::Forward(&base).y, 0.8f, 1e-5f);
    EXPECT_NEAR(Transform::Forward(&base).z, 0.6f, 1e-5f);

    // Without a target the view direction, turned by the character's rotation, leads.
    c.target = nullptr;
    // The character has not been turned yet, so the view direction comes out as it went in.
    c.viewDirection = Vec4{1.0f, 0.0f, 0.0f, 0.0f};
    Character::UpdateBaseRecord(&c);
    std::memcpy(&base, c.baseRecord, sizeof(base));
    EXPECT_NEAR(Transform::Forward(&base).x, 1.0f, 1e-5f);
    c.target = &target;

    // A target where the character stands gives no direction: the character's rotation stays.
    const float h = std::sqrt(0.5f);
    c.transform.rotation = Quat{0.0f, h, 0.0f, h};
    // The offset has zero length and cannot be normalised. The checks are exact because the
    // character's rotation is expected unchanged.
    target.transform.position = c.transform.position;
    Character::UpdateBaseRecord(&c);
    std::memcpy(&base, c.baseRecord, sizeof(base));
    EXPECT_EQ(base.rotation.y, h);
    EXPECT_EQ(base.rotation.w, h);
}

class FocusCharacter : public Character {
public:
    bool CanBeFocus() const override { return canBe; }
    bool canBe = true;
};

TEST(CharacterHelpers, OnlyTheCharacterTheActiveEngineFocusSourceIsSetForIsTheFocus) {
    FocusCharacter c, other;
    FocusSource source;
    EXPECT_FALSE(c.IsEngineFocusCharacter()) << "no engine source";
    // The source is a local behind a global pointer, so the test has to clear that pointer again
    // at its end.
    SetEngineFocusSource(&source);
    source.SetForCharacter(true, &c, false);
    EXPECT_TRUE(c.IsEngineFocusCharacter());
    EXPECT_FALSE(other.IsEngineFocusCharacter()) << "set for another";
    c.canBe = false;
    EXPECT_FALSE(c.IsEngineFocusCharacter()) << "may not be a focus";
    c.canBe = true;
    // Written directly, so the source stays set for the character while inactive. The next case is
    // the reverse, active with nobody set.
    source.active = 0;
    EXPECT_FALSE(c.IsEngineFocusCharacter()) << "inactive";
    source.SetForCharacter(false, &c, false);
    source.active = 1;
    EXPECT_FALSE(c.IsEngineFocusCharacter()) << "active but set for nobody";
    SetEngineFocusSource(nullptr);
}

}  // namespace
