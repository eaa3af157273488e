/*
 * Gives agents their heap storage and the base behaviour that derived agents override: no message
 * is served, one layout item is declared and later created, and the owner pointer follows a memory
 * move.
 */
#include "engine/actors/character_agent.h"

#include <cstdint>
#include <cstring>
#include <new>

#include "engine/animation/entity_layout.h"
#include "engine/memory/memory.h"

void* CharacterAgent::operator new(size_t size) {
    void* block = MemAlloc(size);
    // A throwing operator new must not return null; Create avoids this path and reports failure as
    // null instead.
    if (block == nullptr) throw std::bad_alloc();
    return block;
}

void CharacterAgent::operator delete(void* block, size_t size) {
    MemFree(block, size);
}

CharacterAgent* CharacterAgent::Create(WorldEntity* owner) {
    void* block = MemAlloc(sizeof(CharacterAgent));
    if (block == nullptr) return nullptr;
    std::memset(block, 0, sizeof(CharacterAgent));
    return new (block) CharacterAgent(owner);
}

void CharacterAgent::Bind(const void* ownerRecord, const void* teamSettings) {
    this->ownerRecord = ownerRecord;
    this->teamSettings = teamSettings;
}

void CharacterAgent::HandleMessage(NamedMessage* /*message*/, AgentReply* out) {
    *out = AgentReply{};
}

void CharacterAgent::Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd) {
    const auto at = reinterpret_cast<uintptr_t>(owner);
    // The end is exclusive. An owner 16 bytes past oldBegin with delta 4096 ends up at oldBegin +
    // 4112; an owner outside the range is left alone.
    if (at >= reinterpret_cast<uintptr_t>(oldBegin) && at < reinterpret_cast<uintptr_t>(oldEnd))
        owner = reinterpret_cast<WorldEntity*>(at + delta);
}

bool CharacterAgent::DeclareLayout(EntityLayout* layout, int32_t code) {
    return EntityLayout::AddItem(layout, kLayoutItemName, 1, code, 2);
}

bool CharacterAgent::CreateLayoutItems(EntityLayout* layout) {
    return EntityLayout::Instantiate(layout, kLayoutItemName) != nullptr;
}
