#pragma once

// Knowledge as the situation writer's tests and benchmark give it: sensed entries about
// subjects at a distance, a container whose sensed list and records are what the caller puts
// in, and a record about a place.

#include <vector>

#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "world/handle_and_transform.h"

// A sensed entry about a subject at a distance.
class SensedEntry : public KnowledgeEntryBase {
public:
    bool IsValid() const override { return true; }
    bool CurrentTest() const override { return true; }
    float GetDistance() const override { return distance; }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    int32_t QueryB() const override { return count; }
    Vec4* GetLookPointA(Vec4* out) const override { return &(*out = aim); }

    EntityHandle subject;
    Vec4 aim{};
    float distance = 0.0f;
    int32_t count = 0;
};

// A knowledge object whose sensed list and records are what the test gives it.
class ListedKnowledge : public ActorKnowledge {
public:
    ListedKnowledge() : ActorKnowledge(0) {}
    void QueryRecords(PointerList64* out) const override {
        PointerList64::Clear(out);
        for (KnowledgeEntryBase* entry : entries) out->items[out->count++] = entry;
    }
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    // What the lookups walk: the entries chained from `head`.
    void Begin(Iterator* out) const override { *out = head; }
    void End(Iterator* out) const override { *out = nullptr; }
    void BeginActive(Iterator* out) const override { *out = head; }
    void EndActive(Iterator* out) const override { *out = nullptr; }
    using ActorKnowledge::Begin;
    using ActorKnowledge::BeginActive;
    using ActorKnowledge::End;
    using ActorKnowledge::EndActive;
    std::vector<KnowledgeEntryBase*> entries;
    KnowledgeEntryBase* head = nullptr;
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
};

// A knowledge record about a place.
class PlaceRecord : public KnowledgeEntryBase {
public:
    explicit PlaceRecord(const Vec4& at, bool isValid = true) : point(at), valid(isValid) {}
    bool IsValid() const override { return valid; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        HandleAndTransform::Init(out);
        out->transform.position = point;
        return out;
    }
    Vec4* GetMotion(Vec4* out) const override { return &(*out = Vec4{1.0f, 0.0f, 0.0f, 0.0f}); }
    Vec4 point;
    bool valid;
};
