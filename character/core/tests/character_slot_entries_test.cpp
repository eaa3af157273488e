/*
 * Checks the saved list of character slots and the registry that exports and imports it. Data goes
 * from the registry to a list by Export, from the list to archive text by Write, and back by Read
 * and Import. Content from outside is bounded or refused on the way in. The fixture sets the main
 * camera at the origin because exports of equal priority are ordered by distance from it, and it
 * has to initialise the registry before use. The later tests cover slot limits, parallel use and
 * the sort behind the order.
 */
#include "character/core/character_slot_entries.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "character/class/character.h"
#include "character/core/character_slot_registry.h"
#include "engine/core/log.h"
#include "engine/data/archive_text.h"
#include "engine/render/camera.h"

namespace {

// Members of the archive are named by 64-bit keys. With these a test can find or write the members
// that Read looks for; the first two appear again as hex text in the bad-archive test.
constexpr uint64_t kEntriesKey = 0xa281d6f1b14296ed;
constexpr uint64_t kCountKey = 0xafe19a8a38e04703;
constexpr uint64_t kInMarkedSetKey = 0xe84a0c0e38dfc888;
constexpr uint64_t kScriptIdKey = 0x68c87fe16c9fa3a6;

// The count is set by hand, so that a list starts out empty whatever its construction leaves
// there.
std::unique_ptr<CharacterSlotEntryList> NewList() {
    auto list = std::make_unique<CharacterSlotEntryList>();
    list->count = 0;
    return list;
}

// Reads the writer's first root value into a fresh list, so whatever it holds afterwards came from
// the archive.
std::unique_ptr<CharacterSlotEntryList> ReadBack(VariantWriter* writer) {
    auto list = NewList();
    CharacterSlotEntryList::Read(list.get(), VariantCursor::At(&writer->root, 0));
    return list;
}

TEST(CharacterSlotEntriesTest, AListRoundTripsThroughTheArchiveTextWhateverItsCount) {
    auto synthetic = NewList();
    CharacterSlotEntryList::FillSynthetic(synthetic.get());
    // 32 fills the list and 3 leaves most of it past the count. Entries past the count are written
    // and read all the same, which is why entry 31 is checked in both rounds.
    for (int32_t count : {32, 3}) {
        synthetic->count = count;
        VariantWriter writer;
        CharacterSlotEntryList::Write(synthetic.get(), &writer);
        ASSERT_TRUE(VariantWriter::IsComplete(&writer)) << writer.error;
        const VariantCursor array = VariantCursor::FindChild(VariantCursor::At(&writer.root, 0), kEntriesKey);
        EXPECT_EQ(VariantCursor::Count(array), 32) << "every entry is written";

        // Reads from the text and not from the first writer, so that anything the text form lost
        // would show up in Equals.
        VariantWriter reread;
        std::string why;
        ASSERT_TRUE(ReadArchiveText(WriteArchiveText(&writer).c_str(), WriteArchiveText(&writer).size(),
                                    &reread, &why))
            << why;
        auto back = ReadBack(&reread);
        EXPECT_EQ(back->count, count);
        EXPECT_TRUE(CharacterSlotEntryList::Equals(*synthetic, *back));
        EXPECT_EQ(back->entries[31].record.filled, 1);
    }
    EXPECT_EQ(synthetic->entries[24].record.itemCount, 4) << "the record holds 4 item ids";
    // The import test relies on these synthetic priorities: 234 here fits the 254 and 255 it finds
    // at entries 20 and 21, as 234 + 20 and 234 + 21.
    EXPECT_EQ(synthetic->entries[0].priority, 234);
}

// A list object the test writes member by member: `entries` objects (each with a script id
// and, when marked is not -1, the marked member as an integer), a text element after them
// when asked, and the count in the form given.
struct CraftedList {
    VariantWriter writer;
    CraftedList(int32_t entries, bool textElement, int64_t count, bool countAsText, int64_t marked) {
        VariantWriter::BeginObject(&writer, 2);
        VariantWriter::WriteKey(&writer, kEntriesKey);
        // The element count is given when the array begins, so the text element has to be counted
        // in. The object below likewise announces one member, or two when the mark is written.
        VariantWriter::BeginArray(&writer, entries + (textElement ? 1 : 0), 0);
        // Goes in ahead of the objects, so the first real entry is the array's second element and
        // still has to land in entries[0].
        if (textElement) VariantWriter::WriteText(&writer, "no entry", -1);
        for (int32_t i = 0; i < entries; ++i) {
            VariantWriter::BeginObject(&writer, marked == -1 ? 1 : 2);
            VariantWriter::WriteKey(&writer, kScriptIdKey);
            // Ids count up from 500, so 500 in entries[0] shows that the first object was read
            // there.
            VariantWriter::WriteValue(&writer, 500 + i);
            if (marked != -1) {
                VariantWriter::WriteKey(&writer, kInMarkedSetKey);
                VariantWriter::WriteValue(&writer, marked);
            }
            VariantWriter::EndObject(&writer);
        }
        VariantWriter::EndArray(&writer);
        VariantWriter::WriteKey(&writer, kCountKey);
        if (countAsText)
            VariantWriter::WriteText(&writer, "3", -1);
        else
            VariantWriter::WriteValue(&writer, count);
        VariantWriter::EndObject(&writer);
    }
};

TEST(CharacterSlotEntriesTest, CountsFromOutsideStayWithinTheListAndWrongKindsReadAsMissing) {
    const struct Case {
        const char* what;
        int32_t entries;
        bool textElement;
        int64_t count;
        bool countAsText;
        int64_t marked;
        int32_t readCount;
        uint64_t firstScriptId;
        // The expected mark is 1 in each case because that is what a missing member reads as. An
        // integer 0 is of the wrong kind for a boolean, so it counts as missing and also gives 1,
        // not 0.
        uint8_t firstMarked;
    } cases[] = {
        {"a cut list keeps its count", 2, false, 5, false, -1, 5, 500, 1},
        {"a negative count reads 0", 2, false, -4, false, -1, 0, 500, 1},
        {"a count above 32 reads 32", 40, false, 1000, false, -1, 32, 500, 1},
        {"a count of another kind reads 0", 2, false, 0, true, -1, 0, 500, 1},
        {"a boolean written as an integer reads 1", 1, false, 1, false, 0, 1, 500, 1},
        {"a text element is skipped", 1, true, 1, false, -1, 1, 500, 1},
    };
    // A count of 5 is kept although two entries came, since it fits in 32; -4 is raised to 0 and
    // 1000 lowered to 32. The third case also offers 40 elements to a list of 32, so reading has
    // to stop at the end of the list.
    for (const Case& k : cases) {
        CraftedList doc(k.entries, k.textElement, k.count, k.countAsText, k.marked);
        auto list = ReadBack(&doc.writer);
        EXPECT_EQ(list->count, k.readCount) << k.what;
        EXPECT_EQ(list->entries[0].scriptId, k.firstScriptId) << k.what;
        EXPECT_EQ(list->entries[0].inMarkedSet, k.firstMarked) << k.what;
    }

    VariantWriter noArray;
    VariantWriter::BeginObject(&noArray, 1);
    VariantWriter::WriteKey(&noArray, kCountKey);
    // The count is good in itself but is not taken when there is no entry array, or the list would
    // claim 3 entries that nobody wrote.
    VariantWriter::WriteValue(&noArray, 3);
    VariantWriter::EndObject(&noArray);
    EXPECT_EQ(ReadBack(&noArray)->count, 0) << "no entry array: an empty list";
}

TEST(CharacterSlotEntriesTest, EqualityIgnoresTheMarkAndTheTypeValueButNeverMatchesANaN) {
    auto a = NewList();
    CharacterSlotEntryList::FillSynthetic(a.get());
    auto b = NewList();
    *b = *a;
    // The two lists now differ in entries 5 and 6, but only in fields that the comparison leaves
    // out.
    b->entries[5].inMarkedSet = 1;
    b->entries[6].record.typeValue = 77;
    EXPECT_TRUE(CharacterSlotEntryList::Equals(*a, *b));
    const struct Case {
        const char* what;
        // Changes one compared field of an entry. Each change is made on a fresh copy, so a case
        // fails on its own if the comparison misses that field.
        void (*change)(CharacterSlotEntry*);
    } cases[] = {
        {"script id", [](CharacterSlotEntry* e) { e->scriptId ^= 1; }},
        {"priority", [](CharacterSlotEntry* e) { ++e->priority; }},
        {"the fourth lane of the position", [](CharacterSlotEntry* e) { e->record.position.w = 3.0f; }},
        {"the second vector's fourth lane",
         [](CharacterSlotEntry* e) { e->record.entries[9].second.w += 1.0f; }},
        {"a block pair", [](CharacterSlotEntry* e) { e->record.persistBlock.pairs[13][1] ^= 1; }},
        {"an item id below the count", [](CharacterSlotEntry* e) { e->record.itemIds[0] ^= 1; }},
        {"a weight of NaN", [](CharacterSlotEntry* e) { e->record.weight = std::nanf(""); }},
        {"the linked key", [](CharacterSlotEntry* e) { ++e->record.linkedKey; }},
        {"the entry count", [](CharacterSlotEntry* e) { ++e->record.entryCount; }},
        {"the state code", [](CharacterSlotEntry* e) { ++e->record.stateCode; }},
        {"the extra block's flag", [](CharacterSlotEntry* e) { e->record.hasExtraBlock ^= 1; }},
        {"the third attribute", [](CharacterSlotEntry* e) { e->record.attribute6 += 1.0f; }},
    };
    for (const Case& k : cases) {
        *b = *a;
        k.change(&b->entries[4]);  // entry 4 carries one item id
        EXPECT_FALSE(CharacterSlotEntryList::Equals(*a, *b)) << k.what;
    }
    *b = *a;
    b->entries[9].record.entries[9].first.w += 1.0f;  // the first vector's fourth lane is not compared
    b->entries[4].record.itemIds[3] ^= 1;             // beyond the item count
    EXPECT_TRUE(CharacterSlotEntryList::Equals(*a, *b));
    // All the compared entry fields still match, so a different count is enough by itself to make
    // two lists unequal.
    b->count = 31;
    EXPECT_FALSE(CharacterSlotEntryList::Equals(*a, *b));
}

// An initialised registry with the main view at the origin.
class SlotRegistryListTest : public ::testing::Test {
protected:
    void SetUp() override {
        Camera::Get(0)->position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        CharacterSlotRegistry::Init(&registry_);
    }
    void TearDown() override { CharacterSlotRegistry::Destroy(&registry_); }
    // Adds an entry directly, with no live character behind it. The distance goes on z, and with
    // the camera at the origin its size is what counts: -0.5 is nearer than 1.
    void Put(uint64_t scriptId, uint8_t priority, float distance) {
        CharacterSlotEntry entry{};
        TargetEvalRecord::Init(&entry.record);
        entry.scriptId = scriptId;
        entry.priority = priority;
        entry.record.position = Vec4{0.0f, 0.0f, distance, 1.0f};
        CharacterSlotRegistry::AddEntry(&registry_, &entry);
    }
    // Gives the exported script ids in order. A list passed in names who may be exported; Export
    // works on a copy of it, so the caller can change its own list and pass it again. Null exports
    // without such a limit.
    std::vector<uint64_t> Exported(const CharacterSlotEntryList* listed) {
        auto list = NewList();
        if (listed != nullptr) *list = *listed;
        CharacterSlotRegistry::Export(&registry_, list.get(), listed != nullptr);
        std::vector<uint64_t> ids;
        for (int32_t i = 0; i < list->count; ++i) ids.push_back(list->entries[i].scriptId);
        return ids;
    }
    CharacterSlotRegistry registry_;
};

TEST_F(SlotRegistryListTest, ExportPutsHigherPrioritiesFirstThenNearerAndOnlyListedKeepsThatOrder) {
    Put(1, 5, 1.0f);
    Put(2, 10, 50.0f);
    Put(3, 5, -0.5f);
    Put(4, 10, 20.0f);
    // 4 and 2 share priority 10, and 4 is nearer, 20 against 50. 3 and 1 share priority 5 and
    // stand at 0.5 and 1.
    EXPECT_EQ(Exported(nullptr), (std::vector<uint64_t>{4, 2, 3, 1}));

    auto listed = NewList();
    listed->count = 3;
    listed->entries[0].scriptId = 1;
    listed->entries[1].scriptId = 0;
    listed->entries[2].scriptId = 2;
    // The list names 1, then 0, then 2. The answer keeps the export order, priority 10 before 5,
    // and the 0 in between matches nobody.
    EXPECT_EQ(Exported(listed.get()), (std::vector<uint64_t>{2, 1})) << "the registry's order";
    listed->entries[0].scriptId = 0;
    listed->entries[2].scriptId = 0;
    EXPECT_TRUE(Exported(listed.get()).empty()) << "script ids 0 list nobody";

    SlotExportDisabled = 1;
    EXPECT_TRUE(Exported(nullptr).empty());
    // The switch is global. Left at 1, it would make later exports in the same process come out
    // empty.
    SlotExportDisabled = 0;
}

// A character that may not act and has a spawn record stores itself when the registry exports.
struct SettledCharacter : Character {
    bool IsActionBlocked() const override { return true; }
    void* GetSpawnRecord() const override { return const_cast<int*>(&record); }
    int record = 0;
};

TEST(SlotRegistryExportTest, ExportStoresEverySettledCharacterFirst) {
    // Works on the shared registry and not on a fixture's, so the test has to initialise and
    // destroy it itself.
    CharacterSlotRegistry* registry = GetCharacterSlotRegistry();
    CharacterSlotRegistry::Init(registry);
    // Neither character is handed to the registry. Export has to find them by itself, store the
    // one that may not act, and leave the other without an entry.
    SettledCharacter settled;
    settled.scriptId = 77;
    Character acting;
    acting.scriptId = 78;
    auto list = NewList();
    CharacterSlotRegistry::Export(registry, list.get(), false);
    ASSERT_EQ(list->count, 1);
    EXPECT_EQ(list->entries[0].scriptId, 77u);
    EXPECT_NE(settled.statusFlags[7] & 0x08, 0) << "marked stored";
    EXPECT_NE(acting.statusFlags[0] & 0x01, 0) << "asked to store itself";
    CharacterSlotRegistry::Destroy(registry);
}

TEST_F(SlotRegistryListTest, ImportReplacesTheContentWithinTheSlotsItHas) {
    // A leftover that the import has to drop; if it stayed, the first case would count 4 slots and
    // not 3.
    Put(99, 3, 1.0f);
    auto list = NewList();
    CharacterSlotEntryList::FillSynthetic(list.get());
    for (int32_t i = 0; i < 32; ++i) list->entries[i].scriptId = 1000 + i;
    // Entries 20 and 21 carry priorities 254 (the free slot's mark) and 255: no character is
    // stored with either.
    const struct Case {
        int32_t count;
        int32_t used;
    } cases[] = {{3, 3}, {40, 30}, {-1, 0}, {21, 20}, {32, 30}};
    // A count of 40 is held to the 32 entries, and without entries 20 and 21 that fills 30 slots.
    // A count of 21 takes entries 0 to 20 and loses the last, which gives 20. With -1 nothing
    // comes in, but the old content still goes.
    for (const Case& k : cases) {
        list->count = k.count;
        CharacterSlotRegistry::Import(&registry_, list.get());
        EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), k.used) << k.count;
    }
    CharacterSlotEntry entry{};
    CharacterSlotRegistry::GetEntry(&registry_, 40, &entry);
    EXPECT_EQ(entry.scriptId, 1000u) << "an index past the slots reads slot 0";
    EXPECT_TRUE(CharacterSlotEntry::Equals(entry, list->entries[0]));
    // An imported slot holds data only and is tied to no live character.
    EXPECT_EQ(registry_.slots[0].character.Resolve(), nullptr);
    // 1022 is 1000 + 22: the two refused entries leave no gap, so entry 22 takes slot 20.
    EXPECT_EQ(registry_.slots[20].scriptId, 1022u) << "the entries after them moved up";
    // The last import used 30 slots, so two more fill all 32. The entry is a copy of slot 0, and
    // it still takes a new slot each time: AddEntry does not look for a script id already stored.
    for (int32_t i = 0; i < 2; ++i) CharacterSlotRegistry::AddEntry(&registry_, &entry);
    EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 32);
    CharacterSlotRegistry::AddEntry(&registry_, &entry);  // no free slot: nothing
    EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 32);
}

