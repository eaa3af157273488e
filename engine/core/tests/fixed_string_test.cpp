/*
 * Checks that fixed-capacity strings cut their text to fit, keep a closing zero and report the
 * matching length. The same expectations run over each size from 8 to 1024, while the edge cases
 * use the 8-byte string, which holds seven characters. Formatting replaces the text and appending
 * continues from the counted length. The last tests cover building in storage the caller supplies
 * and deleting a heap object through the base type.
 */
#include "engine/core/fixed_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/memory/memory.h"

namespace {

// Appends through the va_list entry point, as a caller with its own variadic front would.
FixedString& AppendV(FixedString& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
FixedString& AppendV(FixedString& s, const char* format, ...) {
    va_list args;
    va_start(args, format);
    s.AppendFormatV(format, args);
    va_end(args);
    return s;
}

// Runs the same checks on any size; for FixedString8 the input is 13 characters and 7 are kept.
template <typename S>
void ExpectFormatCutsAtCapacity() {
    const std::string longText(S().Capacity() + 5, 'x');
    S s("%s", longText.c_str());
    // The characters take up all the bytes the derived type adds to the base, so the capacity
    // follows from the two sizes and includes the closing zero.
    EXPECT_EQ(s.Capacity(), sizeof(S) - sizeof(FixedString));
    EXPECT_EQ(s.Length(), s.Capacity() - 1);
    EXPECT_EQ(std::string(s.Text()), longText.substr(0, s.Capacity() - 1));

    // Formatting again starts over, so a short text after a full one must leave none of the old
    // length behind.
    s.Format("%d", 42);
    EXPECT_STREQ(s.Text(), "42");
    EXPECT_EQ(s.Length(), 2u);
}

TEST(FixedStringTest, EveryCapacityCutsAtCapacityMinusOne) {
    ExpectFormatCutsAtCapacity<FixedString8>();
    ExpectFormatCutsAtCapacity<FixedString16>();
    ExpectFormatCutsAtCapacity<FixedString32>();
    ExpectFormatCutsAtCapacity<FixedString64>();
    ExpectFormatCutsAtCapacity<FixedString128>();
    ExpectFormatCutsAtCapacity<FixedString256>();
    ExpectFormatCutsAtCapacity<FixedString512>();
    ExpectFormatCutsAtCapacity<FixedString1024>();
}

TEST(FixedStringTest, EightByteStringKeepsSevenOfTwelve) {
    FixedString8 s("%s", "abcdefghijkl");
    EXPECT_STREQ(s.Text(), "abcdefg");
    EXPECT_EQ(s.Length(), 7u);
    // Index 7 is the last byte of the buffer, so the closing zero sits inside the capacity.
    EXPECT_EQ(s.Text()[7], 0);
}

TEST(FixedStringTest, EmptyConstructionAndEmptyOutput) {
    FixedString16 s;
    EXPECT_EQ(s.Capacity(), 16u);
    EXPECT_EQ(s.Length(), 0u);
    EXPECT_STREQ(s.Text(), "");

    s.Format("%s", "abc");
    // Appending empty output must leave text and length alone, whereas formatting empty output
    // below clears both.
    s.AppendFormat("%s", "");
    AppendV(s, "%s", "");
    EXPECT_STREQ(s.Text(), "abc");
    EXPECT_EQ(s.Length(), 3u);
    s.Format("%s", "");
    EXPECT_STREQ(s.Text(), "");
    EXPECT_EQ(s.Length(), 0u);
}

TEST(FixedStringTest, AppendCharStopsAtCapacityMinusOne) {
    FixedString8 s("%s", "abcde");
    // Five characters plus these two make seven, the most that fit; the next one is dropped
    // without changing the text.
    s.AppendChar('f').AppendChar('g');
    EXPECT_STREQ(s.Text(), "abcdefg");
    s.AppendChar('h');
    EXPECT_STREQ(s.Text(), "abcdefg");
    EXPECT_EQ(s.Length(), 7u);
}

// Both append paths must give the same text for the same input.
struct AppendCase {
    // The starting texts are at most seven characters, so they are never cut themselves and only
    // the append is tested.
    const char* start;
    const char* appended;
    const char* expected;
};

TEST(FixedStringTest, AppendsAreBoundedByTheFreeRoom) {
    // From a start of three characters, five bytes are free. Four new characters and the zero fit
    // exactly, so a fifth is lost.
    const AppendCase cases[] = {
        {"abc", "de", "abcde"},       // fits with room to spare
        {"abc", "defg", "abcdefg"},   // one short of the free room: kept whole
        {"abc", "defgh", "abcdefg"},  // exactly the free room: the last character gives way to the zero
        {"abc", "defghijk", "abcdefg"}, {"abcdefg", "z", "abcdefg"},  // full: unchanged
        {"", "abcdefghij", "abcdefg"},
    };
    // Each case uses two separate strings, so one path's result can't affect the other's.
    for (const AppendCase& c : cases) {
        FixedString8 viaFormat("%s", c.start);
        viaFormat.AppendFormat("%s", c.appended);
        FixedString8 viaList("%s", c.start);
        AppendV(viaList, "%s", c.appended);
        for (FixedString8* s : {&viaFormat, &viaList}) {
            EXPECT_STREQ(s->Text(), c.expected) << c.start << " + " << c.appended;
            EXPECT_EQ(s->Length(), std::strlen(c.expected)) << c.start << " + " << c.appended;
            EXPECT_EQ(s->Text()[7], 0);
        }
    }
}

TEST(FixedStringTest, AZeroInsideTheOutputEndsTheText) {
    // The %c with 0 writes a zero byte between b and d; the length stops there at 2 instead of
    // counting all five bytes of output.
    FixedString32 s("ab%cde", 0);
    EXPECT_EQ(s.Length(), 2u);
    EXPECT_STREQ(s.Text(), "ab");

    // The append starts at the counted end, so x lands on index 2 and the text becomes abx; the y
    // behind the new zero is not counted. The next append likewise adds only z.
    s.AppendFormat("x%cy", 0);
    EXPECT_EQ(s.Length(), 3u);
    AppendV(s, "z%cw", 0);
    EXPECT_EQ(s.Length(), 4u);
    EXPECT_STREQ(s.Text(), "abxz");
    // Later appends continue behind the counted text.
    s.AppendChar('!');
    EXPECT_STREQ(s.Text(), "abxz!");
}

TEST(FixedStringTest, ConstructFormattedBuildsInGivenStorage) {
    alignas(FixedString64) unsigned char storage[sizeof(FixedString64)];
    // Filled with nonzero bytes so that a missing closing zero could not go unnoticed.
    std::memset(storage, 0x7f, sizeof storage);
    const std::string hundred(100, 'q');
    FixedString64* s = FixedString64::ConstructFormatted(storage, "%s", hundred.c_str());
    EXPECT_EQ(static_cast<void*>(s), static_cast<void*>(storage));
    EXPECT_EQ(s->Capacity(), 64u);
    EXPECT_EQ(s->Length(), 63u);
    EXPECT_EQ(std::string(s->Text()), hundred.substr(0, 63));
    // The object lives in the local array, so only its destructor is run and no memory is freed.
    s->~FixedString64();
}

// Counts what passes through the heap so a delete through the base can be checked.
class CountingAllocator final : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        inUse += size;
        // Memory from the aligned operator new must go back through the aligned delete, as Free
        // does with the same alignment.
        return ::operator new(size, std::align_val_t(alignment));
    }
    void Free(void* block, size_t size, size_t alignment) override {
        // Kept because a balanced byte count alone does not show what size the delete passed.
        lastFreedSize = size;
        inUse -= size;
        ::operator delete(block, std::align_val_t(alignment));
    }
    size_t BytesInUse() const override { return inUse; }
    size_t inUse = 0;
    size_t lastFreedSize = 0;
};

TEST(FixedStringTest, DeleteThroughTheBaseFreesTheWholeObject) {
    CountingAllocator heap;
    const int32_t id = 100;
    // The address of id is the key, so the registry and the scope must be given the same pointer.
    HeapRegistry::Register(&id, &heap);
    HeapScope::Push(&id);
    FixedString* s = new FixedString256("%s", "made on the heap");
    EXPECT_EQ(heap.BytesInUse(), sizeof(FixedString256));
    // The static type is the base, yet Free must receive the size of the whole FixedString256.
    delete s;
    HeapScope::Pop();
    // Takes the allocator out of the registry before this local object is destroyed.
    HeapRegistry::Register(&id, nullptr);
    EXPECT_EQ(heap.lastFreedSize, sizeof(FixedString256));
    EXPECT_EQ(heap.BytesInUse(), 0u);
}

}  // namespace
