#pragma once

// A small scene for variant-E tests: the character on a manual clock with its entry, a
// knowledge container whose primary and secondary records the test places, and records about
// a subject at a point.

#include <gtest/gtest.h>

#include "character/variants/character_variants.h"
#include "engine/core/assert.h"
#include "engine/script/entity_variables.h"
#include "engine/world/world.h"
#include "knowledge/entries/actor_knowledge.h"
#include "knowledge/entries/knowledge_entry_base.h"
#include "navigation/nav_agent.h"

namespace variant_e_test {

inline GameTime Units(int64_t units) {
    return GameTime{units} << 32;
}

// A record about a subject standing at a point, of a given age, with the tests the class asks.
class SceneRecord : public KnowledgeEntryBase {
public:
    bool HasPosition() const override { return true; }
    HandleAndTransform* GetPosition(HandleAndTransform* out) const override {
        out->transform.position = position;
        return out;
    }
    EntityHandle* GetSubjectHandle(EntityHandle* out) const override { return &(*out = subject); }
    WorldEntity* GetSubjectEntity() const override { return subject.Resolve(); }
    GameTime* TimeSince(GameTime* out) const override { return &(*out = age); }
    GameTime* GetNewestStamp(GameTime* out) const override { return &(*out = 0); }
    Vec4* GetMotion(Vec4* out) const override { return &(*out = motion); }
    bool StateTestA() const override { return testA; }
    bool StateTestB() const override { return testB; }
    bool StateTestD() const override { return testD; }
    bool StateTestE() const override { return noticed; }

    Vec4 position{0.0f, 0.0f, 0.0f, 1.0f};
    Vec4 motion{};
    EntityHandle subject;
    GameTime age = 0;
    bool testA = false, testB = false, testD = false, noticed = false;
};

// Knowledge whose primary and secondary records the test sets; its walk lists `listed`.
class SceneKnowledge : public ActorKnowledge {
public:
    SceneKnowledge() : ActorKnowledge(kSingleEntryProfile) {}
    KnowledgeEntryBase* GetPrimaryEntry() const override { return primary; }
    KnowledgeEntryBase* GetSecondaryEntry() const override { return secondary; }
    void Begin(Iterator* out) const override { *out = listed; }
    void End(Iterator* out) const override { *out = nullptr; }
    KnowledgeEntryBase* primary = nullptr;
    KnowledgeEntryBase* secondary = nullptr;
    KnowledgeEntryBase* listed = nullptr;
};

class VariantEScene : public ::testing::Test {
protected:
    void SetUp() override {
        character_.clock = &clock_;
        character_.requiredEntry = &entry_;
        character_.knowledge = &knowledge_;
        character_.scriptId = 0x5e01;
        character_.transform.position = Vec4{0.0f, 0.0f, 0.0f, 1.0f};
        target_.transform.position = Vec4{0.0f, 0.0f, 20.0f, 1.0f};
        record_.subject = target_.GetHandle();
        record_.position = target_.transform.position;
        knowledge_.primary = &record_;
    }
    void TearDown() override {
        character_.knowledge = nullptr;
        knowledge_.primary = knowledge_.secondary = knowledge_.listed = nullptr;
        character_.requiredEntry = nullptr;
        character_.activeModule = nullptr;
        EntityVariables::Reset();
        NavigationService::Reset();
        SetPlayerCharacter(nullptr);
    }
    // Places the character on a walkable box around the origin, so navigation tests pass
    // within it.
    void MakeWalkable(float halfSize) {
        NavigationService::AddWalkableArea(Vec4{-halfSize, -1.0f, -halfSize, 1.0f},
                                           Vec4{halfSize, 1.0f, halfSize, 1.0f});
        character_.navAgent.index = 0;
        character_.navAgent.position = character_.transform.position;
    }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{0, Units(10000), 0};
    VariantEEntry entry_;
    SceneKnowledge knowledge_;
    SceneRecord record_;
    WorldEntity target_;
    CharacterVariantE character_;
};

}  // namespace variant_e_test
