#include "gameplay/definition_list.h"

#include <cstring>
#include <new>

namespace {
bool g_picksBuilt = false;
}

DefinitionList* DefinitionList::Construct(void* block) {
    DefinitionList* list = new (block) DefinitionList();
    std::memset(list->tables, 0, sizeof(list->tables));
    return list;
}

namespace WeightedPicks {
void Build() { g_picksBuilt = true; }
bool IsBuilt() { return g_picksBuilt; }
void ResetForTests() { g_picksBuilt = false; }
}  // namespace WeightedPicks
