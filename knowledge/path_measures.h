#pragma once

// What a character's knowledge of its walk says about a path record: whether it ends where the
// walk is going, and how much longer it is than the navigation's own distance there.

class Character;
class PathObject;
struct LocationRef;

// The path's last point lies within the arrival radius of the destination; false without a
// path of two points or more.
bool PathEndsNear(const Character* character, const LocationRef& destination, const PathObject* path);
// along := the length of the path from the character's place on it to its end; direct := the
// navigation's distance from the character to the destination. False, both untouched, without
// a path of two points or more or when the navigation reaches no destination.
bool ComputePathDistanceTo(const Character* character, const LocationRef& destination, const PathObject* path,
                           float* along, float* direct);
