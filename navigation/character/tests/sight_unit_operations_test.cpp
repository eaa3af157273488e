/*
 * Pins down where PartByKind finds each kind of part: in the holder's record, behind a PartSource
 * in that record, or from the holder's own virtual calls. It also covers the argument passing of
 * ForwardFindPart and the names given by EnumName32. Parts are told apart by address alone.
 */
#include "navigation/character/sight_unit_operations.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/world/part_holder.h"

namespace {

// The index matches the kind the part is expected for, except 10, which FindPart returns.
int g_parts[12];

class FixedSource : public PartSource {
public:
    explicit FixedSource(void* part) : part_(part) {}
    void* GetPart() override { return part_; }

private:
    void* part_;
};

class FixtureHolder : public PartHolder {
public:
    void* GetOwnPartA() override { return &g_parts[1]; }
    void* GetOwnPartB() override { return &g_parts[2]; }
    void* GetOwnPartC() override { return &g_parts[9]; }
    void* FindPart(uint64_t name, int32_t index) override {
        seenName = name;
        seenIndex = index;
        return &g_parts[10];
    }

    uint64_t seenName = 0;
    int32_t seenIndex = 0;
};

TEST(PartByKind, EachKindComesFromItsOwnPlace) {
    FixedSource fifth(&g_parts[5]);
    FixedSource seventh(&g_parts[7]);
    // Kinds 5 and 7 are stored as sources, so the expected part is what GetPart returns, not the
    // source's address.
    PartRecord record{&g_parts[0], &g_parts[3], &g_parts[4], &fifth, &g_parts[6], &seventh, &g_parts[11]};
    FixtureHolder holder;
    holder.record = &record;

    const struct {
        int32_t kind;
        void* part;
    } cases[] = {
        {0, &g_parts[0]}, {1, &g_parts[1]},   {2, &g_parts[2]}, {3, &g_parts[3]}, {4, &g_parts[4]},
        {5, &g_parts[5]}, {6, &g_parts[6]},   {7, &g_parts[7]}, {8, nullptr},     {9, &g_parts[9]},
        {10, nullptr},    {11, &g_parts[11]}, {12, nullptr},    {-1, nullptr},    {INT_MIN, nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(PartByKind(&holder, c.kind), c.part) << "kind " << c.kind;
}

TEST(PartByKind, MissingSubObjectsAndRecordGiveNull) {
    PartRecord record{&g_parts[0], &g_parts[3], &g_parts[4], nullptr, &g_parts[6], nullptr, &g_parts[11]};
    FixtureHolder holder;
    holder.record = &record;
    EXPECT_EQ(PartByKind(&holder, 5), nullptr);
    EXPECT_EQ(PartByKind(&holder, 7), nullptr);

    holder.record = nullptr;
    EXPECT_EQ(PartByKind(&holder, 0), nullptr);
    EXPECT_EQ(PartByKind(&holder, 1), &g_parts[1]) << "the holder's own operations need no record";
}

TEST(ForwardFindPart, PassesTheArgumentsToTheHoldersOwnLookup) {
    FixtureHolder holder;
    // The top bit of the name and the negative index would reveal a narrowed or sign-changed
    // argument.
    EXPECT_EQ(ForwardFindPart(&holder, 0x8000000000000001, -3), &g_parts[10]);
    EXPECT_EQ(holder.seenName, 0x8000000000000001u);
    EXPECT_EQ(holder.seenIndex, -3);
}

TEST(EnumName32, NamesEachOfTheThirtyTwoValuesAndDefaultsTheRest) {
    for (int32_t value = 0; value < 32; ++value) {
        EXPECT_EQ(EnumName32(value), "value" + std::to_string(value));
    }
    // Covers both sides of the range 0..31 and the extremes of int32_t.
    for (int32_t value : {32, 33, -1, INT_MIN, INT_MAX}) EXPECT_STREQ(EnumName32(value), "unknown") << value;
}

}  // namespace
