/*
 * Checks that marks set on a collection table's rows reach the statistics service as two numbers
 * per row, one for marked items and one for completed rows. The fixture registers a fresh service
 * and lays out row 1 by hand, so the marking tests need no build. The build tests register source
 * lists and catalogue records first, because the build reads them from those shared registries.
 * The last test goes one step further back and turns parsed JSON into such registered lists.
 */
#include "entities/types/collection_table.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/services.h"
#include "engine/data/data_loader.h"
#include "engine/data/record_catalog.h"
#include "engine/platform/stats_service.h"
#include "engine/world/world.h"

namespace {

constexpr uint64_t kItemStat = 0x1111;
constexpr uint64_t kCompleteStat = 0x2222;

// Reads a statistic with -999 as the starting value. A key that has never been written leaves it
// there, so a test can tell "nothing was sent" from "0 was sent".
int32_t Stat(const StatsService* stats, uint64_t key) {
    int32_t value = -999;
    StatsService::ReadInt(stats, key, &value);
    return value;
}

class CollectionTableTest : public testing::Test {
protected:
    // The service has to be registered before a test marks anything, because the table functions
    // are handed only the table and not the service. The counts are reset last, so each test's
    // totals start from 0.
    void SetUp() override {
        stats_ = std::make_unique<StatsService>();
        ServiceLocator::Register(9, stats_.get(), sizeof(StatsService));
        table_ = std::make_unique<CollectionTable>();
        // Row 1 is a fixture row of three items the build never fills.
        CollectionRow& row = table_->rows[1];
        row.count = 3;
        // A row only points at its items. Row 1 must be tied to its own slice of the table's
        // storage before the loop below writes through the pointer.
        row.items = table_->storage[1];
        // Gives the values 0x100, 0x101 and 0x102. Only the last item has tag 7, which lets the
        // tag test split the row into two and one.
        for (int32_t i = 0; i < 3; ++i) row.items[i] = CollectionItem{0x100u + i, i == 2 ? 7 : 0};
        row.itemStat = kItemStat;
        row.completeStat = kCompleteStat;
        ResetCollectionCounts();
    }
    // The service and the name registry outlive a test, while the objects registered in them do
    // not. Each entry is taken out here so that the next test cannot reach a destroyed service or
    // a list from a finished stack frame.
    void TearDown() override {
        ServiceLocator::Register(9, nullptr, 0);
        NameRegistry::Unregister(CollectionTable::kRow0List);
        NameRegistry::Unregister(CollectionTable::kRow2List);
        NameRegistry::Unregister(CollectionTable::kRow3List);
        RecordCatalog::Reset();
    }
    int32_t Items() const { return Stat(stats_.get(), kItemStat); }
    int32_t Completes() const { return Stat(stats_.get(), kCompleteStat); }

