/*
 * Turns script argument values into entities, with one set of functions that take the value at a
 * reader's cursor and another that is handed the value and its position. Both look the value up,
 * test the class where one is required, and return null when a step fails. Null alone doesn't tell
 * the caller which step that was; the report does. The two sets share their lookups, so a change
 * to FindCharacterQuickly alters both, but their rules on when to stay silent differ.
 */
#include "script/script_arg_readers.h"

#include <cstdio>

#include "character/character_fwd.h"
#include "character/variants/character_variants.h"
#include "engine/core/log.h"
#include "engine/script/script_lookups.h"
#include "engine/world/world.h"
#include "entities/events/self_record.h"
#include "world/world_entity_manager.h"

namespace {

using namespace ScriptArgMessages;

// Live, registered entities whatever their distance management.
constexpr uint32_t kNameLookupFilter = 7;

// A missing manager counts as "not found", so callers go on to their next lookup.
WorldEntity* FindPooledByName(uint64_t value) {
    WorldEntityManager* manager = GetWorldEntityManager();
    if (manager == nullptr) return nullptr;
    return WorldEntityManager::FindEntityByNameHash(manager, value, kNameLookupFilter);
}

// The first lookups of ReadCharacter: a pooled entity by name, then a character by id.
WorldEntity* FindCharacterQuickly(uint64_t value) {
    // The name wins over the id. This entity is returned without a cast, which is why the
    // character readers return WorldEntity and a caller that needs a Character must cast.
    if (WorldEntity* named = FindPooledByName(value)) return named;
    return Character::Cast(World::FindEntityById(value));
}

// A failed take leaves the cursor in place, so the position is built from it: with four arguments
// read the cursor is 4 and the report names argument 5.
bool TakeOrReportMissing(ScriptArgReader* reader, int32_t advance, uint64_t* value, int32_t* position) {
    if (ScriptArgReader::Take(reader, advance, value, position)) return true;
    ScriptArgReader::ReportMissing(reader, kMissing, reader->cursor + 1, kFixedText);
    return false;
}

// The shared body of ReadEntityP and ReadEntityQ.
WorldEntity* ReadCastEntity(ScriptArgReader* reader, int32_t advance, bool optional,
                            ScriptEntityClass which) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!TakeOrReportMissing(reader, advance, &value, &position)) return nullptr;
    WorldEntity* entity = FindEntityByScriptValue(value);
    if (entity == nullptr) {
        // Reported even when the argument is optional; `optional` covers just the class test
        // below.
        ScriptArgReader::ReportError(reader, kNoEntity, position, kFixedText);
        return nullptr;
    }
    if (WorldEntity* cast = CastScriptEntity(entity, which)) return cast;
    // A value of 0 that resolves to an entity of another class is passed over in silence, as an
    // optional one is.
    if (!optional && value != 0) ScriptArgReader::ReportError(reader, kOtherClass, position, kFixedText);
    return nullptr;
}

// Stricter than ReadCastEntity: there is no optional form and no exception for 0, so each failure
// is reported. `value` must point to the argument, as it is read at once.
WorldEntity* ReadCastEntityAt(ScriptErrorContext* context, int32_t position, const uint64_t* value,
                              ScriptEntityClass which) {
    WorldEntity* entity = FindEntityByScriptValue(*value);
    if (entity == nullptr) {
        ReportArgumentError(context, kNoEntity, position, kFixedText);
        return nullptr;
    }
    if (WorldEntity* cast = CastScriptEntity(entity, which)) return cast;
    ReportArgumentError(context, kOtherClass, position, kFixedText);
    return nullptr;
}

}  // namespace

namespace ScriptArgs {

// Uses Take directly, because TakeOrReportMissing would report an argument that isn't there.
void* ReadObject(ScriptArgReader* reader, int32_t advance) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!ScriptArgReader::Take(reader, advance, &value, &position)) return nullptr;
    // The table comes first, so an object registered under a value hides an entity with the same
    // id.
    if (void* object = ObjectTable::Find(value)) return object;
    return EntityToObject(World::FindEntityById(value));
}

// Takes the same route as ReadCastEntity but with its own two texts, and reports a wrong class
// whatever the value.
WorldEntity* ReadClassEntity(ScriptArgReader* reader, int32_t advance) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!TakeOrReportMissing(reader, advance, &value, &position)) return nullptr;
    WorldEntity* entity = FindEntityByScriptValue(value);
    if (entity == nullptr) {
        ScriptArgReader::ReportError(reader, kNotFound, position, kFixedText);
        return nullptr;
    }
    if (WorldEntity* cast = CastScriptEntity(entity, ScriptEntityClass::ClassEntity)) return cast;
    ScriptArgReader::ReportError(reader, kWrongClass, position, kFixedText);
    return nullptr;
}

