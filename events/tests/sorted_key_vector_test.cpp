#include "events/sorted_key_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::vector<uint64_t> Keys(const SortedKeyVector& vector) {
    std::vector<uint64_t> keys;
    for (uint64_t i = 0; i < vector.count; ++i) keys.push_back(vector.data[i].key);
    return keys;
}

SortedKeyInsertResult Put(SortedKeyVector* vector, uint64_t key, int32_t value) {
    SortedKeyInsertResult result = {};
    SortedKeyVector::InsertOrAssign(vector, &result, {key, TypedValue::MakeInt(value)});
    return result;
}

TEST(SortedKeyVectorTest, KeepsUnsignedKeyOrderAndOverwritesAnExistingKey) {
    SortedKeyVector vector = {};
    EXPECT_FALSE(Put(&vector, 5, 50).inPlace);  // an empty vector has no room: it grows first
    struct Case {
        uint64_t key;
        int32_t value;
        uint64_t position;
    };
    const Case cases[] = {
        {0x8000000000000000, 1, 1},  // the top bit sorts last
        {3, 30, 0},                  // before every key
        {9, 90, 2},                  // between
        {0xffffffffffffffff, 2, 4},  // after every key
        {5, 55, 1},                  // present: only the value changes
    };
    for (const Case& c : cases) {
        const SortedKeyInsertResult result = Put(&vector, c.key, c.value);
        EXPECT_TRUE(result.inPlace) << c.key;
        EXPECT_EQ(result.record, vector.data + c.position) << c.key;
        EXPECT_EQ(result.record->key, c.key);
    }
    EXPECT_EQ(Keys(vector), (std::vector<uint64_t>{3, 5, 9, 0x8000000000000000, 0xffffffffffffffff}));
    EXPECT_EQ(SortedKeyVector::Find(&vector, 5)->value.GetInt(), 55);
    EXPECT_EQ(SortedKeyVector::Find(&vector, 4), nullptr);
    SortedKeyVector::Free(&vector);
    EXPECT_EQ(vector.count, 0u);
}

TEST(SortedKeyVectorTest, AFullVectorGrowsStoresTheRecordAndSaysSo) {
    SortedKeyVector vector = {};
    Put(&vector, 100, 0);
    while (vector.count < vector.capacity) Put(&vector, 100 + vector.count * 10, 0);
    const uint64_t capacity = vector.capacity;

    const SortedKeyInsertResult result = Put(&vector, 105, 7);
    EXPECT_FALSE(result.inPlace);
    EXPECT_EQ(result.record, vector.data + vector.count);  // one past the last record
    EXPECT_EQ(vector.count, capacity + 1);
    EXPECT_GT(vector.capacity, capacity);
    EXPECT_EQ(vector.data[1].key, 105u);
    EXPECT_EQ(SortedKeyVector::Find(&vector, 105)->value.GetInt(), 7);
    const std::vector<uint64_t> keys = Keys(vector);
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
    SortedKeyVector::Free(&vector);
}

}  // namespace
