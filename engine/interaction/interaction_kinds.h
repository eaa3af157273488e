#pragma once

// The kinds of interaction point the world knows (0 to 82): each kind's definition says which
// point classes it takes (a 32-bit class mask), whether it has query layers, and the two-word
// key its use binds. The start-up data files the kinds; a kind never filed is unknown.

#include <cstdint>

// One query layer of a kind: the layer's index (-1: none) and the mask its query takes.
struct InteractionKindLayer {
    int32_t index = -1;
    uint32_t mask = 0;
};

struct InteractionKindDef {
    static constexpr int32_t kLayerCapacity = 8;
    // The layers a query runs on are 0 to 31.
    static constexpr int32_t kLayerIndexCount = 32;

    int32_t kind = -1;
    // A kind takes points of every class unless its definition narrows it.
    uint32_t classMask = 0xffffffff;
    int32_t layerCount = 0;
    uint64_t key[2] = {};
    InteractionKindLayer layers[kLayerCapacity];

    static bool HasLayers(const InteractionKindDef* definition) { return definition->layerCount > 0; }
    static const uint64_t* GetKey(const InteractionKindDef* definition) { return definition->key; }
};

struct InteractionKindTable {
    static constexpr int32_t kKindCount = 83;

    InteractionKindDef kinds[kKindCount];

    // The kind's definition, or null for a kind the table does not hold; the flag is the
    // engine's (0 or 1) and does not change the answer.
    static const InteractionKindDef* Find(const InteractionKindTable* table, int32_t kind, int32_t flag);
    // Files the definition under its kind; false for a kind outside 0..82.
    static bool File(InteractionKindTable* table, const InteractionKindDef& definition);
    static void Reset(InteractionKindTable* table);
};

// The process-wide kind table every character looks kinds up in.
InteractionKindTable* GetInteractionKindTable();
// A kind's name for reports ("kind <n>"); the text stays until the thread's next call.
const char* GetInteractionKindName(int32_t kind);

// The claims characters hold on points: a claim counts the point as used by the character
// until it is released.
namespace InteractionPoint {
void Claim(const void* character, uint16_t pointId);
void Release(const void* character, uint16_t pointId);
}  // namespace InteractionPoint
