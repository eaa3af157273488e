#pragma once

// What the engine's status record of an acting entity says: how ready it is to speak or act
// again (0 until the engine sets it).

class WorldEntity;

float GetReadiness(const WorldEntity* entity);
void SetReadiness(const WorldEntity* entity, float readiness);
