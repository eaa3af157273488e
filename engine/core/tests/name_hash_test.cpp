#include "engine/core/name_hash.h"

#include <gtest/gtest.h>

namespace {

struct HashCase {
    const char* bytes;
    size_t length;
    NameHash expected;
};

// Expected values worked out from the algorithm: basis, then per byte xor (signed byte
// widened to 64 bits) and multiply by the prime.
TEST(HashName64Test, KnownVectors) {
    const HashCase cases[] = {
        {"a", 1, 0xaf63dc4c8601ec8cull},
        {"foobar", 6, 0x85944171f73967e8ull},
        {"\0", 1, 0xaf63bd4c8601b7dfull},  // a zero byte is hashed like any other
        {"\x80", 1, 0x509c0cb379fdec5full},
        {"\xff", 1, 0x509c41b379fe466eull},
        {"a\xe9"
         "b",
         3, 0x19fa6ce6fbae49e7ull},
    };
    for (const HashCase& c : cases) {
        EXPECT_EQ(HashName64(c.bytes, c.length), c.expected) << "length " << c.length;
    }
}

TEST(HashName64Test, HighBytesDifferFromUnsignedWidening) {
    // Textbook FNV-1a of the single byte 0x80; the sign-extended operand must give another value.
    EXPECT_NE(HashName64("\x80", 1), 0xaf643d4c8602915full);
}

TEST(HashName64Test, EmptyAndNullInputs) {
    EXPECT_EQ(HashName64("abc", 0), 0u);
    EXPECT_EQ(HashName64(nullptr, 0), 0u);
    EXPECT_EQ(HashName64(std::string_view{}), 0u);
    // A null text with a length is never read.
    EXPECT_EQ(HashName64(nullptr, 16), kNameHashOffsetBasis);
}

TEST(HashName64Test, ReadsExactlyLengthBytes) {
    const char unterminated[4] = {'f', 'o', 'o', 'x'};
    EXPECT_EQ(HashName64(unterminated, 3), HashName64("foo"));
    EXPECT_NE(HashName64(unterminated, 4), HashName64("foo"));
}

TEST(HashName64Test, UsableAtCompileTime) {
    static_assert(HashName64("foobar") == 0x85944171f73967e8ull);
    constexpr NameHash key = HashName64("a");
    static_assert(key == 0xaf63dc4c8601ec8cull);
}

TEST(HashName32Test, KnownVectorsAndEdges) {
    EXPECT_EQ(HashName32("a"), 0xe40c292cu);
    EXPECT_EQ(HashName32("foobar"), 0xbf9cf968u);
    // Bytes are taken unsigned, as in textbook FNV-1a.
    EXPECT_EQ(HashName32("\x80", 1), 0x850b939fu);
    EXPECT_EQ(HashName32(""), kNameHash32OffsetBasis);
    EXPECT_EQ(HashName32(nullptr, 8), kNameHash32OffsetBasis);
    static_assert(HashName32("foobar") == 0xbf9cf968u);
    static_assert(NameHash32::FromString("foobar") == 0xbf9cf968u);
}

}  // namespace
