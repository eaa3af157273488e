#pragma once

// How script values name entities and objects: an entity by its script id or its name hash,
// other objects through the object table, and the three entity casts the script readers use.

#include <cstdint>

class WorldEntity;
struct ClassDescriptor;

// The entity a script value names: by script id first, then by name hash; null for none.
WorldEntity* FindEntityByScriptValue(uint64_t value);

// The object an entity stands for in scripts: the entity itself (null for null).
void* EntityToObject(WorldEntity* entity);

// Objects filed under 64-bit ids that are not entities.
namespace ObjectTable {
void* Find(uint64_t id);
void Register(uint64_t id, void* object);
void Unregister(uint64_t id);
void Reset();
}  // namespace ObjectTable

// The classes behind EntityCastP, EntityCastQ and EntityCastR and the class-entity reader:
// set by the game at start-up. A cast whose class was never set finds no entity.
// Tagged: the class a tagged-entity argument must have; while it is not set, any entity
// with a type record of the root entity class.
enum class ScriptEntityClass : int32_t { P, Q, R, ClassEntity, Tagged, Count };
void SetScriptEntityClass(ScriptEntityClass which, const ClassDescriptor* descriptor);
const ClassDescriptor* GetScriptEntityClass(ScriptEntityClass which);
// The entity when it is of the class set for `which`, else null (null for null).
WorldEntity* CastScriptEntity(WorldEntity* entity, ScriptEntityClass which);
WorldEntity* EntityCastP(WorldEntity* entity);
WorldEntity* EntityCastQ(WorldEntity* entity);
WorldEntity* EntityCastR(WorldEntity* entity);
