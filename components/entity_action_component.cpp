/*
 * Puts an action request record, whose number fields have no initialisers, into its empty state.
 */
#include "components/entity_action_component.h"

void ActionRequestRecord::Init(ActionRequestRecord* record) {
    record->handle = EntityHandle{};
    record->integers[0] = 0;
    record->integers[1] = 0;
    record->kind = 0;
    record->key = 0;
    record->value = -1.0f;
}
