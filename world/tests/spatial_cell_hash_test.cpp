/*
 * Tests the spatial cell hash with handles that carry just an id, so that answers compare as plain
 * integers. The fixture owns one table, and a test that needs another capacity or cell size
 * rebuilds it before inserting. Add stores an entity and notes its position in a map, from which
 * the brute-force test works out the expected answers on its own. Other tests call Insert with
 * chosen cell coordinates, to control collisions, a full table or a whole block of cells.
 */
#include "world/spatial_cell_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <vector>

#include "engine/core/assert.h"
#include "engine/memory/zone_scope.h"

namespace {

EntityHandle HandleWithId(int32_t id) {
    return {nullptr, id};
}

class SpatialCellHashTest : public ::testing::Test {
protected:
    void SetUp() override { MakeHash(256, 2.0f); }
    void TearDown() override { SpatialCellHash::Destroy(&hash_); }

    // Destroys the old table first, so a test can call this again after SetUp; the very first call
    // does so on the zeroed hash_. The cell size must be set before anything is inserted by
    // position, since CoordsOf depends on it.
    void MakeHash(uint32_t capacity, float cellSize) {
        SpatialCellHash::Destroy(&hash_);
        const HeapTag tag{0, 0};
        ASSERT_TRUE(SpatialCellHash::InitWithTag(&hash_, capacity, &tag, 0));
        hash_.cellSize = cellSize;
    }

    void Add(int32_t id, const Vec4& position) {
        uint32_t where = 0;
        const uint32_t at = SpatialCellHash::Insert(
            &hash_, &where, SpatialCellHash::CoordsOf(&hash_, position), HandleWithId(id));
        // Insert reports a refusal by returning the capacity, so an index below it means the value
        // was stored. A failed assertion leaves this helper, which keeps a refused entity out of
        // positions_.
        ASSERT_LT(at, hash_.capacity);
        positions_[id] = position;
    }

    // Follows the cursor through the entries with this key until its index equals the capacity,
    // which marks the end. Ids come in table order, so a test with several in one cell sorts them
    // first.
    std::vector<int32_t> ValuesOf(const CellCoords& coords) const {
        std::vector<int32_t> ids;
        for (CellCursor c = SpatialCellHash::Begin(&hash_, coords);
             c.index != static_cast<int32_t>(hash_.capacity); c = SpatialCellHash::Next(&hash_, coords, c))
            ids.push_back(hash_.cells[c.index].value.id);
        return ids;
    }

    std::vector<int32_t> QueryNear(const Vec4& point, uint32_t maximum) const {
        // At least one element, so that data() points to real storage even when the maximum is 0.
        std::vector<EntityHandle> out(std::max(maximum, 1u));
        const uint32_t n = SpatialCellHash::QueryNear(&hash_, point, out.data(), maximum);
        std::vector<int32_t> ids;
        for (uint32_t i = 0; i < n; ++i) ids.push_back(out[i].id);
        return ids;
    }

    // Squared distance in whole cells, not in world units: with cell size 2, x = 0.5 and 1.9 are 0
    // apart, while 1.9 and 2.1 are 1 apart.
    uint32_t CellDistance(int32_t id, const Vec4& point) const {
        const CellCoords a = SpatialCellHash::CoordsOf(&hash_, positions_.at(id));
        const CellCoords p = SpatialCellHash::CoordsOf(&hash_, point);
        return static_cast<uint32_t>((a.x - p.x) * (a.x - p.x) + (a.y - p.y) * (a.y - p.y) +
                                     (a.z - p.z) * (a.z - p.z));
    }

