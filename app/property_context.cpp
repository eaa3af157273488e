/*
 * Answers typed reads by walking two property tables in turn, so the first match in the first
 * table wins over every later one. The integer, float and byte reads go on to PropertyOverrides
 * when neither table has the key; the pointer-sized, vector, object, counting and presence reads
 * stop at the tables. HasKey can therefore say no for a key that GetInt32 still finds a value for.
 * A null table or entry array reads as empty, but the context itself must not be null.
 */
#include "app/property_context.h"

#include <cstring>

namespace {

// With duplicate keys the lowest index wins. The result points into the table, so it is good only
// as long as the entries are.
const PropertyEntry* FindIn(const PropertyTable* table, uint64_t key) {
    if (table == nullptr || table->entries == nullptr) return nullptr;
    for (uint32_t i = 0; i < table->count; ++i) {
        if (table->entries[i].key == key) return &table->entries[i];
    }
    return nullptr;
}

// The first table's entry, else the second's.
const PropertyEntry* Find(const PropertyContext* context, uint64_t key) {
    // A hit here hides the second table even when its value equals the caller's fallback.
    const PropertyEntry* found = FindIn(context->first, key);
    return found != nullptr ? found : FindIn(context->second, key);
}

// As Find, then the override table when neither table has the key.
const PropertyEntry* FindOrOverride(const PropertyContext* context, uint64_t key) {
    const PropertyEntry* found = Find(context, key);
    return found != nullptr ? found : PropertyOverrides::Find(context, key);
}

// Copies the raw bits of the entry's words, with no numeric conversion. The assertion keeps the
// copy within both objects if either type changes size.
Vec4 VectorOf(const PropertyEntry* entry) {
    Vec4 value;
    static_assert(sizeof(value) == sizeof(entry->words));
    std::memcpy(&value, entry->words, sizeof(value));
    return value;
}

// Counts duplicates too, which Find never shows past the first.
uint32_t CountIn(const PropertyTable* table, uint64_t key) {
    if (table == nullptr || table->entries == nullptr) return 0;
    uint32_t count = 0;
    for (uint32_t i = 0; i < table->count; ++i) count += table->entries[i].key == key ? 1 : 0;
    return count;
}

// Appends at *written, which the caller carries from one table to the next, so capacity bounds
// both together: with capacity 3 and two values from the first table, the second can add one.
void CollectFrom(const PropertyTable* table, uint64_t key, uint64_t fallback, uint64_t* out,
                 uint32_t capacity, uint32_t* written) {
    if (table == nullptr || table->entries == nullptr) return;
    for (uint32_t i = 0; i < table->count && *written < capacity; ++i) {
        const PropertyEntry& entry = table->entries[i];
        // Compares the whole 64-bit word with the fallback. Repeated values other than the
        // fallback are all kept.
        if (entry.key != key || entry.words[0] == fallback) continue;
        out[(*written)++] = entry.words[0];
    }
}

}  // namespace

uintptr_t PropertyContext::GetValue(const PropertyContext* context, uint64_t key, uintptr_t fallback) {
    const PropertyEntry* found = Find(context, key);
    return found != nullptr ? static_cast<uintptr_t>(found->words[0]) : fallback;
}

uint64_t PropertyContext::GetUInt64(const PropertyContext* context, uint64_t key, uint64_t fallback) {
    const PropertyEntry* found = FindOrOverride(context, key);
    return found != nullptr ? found->words[0] : fallback;
}

Vec4 PropertyContext::GetVector(const PropertyContext* context, uint64_t key, const Vec4& fallback) {
    const PropertyEntry* found = Find(context, key);
    return found != nullptr ? VectorOf(found) : fallback;
}

Vec4 PropertyContext::GetVectorB(const PropertyContext* context, uint64_t key, const Vec4& fallback) {
    const PropertyEntry* found = Find(context, key);
    return found != nullptr ? VectorOf(found) : fallback;
}

// Keeps the low 32 bits of the word: 0xFFFFFFFF reads as -1.
int32_t PropertyContext::GetInt32(const PropertyContext* context, uint64_t key, int32_t fallback) {
    const PropertyEntry* found = FindOrOverride(context, key);
    return found != nullptr ? static_cast<int32_t>(found->words[0]) : fallback;
}

float PropertyContext::GetFloat(const PropertyContext* context, uint64_t key, float fallback) {
    const PropertyEntry* found = FindOrOverride(context, key);
    if (found == nullptr) return fallback;
    // The float is stored as a bit pattern in the low 32 bits: 0x3F800000 reads as 1.0, where a
    // numeric cast would give 1065353216.
    const auto bits = static_cast<uint32_t>(found->words[0]);
    float value;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

// Only the first match is tested for the tag; a tagged entry behind an untagged one with the same
// key is not reached.
void* PropertyContext::GetObject(const PropertyContext* context, uint64_t key, void* fallback) {
    const PropertyEntry* found = Find(context, key);
    if (found == nullptr || found->typeTag != PropertyEntry::kObjectTag) return fallback;
    return reinterpret_cast<void*>(static_cast<uintptr_t>(found->words[0]));
}

// Keeps the low 8 bits, so a stored 0x100 reads as 0, not as the fallback.
uint8_t PropertyContext::GetByte(const PropertyContext* context, uint64_t key, uint8_t fallback) {
    const PropertyEntry* found = FindOrOverride(context, key);
    return found != nullptr ? static_cast<uint8_t>(found->words[0]) : fallback;
}

// A result equal to capacity may mean that values were left out. Count can be larger than this
// result, as it includes entries equal to the fallback.
uint32_t PropertyContext::GetAll(const PropertyContext* context, uint64_t key, uint64_t* out,
                                 uint32_t capacity, uint64_t fallback) {
    if (out == nullptr) return 0;
    uint32_t written = 0;
    CollectFrom(context->first, key, fallback, out, capacity, &written);
    CollectFrom(context->second, key, fallback, out, capacity, &written);
    return written;
}

uint32_t PropertyContext::Count(const PropertyContext* context, uint64_t key) {
    return CountIn(context->first, key) + CountIn(context->second, key);
}

bool PropertyContext::HasKey(const PropertyContext* context, uint64_t key) {
    return Find(context, key) != nullptr;
}
