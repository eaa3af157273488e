/*
 * Holds the single process-wide linked record, built on first use.
 */
#include "engine/world/linked_record.h"

GlobalLinkedRecord* GlobalLinkedRecord::Get() {
    static GlobalLinkedRecord record;
    return &record;
}