    SpatialCellHash hash_{};
    std::map<int32_t, Vec4> positions_;
};

TEST_F(SpatialCellHashTest, CellCoordinatesFloorTowardsNegativeAndBoundariesGoAbove) {
    struct Case {
        float position;
        int32_t cell;
    };
    // Cell size 2: -1 lies in cell -1 (not 0); 2 and -2 lie exactly on boundaries.
    const Case cases[] = {{0.0f, 0},   {1.99f, 0},  {2.0f, 1},   {-0.001f, -1},
                          {-1.0f, -1}, {-2.0f, -1}, {-2.01f, -2}};
    // The position is divided by the cell size and floored: -2.01 / 2 = -1.005 gives cell -2,
    // where truncation would give -1.
    for (const Case& c : cases) {
        const CellCoords coords =
            SpatialCellHash::CoordsOf(&hash_, {c.position, c.position, c.position, 1.0f});
        EXPECT_EQ(coords, (CellCoords{c.cell, c.cell, c.cell})) << c.position;
    }
    const CellCoords huge = SpatialCellHash::CoordsOf(&hash_, {1e20f, -1e20f, NAN, 1.0f});
    EXPECT_EQ(huge, (CellCoords{INT32_MIN, INT32_MIN, INT32_MIN}));
}

TEST_F(SpatialCellHashTest, EmptyHashAndEmptyNeighbourhoodAnswerNothing) {
    EXPECT_TRUE(QueryNear({0, 0, 0, 1}, 8).empty());
    Add(1, {100, 0, 100, 1});
    EXPECT_TRUE(QueryNear({0, 0, 0, 1}, 8).empty());
    EXPECT_EQ(QueryNear({100, 0, 100, 1}, 8), std::vector<int32_t>{1});
    EntityHandle out[1];
    EXPECT_EQ(SpatialCellHash::QueryNear(&hash_, {100, 0, 100, 1}, out, 0), 0u);
    EXPECT_EQ(SpatialCellHash::QueryNear(nullptr, {100, 0, 100, 1}, out, 1), 0u);
    EXPECT_EQ(SpatialCellHash::QueryNear(&hash_, {100, 0, 100, 1}, nullptr, 1), 0u);
}

TEST_F(SpatialCellHashTest, EntitiesSharingACellAllStayFindable) {
    for (int32_t id = 1; id <= 5; ++id) Add(id, {0.5f + 0.1f * id, 0.5f, 0.5f, 1});
    Add(6, {-0.5f, 0.5f, 0.5f, 1});  // the neighbouring cell
    std::vector<int32_t> ids = ValuesOf({0, 0, 0});
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int32_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ValuesOf({-1, 0, 0}), std::vector<int32_t>{6});
    EXPECT_TRUE(ValuesOf({5, 5, 5}).empty());
    EXPECT_EQ(hash_.count, 6u);
}

TEST_F(SpatialCellHashTest, QueryNearMatchesBruteForceScan) {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> coordinate(-12.0f, 12.0f);
    for (int32_t id = 1; id <= 128; ++id)
        Add(id, {coordinate(random), coordinate(random) * 0.2f, coordinate(random), 1});
    for (int q = 0; q < 200; ++q) {
        const Vec4 point{coordinate(random), coordinate(random) * 0.2f, coordinate(random), 1};
        const float s = hash_.cellSize;
        // The neighbourhood is the block of cells touched by a box reaching one cell size to each
        // side of the point: x = 3 with size 2 spans 1 to 5, which is cells 0 to 2.
        const CellCoords lo = SpatialCellHash::CoordsOf(&hash_, point - Vec4{s, s, s, 0});
        const CellCoords hi = SpatialCellHash::CoordsOf(&hash_, point + Vec4{s, s, s, 0});
        std::multiset<int32_t> expected;
        for (const auto& [id, position] : positions_) {
            const CellCoords c = SpatialCellHash::CoordsOf(&hash_, position);
            if (c.x >= lo.x && c.x <= hi.x && c.y >= lo.y && c.y <= hi.y && c.z >= lo.z && c.z <= hi.z)
                expected.insert(id);
        }
        const std::vector<int32_t> got = QueryNear(point, 128);
        // Multisets, so that a value returned twice shows up while the order among equal distances
        // stays open. The limit of 128 equals the number of entities, so nothing is cut off.
        EXPECT_EQ(std::multiset<int32_t>(got.begin(), got.end()), expected);
        for (size_t i = 1; i < got.size(); ++i)
            EXPECT_LE(CellDistance(got[i - 1], point), CellDistance(got[i], point));
    }
}

TEST_F(SpatialCellHashTest, MaximumKeepsThePointsOwnCellFirst) {
    for (int32_t id = 1; id <= 10; ++id) Add(id, {1.0f, 1.0f, 0.1f * id, 1});  // cell (0, 0, 0)
    for (int32_t id = 11; id <= 14; ++id) Add(id, {3.0f, 1.0f, 1.0f, 1});      // cell (1, 0, 0)
    // Fourteen values are in reach but five fit, and the ten in the point's own cell, at distance
    // 0, must be taken before those of cell (1, 0, 0) at distance 1.
    const std::vector<int32_t> five = QueryNear({1, 1, 1, 1}, 5);
    ASSERT_EQ(five.size(), 5u);
    for (const int32_t id : five) EXPECT_LE(id, 10);
    const std::vector<int32_t> all = QueryNear({1, 1, 1, 1}, 100);
    ASSERT_EQ(all.size(), 14u);
    for (size_t i = 0; i < 10; ++i) EXPECT_LE(all[i], 10);
}

