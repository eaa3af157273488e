#pragma once

// A character's list of knowledge records, as its knowledge's query gives it.

#include "gameplay/pointer_list64.h"

class Character;
class KnowledgeEntryBase;

namespace KnowledgeList {
// The list's record about the character (its subject), or null.
KnowledgeEntryBase* FindForCharacter(const PointerList64* list, const Character* character);
}  // namespace KnowledgeList
