#pragma once

// What gameplay code asks the character tracker and the small tests beside those queries.

struct HeldItem;

// True when the item's definition has a category record of kind 20.
bool IsDescriptorKind20(const HeldItem* item);
