#pragma once

// The lock that point tests take shared while they read candidate data, so the data does not
// change under them.

#include "engine/sync/sync.h"

RwLock* GetPointDataLock();
