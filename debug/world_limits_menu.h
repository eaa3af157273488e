#pragma once

// The developer-menu page of the world's far limits (FarLimitDistance, FarLimitCount).

class MenuGroup;

// Built once; later calls give the same page.
MenuGroup* BuildWorldLimitsMenu();
