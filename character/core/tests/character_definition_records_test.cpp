// Character definitions from the start-up data: filed under their key in the named records,
// where a character's task controller finds its definition (the default one when it names
// none), and unfiled with the data.

#include "character/core/character_definition_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/class/character.h"
#include "character/core/character_definition.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"
#include "tasks/task_controller.h"

namespace {

uint64_t NameKey(const char* text, size_t length) {
    return HashName64(text, length);
}

class CharacterDefinitionRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &NameKey);
        ownController_ = c_.taskController;
        c_.taskController = &controller_;
    }
    void TearDown() override {
        // The character's own controller goes back to it, so its destructor frees it.
        c_.taskController = ownController_;
        CharacterDefinitionRecords::Reset();
        StartupDataService::Release(data_);
    }
    // Files `record` as the default definition; the reason when refused, else "".
    std::string File(const char* record) {
        StartupDataService::Release(data_);
        const StartupDataLoadParams params = {
            nullptr, "definitions.json", record, std::strlen(record), 1024, 16, {}, false};
        data_ = StartupDataService::Load(&service_, params);
        if (data_ == nullptr) return "no data";
        const char* why = "";
        const bool filed =
            CharacterDefinitionRecords::AddFromData(kDefaultDefinitionName, &data_->root, &why);
        TaskController::RefreshDefinitionRef(&controller_);
        return filed ? "" : (why[0] != '\0' ? why : "refused without a reason");
    }

    ScopedAssertThrow assertThrow_;
    StartupDataService service_{};
    StartupData* data_ = nullptr;
    TaskController controller_;
    Character c_;
    TaskController* ownController_ = nullptr;
};

TEST_F(CharacterDefinitionRecordsTest, TheDefaultDefinitionFromTheDataIsTheCharacters) {
    EXPECT_FALSE(Character::HasDefinitionRecord(&c_));
    EXPECT_EQ(Character::GetDefinitionRecord(&c_)->secondFlagWord, 0u) << "the built-in default";
    EXPECT_EQ(Character::GetDefinitionRecord(&c_)->placesMarkers, 0);
    ASSERT_EQ(File(R"({"secondFlagWord": 3, "placesMarkers": true})"), "");
    ASSERT_TRUE(Character::HasDefinitionRecord(&c_));
    EXPECT_EQ(Character::GetDefinitionRecord(&c_)->secondFlagWord, 3u);
    EXPECT_EQ(Character::GetDefinitionRecord(&c_)->placesMarkers, 1);
    EXPECT_EQ(Character::GetDefinitionRecord(&c_)->key, kDefaultDefinitionName);

    EXPECT_NE(File(R"({"secondFlagWord": 4294967296})").find("32-bit"), std::string::npos);
    EXPECT_EQ(Character::GetDefinitionRecord(&c_)->secondFlagWord, 3u) << "a refused record changes nothing";
    CharacterDefinitionRecords::Reset();
    TaskController::RefreshDefinitionRef(&controller_);
    EXPECT_FALSE(Character::HasDefinitionRecord(&c_));
}

// The watch radii a watcher query and module 55 scale: each as the data gives it, 0 when left
// out; a radius below 0 or of the wrong kind refuses the record.
TEST_F(CharacterDefinitionRecordsTest, TheWatchRadiiAreTheDatasAndABadOneRefusesTheRecord) {
    ASSERT_EQ(File(R"({"nearPointRadius": 6, "trackingRadius": 12.5, "spotRadius": 3, "reactNearRadius": 4,
        "watchInnerRadius": 2, "watchOuterRadius": 9})"),
              "");
    const CharacterDefinition* d = Character::GetDefinitionRecord(&c_);
    EXPECT_FLOAT_EQ(d->nearPointRadius, 6.0f);
    EXPECT_FLOAT_EQ(d->trackingRadius, 12.5f);
    EXPECT_FLOAT_EQ(d->spotRadius, 3.0f);
    EXPECT_FLOAT_EQ(d->reactNearRadius, 4.0f);
    EXPECT_FLOAT_EQ(d->watchInnerRadius, 2.0f);
    EXPECT_FLOAT_EQ(d->watchOuterRadius, 9.0f);
    ASSERT_EQ(File(R"({"spotRadius": 3, "trackingRadius": 0})"), "") << "0 is a radius too";
    EXPECT_FLOAT_EQ(Character::GetDefinitionRecord(&c_)->nearPointRadius, 0.0f) << "left out";

    for (const char* bad : {R"({"nearPointRadius": -1})", R"({"watchOuterRadius": "far"})"}) {
        SCOPED_TRACE(bad);
        EXPECT_NE(File(bad).find("watch radii"), std::string::npos);
        EXPECT_FLOAT_EQ(Character::GetDefinitionRecord(&c_)->spotRadius, 3.0f) << "nothing changes";
    }
}

}  // namespace
