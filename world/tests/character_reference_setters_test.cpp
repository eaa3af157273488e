/*
 * Runs the world manager's character reference setters against one fixture character and reads the
 * results straight from its reference record. A table wraps each setter in a common call, so null,
 * locked and free characters are put through the same checks. Whether a setter refreshed is seen
 * from a flag bit: Arm sets it, a refresh clears it, and so Arm must come before any call whose
 * refresh is to be judged. Further tests cover the carried values, repeated objects, mode changes
 * and the navigation flag.
 */
#include <gtest/gtest.h>

#include <functional>

#include "navigation/nav_reference.h"
#include "navigation/nav_reference_record.h"
#include "world/tests/world_fixture.h"

namespace {

// A character with a reference record whose refresh is seen: the refresh's target probe
// clears the probe bit of an unbound character.
class ReferenceSettersTest : public WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // The record belongs to the fixture, so tests can seed and inspect the reference without
        // going through the manager.
        character_.referenceRecord = &record_;
        character_.navigationMode = 1;
        Arm();
    }
    // A refresh probes the target, which an unbound character never reaches: the probe's bit
    // goes.
    void Arm() { character_.updateFlagsB = Character::kNavProbeOk; }
    bool Refreshed() const { return (character_.updateFlagsB & Character::kNavProbeOk) == 0; }
    void Lock() { character_.navigationFlags |= Character::kReferencePointLocked; }

    Character character_;
    Character target_;
    NavReferenceRecord record_{};
};

struct Setter {
    const char* name;
    // Setters without an answer of their own return true from their wrapper, which lets a single
    // expectation serve the whole table.
    std::function<bool(WorldEntityManager*, Character*, const EntityHandle&)>
        apply;              // the mode setter's answer
    // None marks a setter that changes a field of the reference without giving it a kind; the
    // record is cleared before each round, so None is also what it starts from.
    NavReferenceKind kind;  // what a free character's reference becomes
    bool refreshes;
};

const Setter kSetters[] = {
    {"transform",
     [](WorldEntityManager* m, Character* c, const EntityHandle&) {
         Transform at;
         Transform::InitIdentity(&at);
         at.position = {3.0f, 0.0f, 0.0f, 1.0f};
         WorldEntityManager::SetCharacterReferenceTransform(m, c, at, 2.0f);
         return true;
     },
     NavReferenceKind::Transform, true},
    {"entity",
     [](WorldEntityManager* m, Character* c, const EntityHandle& target) {
         WorldEntityManager::SetCharacterReferenceEntity(m, c, target, 1.5f);
         return true;
     },
     NavReferenceKind::Entity, true},
    {"entity range",
     [](WorldEntityManager* m, Character* c, const EntityHandle& target) {
         WorldEntityManager::SetCharacterReferenceEntityRange(m, c, target, 4.0f, 9u);
         return true;
     },
     NavReferenceKind::EntityRange, true},
    {"point",
     [](WorldEntityManager* m, Character* c, const EntityHandle&) {
         // Static, so that the address handed to the reference still names a living object after
         // the wrapper returns.
         static int object = 0;
         WorldEntityManager::SetCharacterReferencePoint(m, c, &object);
         return true;
     },
     NavReferenceKind::Object, true},
    {"parameter record",
     [](WorldEntityManager* m, Character* c, const EntityHandle&) {
         NavParameterRecord parameters{77, {}, nullptr};
         Transform::InitIdentity(&parameters.transform);
         WorldEntityManager::UpdateCharacterReferencePoint(m, c, &parameters, 6.0f);
         return true;
     },
     NavReferenceKind::Record, true},
    {"adjustment",
     [](WorldEntityManager* m, Character* c, const EntityHandle&) {
         WorldEntityManager::AdjustCharacterReference(m, c, 0.25f);
         return true;
     },
     NavReferenceKind::None, true},
    {"mode",
     [](WorldEntityManager* m, Character* c, const EntityHandle&) {
         return WorldEntityManager::SetCharacterReferenceMode(m, c, 3);
     },
     NavReferenceKind::None, false},
};