TEST_F(SlotRegistryListTest, ABadArchiveImportsNothingAndSaysWhichOneItWas) {
    Put(7, 4, 2.0f);
    // Taken before the failed imports. Loading it at the end shows that the bad texts were refused
    // for what they contain.
    const std::string good = ExportSlotArchiveText(&registry_);
    // In order: broken JSON, members with plain names, an array at the top, no entry array, and a
    // count written as text. Reading a list directly takes such a count as 0, but here the whole
    // archive is refused.
    const char* bad[] = {
        "{ not json",
        "{\"entries\": [], \"count\": 0}",
        "[1, 2]",
        "{\"0xafe19a8a38e04703\": 1}",
        "{\"0xa281d6f1b14296ed\": [], \"0xafe19a8a38e04703\": \"1\"}",
    };
    for (const char* text : bad) {
        ScopedLogCapture capture;
        EXPECT_FALSE(ImportSlotArchiveText(&registry_, text, "saves/slots.json")) << text;
        size_t warnings = 0;
        for (const LogLine& line : capture.Lines())
            if (line.text.find("saves/slots.json") != std::string::npos) ++warnings;
        EXPECT_EQ(warnings, 1u) << text;
        // The entry with id 7 is still in slot 0, so an archive has to be found good before the
        // old content is released.
        EXPECT_EQ(CharacterSlotRegistry::UsedSlots(&registry_), 1) << text;
        EXPECT_EQ(registry_.slots[0].scriptId, 7u) << text;
    }
    // Emptied first, so that id 7 below can come only from the import.
    CharacterSlotRegistry::ReleaseAll(&registry_);
    EXPECT_TRUE(ImportSlotArchiveText(&registry_, good, "saves/slots.json"));
    EXPECT_EQ(registry_.slots[0].scriptId, 7u);
    EXPECT_EQ(registry_.slots[0].priority, 4);
}

