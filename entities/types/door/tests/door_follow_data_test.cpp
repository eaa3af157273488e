/*
 * Loads a JSON text as startup data, hands its tree to DoorFollowData::Apply together with a door
 * and a user entity, and checks which tables and bindings are taken. A usable table ends up in
 * NameRegistry under the hash of its key, a usable binding ties user and table to the door, and
 * refused entries leave log lines. The fixture holds the loaded data until TearDown, so the tree
 * that Load returns can be used for the rest of the test.
 */
#include "entities/types/door/door_follow_data.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "engine/data/named_ref.h"
#include "entities/types/door/door_ticks.h"
#include "entities/types/door/tests/door_test_fixture.h"

namespace {

uint64_t Fnv(const char* text, size_t length) {
    return HashName64(text, length);
}

class DoorFollowDataTest : public DoorTest {
protected:
    void TearDown() override {
        DoorFollowData::Reset();
        StartupDataService::Release(data_);
        DoorTest::TearDown();
    }
    // Call this once per test: data_ holds one document, and TearDown releases just that one.
    const PropertyTree& Load(const std::string& text) {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &Fnv);
        StartupDataLoadParams params = {nullptr, "t.json", text.data(), text.size(), 256, 16, {}, false};
        data_ = StartupDataService::Load(&service_, params);
        return data_->root;
    }
    StartupDataService service_;
    StartupData* data_ = nullptr;
};

TEST_F(DoorFollowDataTest, TablesAreFiledSortedAndOnlyUsableBindingsBind) {
    SwingDoorEntity* door = Spawn(SwingDoorEntity::kTypeHash, {}, Vec4{0, 0, 0, 1}, 31);
    BodyDriveEntity user;
    user.scriptId = 11;
    ASSERT_NE(door, nullptr);
    const std::vector<EntityHandle> spawned = {door->GetHandle(), user.GetHandle()};
    ScopedLogCapture capture;
    // Of the bindings, 0 names a user id that neither entity has, 1 gives the user's id 11 as its
    // door, 2 names a refused table and 3 is usable.
    const PropertyTree& root = Load(R"({"doorFollow": {
        "tables": [{"key": "good", "states": ["0x30", "0x10"], "clips": ["0xc3", "0x1"]},
                   {"key": "uneven", "states": ["0x10"], "clips": []},
                   {"key": "twice", "states": ["0x10", "0x10"], "clips": ["0xc1", "0xc2"]},
                   {"states": ["0x10"], "clips": ["0xc1"]},
                   {"key": "no clips", "states": ["0x10"]},
                   {"key": "a number", "states": [16], "clips": ["0xc1"]},
                   7],
        "bindings": [{"door": 31, "user": 99, "table": "good"},
                     {"door": 11, "user": 11, "table": "good"},
                     {"door": 31, "user": 11, "table": "uneven"},
                     {"door": 31, "user": 11, "table": "good"}]}})");

    EXPECT_EQ(DoorFollowData::Apply(root, spawned), 1);
    const auto* table = static_cast<const DoorFollowTable*>(NameRegistry::Get(HashName64("good")));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->count, 2);
    // In the text 0x30 comes first, beside 0xc3. Sorting the states alone would leave 0x1 next to
    // it, so this fails unless each clip moves with its state.
    EXPECT_EQ(DoorTicks::FindFollowEntry(table, 0x30)->clip, 0xc3u) << "states sorted with their clips";
    EXPECT_EQ(DoorTicks::FindFollowEntry(table, 0x10)->clip, 0x1u);
    for (const char* refused : {"uneven", "twice", "no clips", "a number"})
        EXPECT_EQ(NameRegistry::Get(HashName64(refused)), nullptr) << refused;
    // The numbers are positions in the text's arrays and count refused entries too, so the bare 7
    // is table 6.
    for (const char* line :
         {"table 1 not used", "table 2 not used", "table 3 not used: it is no object with a key",
          "table 4 not used", "table 5 not used: a state or clip is no key text",
          "table 6 not used: it is no object with a key", "binding 0 not used", "binding 1 not used",
          "binding 2 not used"})
        EXPECT_TRUE(capture.Contains(line)) << line;
    for (const LogLine& line : capture.Lines()) EXPECT_EQ(line.channel, 1) << line.text;
    EXPECT_FALSE(capture.Contains("binding 3"));
    EXPECT_EQ(door->boundUser.Resolve(), &user);
    EXPECT_EQ(NamedRef::Get(&door->followTable), table);

    // TearDown calls Reset again, so it has to cope with tables that are already gone.
    DoorFollowData::Reset();
    EXPECT_EQ(NameRegistry::Get(HashName64("good")), nullptr);
}

}  // namespace
