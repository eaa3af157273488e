/*
 * Checks that a record written as a keyed document reads back unchanged, and what the reader does
 * with documents that are short, too long or of the wrong kind. One path fills a record,
 * serializes it and reads it into a fresh one; the other builds a document with a single member by
 * hand and reads it over a record with known contents. What survives of those contents shows which
 * fields the reader resets and which it leaves alone.
 */
#include "options/target_record_archive.h"

#include <gtest/gtest.h>

#include <cstring>

#include "options/target_eval_record.h"

namespace {

constexpr uint64_t kEntriesKey = 0xafabfa5cfed3d388;
constexpr uint64_t kBlockKey = 0x1244f287a7f59d55;
constexpr uint64_t kKindParamAKey = 0xb75ccb3d3e1854e7;

// Gives the saved fields values that differ from their defaults, so a field lost on the way shows
// up in the comparison. Init comes first so that fields not set here hold defined values too.
TargetEvalRecord Filled() {
    TargetEvalRecord r;
    TargetEvalRecord::Init(&r);
    r.rotation = Quat{0.1f, 0.2f, 0.3f, 0.9f};
    r.position = Vec4{1.0f, -2.0f, 3.5f, 1.0f};
    for (int32_t k = 0; k < TargetEvalRecord::kEntryCount; ++k) {
        r.entries[k].first = Vec4{float(k), 1.0f, 2.0f, 3.0f};
        r.entries[k].second = Vec4{-float(k), 4.0f, 5.0f, 6.0f};
    }
    r.nameText = "watch_1";
    r.valueKey = 0x1111;
    for (int32_t k = 0; k < 4; ++k) r.itemIds[k] = 0xa0 + k;
    r.kindId = 0xffffffffffff0001;
    r.extraValue = 0x2222;
    r.effectiveName = 0x3333;
    r.weightedValue = 0x4444;
    for (int32_t k = 0; k < 16; ++k) r.persistBlock.values[k] = -k * 1000;
    for (int32_t k = 0; k < 14; ++k) {
        r.persistBlock.pairs[k][0] = static_cast<uint16_t>(k);
        // These run from 0xfff0 to 0xfffd, beyond the signed 16-bit range and far from the first
        // values, so a swapped or sign-extended pair would be noticed.
        r.persistBlock.pairs[k][1] = static_cast<uint16_t>(0xfff0 + k);
    }
    r.hasExtraBlock = 1;
    r.kindParamA = 0xffffffff;  // -1 as the instance word
    r.kindParamB = 7;
    r.weight = 0.75f;
    r.attribute4 = 4.5f;
    r.attribute5 = 5.5f;
    r.attribute6 = -6.5f;
    r.team = 6;
    r.flagA = 1;
    r.stateStored = 1;
    r.itemCount = 4;
    // The count is stored as it stands, not fitted to the table: 0x85 is 133, more than the 32
    // entries.
    r.entryCount = 0x85;
    r.stateCode = 12;
    r.linkedKey = 0x5555;
    return r;
}

// The document of one record, written into a fresh writer.
struct Written {
    VariantWriter writer;
    explicit Written(const TargetEvalRecord& r) { SerializeRecordA(&r, &writer); }
    // The cursor is made from the address of the writer's root, so this object must stay alive and
    // in place while cursors are in use.
    VariantCursor Cursor() { return VariantCursor::At(&writer.root, 0); }
};

TEST(TargetRecordArchiveTest, EverySavedFieldReadsBackAndTheInstanceWordIsZeroExtended) {
    const TargetEvalRecord source = Filled();
    Written doc(source);
    ASSERT_TRUE(VariantWriter::IsComplete(&doc.writer));
    EXPECT_EQ(VariantCursor::Count(doc.Cursor()), 25);
    // The 32-bit word 0xffffffff goes into the document as 4294967295, not as -1. Cut back to 32
    // bits on reading, it is -1 again.
    EXPECT_EQ(VariantCursor::GetInt64Or(doc.Cursor(), kKindParamAKey, 0), 4294967295);

    TargetEvalRecord back;
    TargetEvalRecord::Init(&back);
    back.typeValue = 99;  // not saved: kept
    DeserializeRecordA(&back, doc.Cursor());
    // Comparing bytes demands that the floats come back bit for bit, not just nearly equal.
    EXPECT_EQ(std::memcmp(&back.rotation, &source.rotation, sizeof source.rotation), 0);
    EXPECT_EQ(back.position, source.position);
    EXPECT_EQ(std::memcmp(back.entries, source.entries, sizeof source.entries), 0);
    EXPECT_STREQ(back.nameText, "watch_1");
    EXPECT_EQ(std::memcmp(back.itemIds, source.itemIds, sizeof source.itemIds), 0);
    EXPECT_EQ(std::memcmp(&back.persistBlock, &source.persistBlock, sizeof source.persistBlock), 0);
    EXPECT_EQ(static_cast<int32_t>(back.kindParamA), -1);
    const uint64_t words[][2] = {{back.valueKey, source.valueKey},
                                 {back.kindId, source.kindId},
                                 {back.extraValue, source.extraValue},
                                 {back.effectiveName, source.effectiveName},
                                 {back.weightedValue, source.weightedValue},
                                 {back.linkedKey, source.linkedKey},
                                 {back.kindParamB, source.kindParamB},
                                 {back.hasExtraBlock, source.hasExtraBlock},
                                 {back.team, source.team},
                                 {back.flagA, source.flagA},
                                 {back.stateStored, source.stateStored},
                                 {back.itemCount, source.itemCount},
                                 {back.entryCount, source.entryCount},
                                 {back.stateCode, source.stateCode},
                                 {back.typeValue, 99}};
    for (size_t i = 0; i < std::size(words); ++i) EXPECT_EQ(words[i][0], words[i][1]) << "field " << i;
    const float floats[][2] = {{back.weight, source.weight},
                               {back.attribute4, source.attribute4},
                               {back.attribute5, source.attribute5},
                               {back.attribute6, source.attribute6}};
    for (const auto& f : floats) EXPECT_EQ(f[0], f[1]);
}

// A record document whose member under the key the test writes itself.
struct Crafted {
    VariantWriter writer;
    template <typename Body>
    Crafted(uint64_t key, Body&& body) {
        // The object is declared with one member and its key is already written, so the body must
        // write exactly one value.
        VariantWriter::BeginObject(&writer, 1);
        VariantWriter::WriteKey(&writer, key);
        body(&writer);
        VariantWriter::EndObject(&writer);
    }
    VariantCursor Cursor() { return VariantCursor::At(&writer.root, 0); }
};

// Writes count elements, each an array of four numbers 1000 + i, so a word found in the table
// tells which element it came from. The element at textAt is a text instead; -1 matches no index
// and leaves them all arrays.
void Arrays(VariantWriter* w, int32_t count, int32_t textAt) {
    VariantWriter::BeginArray(w, count, 0);
    for (int32_t i = 0; i < count; ++i) {
        if (i == textAt) {
            VariantWriter::WriteText(w, "not an entry", -1);
            continue;
        }
        VariantWriter::BeginArray(w, 4, 0);
        for (int32_t k = 0; k < 4; ++k) VariantWriter::WriteValue(w, 1000 + i);
        VariantWriter::EndArray(w);
    }
    VariantWriter::EndArray(w);
}

// An entry is declared as floats but travels as 64-bit words; memcpy reads the raw bits without
// breaking the aliasing rules.
int64_t FirstWord(const TargetEvalRecord& r, int32_t entry) {
    int64_t word = 0;
    std::memcpy(&word, &r.entries[entry], sizeof word);
    return word;
}

TEST(TargetRecordArchiveTest, TheEntryTableTakesAtMost32AndKeepsWhatNoElementReaches) {
    // An element's position decides its entry: with a text at position 1, entry 1 keeps its 7 and
    // element 2 still lands in entry 2. Of 40 elements, those from 32 on are dropped, so entry 31
    // holds 1031.
    const struct Case {
        const char* what;
        int32_t arrays;
        int32_t textAt;  // an element of another kind there, or -1
        int32_t entry;   // the entry looked at
        int64_t word;    // its first word after the read (7 is what it held)
    } cases[] = {
        {"40 arrays fill entry 31", 40, -1, 31, 1031},
        {"5 arrays leave entry 5", 5, -1, 5, 7},
        {"5 arrays fill entry 4", 5, -1, 4, 1004},
        {"a text element keeps its entry", 3, 1, 1, 7},
        {"and uses it up", 3, 1, 2, 1002},
    };
    for (const Case& k : cases) {
        Crafted doc(kEntriesKey, [&](VariantWriter* w) { Arrays(w, k.arrays, k.textAt); });
        TargetEvalRecord r;
        TargetEvalRecord::Init(&r);
        for (int32_t i = 0; i < TargetEvalRecord::kEntryCount; ++i) {
            // Neither zero nor one of the written numbers, so an untouched entry can be told from
            // a cleared or a filled one.
            const int64_t seven = 7;
            std::memcpy(static_cast<void*>(&r.entries[i]), &seven, sizeof seven);
        }
        DeserializeRecordA(&r, doc.Cursor());
        EXPECT_EQ(FirstWord(r, k.entry), k.word) << k.what;
    }
}

TEST(TargetRecordArchiveTest, TheBlockReadsOnlyWhole16ElementArraysWithEachPairReversed) {
    TargetEvalRecord source = Filled();
    VariantWriter whole;
    SerializeRecordABlock(&source, &whole);
    VariantCursor block = VariantCursor::At(&whole.root, 0);
    ASSERT_EQ(VariantCursor::Count(block), 16);
    // Pair 2 is (2, 0xfff2): the document holds the second value first.
    VariantCursor pair = VariantCursor::ElementAt(block, 3);
    VariantCursor first = VariantCursor::ElementAt(pair, 0);
    // Read as a signed 64-bit number the value is 65522, so the 16-bit half was widened without
    // its sign.
    EXPECT_EQ(static_cast<int64_t>(VariantCursor::Current(&first).value), 0xfff2);

    // One element short, and all zeros: had any of it been taken over, the nonzero block from
    // Filled would have changed.
    Crafted fifteen(kBlockKey, [](VariantWriter* w) {
        VariantWriter::BeginArray(w, 15, 0);
        for (int32_t i = 0; i < 15; ++i) VariantWriter::WriteValue(w, 0);
        VariantWriter::EndArray(w);
    });
    TargetEvalRecord kept = Filled();
    DeserializeRecordABlock(&kept, fifteen.Cursor());
    EXPECT_EQ(std::memcmp(&kept.persistBlock, &source.persistBlock, sizeof source.persistBlock), 0);
    EXPECT_EQ(kept.hasExtraBlock, 1);
}

TEST(TargetRecordArchiveTest, MissingMembersResetTheirFieldsAndAFileCannotCountMoreThanFourItems) {
    Crafted doc(0x9c93b770af53b297, [](VariantWriter* w) { VariantWriter::WriteValue(w, 9); });
    TargetEvalRecord r = Filled();
    // Starting from a filled record makes each reset visible: attribute4 was 4.5, flagA was 1 and
    // the position was (1, -2, 3.5).
    DeserializeRecordA(&r, doc.Cursor());
    // The 9 in the document is cut to 4, the number of ids the record holds, so code looping up to
    // itemCount stays inside itemIds.
    EXPECT_EQ(r.itemCount, 4);
    EXPECT_EQ(r.attribute4, 0.0f) << "no member 19";
    EXPECT_EQ(r.nameText, nullptr);
    EXPECT_EQ(r.flagA, 0);
    EXPECT_EQ(r.position, (Vec4{0.0f, 0.0f, 0.0f, 1.0f})) << "the default pair";
    EXPECT_EQ(r.itemIds[3], 0xa3u) << "no item array: the ids stay";
}

}  // namespace
