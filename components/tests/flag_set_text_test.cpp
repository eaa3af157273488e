/*
 * Checks the text made for a bit mask: registered names for the low bits, then numbers for the
 * rest. Names are registered per set in a shared registry, so a test that registers a set clears
 * it again at its end. Describe hands the caller a block from heap 18, which must go back through
 * Free, and the last test swaps in its own heap to watch that.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "components/flag_set_text.h"
#include "engine/memory/memory.h"

namespace {

// Copies the text before freeing it, so callers hold no block of their own.
std::string Text(uint64_t set, uint64_t mask) {
    char* text = FlagSetText::Describe(set, mask);
    EXPECT_NE(text, nullptr);
    std::string copy = text != nullptr ? text : "";
    FlagSetText::Free(text);
    return copy;
}

TEST(FlagSetText, NamesTheNamedBitsThenNumbersTheRest) {
    static const char* const names[] = {"stagger", "fall", "shove"};
    static const FlagSetText::Names set{3, names};
    FlagSetText::Register(FlagSetText::kWideSet, &set);
    // 0x5 is bits 0 and 2, so the first and third names appear and the second is left out.
    EXPECT_EQ(Text(FlagSetText::kWideSet, 0x5), "stagger|shove");
    // Bit 1 has a name. Bits 40 and 63 lie beyond the three names and are numbered.
    EXPECT_EQ(Text(FlagSetText::kWideSet, 0x2 | (1ull << 40) | (1ull << 63)), "fall|bits(40,63)");
    EXPECT_EQ(Text(FlagSetText::kWideSet, 0), "");
    // An unregistered set has only the numbered form.
    EXPECT_EQ(Text(FlagSetText::kFirstWordSet, 0x9), "bits(0,3)");
    FlagSetText::Register(FlagSetText::kWideSet, nullptr);
}

TEST(FlagSetText, ALongTextIsCutAtItsBlockNeverWrittenPast) {
    static const std::string longName(100, 'n');
    static const char* const names[] = {longName.c_str(), longName.c_str(), longName.c_str(),
                                        longName.c_str()};
    static const FlagSetText::Names set{4, names};
    FlagSetText::Register(FlagSetText::kSecondWordSet, &set);
    char* text = FlagSetText::Describe(FlagSetText::kSecondWordSet, 0xffffffff);
    ASSERT_NE(text, nullptr);
    // Four names of 100 characters and three separators already need 403, before the numbered
    // bits; the last byte of the block stays for the terminator.
    EXPECT_EQ(std::strlen(text), static_cast<size_t>(FlagSetText::kLength - 1));
    EXPECT_EQ(std::string(text, 101), longName + "|");
    FlagSetText::Free(text);
    FlagSetText::Register(FlagSetText::kSecondWordSet, nullptr);
}

// A heap that fills what it hands out and counts what is not given back.
class FillingHeap : public Allocator {
public:
    void* Alloc(size_t size, size_t alignment) override {
        // aligned_alloc wants a size that is a multiple of the alignment, so the size is rounded
        // up: 100 at 16 becomes 112. inUse counts the size asked for, not the rounded one.
        void* block = std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
        // With no zero byte in the block, a text that was never terminated cannot read as empty.
        std::memset(block, 'x', size);
        blocks.insert(block);
        inUse += size;
        return block;
    }
    void Free(void* block, size_t size, size_t) override {
        blocks.erase(block);
        inUse -= size;
        std::free(block);
    }
    BlockOwnership Claims(const void* block) const override {
        return blocks.count(const_cast<void*>(block)) != 0 ? BlockOwnership::kMine : BlockOwnership::kNotMine;
    }
    size_t BytesInUse() const override { return inUse; }
    std::set<void*> blocks;
    size_t inUse = 0;
};

TEST(FlagSetText, TheTextLivesInHeap18AndGoesBackToIt) {
    static constexpr int32_t kTextHeapId = 18;
    Allocator* previous = HeapRegistry::Get(&kTextHeapId);
    FillingHeap heap;
    HeapRegistry::Register(&kTextHeapId, &heap);
    char* text = FlagSetText::Describe(FlagSetText::kFirstWordSet, 0);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(heap.inUse, static_cast<size_t>(FlagSetText::kLength));
    EXPECT_STREQ(text, "") << "an empty mask names nothing, whatever the block held";
    FlagSetText::Free(text);
    EXPECT_EQ(heap.inUse, 0u);
    FlagSetText::Free(nullptr);
    HeapRegistry::Register(&kTextHeapId, previous);
}

}  // namespace
