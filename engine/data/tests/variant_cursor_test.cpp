/*
 * Exercises VariantCursor on trees loaded from JSON text and on trees built by VariantWriter.
 * LoadedTree owns the loaded document and hands out cursors on the root's members; the tests read
 * through those cursors and check values, tags and fallbacks. The writer tests go the other way,
 * building a tree call by call and then reading it back or inspecting the error left by a wrong
 * call.
 */
#include "engine/data/variant_cursor.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/variant_writer.h"

namespace {

// Hashes member names while loading. Key must give the same hash for the same name, or the lookups
// in these tests would miss.
uint64_t Fnv(const char* text, size_t length) {
    return HashName64(text, length);
}

uint64_t Key(const char* name) {
    return HashName64(name, std::char_traits<char>::length(name));
}

// A loaded document: its root object seen as element 0 of a one-element list is what a saved
// value looks like, so the tests read members through a cursor on the root's members.
class LoadedTree {
public:
    // The key hash is set before Load, since the loaded members are later found by the hashes from
    // Key.
    explicit LoadedTree(const std::string& text) {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &Fnv);
        StartupDataLoadParams params = {nullptr, "t.json", text.data(), text.size(), 256, 16, {}, false};
        data_ = StartupDataService::Load(&service_, params);
    }
    // Cursors point into the loaded tree, so the LoadedTree must outlive those taken from it.
    ~LoadedTree() { StartupDataService::Release(data_); }
    // The cursor on the root's member of that name.
    VariantCursor Member(const char* name) const {
        // At does no checking: a name the root lacks still yields a cursor, and reading it gives
        // kVariantNone.
        return VariantCursor::At(&data_->root, data_->root.IndexOf(Key(name)));
    }

private:
    StartupDataService service_;
    StartupData* data_ = nullptr;
};

TEST(VariantCursor, IntegerMembersAnswerAndEveryOtherCaseGivesTheDefault) {
    LoadedTree tree(R"({"saved": {"count": 12, "scale": 2.0, "flag": true, "text": "x", "list": [1]},
                        "plain": 5})");
    const VariantCursor saved = tree.Member("saved");
    EXPECT_EQ(VariantCursor::GetInt64Or(saved, Key("count"), -1), 12);
    // The default is -1, a value stored nowhere in the text, so a row passes only if the getter
    // really fell back.
    const struct {
        const char* member;
        VariantCursor cursor;
    } fallbacks[] = {
        {"scale", saved},  // a float is not converted
        {"flag", saved},
        {"text", saved},
        {"list", saved},
        {"missing", saved},
        {"count", tree.Member("plain")},  // the element is no object
        {"count", VariantCursor::At(nullptr, 0)},
    };
    for (const auto& c : fallbacks)
        EXPECT_EQ(VariantCursor::GetInt64Or(c.cursor, Key(c.member), -1), -1) << c.member;
    int64_t out = 0;
    // GetInt64Into returns the pointer it was given, so the call can be dereferenced on the spot.
    EXPECT_EQ(*GetInt64Into(&out, saved, Key("count"), 0), 12);
}

TEST(VariantCursor, APositionOutsideItsNodeIsNoneAndIsReadOnce) {
    LoadedTree tree(R"({"a": {"v": 1}, "b": 2})");
    const VariantCursor inside = tree.Member("a");
    // The root has two members, at 0 and 1. So -1 lies before them, 2 is the first position past
    // the end and 3 lies beyond that.
    for (int32_t index : {-1, 2, 3}) {
        VariantCursor cursor = VariantCursor::At(inside.node, index);
        EXPECT_FALSE(VariantCursor::IsValid(cursor));
        EXPECT_EQ(VariantCursor::Current(&cursor).tag, kVariantNone) << index;
        EXPECT_EQ(VariantCursor::GetInt64Or(cursor, Key("v"), 9), 9);
    }
    VariantCursor cursor = inside;
    EXPECT_EQ(VariantCursor::Current(&cursor).tag, kVariantObject);
    // Current sets this flag when it reads the element; later calls answer from the cursor itself.
    EXPECT_EQ(cursor.cached, 1);
    VariantCursor number = tree.Member("b");
    EXPECT_EQ(VariantCursor::Current(&number).tag, kVariantInt);
}

TEST(VariantCursor, EachElementGivesItsValueWordAndNoneGivesZero) {
    LoadedTree tree(R"({"f": 1.5, "no": false, "yes": true, "nothing": null, "list": [7]})");
    struct Case {
        const char* member;
        uint8_t tag;
        uint64_t value;
    };
    // A float's value word holds its 32-bit pattern, not a converted number. A null member and a
    // missing one both give kVariantNone and 0, so the cursor cannot tell them apart.
    const Case cases[] = {{"f", kVariantFloat, std::bit_cast<uint32_t>(1.5f)},
                          {"no", kVariantBool, 0},
                          {"yes", kVariantBool, 1},
                          {"nothing", kVariantNone, 0},
                          {"missing", kVariantNone, 0}};
    for (const Case& c : cases) {
        VariantCursor cursor = tree.Member(c.member);
        const VariantElement& element = VariantCursor::Current(&cursor);
        EXPECT_EQ(element.tag, c.tag) << c.member;
        EXPECT_EQ(element.value, c.value) << c.member;
    }
    // An array's items are no members: no key finds one.
    EXPECT_EQ(VariantCursor::GetInt64Or(tree.Member("list"), 0, -1), -1);
}

