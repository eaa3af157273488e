#include "engine/memory/heap.h"

#include <algorithm>
#include <cstring>

#include "engine/core/assert.h"
#include "engine/core/log.h"
#include "engine/memory/address_space.h"

void* Heap::Alloc(size_t size, size_t alignment) {
    return Allocate(size, alignment);
}

void* Heap::Allocate(size_t size, size_t alignment, std::source_location loc) {
    if (!IsPowerOfTwo(alignment)) return nullptr;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    alignment = std::max(alignment, minimumAlignment_);
    size = std::max<size_t>(size, 1);
    void* block = nullptr;
    size_t taken = 0;
    const bool withinBudget = budget_ < 0 || inUse_ + size <= static_cast<size_t>(budget_);
    if (initialised_ && !shutDown_ && withinBudget) block = DoAlloc(size, alignment, loc, &taken);
    if (!block) {
        if (flagA_)
            LogToChannel(1, "heap %s: no block of %zu bytes (aligned to %zu)", Name(), size, alignment);
        return nullptr;
    }
    inUse_ += taken;
    peak_ = std::max(peak_, inUse_);
    if (flagB_) std::memset(block, 0, size);
    return block;
}

void Heap::Free(void* block, size_t, size_t) {
    if (!block) return;
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    // A heap without memory has nothing to take back; its blocks went with its range.
    if (!initialised_) return;
    if (!::Check(DoOwns(block), "heap owns block", "freed block does not belong to this heap")) return;
    const size_t given = DoFree(block);
    inUse_ -= std::min(inUse_, given);
}

size_t Heap::BytesInUse() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return inUse_;
}

size_t Heap::BytesReserved() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return size_;
}

size_t Heap::PeakBytesInUse() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return peak_;
}

void Heap::Destroy() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    DoForget();
    Unbind();
}

void Heap::Configure(bool fixedStep, int32_t minimumAlignment, int64_t budget) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    fixedStep_ = fixedStep;
    minimumAlignment_ = minimumAlignment > 0 && IsPowerOfTwo(static_cast<size_t>(minimumAlignment))
                            ? std::max(kMinAlignment, static_cast<size_t>(minimumAlignment))
                            : kMinAlignment;
    budget_ = budget < 0 ? -1 : budget;
}

bool Heap::Check() {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const bool sound = !initialised_ || DoCheck();
    return ::Check(sound, "heap bookkeeping sound", Name());
}

void* Heap::Query(uintptr_t address) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialised_ && DoOwns(reinterpret_cast<const void*>(address)) ? this : nullptr;
}

void Heap::SetName(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    name_ = name;
}

void Heap::SetFlagA(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    flagA_ = on;
}

void Heap::SetFlagB(bool on) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    flagB_ = on;
}

bool Heap::FlagA() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return flagA_;
}

bool Heap::FlagB() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return flagB_;
}

void Heap::Shutdown(int32_t mode) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    shutDown_ = true;
    if (mode != 0 && inUse_ != 0) LogToChannel(1, "heap %s: %zu bytes live at shutdown", Name(), inUse_);
}

bool Heap::IsShutDown() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return shutDown_;
}

bool Heap::IsInitialised() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialised_;
}

bool Heap::ConfiguredFixedStep() const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return fixedStep_;
}

bool Heap::Owns(const void* block) const {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    return initialised_ && DoOwns(block);
}

bool Heap::DoOwns(const void* block) const {
    return InRange(block, base_, size_);
}

void Heap::BindRange(void* base, size_t size) {
    base_ = static_cast<char*>(base);
    size_ = size;
    initialised_ = true;
    shutDown_ = false;
    inUse_ = 0;
    peak_ = 0;
}

void Heap::Unbind() {
    base_ = nullptr;
    size_ = 0;
    initialised_ = false;
    inUse_ = 0;
}

void Heap::SetBytesInUse(size_t bytes) {
    inUse_ = bytes;
}
