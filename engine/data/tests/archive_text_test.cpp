/*
 * Checks the archive text format in both directions: a tree built with VariantWriter is written as
 * text, read into a second writer and examined through cursors. A second test feeds the reader
 * malformed texts and expects a refusal with a reason.
 */
#include "engine/data/archive_text.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/data/variant_cursor.h"

namespace {

TEST(ArchiveTextTest, EveryKindReadsBackWithItsKindAndValue) {
    VariantWriter writer;
    // The 5 matches the five keys written below, as the array's 2 matches its two elements.
    VariantWriter::BeginObject(&writer, 5);
    VariantWriter::WriteKey(&writer, 0xa281d6f1b14296ed);
    VariantWriter::BeginArray(&writer, 2, 0);
    VariantWriter::WriteValue(&writer, -1);
    // The top bit is set, so this passes as a negative number; the check below wants the same 64
    // bits back, which a trip through a double would lose.
    VariantWriter::WriteValue(&writer, static_cast<int64_t>(0xf000000000000001));
    VariantWriter::EndArray(&writer);
    VariantWriter::WriteKey(&writer, 1);
    VariantWriter::WriteFloat(&writer, 2.0f);  // a whole float stays a float
    VariantWriter::WriteKey(&writer, 2);
    // Compared for exact equality after reading, so the text must carry enough digits to restore
    // the same float.
    VariantWriter::WriteFloat(&writer, 0.1f);
    VariantWriter::WriteKey(&writer, 3);
    VariantWriter::WriteBool(&writer, 1);
    VariantWriter::WriteKey(&writer, 4);
    // The inner quotes have to be escaped in the text, or reading would end the string early.
    VariantWriter::WriteText(&writer, "a \"quoted\" name", -1);
    VariantWriter::EndObject(&writer);
    const std::string text = WriteArchiveText(&writer);
    EXPECT_NE(text.find("\"0xa281d6f1b14296ed\""), std::string::npos) << text;

    VariantWriter back;
    std::string why;
    ASSERT_TRUE(ReadArchiveText(text.data(), text.size(), &back, &why)) << why;
    const VariantCursor root = VariantCursor::At(&back.root, 0);
    VariantCursor array = VariantCursor::FindChild(root, 0xa281d6f1b14296ed);
    VariantCursor second = VariantCursor::ElementAt(array, 1);
    EXPECT_EQ(VariantCursor::Current(&second).value, 0xf000000000000001u);
    EXPECT_EQ(VariantCursor::GetFloatOr(root, 1, -1.0f), 2.0f);
    EXPECT_EQ(VariantCursor::GetInt64Or(root, 1, -7), -7) << "not read as an integer";
    EXPECT_EQ(VariantCursor::GetFloatOr(root, 2, -1.0f), 0.1f);
    EXPECT_TRUE(VariantCursor::GetBoolOr(root, 3, false));
    VariantCursor name = VariantCursor::FindChild(root, 4);
    // For a text, the cursor's value is the address of its characters, hence the cast.
    EXPECT_STREQ(reinterpret_cast<const char*>(VariantCursor::Current(&name).value), "a \"quoted\" name");
}

TEST(ArchiveTextTest, TextThatIsNoArchiveIsRefusedWithAReason) {
    const char* bad[] = {"{\"0x01\": 1}", "{\"count\": 1}", "{\"0x000000000000000g\": 1}", "[null]", "{", ""};
    for (const char* text : bad) {
        // A fresh reason for each text, so one left by an earlier refusal cannot satisfy the
        // check.
        VariantWriter into;
        std::string why;
        EXPECT_FALSE(ReadArchiveText(text, std::char_traits<char>::length(text), &into, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

}  // namespace
