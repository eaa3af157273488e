/*
 * Holds what all slot controllers share: the count of live objects, the binding to a registered
 * type and the debug drawing. The constructor and destructor keep the count balanced, while
 * Construct is called from the derived constructors once the base exists.
 */
#include "targeting/look/slot_controller.h"

#include <atomic>

#include "character/character_fwd.h"
#include "character/class/debug_drawing.h"
#include "engine/render/debug_draw.h"

namespace {

std::atomic<int64_t> g_liveControllers{0};

}  // namespace

SlotController::SlotController() {
    g_liveControllers.fetch_add(1, std::memory_order_relaxed);
}

SlotController::~SlotController() {
    g_liveControllers.fetch_sub(1, std::memory_order_relaxed);
}

int64_t SlotController::LiveCount() {
    return g_liveControllers.load(std::memory_order_relaxed);
}

void SlotController::Construct(SlotController* controller, uint64_t typeHash) {
    controller->typeHash = typeHash;
    // An unregistered hash leaves the record null, so readers of typeRecord must allow for that.
    ClassDescriptor* descriptor = TypeRegistry::Find(typeHash);
    controller->typeRecord = descriptor != nullptr ? &descriptor->record : nullptr;
    controller->owner = EntityHandle{};
}

void SlotController::DrawDebug(SlotController* controller, ControllerOutput* out, int32_t a,
                               uint32_t colourIndex, const EntityHandle& owner) {
    controller->GetOutput(out);
    if (out->kind != kOutputNone) {
        uint32_t colour = 0;
        GetDebugColour(&colour, colourIndex);
        DebugDraw::Sphere(out->point0, kDefaultMarkerRadius, colour);
        // An owner that does not resolve to a character still gets the marker, but no line.
        if (const Character* character = CastToCharacter(owner.ResolveAndTouch())) {
            Transform look;
            DebugDraw::Line(EyeTransformOf(character, &look)->position, out->point0, colour);
        }
    }
    controller->DrawDebugHook(a);
}