// Also shows that a value written outside a container becomes an item of the writer's root, which
// is why the object is read at index 0.
TEST(VariantWriter, WhatIsWrittenReadsBackThroughACursor) {
    VariantWriter writer;
    VariantWriter::BeginObject(&writer, 2);
    VariantWriter::WriteKey(&writer, 0x20);
    VariantWriter::WriteValue(&writer, -7);
    // The smaller key is written second, so finding both members shows that lookup does not depend
    // on keys being written in ascending order.
    VariantWriter::WriteKey(&writer, 0x10);
    VariantWriter::BeginArray(&writer, 2, 0);
    VariantWriter::WriteValue(&writer, 3);
    VariantWriter::WriteValue(&writer, 4);
    VariantWriter::EndArray(&writer);
    VariantWriter::EndObject(&writer);
    ASSERT_TRUE(VariantWriter::IsComplete(&writer)) << writer.error;

    const VariantCursor object = VariantCursor::At(&writer.root, 0);
    EXPECT_EQ(VariantCursor::GetInt64Or(object, 0x20, 0), -7);
    VariantCursor list = VariantCursor::FindChild(object, 0x10);
    ASSERT_EQ(VariantCursor::Current(&list).tag, kVariantArray);
    const PropertyTree* items = VariantCursor::Current(&list).children;
    ASSERT_EQ(items->Count(), 2u);
    EXPECT_EQ(items->At(1)->intValue, 4);
}

TEST(VariantWriter, AMisuseEndsTheWritingAndKeepsWhatCameBefore) {
    using Step = void (*)(VariantWriter*);
    // Each misuse starts inside an open object that was announced with two members and has none
    // yet.
    const struct {
        const char* error;
        Step misuse;
    } cases[] = {
        {"an object member without a key", [](VariantWriter* w) { VariantWriter::WriteValue(w, 1); }},
        {"a key written twice in one object",
         [](VariantWriter* w) {
             VariantWriter::WriteKey(w, 5);
             VariantWriter::WriteValue(w, 1);
             VariantWriter::WriteKey(w, 5);
             VariantWriter::WriteValue(w, 2);
         }},
        {"more values than the container was opened with",
         [](VariantWriter* w) {
             // The first two members fill the object, and the third is the one too many.
             for (uint64_t k = 1; k <= 3; ++k) {
                 VariantWriter::WriteKey(w, k);
                 VariantWriter::WriteValue(w, 1);
             }
         }},
        {"a key without its value",
         [](VariantWriter* w) {
             // The object is filled first, so that ending it fails for the key left pending and
             // not for a short count.
             for (uint64_t k = 1; k <= 2; ++k) {
                 VariantWriter::WriteKey(w, k);
                 VariantWriter::WriteValue(w, 1);
             }
             VariantWriter::WriteKey(w, 3);
             VariantWriter::EndObject(w);
         }},
        {"two keys for one member",
         [](VariantWriter* w) {
             VariantWriter::WriteKey(w, 1);
             VariantWriter::WriteKey(w, 2);
         }},
        {"fewer values than the container was opened with",
         [](VariantWriter* w) { VariantWriter::EndObject(w); }},
        {"an array ended that was not open", [](VariantWriter* w) { VariantWriter::EndArray(w); }},
    };
    for (const auto& c : cases) {
        VariantWriter writer;
        // This value and the object opened next are the two root items that must still be there
        // after the misuse.
        VariantWriter::WriteValue(&writer, 42);
        VariantWriter::BeginObject(&writer, 2);
        c.misuse(&writer);
        ASSERT_NE(writer.error, nullptr) << c.error;
        EXPECT_STREQ(writer.error, c.error);
        // Nothing written after a misuse lands in the document.
        VariantWriter::WriteValue(&writer, 43);
        // Even a well-formed begin and end must leave the first error in place and add nothing to
        // the root.
        VariantWriter::BeginArray(&writer, 0, 0);
        VariantWriter::EndArray(&writer);
        EXPECT_STREQ(writer.error, c.error);
        EXPECT_FALSE(VariantWriter::IsComplete(&writer)) << c.error;
        ASSERT_EQ(writer.root.Count(), 2u) << c.error;
        EXPECT_TRUE(writer.root.IsList());
        EXPECT_EQ(writer.root.At(0)->intValue, 42) << c.error;
    }
    // Here no object is open at all, so the key itself is the misuse.
    VariantWriter writer;
    VariantWriter::WriteKey(&writer, 1);
    EXPECT_STREQ(writer.error, "a key outside an object");
}

}  // namespace
