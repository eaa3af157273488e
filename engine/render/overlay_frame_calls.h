#pragma once

// The engine calls a screen overlay makes around its companion and each frame: the query that
// may veto switching the overlay on, the prepare before a companion is made, the entity service's frame
// request, the view refresh and the two output selections made while the engine's overlay switch is on. Each
// keeps what it was last given and how often it was called, which is all the rest of the frame can see of
// them.

#include <cstdint>

struct OverlayCallPair {
    int32_t first = 0;
    int32_t second = 0;
};

namespace OverlayFrameCalls {
// Nonzero while the engine will not have the overlay switched on; asked on every switch.
int32_t QueryVeto();
void SetVetoAnswer(int32_t answer);
void PrepareCreation(int32_t mode);
void EntityServiceFrame(int32_t kind, int32_t count);
void Refresh();
bool IsSwitchOn();
void SetSwitch(bool on);
void SelectOutput(int32_t output, int32_t mode);

uint32_t VetoQueryCount();
uint32_t PrepareCount();
int32_t LastPrepareMode();
uint32_t EntityServiceFrameCount();
OverlayCallPair LastEntityServiceFrame();
uint32_t RefreshCount();
uint32_t SelectCount();
// The last two selections, the older first.
OverlayCallPair SelectionBeforeLast();
OverlayCallPair LastSelection();
// Back to no calls made; the switch is on and nothing vetoes.
void Reset();
}  // namespace OverlayFrameCalls
