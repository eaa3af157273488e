#pragma once

// The group index of a knowledge record: the index of the key the group shares it under, -1
// for a record the group does not share.

#include <cstdint>

class KnowledgeEntryBase;

int32_t GetRecordGroupIndex(const KnowledgeEntryBase* record);
