// Family A as service 0 sees it, through the answers this folder registers: its three named
// records and its entities' kind flag.

#include <gtest/gtest.h>

#include "engine/actors/family_a_slot_table.h"
#include "entities/appstate/app_state.h"
#include "entities/appstate/named_services.h"
#include "families/entity/family_a_entity.h"
#include "families/entity/family_a_registry.h"
#include "families/script/family_a_group_registry.h"

namespace {

TEST(AppStateFamilyLink, TheNamedRecordsAndTheKindFlag) {
    TypeRegistry::Build();
    AppState app;
    const void* records[] = {GetFamilyASlotTable(), GetFamilyARegistry(), FamilyAGroupRegistry::Get()};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(records[i], nullptr) << i;
        EXPECT_EQ(app.GetNamedService(0, kFamilyARecordKeys[i], 0, 0), records[i]) << i;
    }

    FamilyAEntity entity;
    EXPECT_FALSE(app.GetEntityKindFlag(0, &entity));
    entity.flagsD |= FamilyAEntity::kClassified;
    EXPECT_TRUE(app.GetEntityKindFlag(0, &entity));
    WorldEntity plain;
    EXPECT_FALSE(app.GetEntityKindFlag(0, &plain));
    EXPECT_EQ(app.engineAnswers, 1u) << "only the plain entity's answer is the engine's";
}

}  // namespace
