/*
 * Checks how an entity leads to a player record, offline through the player character and online
 * through its place in the session table, and how a record reads out as a transform. The session
 * flag, the table and the player character are process-wide, so the first test puts them back at
 * its end. The second resets record 0 before and after use.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "engine/platform/session.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "options/player_record80.h"

namespace {

TEST(PlayerRecordLookup, ThePlayerCharacterHasSlotZeroOfflineAndASessionPlayerItsSlotOnline) {
    WorldEntity player;
    WorldEntity other;
    SetPlayerCharacter(&player);
    EXPECT_EQ(PlayerRecord80::ForEntity(&player), PlayerRecord80::ByIndex(0));
    EXPECT_EQ(PlayerRecord80::ForEntity(&other), nullptr);
    EXPECT_EQ(PlayerRecord80::ForEntity(nullptr), nullptr);

    SessionPlayer first;
    SessionPlayer second;
    first.entity = player.GetHandle();
    second.entity = other.GetHandle();
    SessionPlayerTable* table = GetSessionPlayerTable();
    SessionPlayerTable::Clear(table);
    SessionPlayerTable::Add(table, &first);
    SessionPlayerTable::Add(table, &second);
    NetworkSessionFlag = 1;
    // The entity that had no record offline was added second, so with the flag set it gets record
    // 1.
    EXPECT_EQ(PlayerRecord80::ForEntity(&other), PlayerRecord80::ByIndex(1));
    NetworkSessionFlag = 0;
    SessionPlayerTable::Clear(table);
    SetPlayerCharacter(nullptr);
}

TEST(PlayerRecordRead, ARecordInUseGivesItsPositionAndTheRotationOfItsHeading) {
    PlayerRecord80* record = PlayerRecord80::ByIndex(0);
    PlayerRecord80::Reset(record, 0);
    FocusTransform out{};
    out.position = Vec4{9.0f, 9.0f, 9.0f, 1.0f};
    EXPECT_FALSE(PlayerRecord80::Read(record, &out));
    EXPECT_EQ(out.position.x, 9.0f);  // untouched

    // The fourth float is a heading in radians: pi turns the forward axis (0, 0, 1) to about (0,
    // 0, -1), which the check on ahead.z reads.
    const float value[4] = {1.0f, 2.0f, 3.0f, 3.14159265f};
    std::memcpy(record->value, value, sizeof(value));
    record->stateA = 1;
    ASSERT_TRUE(PlayerRecord80::Read(record, &out));
    EXPECT_EQ(out.position, (Vec4{1.0f, 2.0f, 3.0f, 1.0f}));
    Transform turned;
    Transform::InitIdentity(&turned);
    turned.rotation = out.rotation;
    const Vec4 ahead = Transform::Rotate(&turned, Vec4{0.0f, 0.0f, 1.0f, 0.0f});
    EXPECT_NEAR(ahead.z, -1.0f, 1e-5f);
    PlayerRecord80::Reset(record, 0);
}

}  // namespace
