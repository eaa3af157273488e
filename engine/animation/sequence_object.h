#pragma once

// The sequence an animation-sequence component plays through: its entries and the one it
// is at (its first operation; past the last when the sequence has run out).

#include <cstdint>

class SequenceObject {
public:
    virtual ~SequenceObject() = default;
    virtual int32_t GetCurrentIndex() const { return currentIndex; }
    static int32_t GetEntryCount(const SequenceObject* sequence) { return sequence->entryCount; }

    int32_t entryCount = 0;
    int32_t currentIndex = 0;
};
