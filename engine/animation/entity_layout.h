#pragma once

// An entity's engine-side layout: the named items an entity declares in a first pass while the
// engine builds it, and instantiates in a second. The layout keeps the declared items in their
// order, and the engine keeps each built layout beside its entity until the entity goes.

#include <cstdint>

#include "engine/animation/animation.h"

class WorldEntity;

// An option record of a declared item: its kind and code, then its fields in order (32-bit
// fields, 64-bit words and bytes alike widened to 64 bits) and the key pair it names, if any.
struct LayoutRecord {
    static constexpr int32_t kMaxFields = 12;

    int32_t kind = 0;
    int32_t code = 0;
    uint64_t fields[kMaxFields] = {};
    int32_t fieldCount = 0;
    const uint64_t* keyPair = nullptr;  // two keys, not owned
};

struct LayoutItem {
    // How the item was declared.
    enum class Form : uint8_t { kItem, kPlain, kRecord, kFlags, kFinal };

    uint64_t name = 0;
    Form form = Form::kItem;
    int32_t kind = 0;
    int32_t code = 0;      // the flags of a flags item
    int32_t trailing = 0;  // the trailing value of a plain AddItem
    LayoutRecord record;
    uint8_t instantiated = 0;
    uint8_t enabled = 1;
    void* object = nullptr;  // the object attached at instantiation, not owned
    AnimParameter weight{};

    static void SetEnabled(LayoutItem* item, bool enabled);
};

struct EntityLayout {
    static constexpr int32_t kMaxItems = 40;

    LayoutItem items[kMaxItems];
    int32_t count = 0;
    uint8_t replicated = 0;  // set when the entity is replicated in a networked session

    // Each declaration is false, and keeps nothing, when the layout is full or already holds
    // the name.
    static bool AddItem(EntityLayout* layout, uint64_t name, int32_t kind, int32_t code, int32_t trailing);
    static bool AddPlainItem(EntityLayout* layout, uint64_t name, int32_t kind, int32_t code);
    static bool AddRecordItem(EntityLayout* layout, uint64_t name, const LayoutRecord& record);
    static bool AddFlagsItem(EntityLayout* layout, uint64_t name, int32_t kind, uint32_t flags);
    static bool AddFinalItem(EntityLayout* layout, uint64_t name, int32_t kind, int32_t code);

    // The declared item of that name, or null.
    static LayoutItem* Find(EntityLayout* layout, uint64_t name);
    // Instantiation marks a declared item built and returns it; an undeclared name gives null
    // and changes nothing.
    static LayoutItem* Instantiate(EntityLayout* layout, uint64_t name);
    static LayoutItem* InstantiateRecordItem(EntityLayout* layout, uint64_t name);
    static LayoutItem* InstantiateWithObject(EntityLayout* layout, uint64_t name, void* object);

    // The two passes an entity class answers; the game registers them at start-up.
    using Pass = bool (*)(WorldEntity* entity, EntityLayout* layout);
    struct Passes {
        // False: the entity has no layout of its own.
        bool (*applies)(const WorldEntity* entity);
        Pass declare;
        Pass create;
    };
    static void SetPasses(const Passes& passes);
    // At spawn: declares and creates the entity's layout when the passes apply to it and keeps
    // it beside the entity. Null when they do not (or memory ran out).
    static EntityLayout* BuildFor(WorldEntity* entity);
    // The layout built for the entity, or null.
    static EntityLayout* Of(const WorldEntity* entity);
    // The entity goes: its layout with it.
    static void Forget(const WorldEntity* entity);
    // How many layouts the engine built and holds now.
    static int32_t BuiltCount();
    static int32_t HeldCount();
};
