#pragma once

// The target-request routines the team and behaviour natives share: a character is asked to
// target the distinguished character or a point for a duration drawn between two bounds.

class Character;
struct Vec4;

// Nothing without a character or a distinguished character. `alternate` selects the
// alternate request settings; `flag` is the request's flag.
void RequestTargetOnPlayer(Character* character, float minimum, float maximum, bool alternate, bool flag);
// Only a variant-D character takes a point.
void RequestTargetPoint(Character* character, const Vec4& point, float minimum, float maximum, bool alternate,
                        bool flag);
