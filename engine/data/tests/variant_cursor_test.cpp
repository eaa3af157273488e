#include "engine/data/variant_cursor.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/core/name_hash.h"
#include "engine/data/variant_writer.h"

namespace {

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
    explicit LoadedTree(const std::string& text) {
        StartupDataService::Construct(&service_);
        StartupDataService::SetKeyHash(&service_, &Fnv);
        StartupDataLoadParams params = {nullptr, "t.json", text.data(), text.size(), 256, 16, {}, false};
        data_ = StartupDataService::Load(&service_, params);
    }
    ~LoadedTree() { StartupDataService::Release(data_); }
    // The cursor on the root's member of that name.
    VariantCursor Member(const char* name) const {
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
    EXPECT_EQ(*GetInt64Into(&out, saved, Key("count"), 0), 12);
}

TEST(VariantCursor, APositionOutsideItsNodeIsNoneAndIsReadOnce) {
    LoadedTree tree(R"({"a": {"v": 1}, "b": 2})");
    const VariantCursor inside = tree.Member("a");
    for (int32_t index : {-1, 2, 3}) {
        VariantCursor cursor = VariantCursor::At(inside.node, index);
        EXPECT_FALSE(VariantCursor::IsValid(cursor));
        EXPECT_EQ(VariantCursor::Current(&cursor).tag, kVariantNone) << index;
        EXPECT_EQ(VariantCursor::GetInt64Or(cursor, Key("v"), 9), 9);
    }
    VariantCursor cursor = inside;
    EXPECT_EQ(VariantCursor::Current(&cursor).tag, kVariantObject);
    EXPECT_EQ(cursor.cached, 1);
    VariantCursor number = tree.Member("b");
    EXPECT_EQ(VariantCursor::Current(&number).tag, kVariantInt);
}

TEST(VariantWriter, WhatIsWrittenReadsBackThroughACursor) {
    VariantWriter writer;
    VariantWriter::BeginObject(&writer, 2);
    VariantWriter::WriteKey(&writer, 0x20);
    VariantWriter::WriteValue(&writer, -7);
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
    const struct {
        const char* what;
        Step misuse;
    } cases[] = {
        {"member without a key", [](VariantWriter* w) { VariantWriter::WriteValue(w, 1); }},
        {"key twice",
         [](VariantWriter* w) {
             VariantWriter::WriteKey(w, 5);
             VariantWriter::WriteValue(w, 1);
             VariantWriter::WriteKey(w, 5);
             VariantWriter::WriteValue(w, 2);
         }},
        {"too many members",
         [](VariantWriter* w) {
             for (uint64_t k = 1; k <= 3; ++k) {
                 VariantWriter::WriteKey(w, k);
                 VariantWriter::WriteValue(w, 1);
             }
         }},
        {"ended too soon", [](VariantWriter* w) { VariantWriter::EndObject(w); }},
        {"wrong end", [](VariantWriter* w) { VariantWriter::EndArray(w); }},
    };
    for (const auto& c : cases) {
        VariantWriter writer;
        VariantWriter::WriteValue(&writer, 42);
        VariantWriter::BeginObject(&writer, 2);
        c.misuse(&writer);
        VariantWriter::WriteValue(&writer, 43);  // ignored after the misuse
        EXPECT_NE(writer.error, nullptr) << c.what;
        EXPECT_FALSE(VariantWriter::IsComplete(&writer)) << c.what;
        ASSERT_EQ(writer.root.Count(), 2u) << c.what;
        EXPECT_EQ(writer.root.At(0)->intValue, 42) << c.what;
    }
    VariantWriter writer;
    VariantWriter::WriteKey(&writer, 1);  // a key with no object open
    EXPECT_NE(writer.error, nullptr);
}

}  // namespace
