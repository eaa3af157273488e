#pragma once

// An owner character on a clock of its own, and entries initialised for it.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "character/class/character.h"
#include "engine/core/assert.h"
#include "engine/world/entity.h"
#include "engine/world/world.h"
#include "knowledge/actor_coordinator.h"
#include "knowledge/entries/awareness_states.h"
#include "knowledge/entries/knowledge_entry.h"
#include "knowledge/entries/knowledge_switches.h"
#include "knowledge/entries/knowledge_time.h"

// A class of world entities registered for tests only under `name`, once however often asked.
inline ClassDescriptor* TestEntityClass(const std::string& name) {
    static std::map<std::string, std::unique_ptr<ClassDescriptor>> classes;
    std::unique_ptr<ClassDescriptor>& descriptor = classes[name];
    if (descriptor != nullptr) return descriptor.get();
    descriptor = std::make_unique<ClassDescriptor>();
    WorldEntity::Descriptor();
    TypeRegistry::Register(descriptor.get(), nullptr, HashTypeName(name.c_str()), nullptr, 0,
                           kWorldEntityTypeHash);
    return descriptor.get();
}

class KnowledgeFixture : public ::testing::Test {
protected:
    // The subject is of a team hostile to the owner's, as the entries of a watcher are.
    void SetUp() override {
        KnowledgeSwitches::Reset();
        owner_.clock = &clock_;
        owner_.team = kOwnerTeam;
        subject_.team = kSubjectTeam;
        TeamRelations::Reset(TeamRelations::GetTable());
        TeamRelations::SetHostile(TeamRelations::GetTable(), kSubjectTeam, kOwnerTeam, true);
        // An owner without a group forgets every threat at once.
        owner_.registryEntry = &group_->post;
    }
    void TearDown() override {
        KnowledgeSwitches::Reset();
        owner_.clock = GetEntityClock();
        TeamRelations::Reset(TeamRelations::GetTable());
        owner_.registryEntry = nullptr;
    }
    static constexpr uint8_t kOwnerTeam = 1;
    static constexpr uint8_t kSubjectTeam = 2;

    // A fresh entry about `subject_`, initialised from no descriptor and put at `level`.
    void Start(KnowledgeEntry* entry, int32_t level = 0) {
        entry->Initialise(owner_.GetHandle(), nullptr, 1);
        entry->Perception.subjectHandle = subject_.GetHandle();
        if (level == 0) return;
        entry->SwitchToLevel(level);
        entry->SyncRunner();
    }
    void Advance(int64_t units) { clock_.now += Units(units); }
    GameTime Now() const { return clock_.now; }

    ScopedAssertThrow assertThrow_;
    EntityClock clock_{1, Units(1000), 0};
    std::unique_ptr<ActorCoordinator> group_ = std::make_unique<ActorCoordinator>();
    Character owner_;
    WorldEntity subject_;
};
