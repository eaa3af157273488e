#pragma once

// The engine's global debug switch and the developer tool's selection: debug-only hooks run
// while the switch is on, for the selected entity only while a selection is active.

#include <cstdint>

namespace DebugSwitch {

bool IsOn();
void SetOn(bool on);
// The selected entity's id; 0 while no selection is active.
int32_t GetSelectedId();
void SetSelectedId(int32_t id);
// A debug hook runs for the entity: the switch is on and no selection is active or the
// selection is the entity.
bool RunsFor(int32_t entityId);

}  // namespace DebugSwitch
