#include <gtest/gtest.h>

#include <cstring>

#include "character/class/character.h"
#include "components/character_component11.h"
#include "engine/core/assert.h"
#include "engine/memory/pool_handle.h"

namespace {

using C11 = CharacterComponent11;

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
    const int32_t live = SupportComponentCounts::Live();
    C11* c = C11::Create(&owner);
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(C11::IsInDefaultState(c));
    EXPECT_FLOAT_EQ(C11::GetWeight(c), 1.0f);
    EXPECT_EQ(SupportComponentCounts::Live(), live + 1);
    C11::SetWeight(c, 0.25f);
    C11::EnterDefault(c);
    EXPECT_FLOAT_EQ(C11::GetWeight(c), 1.0f);
    delete c;
    EXPECT_EQ(SupportComponentCounts::Live(), live);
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
    const Case cases[] = {
        {"no contact", false, 0, 0, 0, 0, 0, 0, 1},
        {"carried, fast or slow", true, 0x20, 0, 0, 0, 0, 0, 8},
        {"on a support, preferring it", true, 0, 0x4, 1, 0, 0, 0, 4},
        {"on a support", true, 0, 0x8, 0, 0, 0, 9, 1},
        {"free standing", true, 0, 0, 0, 0, 0, 9, 1},
        {"free, speed decides, slow", true, 0, 0, 0, 2, 1.0f, 1, 4},
        {"free, speed decides, fast", true, 0, 0, 0, 2, 1.0f, 3, 8},
        {"free, value too small", true, 0, 0, 0, 2, 0.1f, 3, 1},
        {"preferring support, fast", true, 0, 0, 1, 0, 0, 3, 8},
    };
    for (const Case& test : cases) {
        contact.stateWord = test.touching ? SupportContact::kTouching : 0;
        contact.flags = test.flags;
        contact.flags2 = test.flags2;
        c->support.contact = test.what[0] == 'n' ? nullptr : &contact;
        c->flagsA = test.flagsA;
        c->flagsB = test.flagsB;
        c->value = test.value;
        owner.velocity = {test.speed, 0, 0, 0};
        EXPECT_EQ(C11::Classify(c), test.expected) << test.what;
    }
    contact.stateWord = 2;  // a contact that no longer holds
    c->support.contact = &contact;
    EXPECT_EQ(C11::Classify(c), 1);
    delete c;
}

TEST(SupportComponent, TheWeightCallbackReadsTheTablesSupportComponent) {
    ScopedAssertThrow assertThrow;
    MovingCharacter owner;
    owner.componentTable = CharacterComponentTable::Create();
    C11* c = C11::Create(&owner);
    ComponentTable::Set(owner.componentTable, 11, c);
    C11::SetWeight(c, 0.4f);
    SupportWeightRecord record{7, 0.0f};
    SupportWeightCallback(&owner, &record);
    EXPECT_EQ(record.flags, 0);
    EXPECT_FLOAT_EQ(record.value, 0.4f);
    SupportWeightRecord untouched{7, 2.0f};
    SupportWeightCallback(nullptr, &untouched);
    EXPECT_FLOAT_EQ(untouched.value, 2.0f);
    delete owner.componentTable;
    owner.componentTable = nullptr;
}

TEST(PoolHandle, AReplacedObjectResolvesToNone) {
    alignas(8) uint8_t block[64] = {};
    PoolRecord pool{0, block};
    auto* object = new (block + 16) PooledObject{&pool, 5};
    PoolHandle handle;
    PoolHandle::FromObject(&handle, object);
    EXPECT_EQ(handle.offset, 16);
    EXPECT_EQ(PoolHandle::Resolve(handle), object);
    object->generation = 6;  // the pool put another object there
    EXPECT_EQ(PoolHandle::Resolve(handle), nullptr);
    PoolHandle::Clear(&handle);
    EXPECT_EQ(PoolHandle::Resolve(handle), nullptr);
    PooledObject loose;  // outside any pool
    PoolHandle::FromObject(&handle, &loose);
    EXPECT_EQ(handle.pool, nullptr);
}

}  // namespace
