#pragma once

// What the carrier states ask of a character's linked object: how far it stands from a point,
// and a notice. The object's record stays in the class header; these live beside it so that
// header need not change.

#include <cstdint>

#include "engine/world/transform.h"

struct CharacterLinkedObject;
class WorldEntity;

namespace LinkedObject {

constexpr float kNoDistance = -1.0f;

// The distance from the nearer of the entities the object links that still live to the
// point; kNoDistance for a null object or one that links none that lives.
float DistanceTo(const CharacterLinkedObject* object, const Vec4& point);
// Gives the object a notice about an entity (nothing for a null object). The stand-in counts
// the notices each of up to 32 objects took and keeps the entity the last one named.
void Notify(const CharacterLinkedObject* object, const WorldEntity* about);
int32_t NoticeCount(const CharacterLinkedObject* object);
// The entity the object's last notice named, or null.
const WorldEntity* LastNoticeAbout(const CharacterLinkedObject* object);
void ResetNotices();

}  // namespace LinkedObject
