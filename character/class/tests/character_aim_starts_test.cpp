/*
 * Checks where a character's weapon aims from: the muzzle that the action item's data places, or
 * the eyes when there is none. Each test hands an item to the holder, asks GetMuzzlePoint, then
 * checks that GetAimPointForRecord agrees with its answer. Item data is shared by the whole
 * process, so the fixture resets it before and after each test.
 */
#include <gtest/gtest.h>

#include "character/class/character.h"
#include "character/class/current_target_record.h"
#include "character/core/item_data.h"
#include "navigation/inventory.h"

namespace {

constexpr uint64_t kGunType = 0x5e1f00d000000031;

// A character acting with whatever item the test hands it.
class Holder : public Character {
public:
    void* GetActionItem() const override { return item; }
    InventoryItem* item = nullptr;
};

class AimStarts : public testing::Test {
protected:
    void SetUp() override {
        Item::ResetDataForTests();
        holder_.transform.position = Vec4{2.0f, 0.0f, 3.0f, 1.0f};
        holder_.transform.rotation = Quat::FromForward(Vec4{1.0f, 0.0f, 0.0f, 0.0f});  // facing +x
    }
    void TearDown() override { Item::ResetDataForTests(); }
    Vec4 Eyes() const {
        Transform eye;
        return holder_.GetEyeTransform(&eye)->position;
    }

    Holder holder_;
    InventoryItem gun_{1, kGunType};
    CurrentTargetRecord record_{};
};

TEST_F(AimStarts, TheMuzzleIsTheActionItemsMuzzlePlacedInTheWorldAndTheWeaponAimsFromIt) {
    ItemData data{};
    data.typeName = kGunType;
    Transform::InitIdentity(&data.muzzle);
    data.muzzle.position = Vec4{0.0f, 1.0f, 0.5f, 1.0f};  // up and ahead of the holder
    // The data is found by type name, so it must be filed under the type the gun carries before
    // the muzzle is asked for.
    ASSERT_TRUE(Item::FileData(data));
    holder_.item = &gun_;

    Vec4 muzzle{};
    ASSERT_TRUE(holder_.GetMuzzlePoint(record_, &muzzle));
    // The holder stands at (2, 0, 3). Its facing turns the local 0.5 ahead into +x, so the muzzle
    // lies at 2 + 0.5 = 2.5, with height 1 and z still 3.
    EXPECT_NEAR(muzzle.x, 2.5f, 1e-5f) << "ahead is +x for a holder facing +x";
    EXPECT_NEAR(muzzle.y, 1.0f, 1e-5f);
    EXPECT_NEAR(muzzle.z, 3.0f, 1e-5f);
    Vec4 aim{};
    holder_.GetAimPointForRecord(record_, &aim);
    EXPECT_NEAR(Length3(aim - muzzle), 0.0f, 1e-5f);
}

TEST_F(AimStarts, WithoutAnItemWhoseDataPlacesAMuzzleTheWeaponAimsFromTheEyes) {
    for (const bool holdsUnknownItem : {false, true}) {
        holder_.item = holdsUnknownItem ? &gun_ : nullptr;  // no data is filed for the gun here
        Vec4 muzzle{9.0f, 9.0f, 9.0f, 1.0f};
        EXPECT_FALSE(holder_.GetMuzzlePoint(record_, &muzzle)) << holdsUnknownItem;
        Vec4 aim{};
        holder_.GetAimPointForRecord(record_, &aim);
        EXPECT_NEAR(Length3(aim - Eyes()), 0.0f, 1e-5f) << holdsUnknownItem;
    }
}

}  // namespace
