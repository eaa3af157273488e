#pragma once

// The engine's answers about a subject that knowledge asks before acting on it: whether it
// may be acted on at all, whether something blocks it now, whether it rides a mount that was
// refreshed lately and whether a controller is handing it over.

class WorldEntity;

namespace SubjectGate {

// A live subject that is not concealed passes.
bool Passes(const WorldEntity* subject);
// A concealed subject is blocked.
bool IsBlocked(const WorldEntity* subject);
// Nothing rides a mount until the mount registry keeps riders.
bool IsMountedRecently(const WorldEntity* subject);
// No controller hands subjects over until controllers keep handovers.
bool IsHandedOver(const WorldEntity* subject);

}  // namespace SubjectGate