// Characters store themselves from parallel jobs while the frame updates the registry and a
// save exports and imports it: every character stays stored, and no access races
// (ThreadSanitizer).
TEST_F(SlotRegistryListTest, StoresUpdatesAndRoundTripsMayRunAtOnce) {
    constexpr int32_t kCharacters = 8;
    // Placed characters: a store refreshes the slot each already has.
    struct Placed : Character {
        void* GetSpawnRecord() const override { return const_cast<int*>(&record); }
        int record = 0;
    };
    std::vector<std::unique_ptr<Character>> characters;
    for (int32_t i = 0; i < kCharacters; ++i) {
        characters.push_back(std::make_unique<Placed>());
        characters.back()->scriptId = 300 + i;
        characters.back()->transform.position = Vec4{float(i), 0.0f, 0.0f, 1.0f};
    }
    // An import replaces what the registry held, so the stores go on for one whole round
    // after the save's last import.
    std::atomic<bool> saved{false};
    // One thread takes the even characters and the other the odd ones, so the two never store the
    // same character.
    auto store = [&](int32_t first) {
        for (int32_t round = 0, last = 0; !last; ++round) {
            // The flag is read before the round's stores. Once it is seen set, the round that
            // follows lies wholly after the last import and stores each character once more. Read
            // after the stores, it could end the loop on a round that an import had just wiped
            // out.
            last = round >= 200 && saved.load();
            for (int32_t i = first; i < kCharacters; i += 2)
                CharacterSlotRegistry::AddCharacter(&registry_, characters[i].get());
        }
    };
    std::thread even(store, 0);
    std::thread odd(store, 1);
    std::thread frame([&] {
        for (int32_t round = 0; round < 200; ++round) CharacterSlotRegistry::Update(&registry_);
    });
    // A script asks for a stored character back meanwhile (it is live or its definition is
    // not loaded: nothing is spawned, but the slots are read and written).
    std::thread script([&] {
        EntityHandle out;
        for (int32_t round = 0; round < 200; ++round)
            CharacterSlotRegistry::RestoreById(&registry_, &out, 300 + round % kCharacters);
    });
    // Hands the registry its own export back. A store that falls between the two calls is lost
    // with the import.
    std::thread save([&] {
        for (int32_t round = 0; round < 20; ++round) {
            auto list = NewList();
            CharacterSlotRegistry::Export(&registry_, list.get(), false);
            CharacterSlotRegistry::Import(&registry_, list.get());
        }
        // Set only after the last import, because it is what allows the store threads to stop.
        saved = true;
    });
    // All threads have ended before the slots are read below, which happens directly and without a
    // lock.
    for (std::thread* t : {&even, &odd, &frame, &script, &save}) t->join();
    // An import leaves its slots without their entities, so a later store may take a second
    // slot: each character is stored at least once.
    for (int32_t i = 0; i < kCharacters; ++i) {
        bool stored = false;
        for (int32_t k = 0; k < CharacterSlotRegistry::kSlotCount; ++k)
            stored = stored || registry_.slots[k].scriptId == static_cast<uint64_t>(300 + i);
        EXPECT_TRUE(stored) << i;
    }
}