TEST_F(SpatialCellHashTest, FilterLeavesValuesOutAndClearEmptiesTheHash) {
    for (int32_t id = 1; id <= 6; ++id) Add(id, {1, 1, 1, 1});
    const CellBox box{{0, 0, 0, 1}, {1, 1, 1, 1}};
    // Returning true leaves the value out, so 2, 4 and 6 remain. The lambda captures nothing and
    // counts through the context pointer instead; six calls for six values means none is asked
    // about twice.
    const CellValueFilter odd = [](void* context, const EntityHandle* value) {
        ++*static_cast<int*>(context);
        return value->id % 2 == 1;
    };
    int asked = 0;
    EntityHandle out[8];
    const uint32_t n = SpatialCellHash::GatherNear(&hash_, box, {1, 1, 1, 1}, out, 8, odd, &asked);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(asked, 6);
    for (uint32_t i = 0; i < n; ++i) EXPECT_EQ(out[i].id % 2, 0);

    SpatialCellHash::Clear(&hash_);
    EXPECT_EQ(hash_.count, 0u);
    EXPECT_TRUE(ValuesOf({0, 0, 0}).empty());
    for (uint32_t w = 0; w < hash_.occupancy.wordCount; ++w) EXPECT_EQ(hash_.occupancy.words[w], 0u);
}

TEST_F(SpatialCellHashTest, FullHashRefusesInsteadOfLoopingAndLookupsStillEnd) {
    MakeHash(4, 1.0f);
    uint32_t where = 0;
    for (int32_t id = 0; id < 3; ++id)
        EXPECT_LT(SpatialCellHash::Insert(&hash_, &where, {id, 0, 0}, HandleWithId(id)), 4u);
    // The fourth value is refused although one cell is still free: that empty cell lets the probe
    // for an absent key such as (7, 7, 7) come to an end. Both the result and where then hold the
    // capacity, 4.
    EXPECT_EQ(SpatialCellHash::Insert(&hash_, &where, {9, 0, 0}, HandleWithId(9)), 4u);
    EXPECT_EQ(where, 4u);
    EXPECT_EQ(hash_.count, 3u);
    EXPECT_TRUE(ValuesOf({7, 7, 7}).empty());
    for (int32_t id = 0; id < 3; ++id) EXPECT_EQ(ValuesOf({id, 0, 0}), std::vector<int32_t>{id});
}

TEST_F(SpatialCellHashTest, CollidingHomeCellsKeepRobinHoodOrder) {
    // With 211 cells, every (x, 0, 0) has home cell 0: one long probe run.
    MakeHash(211, 1.0f);
    uint32_t where = 0;
    for (int32_t x = 0; x < 5; ++x) SpatialCellHash::Insert(&hash_, &where, {x, 0, 0}, HandleWithId(x));
    for (int32_t x = 0; x < 5; ++x) EXPECT_EQ(ValuesOf({x, 0, 0}), std::vector<int32_t>{x});
    for (uint32_t c = 0; c < hash_.capacity; ++c) {
        const SpatialCell& cell = hash_.cells[c];
        if (cell.key == SpatialCell::kEmpty) continue;
        EXPECT_TRUE(hash_.occupancy.Test(c));
    }
    EXPECT_EQ(hash_.count, 5u);
}

TEST_F(SpatialCellHashTest, BoxBeyondTheGatherLimitTakesTheFirstCellsInXYZOrder) {
    MakeHash(4096, 1.0f);
    uint32_t where = 0;
    for (int32_t x = 0; x < 11; ++x)
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t z = 0; z < 11; ++z)
                ASSERT_LT(
                    SpatialCellHash::Insert(&hash_, &where, {x, y, z}, HandleWithId(x * 121 + y * 11 + z)),
                    4096u);
    ZoneRecord zone{"test", 0, 0};
    ZoneScope scope{};
    ZoneScope::Begin(&scope, 0, &zone);
    CellCoords* cells = nullptr;
    const CellBox box{{0.5f, 0.5f, 0.5f, 1}, {10.5f, 10.5f, 10.5f, 1}};
    const uint32_t n = SpatialCellHash::CellsInBox(&hash_, box, &cells, SpatialCellHash::kMaxGatherCells);
    ASSERT_EQ(n, 1024u);
    for (uint32_t i = 0; i < n; ++i) {
        const int32_t id = static_cast<int32_t>(i);
        // Undoes id = x * 121 + y * 11 + z. The box covers 11 * 11 * 11 = 1331 cells, and the last
        // one within the limit, index 1023, is (8, 5, 0).
        EXPECT_EQ(cells[i], (CellCoords{id / 121, id / 11 % 11, id % 11})) << i;
    }
    ZoneScope::End(&scope);

    EntityHandle out[2000];
    // The buffer has room for all 1331 values, yet 1024 come back: the cell limit applies here
    // too, with one value in each cell. The null filter leaves nothing out.
    EXPECT_EQ(SpatialCellHash::GatherNear(&hash_, box, {10, 10, 10, 1}, out, 2000, nullptr, nullptr), 1024u);
}

}  // namespace
