/*
 * Feeds JSON text for a character type through the startup data loader into the type records, then
 * checks what is filed under the key or why the type was refused. AddType does the loading and
 * filing and keeps the reason for a refusal, and Filed looks the record up under the same key. A
 * movement body is given in the same text but read back through MovementBodies, which hands out
 * bodies by type key. The records outlive the fixture object, so each test resets them when it
 * ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "behaviour/character_type_records.h"
#include "engine/data/data_loader.h"
#include "engine/navigation/movement_body.h"
#include "engine/world/world_build.h"

namespace {

constexpr uint64_t kTypeKey = 0x7c0a000000000044;

// The name arrives with a length and need not end in a null, so it is copied into a string before
// the parser, which takes a C string, sees it.
uint64_t KeyOfName(const char* text, size_t length) {
    return WorldBuild::ParseKeyText(std::string(text, length).c_str());
}

struct ReleaseData {
    void operator()(StartupData* data) const { StartupDataService::Release(data); }
};

class TypeRecordDataTest : public ::testing::Test {
protected:
    void TearDown() override { CharacterTypeRecords::Reset(); }
    // Files the type the JSON text gives; false, with the reason in why_, when it is refused.
    bool AddType(const std::string& json) {
        static StartupDataService service{};
        StartupDataService::SetKeyHash(&service, &KeyOfName);
        const StartupDataLoadParams params = {nullptr, "type.json", json.c_str(), json.size(),
                                              65536,   16,          {},           false};
        // The loaded tree is released when this function returns, so neither the filed record nor
        // the reason text may point into it: the tests read both afterwards.
        std::unique_ptr<StartupData, ReleaseData> data(StartupDataService::Load(&service, params));
        // Text the loader cannot read fails the test, unlike a type that AddFromData refuses. The
        // bad samples below must therefore still be well-formed JSON.
        EXPECT_NE(data, nullptr) << json;
        if (data == nullptr) return false;
        // Cleared so that a reason from an earlier call is not taken for this one's.
        why_ = "";
        return CharacterTypeRecords::AddFromData(kTypeKey, &data->root, &why_);
    }
    const CharacterTypeRecord* Filed() const {
        return static_cast<const CharacterTypeRecord*>(LookupDataRecord3(kTypeKey));
    }
    const char* why_ = "";
};

TEST_F(TypeRecordDataTest, ATypeCarriesTheCarrierSettingsItsDataGives) {
    ASSERT_TRUE(AddType(R"({"modules": [0, 44], "carrier": {"engageRange": 10, "carrierRange": 20.5,
        "boardRange": 3, "enabled": 1, "aboardTime": [2, 4], "engageTime": [3.5, 6]}})"))
        << why_;
    ASSERT_NE(Filed(), nullptr);
    const CarrierSettings& settings = Filed()->carrierSettings;
    EXPECT_FLOAT_EQ(settings.engageRange, 10.0f);
    EXPECT_FLOAT_EQ(settings.carrierRange, 20.5f);
    EXPECT_FLOAT_EQ(settings.boardRange, 3.0f);
    EXPECT_EQ(settings.carrierEnabled, 1);
    EXPECT_FLOAT_EQ(settings.aboardTime.low, 2.0f);
    EXPECT_FLOAT_EQ(settings.aboardTime.high, 4.0f);
    EXPECT_FLOAT_EQ(settings.engageTime.low, 3.5f);
    EXPECT_FLOAT_EQ(settings.engageTime.high, 6.0f);

    // Without the object, or with members left out, the settings are zero: nothing is followed.
    ASSERT_TRUE(AddType(R"({"modules": [0], "carrier": {"engageRange": 4}})")) << why_;
    // The key already holds the first type, and filing again replaces it: enabled goes from 1 back
    // to 0 instead of keeping its earlier value.
    EXPECT_FLOAT_EQ(Filed()->carrierSettings.engageRange, 4.0f);
    EXPECT_EQ(Filed()->carrierSettings.carrierEnabled, 0);
    EXPECT_FLOAT_EQ(Filed()->carrierSettings.aboardTime.high, 0.0f);
    ASSERT_TRUE(AddType(R"({"carrier": {"aboardTime": [3, 3]}})")) << "a range of one value: " << why_;
    EXPECT_FLOAT_EQ(Filed()->carrierSettings.aboardTime.low, 3.0f);
    ASSERT_TRUE(AddType(R"({"modules": [0]})")) << why_;
    EXPECT_FLOAT_EQ(Filed()->carrierSettings.carrierRange, 0.0f);
}

TEST_F(TypeRecordDataTest, BadCarrierSettingsRefuseTheType) {
    // Ranges must not be negative, enabled may not be 2, and a time needs exactly two numbers,
    // neither negative, the lower first. So [4, 2] is refused here, though [3, 3] is accepted
    // above.
    const char* bad[] = {
        R"({"carrier": 3})",
        R"({"carrier": {"engageRange": -1}})",
        R"({"carrier": {"boardRange": "far"}})",
        R"({"carrier": {"enabled": 2}})",
        R"({"carrier": {"aboardTime": [4, 2]}})",
        R"({"carrier": {"engageTime": [-1, 2]}})",
        R"({"carrier": {"engageTime": [1, 2, 3]}})",
        R"({"carrier": {"engageTime": 2}})",
        R"({"carrier": {"aboardTime": [1, "x"]}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(AddType(json));
        // The reason has to name the member at fault, so that whoever edits the data can find it.
        EXPECT_NE(std::string(why_).find("carrier"), std::string::npos) << why_;
        EXPECT_EQ(Filed(), nullptr) << "nothing is filed";
    }
}

// A type whose data gives a movement body has the engine size one for each character of it;
// a type without one gets none, and a body given back leaves the engine's live set.
TEST_F(TypeRecordDataTest, ATypesMovementBodyIsSizedForEachOfItsCharacters) {
    // A made-up handle with no entity behind it; it only has to come back unchanged as the body's
    // owner.
    const EntityHandle owner{nullptr, 7};
    EXPECT_EQ(MovementBodies::Take(kTypeKey, owner), nullptr) << "no size filed yet";
    ASSERT_TRUE(AddType(R"({"modules": [0], "movementBody": {"extents": [0.6, 1.8, 0.5]}})")) << why_;
    MovementBody* body = MovementBodies::Take(kTypeKey, owner);
    ASSERT_NE(body, nullptr);
    EXPECT_FLOAT_EQ(body->extents.x, 0.6f);
    EXPECT_FLOAT_EQ(body->extents.y, 1.8f);
    EXPECT_FLOAT_EQ(body->extents.z, 0.5f);
    EXPECT_EQ(body->owner, owner);
    const MovementBodies::Counts taken = MovementBodies::Read();
    EXPECT_EQ(taken.sizedTypes, 1);
    // Exactly one: the earlier call that found no size and returned null is not counted.
    EXPECT_EQ(taken.taken, 1u);

    MovementBody own;  // a body its caller keeps is not the engine's to free
    MovementBodies::Release(&own);
    EXPECT_EQ(MovementBodies::Read().live, taken.live);
    MovementBodies::Release(body);
    // Compared with the count read while the body was out, so bodies live for other reasons do not
    // matter.
    EXPECT_EQ(MovementBodies::Read().live, taken.live - 1);

    // Filed again without the body, the type's characters get none.
    CharacterTypeRecords::Reset();
    ASSERT_TRUE(AddType(R"({"modules": [0]})")) << why_;
    // The reset must drop the size along with the record, or the type would go on getting bodies
    // of 0.6 by 1.8 by 0.5.
    EXPECT_EQ(MovementBodies::Take(kTypeKey, owner), nullptr);
}

TEST_F(TypeRecordDataTest, ABadMovementBodyRefusesTheType) {
    // Three numbers are required, each above zero: an extent of 0 is refused just like -2.
    const char* bad[] = {
        R"({"movementBody": 1})",
        R"({"movementBody": {}})",
        R"({"movementBody": {"extents": [1, 2]}})",
        R"({"movementBody": {"extents": [1, 2, 0]}})",
        R"({"movementBody": {"extents": [1, -2, 1]}})",
        R"({"movementBody": {"extents": [1, "wide", 1]}})",
    };
    for (const char* json : bad) {
        SCOPED_TRACE(json);
        EXPECT_FALSE(AddType(json));
        EXPECT_NE(std::string(why_).find("movementBody"), std::string::npos) << why_;
        EXPECT_EQ(Filed(), nullptr) << "nothing is filed";
        // A refusal must not leave a size behind either, even though the body is kept apart from
        // the type record.
        EXPECT_EQ(MovementBodies::Take(kTypeKey, EntityHandle{}), nullptr);
    }
}

}  // namespace
