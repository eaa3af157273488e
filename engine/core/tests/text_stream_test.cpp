// Text streams: a buffer stream never passes its capacity, and a file-backed stream's
// formatted write sends only the characters it formatted.

#include "engine/core/text_stream.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "engine/data/file_storage.h"

namespace {

TEST(TextStream, KeepsOneByteForItsTerminatorAndSaysWhenItCut) {
    char buffer[16];
    std::memset(buffer, 'x', sizeof(buffer));
    // The stream is told of 8 of the 16 bytes, so the rest keep their 'x' and show any write past
    // the capacity.
    TextStream stream("test", buffer, 8);
    EXPECT_TRUE(stream.Write("abc"));
    EXPECT_TRUE(stream.Printf("%d", 12));
    EXPECT_FALSE(stream.Cut());
    // "abc12" fills five of seven usable characters, so only "lo" fits and the call reports the
    // cut.
    EXPECT_FALSE(stream.Printf("%s", "longer"));
    stream.Terminate();
    EXPECT_STREQ(buffer, "abc12lo");
    EXPECT_TRUE(stream.Cut());
    // At seven characters the stream is full, and even one more is refused without moving the
    // length.
    EXPECT_FALSE(stream.Write("z"));
    EXPECT_EQ(stream.Length(), 7u);
    EXPECT_EQ(buffer[8], 'x');
}

TEST(TextStream, QuotesTextAsAJsonString) {
    char buffer[64];
    TextStream stream("test", buffer, sizeof(buffer));
    EXPECT_TRUE(stream.WriteQuoted("a\"b\\c\nd e"));
    stream.Terminate();
    EXPECT_STREQ(buffer, "\"a\\\"b\\\\c\\u000ad e\"");
    TextStream small("small", buffer, 4);
    // Capacity 4 holds three characters: the opening quote, a and b. The c and the closing quote
    // are cut.
    EXPECT_FALSE(small.WriteQuoted("abc"));
}

TEST(TextStream, CutsRawAndFormattedTextAtItsCapacityAndTouchesNothingPastIt) {
    struct Case {
        size_t capacity;
        bool formatted;
        const char* text;
        const char* kept;
    };
    // Eight characters in a capacity of 8 are the shortest text that must be cut, seven the
    // longest that fits. A capacity of 1 has room for the terminator alone.
    const Case cases[] = {{8, false, "0123456789", "0123456"},
                          {8, true, "12345678", "1234567"},
                          {8, true, "1234567", "1234567"},
                          {1, false, "x", ""}};
    for (const Case& c : cases) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof(buffer));
        TextStream stream("test", buffer, c.capacity);
        const bool whole = c.formatted ? stream.Printf("%s", c.text) : stream.Write(c.text);
        stream.Terminate();
        // A text is whole only when it is shorter than the capacity, as the terminator needs the
        // last byte.
        EXPECT_EQ(whole, std::strlen(c.text) < c.capacity) << c.text;
        EXPECT_STREQ(buffer, c.kept) << c.text;
        EXPECT_EQ(buffer[c.capacity], 'x') << c.text;
    }
    char untouched = 'x';
    // With capacity 0 even the terminator has no room, so neither the constructor nor Terminate
    // may touch the buffer.
    TextStream none("none", &untouched, 0);
    none.Terminate();
    EXPECT_EQ(untouched, 'x');
}

TEST(FileTextStream, ALineOverItsBufferWritesTheFormattedCharactersOnly) {
    // mkdtemp replaces the X characters in place, so the pattern must be a writable array, and it
    // then holds the directory's path.
    char pattern[] = "/tmp/text-stream-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    FileStorage files;
    ASSERT_TRUE(FileSucceeded(files.SetUp(pattern)));
    FileHandle file;
    ASSERT_TRUE(FileSucceeded(files.Open(&file, "line.txt", kFileOpenWrite)));
    FileTextStream stream(&files, &file);
    // 3000 characters are cut to the 2047 the line buffer holds beside its terminator. The one "z"
    // after them brings the file to 2048 bytes, which equals kLineCapacity; a stray terminator in
    // the file would make it longer.
    const std::string longText(3000, 'y');
    EXPECT_TRUE(stream.Printf("%s", longText.c_str()));
    EXPECT_TRUE(stream.Printf("%s", "z"));
    files.Close(&file);
    EXPECT_FALSE(stream.Failed());
    EXPECT_EQ(std::filesystem::file_size(std::string(pattern) + "/line.txt"), FileTextStream::kLineCapacity);
    // A handle that was never opened makes the write fail, which both the result and Failed must
    // show.
    const FileHandle closed;
    FileTextStream broken(&files, &closed);
    EXPECT_FALSE(broken.Printf("%d", 1));
    EXPECT_TRUE(broken.Failed());
    std::filesystem::remove_all(pattern);
}

}  // namespace
