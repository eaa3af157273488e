/*
 * Vetoes by the target's own mark; the owner plays no part.
 */
#include "navigation/sight/target_veto.h"

#include "engine/world/entity.h"

bool VetoesTarget(const WorldEntity* /*owner*/, const WorldEntity* target) {
    return WorldEntity::IsMarked(target);
}
