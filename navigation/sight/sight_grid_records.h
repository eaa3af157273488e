#pragma once

// The sight-profile grids of the start-up data, filed under their sight keys in the fourth
// table of the data-record registry, where every character's sight sensor finds its grid.

#include <cstdint>

class PropertyTree;

namespace SightGridRecords {

// The data's form: {"view": [[distance, half width, up, down], ...], "secondaryView": same
// form (the view when absent), "candidateRange": m (the view's last distance when absent),
// "scale", "heightScale", "heightScaleFactor": x (1.0), "primaryEnabled": b (true)}. One
// profile serves every cell of the key's grid; a key filed again is replaced. False, with
// the reason, for a view of fewer than 2 or more than 32 samples, distances that do not rise,
// or a negative number.
bool AddFromData(uint64_t key, const PropertyTree* data, const char** whyRefused);
int32_t Count();
void Reset();

}  // namespace SightGridRecords