TEST(SlotSortTest, SortsAnyRunByItsOrder) {
    // The seed is fixed, so a failure can be repeated.
    std::mt19937 random(7);
    // Covers the empty run, a single element, and lengths up to 200, well past the registry's 32
    // slots.
    for (uint32_t count : {0u, 1u, 2u, 7u, 8u, 32u, 200u}) {
        std::vector<CharacterSlot> slots(count);
        std::vector<CharacterSlot*> pointers;
        for (CharacterSlot& slot : slots) {
            // With only four priorities the longer runs are full of equal elements.
            slot.priority = static_cast<uint8_t>(random() % 4);
            // The vector of slots got its full size at the start, so these addresses stay valid.
            // Only the pointers are sorted; the slots stay where they are.
            pointers.push_back(&slot);
        }
        CharacterSlotRegistry::SortSlotPointers(
            pointers.data(), count,
            [](const CharacterSlot* a, const CharacterSlot* b, const void*) {
                return a->priority > b->priority;
            },
            nullptr);
        // Equal neighbours pass, so nothing is asked about the order of ties. Counts 0 and 1 have
        // no pair to compare and only have to return.
        for (uint32_t i = 1; i < count; ++i)
            EXPECT_GE(pointers[i - 1]->priority, pointers[i]->priority) << count;
    }
}

}  // namespace
