/*
 * Loads a small JSON document for each fixture test and runs the array readers over its members,
 * then separately writes arrays and reads them back. The element reader logs the positions it is
 * given through a global pointer that the fixture sets and clears, so the tests check which
 * elements were visited as well as what was stored. The cases cover cut-off lengths, empty
 * elements, failing reads, missing or wrong members and short arrays.
 */
#include "entities/base/variant_arrays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/name_hash.h"
#include "engine/data/data_loader.h"

namespace {

uint64_t Key(const char* text) {
    // The length leaves out the terminating null. Lookups work only if this hash agrees with the
    // one SetUp gives the service.
    return HashName64(text, std::char_traits<char>::length(text));
}

// Each reader call is recorded; a value of 13 fails its read.
struct Calls {
    std::vector<int32_t> positions;
};
// ReadNumber takes no context argument, so it reaches the running test's log through this pointer.
Calls* g_calls = nullptr;

bool ReadNumber(void* slot, VariantCursor* element, int32_t position) {
    // Logged before the read, so elements whose read fails appear as well.
    g_calls->positions.push_back(position);
    uint64_t value = 0;
    const bool read = ReadValue(&value, element);
    *static_cast<uint64_t*>(slot) = value;
    // The slot is already written here, so a 13 is stored even though it is reported as failed.
    return read && value != 13;
}

class VariantArraysTest : public testing::Test {
protected:
    void SetUp() override {
        g_calls = &calls_;
        StartupDataService::Construct(&service_);
        // Set before Load, so that the document's keys get the same hashes that Key computes.
        StartupDataService::SetKeyHash(
            &service_, [](const char* text, size_t length) { return HashName64(text, length); });
        const std::string json = R"({"doc": {
          "five": [1, 2, 3, 4, 5],
          "gap": [1, null, 3, 4],
          "failing": [1, 13, 3],
          "pair": [7, 8, 9],
          "short": [6],
          "text": "not an array",
          "nested": {"inner": [1]}
        }})";
        const StartupDataLoadParams params = {nullptr, "doc.json", json.data(), json.size(),
                                              16384,   64,         {},          false};
        data_ = StartupDataService::Load(&service_, params);
        ASSERT_NE(data_, nullptr);
        doc_ = VariantCursor::At(&data_->root, data_->root.IndexOf(Key("doc")));
    }
    void TearDown() override {
        StartupDataService::Release(data_);
        g_calls = nullptr;
    }
    VariantCursor Member(const char* name) const { return VariantCursor::FindChild(doc_, Key(name)); }

    StartupDataService service_{};
    StartupData* data_ = nullptr;
    VariantCursor doc_{};
    Calls calls_;
};

