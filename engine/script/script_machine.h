#pragma once

// What the script machine is told by natives that act for a player: the argument block of the
// call, so the machine can keep it with the player's command. The stand-in counts the blocks
// and keeps the last one.

#include <cstdint>

namespace ScriptMachine {

void OnArgumentBlock(const uint64_t* values);
uint32_t ArgumentBlocks();
const uint64_t* LastArgumentBlock();
void Reset();

}  // namespace ScriptMachine
