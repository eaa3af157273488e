#include "knowledge/stimulus_descriptor_records.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/tests/json_data.h"
#include "knowledge/stimulus_ring.h"

namespace {

constexpr uint64_t kStepType = 0x8b00800e662a0942;

class StimulusDescriptorRecordsTest : public ::testing::Test {
protected:
    void SetUp() override {}
    void TearDown() override {
        StimulusDescriptorRecords::Reset();
        StimulusTypes::Reset();
    }
    const PropertyTree* Load(const std::string& text) {
        json_.Load(text, "stimuli.json");
        return json_.Root();
    }

    JsonData json_;
};

// A record becomes its type's default descriptor, which a posted stimulus of the type takes;
// what the record leaves out has its default, and a reset unfiles only what the data filed.
TEST_F(StimulusDescriptorRecordsTest, ARecordIsTheTypesDefaultUntilTheDataIsReleased) {
    const char* why = "";
    ASSERT_TRUE(StimulusDescriptorRecords::AddFromData(
        kStepType, Load(R"({"baseRange": 8, "distanceMode": 1, "verticalLimit": 2.5, "kind": 2})"), &why))
        << why;
    const StimulusDescriptor* d = StimulusTypes::Find(kStepType);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, kStepType);
    EXPECT_FLOAT_EQ(d->baseRange, 8.0f);
    EXPECT_FLOAT_EQ(d->verticalLimit, 2.5f);
    EXPECT_EQ(d->distanceMode, 1);
    EXPECT_EQ(d->kind, 2);
    EXPECT_EQ(d->category, 0);
    EXPECT_EQ(d->fixedRange, 0);
    EXPECT_EQ(d->fixedRangeClass, -1);
    EXPECT_EQ(d->classCap, -1);

    StimulusRing::Clear(GetStimulusRing());
    ASSERT_TRUE(StimulusRing::PostAtPosition(kStepType, {1.0f, 0.0f, 2.0f, 1.0f}, {}, 1.0f, nullptr));
    const StimulusRing* ring = GetStimulusRing();
    EXPECT_EQ(ring->records[ring->ReadIndex].descriptor, d);
    StimulusDescriptorRecords::Reset();
    EXPECT_EQ(ring->Count, 0) << "a posted stimulus goes with the descriptor it points at";
    ASSERT_TRUE(StimulusDescriptorRecords::AddFromData(kStepType, Load(R"({"baseRange": 8})"), &why)) << why;

    const StimulusDescriptor coded{0x1234, 3.0f, 1.0f, 0, 0, 1, {}, 0, -1, -1};
    StimulusTypes::Register(&coded);
    StimulusDescriptorRecords::Reset();
    EXPECT_EQ(StimulusTypes::Find(kStepType), nullptr);
    EXPECT_EQ(StimulusTypes::Find(0x1234), &coded);
}

// A reach of 0 is a stimulus only its own point perceives; everything else has its default.
TEST_F(StimulusDescriptorRecordsTest, AZeroReachIsARecordAndTheOtherFieldsTakeTheirDefaults) {
    const char* why = "";
    ASSERT_TRUE(StimulusDescriptorRecords::AddFromData(kStepType, Load(R"({"baseRange": 0})"), &why)) << why;
    const StimulusDescriptor* d = StimulusTypes::Find(kStepType);
    ASSERT_NE(d, nullptr);
    EXPECT_FLOAT_EQ(d->baseRange, 0.0f);
    EXPECT_FLOAT_EQ(d->verticalLimit, 1000.0f);
    EXPECT_EQ(d->distanceMode, 0);
    EXPECT_EQ(d->kind, 0);
}

TEST_F(StimulusDescriptorRecordsTest, ARecordOutOfRangeIsRefusedAndFilesNothing) {
    const char* records[] = {
        R"({})",                                     // no reach
        R"({"baseRange": -1})",                      // a negative reach
        R"({"baseRange": 1001})",                    // beyond the largest reach
        R"({"baseRange": "far"})",                   // no number
        R"({"baseRange": 5, "verticalLimit": -2})",  // a negative limit
        R"({"baseRange": 5, "distanceMode": 2})",    // no such mode
        R"({"baseRange": 5, "kind": 64})",           // beyond the codes
        R"({"baseRange": 5, "kind": 1.5})",          // a code must be whole
        R"({"baseRange": 5, "classCap": 4})",        // beyond the classes
        R"({"baseRange": 5, "fixedRangeClass": -2})",
    };
    for (const char* text : records) {
        const char* why = "";
        EXPECT_FALSE(StimulusDescriptorRecords::AddFromData(kStepType, Load(text), &why)) << text;
        EXPECT_STRNE(why, "") << text;
        EXPECT_EQ(StimulusTypes::Find(kStepType), nullptr) << text;
    }
}

}  // namespace
