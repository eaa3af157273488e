// Piece definitions from the start-up data: each record goes into the table the hit responses
// look pieces up in; a refused record leaves the table as it was, and the table goes with the
// data.

#include "character/core/equipment_definition_records.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "character/core/hit_response_set.h"
#include "engine/core/assert.h"
#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"

namespace {

// Adapts HashName64 to the key hash callback that the data service takes.
uint64_t NameKey(const char* text, size_t length) {
    return HashName64(text, length);
}

class EquipmentDefinitionRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        StartupDataService::Construct(&service_);
        // The hash has to be in place before File loads a record, since the fields are looked up
        // by hashed name.
        StartupDataService::SetKeyHash(&service_, &NameKey);
    }
    void TearDown() override {
        // The table is emptied before the last loaded data is released.
        EquipmentDefinitionRecords::Reset();
        StartupDataService::Release(data_);
    }
    // Files `record` under `key`; the reason when refused, else "".
    std::string File(uint64_t key, const char* record) {
        // Only the latest record's data is kept. Pieces filed by earlier calls must stay usable
        // after this release, as the first test checks by looking up both of its pieces at the
        // end. On the first call data_ is still null.
        StartupDataService::Release(data_);
        const StartupDataLoadParams params = {nullptr, "pieces.json", record, std::strlen(record), 1024, 16,
                                              {},      false};
        data_ = StartupDataService::Load(&service_, params);
        if (data_ == nullptr) return "no data";
        const char* why = "";
        // An empty string means the record was filed, so a refusal has to set why to be told apart
        // from success.
        return EquipmentDefinitionRecords::AddFromData(key, &data_->root, &why) ? "" : why;
    }

    ScopedAssertThrow assertThrow_;
    StartupDataService service_{};
    StartupData* data_ = nullptr;
};

TEST_F(EquipmentDefinitionRecordsTest, RecordsMakeTheTableTheHitResponsesLookPiecesUpIn) {
    // Filed out of order and above the signed range: the lookup still finds each.
    ASSERT_EQ(File(0x9000000000000001, R"({"category": "0xca7", "detachEffect": "0xe3", "maxDistance": 0.5,
                                        "notForImpacts": true})"),
              "");
    ASSERT_EQ(File(0x10, R"({"category": "0xca8", "hitEffect": "0xe1", "lowLevelOnly": true})"), "");
    // This key has its top bit set: a signed comparison would order it below 0x10, an unsigned one
    // above.
    const PieceDefinition* high = LookupPieceDefinition(0x9000000000000001);
    ASSERT_NE(high, nullptr);
    EXPECT_EQ(high->category, 0xca7u);
    EXPECT_EQ(high->detachEffect, 0xe3u);
    EXPECT_EQ(high->hitEffect, 0u) << "no effect by default";
    EXPECT_FLOAT_EQ(high->maxDistance, 0.5f);
    EXPECT_EQ(high->pieceFlags, PieceDefinition::kNotForImpacts);
    const PieceDefinition* low = LookupPieceDefinition(0x10);
    ASSERT_NE(low, nullptr);
    EXPECT_FLOAT_EQ(low->maxDistance, -1.0f) << "any distance by default";
    EXPECT_EQ(low->pieceFlags, PieceDefinition::kLowLevelOnly);
    // 0x11 lies between the two filed keys, so a lookup that settled for the nearest neighbour
    // would fail here.
    EXPECT_EQ(LookupPieceDefinition(0x11), nullptr);

    EquipmentDefinitionRecords::Reset();
    EXPECT_EQ(LookupPieceDefinition(0x10), nullptr) << "the table goes with the data";
}

TEST_F(EquipmentDefinitionRecordsTest, ARecordWithoutACategoryOrWithBadValuesIsRefused) {
    ASSERT_EQ(File(0x10, R"({"category": "0xca7"})"), "");
    // In turn: no category, a distance of 1001 that is out of range, text where a number belongs,
    // and the number 1 where a boolean belongs.
    for (const char* record :
         {R"({"hitEffect": "0xe1"})", R"({"category": "0xca7", "maxDistance": 1001})",
          R"({"category": "0xca7", "maxDistance": "far"})", R"({"category": "0xca7", "notForImpacts": 1})"}) {
        EXPECT_NE(File(0x20, record), "") << record;
        // Key 0x20 is never filed successfully, so finding it would mean a refused record had left
        // a partial entry behind.
        EXPECT_EQ(LookupPieceDefinition(0x20), nullptr) << record;
    }
    EXPECT_NE(LookupPieceDefinition(0x10), nullptr) << "a refused record leaves the table";
}

}  // namespace
