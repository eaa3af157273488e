#pragma once

// The world's refresh of a character's interaction candidate lists: the placed points of the
// kind nearest the character, best first, handed to the character as the kind's list.

#include <cstdint>

class Character;

// Stores the kind's list (up to 8 points, nearest first); an unknown kind is left stale.
void RefreshInteractionList(Character* character, int32_t kind);
// How many lists the refresh stored since the last reset.
int64_t InteractionListRefreshCount();
void ResetInteractionListRefreshCount();