    std::unique_ptr<StatsService> stats_;
    std::unique_ptr<CollectionTable> table_;
};

TEST(CountBitsInRange, CountsInclusiveRangesAcrossWordBorders) {
    const uint64_t words[3] = {~uint64_t{0}, ~uint64_t{0}, ~uint64_t{0}};
    EXPECT_EQ(CountBitsInRange(words, 0, 63), 64);
    EXPECT_EQ(CountBitsInRange(words, 0, 64), 65);
    // The range covers three words: bits 10 to 63 give 54, the whole second word gives 64, and
    // bits 128 to 130 give 3.
    EXPECT_EQ(CountBitsInRange(words, 10, 130), 54 + 64 + 3);
    EXPECT_EQ(CountBitsInRange(words, 5, 5), 1);
    // The set bits are 0, 63, 64 and 65. The range 1 to 62 therefore misses them all, and 63 to 64
    // catches one on each side of the word border.
    const uint64_t sparse[2] = {0x8000000000000001, 0x3};
    EXPECT_EQ(CountBitsInRange(sparse, 1, 62), 0);
    EXPECT_EQ(CountBitsInRange(sparse, 63, 64), 2);
    EXPECT_EQ(CountBitsInRange(sparse, 0, 127), 4);
}

// The row statistic is written only when the set of marks becomes full or stops being full. Items
// 0 and 2 give a count of 2 and no row value; item 1 then gives 3 and 1.
TEST_F(CollectionTableTest, MarkingTheLastItemCountsTheItemThenTheRow) {
    CollectionTable::MarkItem(table_.get(), 1, 0, true);
    CollectionTable::MarkItem(table_.get(), 1, 2, true);
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(Completes(), -999) << "not complete yet";
    CollectionTable::MarkItem(table_.get(), 1, 1, true);
    EXPECT_EQ(Items(), 3);
    EXPECT_EQ(Completes(), 1);

    // Unmarking in a complete row takes both back; in an incomplete row the item only.
    CollectionTable::MarkItem(table_.get(), 1, 1, false);
    EXPECT_EQ(Items(), 2);
    EXPECT_EQ(Completes(), 0);
    CollectionTable::MarkItem(table_.get(), 1, 0, false);
    EXPECT_EQ(Items(), 1);
    EXPECT_EQ(Completes(), 0);

    // No change sends nothing.
    const int32_t sent = GetCollectionCounts().statisticsSent;
    // Item 0 is already unmarked and item 2 is already marked, so both calls ask for the state
    // that is there and the sent count must not move.
    CollectionTable::MarkItem(table_.get(), 1, 0, false);
    CollectionTable::MarkItem(table_.get(), 1, 2, true);
    EXPECT_EQ(GetCollectionCounts().statisticsSent, sent);
    int32_t marked = -1;
    uint64_t value = 0;
    CollectionTable::GetItem(table_.get(), 1, 2, &value, &marked);
    EXPECT_EQ(value, 0x102u);
    EXPECT_EQ(marked, 1);
}

TEST_F(CollectionTableTest, KeepMarkedHoldsAMarkAndQuietMarksSendNothing) {
    CollectionTable::SetMark(table_.get(), 1, 0, true, true, true);
    EXPECT_EQ(Items(), 1) << "marking with keepMarked is a plain mark";
    // The unmark is refused because keepMarked is set, so both the mark and the statistic of 1
    // survive.
    CollectionTable::SetMark(table_.get(), 1, 0, false, true, true);
    int32_t marked = 0;
    CollectionTable::GetItem(table_.get(), 1, 0, nullptr, &marked);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(Items(), 1);

    CollectionTable::SetMark(table_.get(), 1, 1, true, false, false);
    CollectionTable::GetItem(table_.get(), 1, 1, nullptr, &marked);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(Items(), 1) << "without notify";
    // The refused unmark is not counted: the two are the first mark and the quiet one.
    EXPECT_EQ(GetCollectionCounts().marksSet, 2);
}

TEST_F(CollectionTableTest, MarksByValueFindTheFirstItemAndIgnoreUnknownValues) {
    EXPECT_EQ(CollectionTable::FindItem(table_.get(), 1, 0x101), 1);
    EXPECT_EQ(CollectionTable::FindItem(table_.get(), 1, 0x999), -1);
    EXPECT_EQ(CollectionTable::FindItem(table_.get(), 0, 0x101), -1) << "an empty row";
    // An unknown value has no index to mark, so the call must end without touching a mark or the
    // count.
    CollectionTable::MarkItemByValue(table_.get(), 1, 0x999, true, false);
    EXPECT_EQ(GetCollectionCounts().marksSet, 0);
    CollectionTable::MarkItemByValue(table_.get(), 1, 0x101, true, false);
    int32_t marked = 0;
    CollectionTable::GetItem(table_.get(), 1, 1, nullptr, &marked);
    EXPECT_EQ(marked, 1);
    // Items 0 and 1 have tag 0, and item 1 was just marked, hence two items and one mark. The next
    // call finds only item 2, and its output replaces the old 1 with 0 instead of adding to it.
    EXPECT_EQ(CollectionTable::CountItemsWithTag(table_.get(), 1, 0, &marked), 2);
    EXPECT_EQ(marked, 1);
    EXPECT_EQ(CollectionTable::CountItemsWithTag(table_.get(), 1, 7, &marked), 1);
    EXPECT_EQ(marked, 0);
}

// The statistics are set directly, so they disagree with the row, which has no marks. The reset
// must write zeros by its flag and not by what it finds marked; with the flag false the 5 stays.
TEST_F(CollectionTableTest, ResetRowZeroesBothCountersEvenWithoutMarks) {
    StatsService::SetInt(stats_.get(), kItemStat, 5);
    StatsService::SetInt(stats_.get(), kCompleteStat, 2);
    CollectionTable::ResetRow(table_.get(), 1, false);
    EXPECT_EQ(Items(), 5);
    CollectionTable::ResetRow(table_.get(), 1, true);
    EXPECT_EQ(Items(), 0);
    EXPECT_EQ(Completes(), 0);
}

// The repeated values show how the rows differ: row 0 drops a repeat, rows 2 and 3 keep it, and
// row 4 drops repeats among the catalogue records and against its own fixed values.
TEST_F(CollectionTableTest, TheBuildFillsEachRowFromItsSourceAndClearsEveryMark) {
    const uint64_t row0[] = {0xa, 0xb, 0xa};
    CollectionValueList list0{3, row0};
    const uint64_t row2[] = {0xc, 0xd, 0xc};
    CollectionValueList list2{3, row2};
    const CollectionTaggedEntry row3[] = {{0xe, 4}, {0xf, 5}, {0xe, 6}};
    CollectionTaggedList list3{3, row3};
    NameRegistry::Register(CollectionTable::kRow0List, &list0);
    NameRegistry::Register(CollectionTable::kRow2List, &list2);
    NameRegistry::Register(CollectionTable::kRow3List, &list3);
    // Of these records only 0x77 adds an item, and only once: key 0 is skipped and kRow4FirstValue
    // is already in the row. The null record added next must be passed over as well.
    const CatalogRecord records[] = {{0}, {CollectionTable::kRow4FirstValue}, {0x77}, {0x77}};
    RecordCatalog::Add(nullptr);
    for (const CatalogRecord& record : records) RecordCatalog::Add(&record);
    // Sets the marks of items 0 and 2. The build must clear them although it leaves the items of
    // row 1 alone.
    table_->rows[1].marks[0] = 0x5;

    CollectionTable::Build(table_.get());
    const CollectionTable* t = table_.get();
    EXPECT_EQ(CollectionTable::RowCount(t, 0), 2) << "row 0 keeps each value once";
    EXPECT_EQ(CollectionTable::RowCount(t, 2), 3);
    EXPECT_EQ(CollectionTable::FindItem(t, 2, 0xc), 0);
    EXPECT_EQ(CollectionTable::RowCount(t, 3), 3);
    EXPECT_EQ(CollectionTable::FindItem(t, 3, 0xe), 0);
    EXPECT_EQ(t->rows[3].items[1].tag, 5);
    ASSERT_EQ(CollectionTable::RowCount(t, 4), 3) << "the two fixed values, then 0x77 once";
    EXPECT_EQ(t->rows[4].items[0].value, CollectionTable::kRow4FirstValue);
    EXPECT_EQ(t->rows[4].items[1].value, CollectionTable::kRow4SecondValue);
    EXPECT_EQ(t->rows[4].items[2].value, 0x77u);
    EXPECT_EQ(t->rows[1].marks[0], 0u);
    EXPECT_EQ(CollectionTable::RowCount(t, 1), 3) << "row 1 is not built";
    EXPECT_EQ(t->rows[2].itemStat, 0xaf4ba1045cad24b3u);
    EXPECT_EQ(t->rows[3].completeStat, 0x4be8aa7ac192a5d8u);

    // Row 4 counts its items under key 0.
    for (int32_t i = 0; i < 3; ++i) CollectionTable::MarkItem(table_.get(), 4, i, true);
    // A key of 0 does not switch the statistic off: the three marks are still sent under it.
    EXPECT_EQ(Stat(stats_.get(), 0), 3);
    EXPECT_EQ(Stat(stats_.get(), 0xafc387aa58e09a5), 1);

    // Without its source a row is left as the last build left it.
    NameRegistry::Unregister(CollectionTable::kRow2List);
    CollectionTable::BuildRow2(table_.get());
    EXPECT_EQ(CollectionTable::RowCount(t, 2), 3);
}

TEST_F(CollectionTableTest, ASourceOfMoreThan128ItemsKeepsTheFirst128AndSaysSo) {
    std::vector<uint64_t> values(130);
    // The values run from 1000 to 1129, so the last one kept, at index 127, is 1127, and 1128 and
    // 1129 are dropped.
    for (size_t i = 0; i < values.size(); ++i) values[i] = 1000 + i;
    CollectionValueList list{130, values.data()};
    NameRegistry::Register(CollectionTable::kRow2List, &list);
    // The capture must exist before the build runs, or the line about the overflow would be
    // missed.
    ScopedLogCapture capture;
    CollectionTable::BuildRow2(table_.get());
    EXPECT_EQ(CollectionTable::RowCount(table_.get(), 2), 128);
    EXPECT_EQ(table_->rows[2].items[127].value, 1127u);
    int32_t lines = 0;
    for (const LogLine& line : capture.Lines())
        if (line.text.find("row 2 has more than 128 items") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
    // All 128 marked complete the row.
    for (int32_t i = 0; i < 128; ++i) CollectionTable::MarkItem(table_.get(), 2, i, true);
    EXPECT_EQ(Stat(stats_.get(), 0x876c559b7aa26481), 1);
}

TEST(CollectionSources, DataListsAreRegisteredUnderTheirKeysAndBadOnesRefused) {
    StartupDataService service{};
    StartupDataService::Construct(&service);
    // Keys in the loaded tree are stored as hashes. The service needs the same hash function that
    // the lookups below use, otherwise GetTree would not find the lists.
    StartupDataService::SetKeyHash(&service,
                                   [](const char* text, size_t length) { return HashName64(text, length); });
    // Numbers may be written as hexadecimal text or as plain integers. The 1.5 makes its whole
    // list refused, and an object with neither "values" nor "entries" is refused too.
    const std::string json = R"({
      "values": {"values": ["0x10", 32]},
      "entries": {"entries": [{"value": "0x30", "tag": 3}, {"value": 64}]},
      "neither": {"other": 1},
      "bad": {"values": [1.5]}
    })";
    const StartupDataLoadParams params = {nullptr, "lists.json", json.data(), json.size(),
                                          16384,   64,           {},          false};
    StartupData* data = StartupDataService::Load(&service, params);
    ASSERT_NE(data, nullptr);
    const char* why = nullptr;
    ASSERT_TRUE(CollectionSources::AddFromData(0x501, data->root.GetTree(HashName64("values")), &why));
    ASSERT_TRUE(CollectionSources::AddFromData(0x502, data->root.GetTree(HashName64("entries")), &why));
    EXPECT_FALSE(CollectionSources::AddFromData(0x503, data->root.GetTree(HashName64("neither")), &why));
    EXPECT_FALSE(CollectionSources::AddFromData(0x504, data->root.GetTree(HashName64("bad")), &why));

    const auto* values = static_cast<const CollectionValueList*>(NameRegistry::Get(0x501));
    ASSERT_NE(values, nullptr);
    ASSERT_EQ(values->count, 2);
    EXPECT_EQ(values->values[0], 0x10u);
    EXPECT_EQ(values->values[1], 32u);
    const auto* entries = static_cast<const CollectionTaggedList*>(NameRegistry::Get(0x502));
    ASSERT_NE(entries, nullptr);
    ASSERT_EQ(entries->count, 2);
    EXPECT_EQ(entries->entries[0].tag, 3);
    EXPECT_EQ(entries->entries[1].value, 64u);
    EXPECT_EQ(NameRegistry::Get(0x503), nullptr);

    // This test has no fixture to clean up after it, so it takes its lists out of the shared
    // registry itself, before the loaded data is released.
    CollectionSources::Reset();
    EXPECT_EQ(NameRegistry::Get(0x501), nullptr);
    StartupDataService::Release(data);
}

}  // namespace
