/*
 * Resets a control-link record: Construct clears every field, while Bind replaces the owner and
 * wipes only the data block, leaving words and ends as they were.
 */
#include "tasks/control_link_record.h"

void ControlLinkRecord::Construct(ControlLinkRecord* record) {
    record->owner = EntityHandle{};
    for (uint64_t& word : record->words) word = 0;
    for (Transform& end : record->ends) Transform::InitIdentity(&end);
    for (uint64_t& word : record->data) word = 0;
}

void ControlLinkRecord::Bind(ControlLinkRecord* record, const EntityHandle& owner) {
    record->owner = owner;
    for (uint64_t& word : record->data) word = 0;
}
