#pragma once

// The user's data directory for this program, where the store keeps its statistics and a
// measurement run its files.

#include <string>

// $XDG_DATA_HOME/game-layer, with $HOME/.local/share when XDG_DATA_HOME is unset or not
// absolute; empty when neither gives a directory.
std::string UserDataDirectory();
