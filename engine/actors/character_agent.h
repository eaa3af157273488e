#pragma once

// The engine's agent of a character: bound to the character's owner record and team settings,
// it answers messages first, takes part in the component layout and moves with its owner.

#include <cstddef>
#include <cstdint>

class WorldEntity;
struct EntityLayout;
struct NamedMessage;

// What the agent's message operation answers.
struct AgentReply {
    uint8_t handled;
    uint8_t value;       // the boolean answer
    uint64_t longValue;  // the 64-bit answer; preferred when not 0
};

class CharacterAgent {
public:
    explicit CharacterAgent(WorldEntity* owner) : owner(owner) {}
    virtual ~CharacterAgent() = default;

    // Agents live in the current heap.
    static void* operator new(size_t size);
    static void* operator new(size_t, void* place) { return place; }
    static void operator delete(void* block, size_t size);
    static void operator delete(void*, void*) {}

    // A new agent for `owner` from the current heap, or null when memory ran out.
    static CharacterAgent* Create(WorldEntity* owner);

    virtual void Bind(const void* ownerRecord, const void* teamSettings);
    // Fills `out`; an agent that does not serve the message leaves handled 0.
    virtual void HandleMessage(NamedMessage* message, AgentReply* out);
    // After the owner's memory moved: pointers into [oldBegin, oldEnd) move by delta.
    virtual void Relocate(ptrdiff_t delta, const void* oldBegin, const void* oldEnd);
    virtual void Refresh() { ++refreshCount; }
    virtual bool IsReady() const { return ownerRecord != nullptr; }
    // The agent's own items of its owner's layout, declared under the code and created later;
    // each answers the layout's result.
    virtual bool DeclareLayout(EntityLayout* layout, int32_t code);
    virtual bool CreateLayoutItems(EntityLayout* layout);
    static constexpr uint64_t kLayoutItemName = 0x5f0e6ad4c2b9a871;

    WorldEntity* owner;
    const void* ownerRecord = nullptr;
    const void* teamSettings = nullptr;
    uint32_t refreshCount = 0;
};
