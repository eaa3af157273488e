/*
 * Answers whether an entity passes the debug context's selection; with no debug context at all it
 * passes as well.
 */
#include "events/entity_id_set.h"

#include "engine/world/developer_selection.h"

namespace EntityIdSet {

bool Allows(const EntityHandle& handle) {
    const WorldEntity* entity = handle.Resolve();
    const DebugContext* context = GetDebugContext();
    if (entity == nullptr || context == nullptr || context->selectionCount == 0) return true;
    return DebugContext::IsSelected(context, entity->scriptId);
}

}  // namespace EntityIdSet
