#pragma once

// A choice over a path's points: taken when the path has at least two points and its first
// operation (the most points it holds) is not below its count.

class NavPath;

namespace ChoiceTable {
bool TryPick(const NavPath* path);
}  // namespace ChoiceTable
