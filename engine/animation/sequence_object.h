#pragma once

// The sequence an animation-sequence component plays through: its entries and the one it
// is at (its first operation; past the last when the sequence has run out), its mode and the
// step object it runs now.

#include <cstdint>

// A step of a sequence, with the step's own test.
class SequenceStep {
public:
    virtual ~SequenceStep() = default;
    virtual bool Test() const { return passes != 0; }
    uint8_t passes = 0;
};

class SequenceObject {
public:
    virtual ~SequenceObject() = default;
    virtual int32_t GetCurrentIndex() const { return currentIndex; }
    static int32_t GetEntryCount(const SequenceObject* sequence) { return sequence->entryCount; }
    static int32_t GetMode(const SequenceObject* sequence) { return sequence->mode; }
    static const SequenceStep* GetCurrentStep(const SequenceObject* sequence) {
        return sequence->currentStep;
    }
    // The two steps every sequence has built in: waiting for its next entry, and its end.
    static const SequenceStep* GetWaitStep() { return &kWaitStep; }
    static const SequenceStep* GetEndStep() { return &kEndStep; }

    int32_t entryCount = 0;
    int32_t currentIndex = 0;
    int32_t mode = 0;
    const SequenceStep* currentStep = nullptr;

private:
    inline static const SequenceStep kWaitStep{};
    inline static const SequenceStep kEndStep{};
};
