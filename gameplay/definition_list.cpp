/*
 * Builds an empty list in the caller's block, which must be aligned for DefinitionList.
 */
#include "gameplay/definition_list.h"

#include <cstring>
#include <new>

DefinitionList* DefinitionList::Construct(void* block) {
    std::memset(block, 0, sizeof(DefinitionList));
    return new (block) DefinitionList{};
}
