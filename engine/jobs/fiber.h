#pragma once

// Execution contexts of the job system: each job runs on a fiber with its own stack, so a job
// that waits can be set aside whole while its worker runs something else. The switch itself is
// Boost.Context's; every switch is told to AddressSanitizer and ThreadSanitizer, which would
// otherwise take a fiber's stack for a corrupted thread stack.

#include <boost/context/detail/fcontext.hpp>

#include <cstddef>
#include <cstdint>

using FiberContext = boost::context::detail::fcontext_t;
using FiberTransfer = boost::context::detail::transfer_t;
using FiberMainFunction = void (*)(FiberTransfer);

// What one context (a fiber, or a worker thread's own stack) keeps for the sanitizers between
// its switches: its stack bounds for whoever switches to it, its saved fake stack, and its
// ThreadSanitizer fiber.
struct SwitchSide {
    const void* stackBottom = nullptr;
    size_t stackSize = 0;
    void* fakeStack = nullptr;
    void* sanitizerFiber = nullptr;
};

// Describes the calling thread's own stack, for switches back to it.
void DescribeThreadSide(SwitchSide* side);

// Switches from the running context (described by `from`) to `target`, a context of `to`,
// passing `data`; returns when something switches back, with what it passed.
FiberTransfer SwitchContext(SwitchSide* from, SwitchSide* to, FiberContext target, void* data);

// The first thing a fresh fiber does: it finishes the switch that started it.
void EnterFreshFiber();

// Fixed stacks, each with an inaccessible guard page below it, reserved in one mapping.
class FiberStacks {
public:
    // Reserves `count` stacks of `stackBytes` (rounded up to pages); with less address space
    // than that, as many as fit, down to `minimum`. Returns how many, 0 on failure, with the
    // system's reason in `error`.
    int32_t Reserve(int32_t count, int32_t minimum, size_t stackBytes, int* error);

    int32_t Count() const { return count_; }
    size_t StackBytes() const { return stackBytes_; }
    // The lowest usable byte of stack `index`; stacks grow down from Bottom + StackBytes.
    void* Bottom(int32_t index) const;

    // A context that starts `main` on stack `index` when first switched to.
    FiberContext MakeContext(int32_t index, FiberMainFunction main) const;
    // Gives the stack's side its bounds and, under ThreadSanitizer, its fiber.
    void DescribeSide(int32_t index, SwitchSide* side) const;

private:
    uint8_t* base_ = nullptr;
    size_t stackBytes_ = 0;
    size_t strideBytes_ = 0;
    int32_t count_ = 0;
};
