#include "debug/world_limits_menu.h"

#include <cstdint>
#include <new>

#include "engine/menu/menu.h"
#include "world/world_update.h"

namespace {

constexpr float kMaxFarLimitDistance = 1000.0f;
constexpr int32_t kMaxFarLimitCount = 12;

alignas(MenuGroup) unsigned char g_pageBlock[sizeof(MenuGroup)];
alignas(MenuFloat) unsigned char g_distanceBlock[sizeof(MenuFloat)];
alignas(MenuInt) unsigned char g_countBlock[sizeof(MenuInt)];
MenuGroup* g_page = nullptr;

}  // namespace

MenuGroup* BuildWorldLimitsMenu() {
    if (g_page != nullptr) return g_page;
    MenuGroup* page = MenuGroup::Construct(g_pageBlock, "World limits");
    MenuGroup::Append(page, MenuFloat::Construct(g_distanceBlock, "Far limit distance", &FarLimitDistance,
                                                 0.0f, kMaxFarLimitDistance));
    // The count is unsigned; a signed and an unsigned int of one width may alias, and the
    // range keeps the value where both read the same.
    MenuGroup::Append(
        page, MenuInt::Construct(g_countBlock, "Far limit count", reinterpret_cast<int32_t*>(&FarLimitCount),
                                 0, kMaxFarLimitCount));
    g_page = page;
    return page;
}
