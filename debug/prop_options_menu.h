#pragma once

// The developer-menu page of the props' switches: the motion warp mode (MotionWarpMode) and the
// aiming props' lines (g_aimingDebugDraw).

class MenuGroup;

// Built once; later calls give the same page.
MenuGroup* BuildPropOptionsMenu();
