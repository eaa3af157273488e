#pragma once

// The components of the character's table that its overrides ask directly: slot 15 (queried,
// engaged and able to veto a module's action), slot 17 (a handler for forwarded words) and
// slot 19 (queried for readiness), with the blocker a character's actions may be held by.

#include <cstdint>

#include "character/class/character_component_table.h"

class Component15 : public TableComponent {
public:
    static constexpr int32_t kSlot = 15;
    virtual bool Query(int32_t /*a*/, int32_t /*flag*/, int32_t /*b*/) const { return answers != 0; }
    virtual bool IsEngaged(int32_t /*a*/, int32_t /*b*/, int32_t /*c*/) const { return engaged != 0; }
    virtual int32_t GetEngageKind() const { return engageKind; }
    virtual bool Vetoes(uint64_t /*a*/, uint64_t /*b*/, uint64_t /*c*/) const { return vetoes != 0; }
    uint8_t answers = 0;
    uint8_t engaged = 0;
    int32_t engageKind = 0;
    uint8_t vetoes = 0;
};

class Component17 : public TableComponent {
public:
    static constexpr int32_t kSlot = 17;
    virtual void Handle(uint64_t word, void* pointer) { lastWord = word, lastPointer = pointer, ++handled; }
    uint64_t lastWord = 0;
    void* lastPointer = nullptr;
    uint32_t handled = 0;
};

class Component19 : public TableComponent {
public:
    static constexpr int32_t kSlot = 19;
    virtual int32_t Query() const { return answer; }
    int32_t answer = 0;
};

// The slot's component when it is of the slot's class; null otherwise (also without a table).
template <typename T>
T* GetSlotComponent(const CharacterComponentTable* table) {
    return table != nullptr ? dynamic_cast<T*>(ComponentTable::Get(table, T::kSlot)) : nullptr;
}

// What holds a character's actions back: whether it blocks now, and whether it permits an
// action the session asks for.
class ActionBlocker {
public:
    virtual ~ActionBlocker() = default;
    virtual bool IsBlocking() const { return blocking != 0; }
    virtual bool Permits() const { return permits != 0; }
    uint8_t blocking = 1;
    uint8_t permits = 0;
};
