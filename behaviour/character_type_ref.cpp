#include "behaviour/character_type_ref.h"

void CharacterTypeRef::Build(CharacterTypeRef* out, uint64_t typeKey, const CharacterTypeRecord* record) {
    *out = CharacterTypeRef{};
    out->definitionKey = typeKey;
    out->record = record;
}

void CharacterTypeRef::Assign(CharacterTypeRef* ref, const CharacterTypeRef& from) {
    ref->definitionKey = from.definitionKey;
    ref->record = from.record;
    for (int32_t i = 0; i < 3; ++i) ref->words[i] = from.words[i];
    NamedRef::Assign(&ref->nameRef, from.nameRef);
    for (int32_t i = 0; i < 6; ++i) ref->tail[i] = from.tail[i];
}