TEST_F(VariantArraysTest, AtMostMaxCountElementsAreReadAndNoneBeyond) {
    uint64_t slots[4] = {0, 0, 0, 99};
    // Starting at -1 shows that the reader itself sets the count.
    int32_t count = -1;
    EXPECT_TRUE(ReadValueArray(slots, &count, 3, Member("five"), &ReadNumber));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(calls_.positions, (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(slots[2], 3u);
    EXPECT_EQ(slots[3], 99u) << "no slot past the maximum";
}

TEST_F(VariantArraysTest, EmptyElementsAreSkippedAndLaterOnesMoveUp) {
    uint64_t records[4][4] = {};
    int32_t count = 0;
    EXPECT_TRUE(ReadRecordArrayMember(records, &count, 4, doc_, Key("gap"), &ReadNumber));
    EXPECT_EQ(count, 3);
    EXPECT_EQ(records[1][0], 3u) << "records are 32 bytes apart";
    EXPECT_EQ(records[2][0], 4u);
    // The reader is told positions in the source array, while slots fill without gaps: position 2
    // goes to record 1 and position 3 to record 2.
    EXPECT_EQ(calls_.positions, (std::vector<int32_t>{0, 2, 3}));
}

TEST_F(VariantArraysTest, OneFailingReadFailsTheArrayButTheRestAreStillRead) {
    uint64_t slots[3] = {};
    int32_t count = 0;
    EXPECT_FALSE(ReadValueArrayMember(slots, &count, 3, doc_, Key("failing"), &ReadNumber));
    // The failed element keeps its slot and is counted, so the 3 lands in slot 2 and not in slot
    // 1.
    EXPECT_EQ(count, 3);
    EXPECT_EQ(slots[2], 3u);
}

TEST_F(VariantArraysTest, AMissingOrWrongMemberGivesFalseAndLeavesTheCount) {
    uint64_t slots[2] = {};
    int32_t count = 5;
    EXPECT_FALSE(ReadValueArrayMember(slots, &count, 2, doc_, Key("missing"), &ReadNumber));
    EXPECT_FALSE(ReadValueArrayMember(slots, &count, 2, doc_, Key("text"), &ReadNumber));
    EXPECT_FALSE(ReadValueArrayMember(slots, &count, 2, Member("five"), Key("inner"), &ReadNumber))
        << "an array has no members";
    // The member readers check that there is an array before they touch the count, so the 5
    // survives all three calls.
    EXPECT_EQ(count, 5);
    EXPECT_FALSE(ReadValueArray(slots, &count, 2, Member("text"), &ReadNumber));
    EXPECT_EQ(count, 0) << "the plain reader starts the count at 0";
    EXPECT_TRUE(calls_.positions.empty());
}

TEST_F(VariantArraysTest, FixedReadersFillShortArraysWithZeroOrTheDefault) {
    // The nines make sure that the zeros checked below were written by the reader.
    uint64_t four[4] = {9, 9, 9, 9};
    VariantCursor shortArray = Member("short");
    EXPECT_TRUE(ReadFourValues(four, &shortArray));
    EXPECT_EQ(four[0], 6u);
    EXPECT_EQ(four[1], 0u);
    EXPECT_EQ(four[3], 0u);
    VariantCursor text = Member("text");
    EXPECT_FALSE(ReadFourValues(four, &text));

    const uint64_t fallback[2] = {40, 41};
    uint64_t pair[2] = {};
    // The member has three elements, of which only the first two are taken.
    ReadPairMember(pair, doc_, Key("pair"), fallback);
    EXPECT_EQ(pair[0], 7u);
    EXPECT_EQ(pair[1], 8u);
    // One element is present, so index 1 falls back to the default at the same index, 41.
    ReadPairMember(pair, doc_, Key("short"), fallback);
    EXPECT_EQ(pair[0], 6u);
    EXPECT_EQ(pair[1], 41u);
    ReadPairMember(pair, doc_, Key("missing"), fallback);
    EXPECT_EQ(pair[0], 40u);
    EXPECT_EQ(pair[1], 41u);

    uint64_t value = 0;
    VariantCursor number = VariantCursor::ElementAt(Member("pair"), 2);
    EXPECT_TRUE(ReadValue(&value, &number));
    EXPECT_EQ(value, 9u);
    // The cursor stands on a string, and only an integer element is accepted.
    EXPECT_FALSE(ReadValue(&value, &text));
}

// Serves both array writers: it gets either the start of a record or a pointer to a single value,
// and a 64-bit word lies there in both cases.
void WriteFirstWord(VariantWriter* writer, const void* record) {
    VariantWriter::WriteValue(writer, static_cast<int64_t>(*static_cast<const uint64_t*>(record)));
}

TEST(VariantArrayWriters, WriteArraysThatTheReadersReadBack) {
    VariantWriter writer;
    const uint64_t four[4] = {1, 2, 3, 4};
    const uint64_t two[2] = {5, 6};
    const uint64_t records[2][4] = {{10, 0, 0, 0}, {11, 0, 0, 0}};
    const uint64_t a = 20;
    const uint64_t b = 21;
    const void* pointers[2] = {&a, &b};
    // Each call adds one array at the top level, so the results sit at root indices 0 to 3 in call
    // order.
    WriteArray4(&writer, four);
    WriteArray2(&writer, two);
    WriteRecordArray(&writer, records, 2, &WriteFirstWord);
    WriteValueArray(&writer, pointers, 2, &WriteFirstWord);
    ASSERT_TRUE(VariantWriter::IsComplete(&writer)) << writer.error;

    uint64_t out[4] = {};
    VariantCursor first = VariantCursor::At(&writer.root, 0);
    ASSERT_TRUE(ReadFourValues(out, &first));
    EXPECT_EQ(out[3], 4u);
    VariantCursor second = VariantCursor::At(&writer.root, 1);
    // The buffer still holds 1, 2, 3, 4 from the first read, so the 0 at index 2 shows that places
    // missing from a two-element array are cleared.
    ASSERT_TRUE(ReadFourValues(out, &second));
    EXPECT_EQ(out[1], 6u);
    EXPECT_EQ(out[2], 0u);
    VariantCursor third = VariantCursor::At(&writer.root, 2);
    EXPECT_EQ(VariantCursor::Count(third), 2);
    VariantCursor element = VariantCursor::ElementAt(third, 1);
    // An 11 here means the writer stepped a whole record; a step of one word would have given 0.
    EXPECT_EQ(VariantCursor::Current(&element).value, 11u);
    VariantCursor fourth = VariantCursor::At(&writer.root, 3);
    element = VariantCursor::ElementAt(fourth, 0);
    EXPECT_EQ(VariantCursor::Current(&element).value, 20u);
}

}  // namespace
