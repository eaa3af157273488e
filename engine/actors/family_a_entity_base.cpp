/*
 * Carries out engine steps for a family A entity, mostly by recording them in the entity's own
 * fields and counters. Region changes also go to the navigation agent, and component steps to the
 * component table, when the entity has one.
 */
#include "engine/actors/family_a_entity_base.h"

#include <algorithm>

#include "engine/actors/component_table.h"
#include "engine/navigation/navigation_agent.h"

FamilyAEntityBase::FamilyAEntityBase() {
    Transform::InitIdentity(&cachedTransform);
}

FamilyAEntityBase::~FamilyAEntityBase() = default;

Vec4 FamilyAEntityBase::GetViewBounds(const FamilyAEntityBase* entity) {
    Transform world;
    Transform::GetWorld(&entity->transform, &world);
    return {world.position.x, world.position.y, world.position.z, entity->boundsRadius};
}

void FamilyAEntityBase::ReportMove(FamilyAEntityBase* entity, const Vec4& position, const Vec4& offset,
                                   const AnimState* const* layers, int32_t layerCount) {
    entity->lastReportedMove = offset;
    (void)position;
    // A count of 20 keeps the first 16 layers and a negative count keeps none. Entries past the
    // kept ones still hold older pointers, so readers must stop at lastReportedLayerCount.
    const int32_t kept = std::clamp(layerCount, 0, kReportedLayerCapacity);
    for (int32_t i = 0; i < kept; ++i) entity->lastReportedLayers[i] = layers[i];
    entity->lastReportedLayerCount = kept;
    ++entity->movesReported;
}

void FamilyAEntityBase::SetRegion(FamilyAEntityBase* entity, const NavRegion* region) {
    entity->region = region;
    // The agent holds its own copy of the region, so both are set together to agree.
    if (entity->navAgent != nullptr) entity->navAgent->region = region;
}

bool FamilyAEntityBase::HandleResume(FamilyAEntityBase* entity, NamedMessage* message) {
    entity->stateFlags &= ~kAsleepFlag;
    ++entity->resumes;
    if (message != nullptr) message->result = TypedValue::MakeBool(true);
    return true;
}

bool FamilyAEntityBase::DisableStep(FamilyAEntityBase* entity, int32_t mode) {
    entity->disabledMode = mode;
    return true;
}

void FamilyAEntityBase::StepComponents(FamilyAEntityBase* entity) {
    ++entity->componentSteps;
    if (entity->componentTable != nullptr) ComponentTable::Tick(entity->componentTable, entity);
}
