#pragma once

// The sight code's target veto (the variant selector's VetoesTarget), kept apart from the
// selector's own header, which every character includes.

class WorldEntity;

// Whether the owner must leave the target alone: the target's controller marks it. Null
// vetoes nothing.
bool VetoesTarget(const WorldEntity* owner, const WorldEntity* target);
