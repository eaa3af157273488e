#pragma once

// What tests of the event service's content share: a set-up service with its region, a kind
// table filed for each content set, definitions filed in scopes, and everything put back
// afterwards (registry, resources, script triggers, the content-set flag).

#include <gtest/gtest.h>

#include <vector>

#include "engine/core/assert.h"
#include "engine/data/resources.h"
#include "engine/memory/memory_region.h"
#include "engine/script/script_events.h"
#include "engine/world/world.h"
#include "events/definition_records.h"
#include "events/definition_scopes.h"
#include "events/event_service.h"
#include "events/family_b_performer.h"
#include "events/keyed_registries.h"

class EventContentFixture : public ::testing::Test {
protected:
    static constexpr int32_t kRegion = 65;

    void SetUp() override {
        TypeRegistry::Build();
        ResetWorldState();
        EventService::ResetForTests();
        savedRegion_ = GetMemoryRegionSize(kRegion);
        SetMemoryRegionSize(kRegion, 1 << 20);
        EventService::SetUp();
        ASSERT_TRUE(EventService::IsSetUp());
    }

    void TearDown() override {
        EventService::ResetForTests();
        SetMemoryRegionSize(kRegion, savedRegion_);
        NameRegistry::Reset();
        Resource::ResetForTests();
        ResourceGroup::ResetForTests();
        ScriptEvents::ResetForTests();
        ResetWorldState();
    }

    static EventServiceShared* Shared() { return GetEventServiceShared(); }

    // Files the records as the kind table of the content set (primary or alternate).
    void FileKinds(std::vector<FamilyB::KindRecord> records, bool alternate = false) {
        kinds_[alternate ? 1 : 0] = std::move(records);
        tables_[alternate ? 1 : 0] = {static_cast<int32_t>(kinds_[alternate ? 1 : 0].size()),
                                      kinds_[alternate ? 1 : 0].data()};
        const uint64_t set = alternate ? Shared()->alternateScopeKey : Shared()->primaryScopeKey;
        NameRegistry::RegisterInGroup(set, KindTable::kTableName, &tables_[alternate ? 1 : 0]);
    }

    // A performer in the service-object group, playing by the reference.
    static FamilyBPerformer* SpawnPerformer(const DefinitionRef& reference = {}) {
        SpawnParams params;
        SpawnParams::ConstructWithOwner(&params, FamilyBPerformer::kClassKey, WorldGroup::ServiceObjects);
        SpawnParams::Init(&params, 0);
        FamilyBPerformer* performer = FamilyBPerformer::Cast(SpawnEntity(&params, nullptr));
        if (performer != nullptr) performer->definitionRef = reference;
        return performer;
    }

    static void FileDefinition(uint64_t scope, ResponseDefinition* definition,
                               uint64_t tag = kResponseDefinitionTag) {
        NameRegistry::RegisterTagged(scope, definition->identity, definition, tag);
    }

    ScopedAssertThrow assertThrow_;
    size_t savedRegion_ = 0;
    std::vector<FamilyB::KindRecord> kinds_[2];
    KindTableVector tables_[2] = {};
};