WorldEntity* ReadCharacter(ScriptArgReader* reader, int32_t advance, int32_t optional) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!TakeOrReportMissing(reader, advance, &value, &position)) return nullptr;
    if (WorldEntity* found = FindCharacterQuickly(value)) return found;
    // The last resort, reached when both name and id fail. ReadCharacterAt has no such step.
    if (Character* byKey = Character::Cast(World::FindEntityByKey(value))) return byKey;
    // `optional` silences a value that resolves to nothing; an absent argument has already been
    // reported above.
    if (optional == 0) ScriptArgReader::ReportError(reader, kNotFound, position, kFixedText);
    return nullptr;
}

// Looks up by name hash alone: an id or a key finds nothing here.
CharacterVariantB* ReadNamedCharacter(ScriptArgReader* reader, int32_t advance, int32_t optional) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!TakeOrReportMissing(reader, advance, &value, &position)) return nullptr;
    CharacterVariantB* found = CharacterVariantB::FindByNameHash(value);
    if (found == nullptr && optional == 0)
        ScriptArgReader::ReportError(reader, kNotFound, position, kFixedText);
    return found;
}

WorldEntity* ReadEntityP(ScriptArgReader* reader, int32_t advance, int32_t optional) {
    return ReadCastEntity(reader, advance, optional != 0, ScriptEntityClass::P);
}

WorldEntity* ReadEntityQ(ScriptArgReader* reader, int32_t advance) {
    return ReadCastEntity(reader, advance, false, ScriptEntityClass::Q);
}

WorldEntity* ReadTaggedEntity(ScriptArgReader* reader, int32_t advance) {
    uint64_t value = 0;
    int32_t position = 0;
    if (!TakeOrReportMissing(reader, advance, &value, &position)) return nullptr;
    // Searches by id alone, so a name hash is reported as not found.
    WorldEntity* entity = World::FindEntityById(value);
    if (entity == nullptr) {
        ScriptArgReader::ReportError(reader, kNotFound, position, kFixedText);
        return nullptr;
    }
    const ClassDescriptor* tagged = GetScriptEntityClass(ScriptEntityClass::Tagged);
    // With no tagged class set the test falls back to WorldEntity's own descriptor, which a
    // character passes. An entity without a type record fails either way.
    if (IsOfClass(entity->typeRecord, tagged != nullptr ? tagged : WorldEntity::Descriptor())) return entity;
    ScriptArgReader::ReportError(reader, kWrongClass, position, kFixedText);
    return nullptr;
}

// `self` is taken as a NamedMessage without a check, so the caller must pass one or null.
void* RequireSelfRecord(ScriptArgReader* reader, const void* self) {
    void* record = GetSelfRecord(static_cast<const NamedMessage*>(self));
    // This text has no placeholders, so neither position nor kFixedText is passed.
    if (record == nullptr) ScriptArgReader::ReportError(reader, kNoSelfRecord);
    return record;
}

WorldEntity* ReadClassEntityAt(ScriptErrorContext* context, int32_t position, const uint64_t* value) {
    WorldEntity* entity = FindEntityByScriptValue(*value);
    if (entity == nullptr) {
        ReportArgumentError(context, kNotFound, position, kFixedText);
        return nullptr;
    }
    if (WorldEntity* cast = CastScriptEntity(entity, ScriptEntityClass::ClassEntity)) return cast;
    ReportArgumentError(context, kWrongClass, position, kFixedText);
    return nullptr;
}

// Tries name and id but not the key, so a value that ReadCharacter resolves by key is reported
// here.
WorldEntity* ReadCharacterAt(ScriptErrorContext* context, int32_t position, const uint64_t* value) {
    if (WorldEntity* found = FindCharacterQuickly(*value)) return found;
    ReportArgumentError(context, kNotFound, position, kFixedText);
    return nullptr;
}

WorldEntity* ReadEntityPAt(ScriptErrorContext* context, int32_t position, const uint64_t* value) {
    return ReadCastEntityAt(context, position, value, ScriptEntityClass::P);
}

WorldEntity* ReadEntityQAt(ScriptErrorContext* context, int32_t position, const uint64_t* value) {
    return ReadCastEntityAt(context, position, value, ScriptEntityClass::Q);
}

// R is read through the adapters alone; it has no cursor reader.
WorldEntity* ReadEntityRAt(ScriptErrorContext* context, int32_t position, const uint64_t* value) {
    return ReadCastEntityAt(context, position, value, ScriptEntityClass::R);
}

}  // namespace ScriptArgs

// `format` must take an integer and then a string: kNoEntity at position 4 reads "argument 4 names
// no entity at all (script argument)". The flag is set here and not cleared, so whoever reuses a
// context has to reset it.
void ReportArgumentError(ScriptErrorContext* context, const char* format, int32_t position,
                         const char* text) {
    context->failed = 1;
    ScriptBinding::ReportError(context, format, position, text);
}
