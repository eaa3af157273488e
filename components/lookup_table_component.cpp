#include "components/lookup_table_component.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

LookupTableComponent* LookupTableComponent::Create(uint64_t argument) {
    // The lookup is built from a table filed for the build only: 72 free entries.
    static const KeyedLookupEntry kEmptyTable[KeyedLookup::kCapacity] = {};
    void* block = MemAlloc(sizeof(LookupTableComponent));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(LookupTableComponent));
    auto* component = new (block) LookupTableComponent();
    KeyedLookupTables::Register(kTableKey, kEmptyTable, KeyedLookup::kCapacity);
    const bool built = KeyedLookup::Build(&component->lookup, kTableKey, argument);
    KeyedLookupTables::Unregister(kTableKey);
    if (built) return component;
    component->~LookupTableComponent();
    MemFree(block, sizeof(LookupTableComponent));
    return nullptr;
}

void LookupTableComponent::Update(LookupTableComponent* c) {
    if (c->entity != nullptr) AnimActionPlayer::Update(&c->player);
}
