/*
 * Tests readiness bits, either one part's or those of the whole component, without changing it.
 */
#include "engine/render/display_component.h"

bool DisplayComponent::AllReady(const DisplayComponent* display, int32_t part) {
    if (part != kAllParts) return part >= 0 && part < 32 && (display->readyParts >> part & 1u) != 0;
    // Shifting by 32 is undefined, so 32 parts take the full mask; 3 parts give binary 111.
    const uint32_t every = display->partCount >= 32 ? ~0u : (1u << display->partCount) - 1u;
    return (display->readyParts & every) == every;
}