TEST_F(ReferenceSettersTest, EachSetterOnNullLockedAndFreeCharacters) {
    for (const Setter& setter : kSetters) {
        SCOPED_TRACE(setter.name);
        // A null character: nothing, and the mode setter answers true.
        EXPECT_TRUE(setter.apply(manager_, nullptr, target_.GetHandle()));

        // Clears what the previous setter left, or its kind would fail the locked check. The reset
        // stands at the top of the round, so the last setter's result survives the loop.
        record_ = {};
        Arm();
        character_.navigationFlags = Character::kReferencePointLocked;
        EXPECT_TRUE(setter.apply(manager_, &character_, target_.GetHandle()));
        EXPECT_EQ(record_.reference.reference.header, NavReferenceKind::None) << "a locked reference stays";
        EXPECT_EQ(record_.reference.reference.adjustment, 0.0f);
        EXPECT_EQ(record_.reference.mode, 0);
        // A lock stops the refresh as well as the change, so the bit set by Arm is still there.
        EXPECT_FALSE(Refreshed());

        character_.navigationFlags = 0;
        Arm();
        EXPECT_TRUE(setter.apply(manager_, &character_, target_.GetHandle()));
        EXPECT_EQ(record_.reference.reference.header, setter.kind);
        EXPECT_EQ(Refreshed(), setter.refreshes);
    }
    // This reads what the final round left behind, so the mode entry has to stay last in the
    // table.
    EXPECT_EQ(record_.reference.mode, 3) << "the mode setter's change";
}

TEST_F(ReferenceSettersTest, TheSettersCarryTheirValuesIntoTheReference) {
    target_.scriptId = 404;
    // The tests pick setters by position: 2 is the entity range, 4 the parameter record and 5 the
    // adjustment. Reordering the table changes what is called here.
    kSetters[2].apply(manager_, &character_, target_.GetHandle());
    EXPECT_EQ(record_.reference.target, 404u);
    EXPECT_EQ(record_.reference.handle, target_.GetHandle());
    EXPECT_EQ(record_.reference.reference.value, 4.0f);
    EXPECT_EQ(record_.reference.reference.value2, 9u);
    kSetters[4].apply(manager_, &character_, target_.GetHandle());
    // The record's own 77 replaces the entity's 404, so the target follows the latest setter.
    EXPECT_EQ(record_.reference.target, 77u);
    EXPECT_EQ(record_.reference.reference.value, 6.0f);
    kSetters[5].apply(manager_, &character_, target_.GetHandle());
    EXPECT_EQ(record_.reference.reference.adjustment, 0.25f);
}

TEST_F(ReferenceSettersTest, TheSameObjectTwiceRefreshesOnce) {
    int object = 0;
    WorldEntityManager::SetCharacterReferencePoint(manager_, &character_, &object);
    ASSERT_TRUE(Refreshed());
    Arm();
    // Seeded by hand as a witness: the second call must leave both this value and the armed bit
    // alone, which shows that it returned before rebuilding.
    record_.reference.reference.adjustment = 0.5f;  // a rebuild would clear it
    WorldEntityManager::SetCharacterReferencePoint(manager_, &character_, &object);
    EXPECT_FALSE(Refreshed());
    EXPECT_EQ(record_.reference.reference.adjustment, 0.5f);
}

TEST_F(ReferenceSettersTest, WithAReferenceHeldOnlyModeZeroIsApplied) {
    WorldEntityManager::SetCharacterReferenceEntity(manager_, &character_, target_.GetHandle(), 1.0f);
    // A recognizable target shows what each mode call does to the reference: the refused one
    // leaves 5, the accepted change clears it to 0.
    record_.reference.target = 5;
    EXPECT_FALSE(WorldEntityManager::SetCharacterReferenceMode(manager_, &character_, 1));
    EXPECT_EQ(record_.reference.mode, 0);
    EXPECT_EQ(record_.reference.target, 5u);
    // Written directly because the setter refuses a non-zero mode while a reference is held.
    // Without it, setting zero would change nothing and the target would not be cleared.
    record_.reference.mode = 2;
    EXPECT_TRUE(WorldEntityManager::SetCharacterReferenceMode(manager_, &character_, 0));
    EXPECT_EQ(record_.reference.mode, 0);
    EXPECT_EQ(record_.reference.target, 0u) << "a changed mode clears the target";
    character_.referenceRecord = nullptr;
    EXPECT_TRUE(WorldEntityManager::SetCharacterReferenceMode(manager_, &character_, 1)) << "no record";
}

TEST_F(ReferenceSettersTest, TheNavigationFlagSetterWritesBitSevenAloneAlsoWhenLocked) {
    struct Case {
        uint8_t before;
        bool value;
        uint8_t after;
    };
    // Each row differs from its result in bit seven at most: 0x04 gains 0x80 to become 0x84, and
    // 0xff loses it to become 0x7f. The 0xff row has every bit set, so the lock is among them.
    const Case cases[] = {{0x04, true, 0x84}, {0xff, false, 0x7f}, {0x00, false, 0x00}, {0x7b, true, 0xfb}};
    for (const Case& c : cases) {
        character_.navigationFlags = c.before;
        WorldEntityManager::SetCharacterNavigationFlag(manager_, &character_, c.value);
        EXPECT_EQ(character_.navigationFlags, c.after) << int(c.before);
    }
    // A null character is accepted; the check is simply that the call returns.
    WorldEntityManager::SetCharacterNavigationFlag(manager_, nullptr, true);
}

}  // namespace
