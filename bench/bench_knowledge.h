#pragma once

// Knowledge doubles for the module benchmarks: a knowledge whose primary entry the bench sets,
// and an entry that stands at a fixed place.

#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"

class BenchPrimaryKnowledge : public ActorKnowledge {
public:
    BenchPrimaryKnowledge() : ActorKnowledge(0) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* primary = nullptr;
};

class BenchPlacedEntry : public KnowledgeEntryBase {
public:
    explicit BenchPlacedEntry(const Vec4& at) : position(at) {}
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        *out = HandleAndTransform{};
        out->transform.position = position;
        return out;
    }
    Vec4 position;
};
