// A hit a character's item performed reaches the struck entity as an impact event record
// from the shooter, naming the item's hit definition, on the target's part nearest the aim
// point. The item's engine component hands each performed hit here.

#include "character/core/hit_event_fields.h"
#include "engine/interaction/item_component.h"
#include "engine/world/world.h"
#include "entities/events/event_message.h"

namespace {

// Shots along no line (the aim point on the shooter) travel along the world's forward axis.
constexpr Vec4 kForward{0.0f, 0.0f, 1.0f, 0.0f};

BodyPart* NearestPart(const WorldEntity* target, const Vec4& point) {
    BodyPartList* parts = target->physicsParts;
    BodyPart* nearest = nullptr;
    float best = 0.0f;
    for (int32_t i = 0; parts != nullptr && i < parts->count; ++i) {
        const float d = DistanceSquared3(parts->parts[i].transform.position, point);
        if (nearest != nullptr && !(d < best)) continue;
        nearest = &parts->parts[i];
        best = d;
    }
    return nearest;
}

void DeliverItemHit(const ItemComponent* component, const ItemActionRequest* request) {
    // The component hands on only hits on a live hit entity or target.
    WorldEntity* target = request->hitEntity.Resolve();
    if (target == nullptr) target = request->target.Resolve();
    const WorldEntity* shooter = request->shooter.Resolve();
    EventMessage hit(HitEvent::kImpact);
    hit.source = request->shooter;
    hit.definitionId = component->hitDefinition;
    hit.hit.amount = static_cast<float>(request->amount);
    InstigatorSnapshot::Fill(&hit.instigator, shooter);
    HitPoint& point = hit.hit.points[0];
    hit.hit.pointCount = 1;
    point.position = request->aimPoint;
    const Vec4 line =
        request->aimPoint - (shooter != nullptr ? shooter->transform.position : request->aimPoint);
    const float length = Length3(line);
    point.direction = length > 0.0f ? line * (1.0f / length) : kForward;
    point.normal = point.direction * -1.0f;
    if (BodyPart* part = NearestPart(target, point.position)) PartRef::Set(&point.part, part);
    SendEventMessage(&hit, target);
}

[[maybe_unused]] const bool kHitDeliveryRegistered = (ItemComponent::SetHitDelivery(&DeliverItemHit), true);

}  // namespace
