#pragma once

// The engine's record of which content items are present: one bit per item in 16,384-bit
// sets, grouped in numbered categories, with the byte size of every item. The loading states
// ask it which of the items they wait for are done and how many bytes that makes.

#include <cstdint>

struct CompletionBits {
    static constexpr int32_t kBitCount = 16384;
    static constexpr int32_t kWordCount = kBitCount / 64;
    alignas(16) uint64_t words[kWordCount];

    void Clear();
    void Set(int32_t item);
    bool Test(int32_t item) const;
    bool Any() const;
    uint64_t Count() const;
    bool operator==(const CompletionBits& other) const;
    // this |= other, this &= other, this &= ~other.
    void Or(const CompletionBits& other);
    void And(const CompletionBits& other);
    void AndNot(const CompletionBits& other);
};

struct CompletionData {
    static constexpr int32_t kCategoryCount = 16;

    CompletionBits categories[kCategoryCount];
    CompletionBits requested;  // items some loading asked for
    CompletionBits complete;   // items whose data is in
    CompletionBits pending;    // items still on their way (queued or being read)
    CompletionBits preloaded;  // items that were in before any load asked
    CompletionBits wanted;     // what the current load waits for
    uint32_t itemBytes[CompletionBits::kBitCount];
    uint64_t totalBytes;
    uint64_t baseBytes;       // bytes of the requested set already counted elsewhere
    uint64_t stalledUpdates;  // updates of the streaming since its queue last moved

    // Nothing present, nothing wanted, no bytes.
    static void Reset(CompletionData* service);
    // A category outside 0 to 15 has no items.
    static void GetCategoryBits(const CompletionData* service, CompletionBits* out, int32_t category);
    static void GetRequestedBits(const CompletionData* service, CompletionBits* out);
    // The wanted items that are complete.
    static void GetDoneBits(const CompletionData* service, CompletionBits* done,
                            const CompletionBits& wanted);
    static uint64_t GetBytes(const CompletionData* service, const CompletionBits& items);
    static uint64_t GetBaseBytes(const CompletionData* service, const CompletionBits& requested);
    // out = the items of in that are still pending.
    static void KeepPending(const CompletionData* service, CompletionBits* out, const CompletionBits& in);
    static void SetWantedMask(CompletionData* service, const CompletionBits& mask);
};

// The program's one completion record.
CompletionData* GetCompletionData();
