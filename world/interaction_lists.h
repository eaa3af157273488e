#pragma once

// The world's refresh of a character's interaction candidate lists: the placed points of the
// kind go through the character's candidate collection (its filter, exclusion zones, query
// layers and query, cut to the nearest it keeps), and the nearest of what is left, best
// first, becomes the kind's list.

#include <cstdint>

class Character;

// Stores the kind's list (up to 8 points, nearest first); an unknown kind is left stale.
void RefreshInteractionList(Character* character, int32_t kind);
// How many lists the refresh stored since the last reset, and how many points they kept.
int64_t InteractionListRefreshCount();
int64_t InteractionListPointsKept();
// Of the refreshed lists, those of a kind the world holds no point of.
int64_t InteractionListsOfKindsWithoutPoints();
void ResetInteractionListRefreshCount();
