/*
 * Keeps a small table of keyed values and pushes it into an animation component. Lookups are
 * linear scans over the first count entries, wherever storage points, and both setters go through
 * FindOrAdd, so a key occurs once. Init or zeroed fields must come before the first write, and
 * after Release new keys are refused until Init runs again. Update repeats Apply, so stored values
 * are sent again at each call until they are removed.
 */
#include "engine/animation/keyed_value_set.h"

#include <algorithm>

#include "engine/animation/animation.h"

namespace {

KeyedAnimValue* EntriesOf(KeyedValueSet* set) {
    return set->storage != nullptr ? set->storage : set->entries;
}

const KeyedAnimValue* EntriesOf(const KeyedValueSet* set) {
    return set->storage != nullptr ? set->storage : set->entries;
}

// A set never prepared keeps kCapacity entries; a released one none.
int32_t CapacityOf(const KeyedValueSet* set) {
    if (set->capacity < 0) return 0;
    return set->capacity > 0 ? set->capacity : KeyedValueSet::kCapacity;
}

KeyedAnimValue* Find(KeyedValueSet* set, uint64_t key) {
    KeyedAnimValue* entries = EntriesOf(set);
    for (int32_t i = 0; i < set->count; ++i)
        if (entries[i].key == key) return &entries[i];
    return nullptr;
}

const KeyedAnimValue* Find(const KeyedValueSet* set, uint64_t key) {
    return Find(const_cast<KeyedValueSet*>(set), key);
}

// The entry of the key, a new one while there is room, else null.
KeyedAnimValue* FindOrAdd(KeyedValueSet* set, uint64_t key) {
    // The search comes before the capacity test, so a full set still updates the keys it has. With
    // capacity 2 and keys 10 and 11 stored, setting 12 is dropped while setting 10 succeeds.
    if (KeyedAnimValue* found = Find(set, key)) return found;
    if (set->count >= CapacityOf(set)) return nullptr;
    KeyedAnimValue* entry = &EntriesOf(set)[set->count++];
    *entry = KeyedAnimValue{key, 0.0f, 0, 0};
    return entry;
}

}  // namespace

void KeyedValueSet::Init(KeyedValueSet* set, int32_t capacity) {
    set->count = 0;
    set->storage = set->entries;
    // The clamp keeps the special capacities 0 and -1 from being stored here: a request for 0
    // gives 1, and one for 100 gives 32.
    set->capacity = std::clamp(capacity, 1, kCapacity);
}

void KeyedValueSet::Release(KeyedValueSet* set) {
    set->count = 0;
    set->storage = set->entries;
    // With -1, CapacityOf answers 0, so FindOrAdd returns null for new keys.
    set->capacity = -1;
}

void KeyedValueSet::Relocate(KeyedValueSet* set, ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto* at = reinterpret_cast<const unsigned char*>(set->storage);
    // Storage outside the old block, null included, does not move with it and stays as it is. The
    // end is exclusive.
    if (at < static_cast<const unsigned char*>(oldBegin) || at >= static_cast<const unsigned char*>(oldEnd))
        return;
    set->storage = reinterpret_cast<KeyedAnimValue*>(reinterpret_cast<unsigned char*>(set->storage) + delta);
}

void KeyedValueSet::Set(KeyedValueSet* set, uint64_t key, float value) {
    KeyedAnimValue* entry = FindOrAdd(set, key);
    if (entry == nullptr) return;
    entry->value = value;
    entry->isWord = 0;
}

void KeyedValueSet::SetWord(KeyedValueSet* set, uint64_t key, uint64_t value) {
    KeyedAnimValue* entry = FindOrAdd(set, key);
    if (entry == nullptr) return;
    entry->word = value;
    entry->isWord = 1;
}

bool KeyedValueSet::Get(const KeyedValueSet* set, float* out, uint64_t key) {
    const KeyedAnimValue* entry = Find(set, key);
    if (entry == nullptr || entry->isWord != 0) return false;
    *out = entry->value;
    return true;
}

bool KeyedValueSet::GetWord(const KeyedValueSet* set, uint64_t* out, uint64_t key) {
    const KeyedAnimValue* entry = Find(set, key);
    if (entry == nullptr || entry->isWord == 0) return false;
    *out = entry->word;
    return true;
}

// The last entry fills the hole, so removal needs no shifting but changes the order of entries. A
// pointer to an entry may name another key afterwards.
void KeyedValueSet::Remove(KeyedValueSet* set, uint64_t key) {
    KeyedAnimValue* entry = Find(set, key);
    if (entry == nullptr) return;
    *entry = EntriesOf(set)[--set->count];
}

void KeyedValueSet::Remove(KeyedValueSet* set, AnimationComponent* animation, uint64_t key) {
    Remove(set, key);
    // Runs even when the set lacked the key, so an override set by other means under that key is
    // withdrawn too.
    AnimationComponent::ClearOverrideValue(animation, key);
}

void KeyedValueSet::Apply(const KeyedValueSet* set, AnimationComponent* animation) {
    if (animation == nullptr) return;
    const KeyedAnimValue* entries = EntriesOf(set);
    for (int32_t i = 0; i < set->count; ++i) {
        const KeyedAnimValue& entry = entries[i];
        if (entry.isWord != 0) {
            // A word needs no graph parameter, while a float whose key has none is skipped and
            // stays in the set for the next Apply.
            AnimationComponent::SetOverrideValue(animation, entry.key, entry.word);
        } else if (AnimParameter* parameter = AnimationComponent::FindParameter(animation, entry.key)) {
            AnimParameter::SetFloat(parameter, entry.value, 0.0f, 0);
        }
    }
}

void KeyedValueSet::Update(KeyedValueSet* set, AnimationComponent* animation) {
    ++set->updates;
    Apply(set, animation);
}
