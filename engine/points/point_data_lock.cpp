/*
 * Hands out one process-wide lock, constructed on the first call.
 */
#include "engine/points/point_data_lock.h"

RwLock* GetPointDataLock() {
    static RwLock lock;
    return &lock;
}
