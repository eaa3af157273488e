#pragma once

// Every entity of the world stores its state: characters refresh or take their slots. The
// store operation is the character class's; it registers it at start-up.

class WorldEntity;

using EntityStoreOperation = void (*)(WorldEntity* entity);
void SetEntityStoreOperation(EntityStoreOperation operation);

// Runs the store operation on every live entity (nothing while none is registered).
void StoreAllCharacters();
