/*
 * Implements the bit sets over content items and the queries that combine them with the program's
 * one record. The queries copy a set out before narrowing it, so the record stays as it was.
 * Nothing here takes a lock, so callers on several threads have to take turns.
 */
#include "engine/data/completion_data.h"

#include <bit>
#include <cstring>

void CompletionBits::Clear() {
    std::memset(words, 0, sizeof(words));
}

void CompletionBits::Set(int32_t item) {
    if (item < 0 || item >= kBitCount) return;
    // Item 130 is bit 2 of word 2. The one has to be 64 bits wide before the shift, or bits from
    // 32 up would be lost.
    words[item / 64] |= uint64_t{1} << (item % 64);
}

bool CompletionBits::Test(int32_t item) const {
    if (item < 0 || item >= kBitCount) return false;
    return (words[item / 64] >> (item % 64) & 1) != 0;
}

bool CompletionBits::Any() const {
    for (uint64_t word : words)
        if (word != 0) return true;
    return false;
}

uint64_t CompletionBits::Count() const {
    uint64_t count = 0;
    for (uint64_t word : words) count += static_cast<uint64_t>(std::popcount(word));
    return count;
}

bool CompletionBits::operator==(const CompletionBits& other) const {
    // The words fill the struct without padding, so equal bytes mean equal sets.
    return std::memcmp(words, other.words, sizeof(words)) == 0;
}

void CompletionBits::Or(const CompletionBits& other) {
    for (int32_t i = 0; i < kWordCount; ++i) words[i] |= other.words[i];
}

void CompletionBits::And(const CompletionBits& other) {
    for (int32_t i = 0; i < kWordCount; ++i) words[i] &= other.words[i];
}

void CompletionBits::AndNot(const CompletionBits& other) {
    for (int32_t i = 0; i < kWordCount; ++i) words[i] &= ~other.words[i];
}

void CompletionData::Reset(CompletionData* service) {
    // Zero bytes stand for empty sets and zero counts only while the record has plain members; one
    // with a constructor would break this.
    std::memset(service, 0, sizeof(*service));
}

void CompletionData::GetCategoryBits(const CompletionData* service, CompletionBits* out, int32_t category) {
    if (category < 0 || category >= kCategoryCount) {
        // The output is cleared, so the caller does not go on with old bits.
        out->Clear();
        return;
    }
    *out = service->categories[category];
}

void CompletionData::GetRequestedBits(const CompletionData* service, CompletionBits* out) {
    *out = service->requested;
}

void CompletionData::GetDoneBits(const CompletionData* service, CompletionBits* done,
                                 const CompletionBits& wanted) {
    *done = wanted;
    done->And(service->complete);
}

uint64_t CompletionData::GetBytes(const CompletionData* service, const CompletionBits& items) {
    uint64_t bytes = 0;
    for (int32_t word = 0; word < CompletionBits::kWordCount; ++word) {
        // Each step clears the lowest set bit, so the loop runs once per item present. If word 1
        // has bits 3 and 5 set, it adds the sizes of items 67 and 69.
        for (uint64_t bits = items.words[word]; bits != 0; bits &= bits - 1)
            bytes += service->itemBytes[word * 64 + std::countr_zero(bits)];
    }
    return bytes;
}

uint64_t CompletionData::GetBaseBytes(const CompletionData* service, const CompletionBits&) {
    return service->baseBytes;
}

void CompletionData::KeepPending(const CompletionData* service, CompletionBits* out,
                                 const CompletionBits& in) {
    *out = in;
    out->And(service->pending);
}

void CompletionData::SetWantedMask(CompletionData* service, const CompletionBits& mask) {
    service->wanted = mask;
}

CompletionData* GetCompletionData() {
    // Static storage starts out zeroed, so the record is usable before any Reset.
    static CompletionData data = {};
    return &data;
}
