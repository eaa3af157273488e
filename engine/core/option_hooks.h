#pragma once

// The engine's questions and hooks around game options: whether options are held back, whether
// a change should be committed, the world-option hook and the option-changed notification.
// Headless, each keeps what a caller could observe.

#include <cstdint>
#include <vector>

extern uint8_t OptionsBlockedFlag;
extern uint8_t CommitOptionsFlag;

bool OptionsBlockedQuery();
bool ShouldCommitOptions();
void ApplyWorldOption(int32_t zero);
void NotifyOptionChanged(uint64_t key);
// The engine's refresh after option byte 0 changed.
void RequestEngineRefresh();

namespace OptionHookRecord {
int32_t WorldOptionApplies();
int32_t EngineRefreshes();
std::vector<uint64_t> Notifications();
void Reset();
}  // namespace OptionHookRecord
