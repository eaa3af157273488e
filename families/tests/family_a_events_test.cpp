// Family-A entities in the event service, through the answers this folder registers: their
// state flag byte keeps them out of events (bit 6) and gives their state (bit 3).

#include <gtest/gtest.h>

#include "engine/world/entity.h"
#include "events/family_b_entity.h"
#include "events/participant_lookup.h"
#include "families/entity/family_a_component.h"
#include "families/entity/family_a_entity.h"

namespace {

class ParticipatingFamilyA : public FamilyAEntity {
public:
    EntityRequestHandler* GetFamilyBEntity() override { return &participant; }
    FamilyBEntity participant;
};

TEST(FamilyAEvents, TheStateByteExcludesAndGivesTheState) {
    TypeRegistry::Build();
    ParticipatingFamilyA entity;
    FamilyAComponent component;
    entity.familyComponent = &component;
    EXPECT_EQ(FamilyAEntity::Cast(&entity), &entity);
    EXPECT_FALSE(IsExcluded(&entity));
    EXPECT_EQ(GetEntityRequestHandler(&entity, false), &entity.participant);
    EXPECT_EQ(OwnerStateBit(&entity), 0);
    EXPECT_EQ(OwnerDataRecord(&entity), &component);
    entity.flagsB |= FamilyAEntity::kStateBit;
    EXPECT_EQ(OwnerStateBit(&entity), 1);
    entity.flagsB |= FamilyAEntity::kEventsBlocked;
    EXPECT_TRUE(IsExcluded(&entity));
    EXPECT_EQ(GetEntityRequestHandler(&entity, false), nullptr);
    EXPECT_EQ(GetEntityRequestHandlerB(&entity, true), &entity.participant);
}

}  // namespace
