#pragma once

// Where the moving states of an entity's layers take a base placement this frame: each moves it
// by the step its clip's root track makes over the frame, scaled by the entity's pose scale; the
// position blends by an entry's weight and the rotation by its second weight. It keeps what the
// entity was when it was built (its world transform and handle) beside the caller's flag.

#include <cstdint>

#include "engine/world/entity.h"
#include "engine/world/transform.h"
#include "families/entity/layered_value.h"

class FamilyAEntity;
struct FamilyALayerList;

class DesiredTransformEvaluator : public LayerEvaluator<LayeredTransformValue> {
public:
    DesiredTransformEvaluator(const FamilyAEntity* entity, const Transform& base, FamilyALayerList* list,
                              int32_t flag);

    bool Accept(const AnimState* entry, LayeredTransformValue* scratch) override;
    LayeredTransformValue Combine(const LayeredTransformValue& running,
                                  const LayeredTransformValue& contribution, float weight, float weightB,
                                  float weightC) override;

    const Transform& Base() const { return base_; }
    const Transform& World() const { return world_; }
    const FamilyALayerList* List() const { return list_; }
    const FamilyAEntity* Entity() const { return entity_; }
    float Scale() const { return scale_; }
    int32_t Flag() const { return flag_; }
    const EntityHandle& Handle() const { return handle_; }

private:
    Transform base_;
    Transform world_;
    FamilyALayerList* list_;
    const FamilyAEntity* entity_;
    float scale_;
    int32_t flag_;
    EntityHandle handle_;
};
