/*
 * Builds one page with two boolean items in static storage, each given the address of a global
 * switch declared elsewhere.
 */
#include "debug/prop_options_menu.h"

#include <new>

#include "engine/menu/menu.h"
#include "entities/types/aiming_entity.h"
#include "entities/types/motion_warp_entity.h"

namespace {

alignas(MenuGroup) unsigned char g_pageBlock[sizeof(MenuGroup)];
alignas(MenuBool) unsigned char g_warpBlock[sizeof(MenuBool)];
alignas(MenuBool) unsigned char g_aimBlock[sizeof(MenuBool)];
MenuGroup* g_page = nullptr;

}  // namespace

MenuGroup* BuildPropOptionsMenu() {
    // The blocks may be constructed just once, because the first page can already hang in the
    // menu.
    if (g_page != nullptr) return g_page;
    MenuGroup* page = MenuGroup::Construct(g_pageBlock, "Props");
    MenuGroup::Append(page, MenuBool::Construct(g_warpBlock, "Motion warp mode", &MotionWarpMode));
    MenuGroup::Append(page, MenuBool::Construct(g_aimBlock, "Aiming lines", &g_aimingDebugDraw));
    g_page = page;
    return page;
}
