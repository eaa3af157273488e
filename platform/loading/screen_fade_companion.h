#pragma once

// The program's companion of the screen fade overlay: an engine companion entity made beside
// the view source read from service 23 at that moment, filed with the overlay from a static
// initialiser.

#include <cstdint>

#include "platform/loading/screen_fade_overlay.h"

constexpr uint64_t kScreenFadeCompanionName = 0x3e8a41c7d5f0b296ull;
constexpr uint64_t kScreenFadeCompanionPartName = 0x9b27c4e0f13a58d1ull;
constexpr uint64_t kScreenFadeCompanionValue = 0xd528ba0c66df2dfeull;
constexpr uint64_t kScreenFadeCompanionPartValue = 0x7c5f9a114f2a27b0ull;
constexpr uint32_t kScreenFadeCompanionConfiguration = 16;

const ScreenFadeCompanion* GetProgramScreenFadeCompanion();
