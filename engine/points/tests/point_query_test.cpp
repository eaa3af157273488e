/*
 * Checks candidate generation, the handling of unknown tests and the template store through the
 * public calls. The point table and the store are shared by the whole process, so the fixture
 * empties the table before a test and both after it. AddPoints fills the table, and MaskQuery or a
 * plain PointQuery then offers candidates from it to Evaluate.
 */
#include "engine/points/point_query.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "engine/points/point_table.h"

namespace {

constexpr uint8_t kKind = 3;

// Generates from the mask it is given, so a test picks the points offered.
class MaskQuery final : public PointQuery {
public:
    PointMask mask{};
    void GenerateCandidates(int32_t, const PointFilterArguments*, int32_t) override {
        GenerateFromMask(mask);
    }
};

class PointQueryTest : public ::testing::Test {
protected:
    void SetUp() override { PointTable::Reset(GetPointTable()); }
    void TearDown() override {
        PointTable::Reset(GetPointTable());
        PointQueryTemplates::Reset();
    }

    static void AddPoints(std::initializer_list<uint16_t> indices) {
        for (uint16_t index : indices) {
            PointEntry entry{};
            entry.descriptor = kKind;
            // The index doubles as the x coordinate, so no two points share a place.
            entry.position = {static_cast<float>(index), 0.0f, 0.0f, 1.0f};
            PointTable::SetLevelPoint(GetPointTable(), index, entry);
        }
    }

    static std::vector<uint16_t> Indices(const CandidateSet& set) {
        std::vector<uint16_t> indices;
        for (int32_t i = 0; i < set.count; ++i) indices.push_back(set.candidates[i].index);
        return indices;
    }

    static PointQueryTemplate Template() {
        PointQueryTemplate t{};
        t.typeId = 2;
        // Bit 3, value 8: it must match the kind AddPoints writes into the descriptor.
        t.kindMask = 1u << kKind;
        return t;
    }
};

TEST_F(PointQueryTest, AMaskOffersEveryMarkedPointIncludingTheFirstOfAWord) {
    AddPoints({0, 5, 64, 130});
    MaskQuery query;
    // Point 5 is live but left unmarked, so its absence shows that the mask decides.
    for (uint16_t index : {0, 64, 130}) PointMask::Set(&query.mask, index);
    auto set = std::make_unique<CandidateSet>();
    const PointQueryTemplate t = Template();

    // The 0 expected here is point 0, a valid winner; no point would be 0xffff.
    EXPECT_EQ(PointQuery::Evaluate(&query, &t, nullptr, set.get(), nullptr), 0);
    EXPECT_EQ(Indices(*set), (std::vector<uint16_t>{0, 64, 130}));
}

TEST_F(PointQueryTest, ATestWithAnUnknownHashIsSkipped) {
    AddPoints({7, 9});
    PointQuery query;
    PointQueryTemplate t = Template();
    t.tests[0] = {0x5eed0000dead0001ull, nullptr, 0};
    t.testCount = 1;
    auto set = std::make_unique<CandidateSet>();
    float best = 0.0f;

    // Both candidates survive with nothing to tell them apart, and the first one wins with a score
    // of 1.
    EXPECT_EQ(PointQuery::Evaluate(&query, &t, nullptr, set.get(), &best), 7);
    EXPECT_EQ(set->count, 2);
    EXPECT_FLOAT_EQ(best, 1.0f);
}

TEST_F(PointQueryTest, TemplatesAreFoundByKeyAndTypeUntilTheStoreIsFull) {
    // SetUp clears only the point table, and the loop below needs room for exactly kCapacity
    // templates.
    PointQueryTemplates::Reset();
    PointQueryTemplate templates[PointQueryTemplates::kCapacity] = {};
    for (int32_t i = 0; i < PointQueryTemplates::kCapacity; ++i) {
        templates[i].typeId = i % 2;
        // Two neighbours share a key and differ in type: i = 2 and i = 3 both file under 0x101, as
        // types 0 and 1.
        ASSERT_TRUE(PointQueryTemplates::Register(0x100 + i / 2, &templates[i]));
    }
    const PointQueryTemplate extra{};
    EXPECT_FALSE(PointQueryTemplates::Register(0x999, &extra));
    EXPECT_EQ(PointQueryTemplates::Find(0x999, 0, 0), nullptr);

    EXPECT_EQ(PointQueryTemplates::Find(0x101, 1, 0), &templates[3]);
    EXPECT_EQ(PointQueryTemplates::Find(0x101, 0, 0), &templates[2]);
    EXPECT_EQ(PointQueryTemplates::Find(0x101, 2, 0), nullptr);
}

}  // namespace
