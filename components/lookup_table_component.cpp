#include "components/lookup_table_component.h"

#include <cstring>
#include <new>

#include "engine/memory/memory.h"

LookupTableComponent* LookupTableComponent::Create(uint64_t argument) {
    // Every lookup is built from one table of 72 free entries, filed once: filing and
    // withdrawing it around each build would let two builds on two threads race.
    static const KeyedLookupEntry kEmptyTable[KeyedLookup::kCapacity] = {};
    static const bool filed =
        (KeyedLookupTables::Register(kTableKey, kEmptyTable, KeyedLookup::kCapacity), true);
    (void)filed;
    void* block = MemAlloc(sizeof(LookupTableComponent));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(LookupTableComponent));
    auto* component = new (block) LookupTableComponent();
    if (KeyedLookup::Build(&component->lookup, kTableKey, argument)) return component;
    component->~LookupTableComponent();
    MemFree(block, sizeof(LookupTableComponent));
    return nullptr;
}

void LookupTableComponent::Update(LookupTableComponent* c) {
    if (c->entity != nullptr) AnimActionPlayer::Update(&c->player);
}
