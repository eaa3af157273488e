#pragma once

// The collection progress table: five rows, each a fixed list of items with one mark bit per
// item. Marking keeps two statistics of the row up to date: one counts marked items, the other
// counts the row once every item is marked. Start-up builds the rows from registered lists and
// the record catalogue; scripts mark items by value.

#include <cstdint>

class PropertyTree;

struct CollectionItem {
    uint64_t value;
    int32_t tag;
};

struct CollectionRow {
    int32_t count;
    CollectionItem* items;
    uint64_t marks[2];  // bit i in word i / 64 at i mod 64
    uint64_t itemStat;
    uint64_t completeStat;
};

// The source lists the build reads: values, or values with a tag.
struct CollectionValueList {
    int32_t count;
    const uint64_t* values;
};
struct CollectionTaggedEntry {
    uint64_t value;
    int32_t tag;
};
struct CollectionTaggedList {
    int32_t count;
    const CollectionTaggedEntry* entries;
};

struct CollectionTable {
    static constexpr int32_t kRowCount = 5;
    static constexpr int32_t kMaxItems = 128;  // the marks hold 128 bits
    // The registry keys of the source lists.
    static constexpr uint64_t kRow0List = 0xbb2fb2c8f71ca23;
    static constexpr uint64_t kRow2List = 0x5444d38833e1de91;
    static constexpr uint64_t kRow3List = 0xb4dc672936c0717e;
    static constexpr uint64_t kRow4FirstValue = 0xe4f01ec62dbde36d;
    static constexpr uint64_t kRow4SecondValue = 0xa802bab67debb36c;

    CollectionRow rows[kRowCount];
    // The rows' items live with the table, for as long as it does.
    CollectionItem storage[kRowCount][kMaxItems];

    // Rows 0, 2, 3 and 4 from their sources, then every mark cleared.
    static void Build(CollectionTable* table);
    static void BuildRow2(CollectionTable* table);
    static void BuildRow3(CollectionTable* table);
    static void BuildRow4(CollectionTable* table);
    static int32_t RowCount(const CollectionTable* table, int32_t row);
    // Either output may be null; nothing is written for an index outside the row.
    static void GetItem(const CollectionTable* table, int32_t row, int32_t index, uint64_t* value,
                        int32_t* marked);
    // The first item with the value, or -1.
    static int32_t FindItem(const CollectionTable* table, int32_t row, uint64_t value);
    static int32_t CountItemsWithTag(const CollectionTable* table, int32_t row, int32_t tag, int32_t* marked);
    static void SetMark(CollectionTable* table, int32_t row, int32_t index, bool marked, bool notify,
                        bool keepMarked);
    static void MarkItem(CollectionTable* table, int32_t row, int32_t index, bool marked);
    static void MarkItemByValue(CollectionTable* table, int32_t row, uint64_t value, bool notify,
                                bool keepMarked);
    static void ResetRow(CollectionTable* table, int32_t row, bool notify);
};

// Set bits with first <= index <= last, bit i in word i / 64 at position i mod 64.
int32_t CountBitsInRange(const uint64_t* words, int32_t first, int32_t last);

// The run's table: made at start-up with every row empty (heap 40) and built when the game's
// definition key list exists; released at shut-down.
CollectionTable* GetCollectionTable();
CollectionTable* CreateCollectionTable();
void ReleaseCollectionTable();

// The start-up data's source lists ("collectionLists" records): {"key", "values": [...]} or
// {"key", "entries": [{"value", "tag"}, ...]}, each registered under its key.
namespace CollectionSources {
bool AddFromData(uint64_t key, const PropertyTree* record, const char** whyRefused);
void Reset();
}  // namespace CollectionSources

struct CollectionCounts {
    int32_t builds;
    int32_t rowItems[CollectionTable::kRowCount];  // items after the last build
    int32_t marksSet;
    int32_t marksCleared;
    int32_t statisticsSent;
};
CollectionCounts GetCollectionCounts();
void ResetCollectionCounts();
