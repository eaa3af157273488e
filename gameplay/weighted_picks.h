#pragma once

// The weighted random pick lists, built once at start-up.

namespace WeightedPicks {

void Build();
bool IsBuilt();
void ResetForTests();

}  // namespace WeightedPicks
