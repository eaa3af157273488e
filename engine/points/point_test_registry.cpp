#include "engine/points/point_test_registry.h"

namespace {

// Constant-initialised, so a static initialiser of any unit may file into it.
PointTestRegistrar* g_first = nullptr;

}  // namespace

bool RegisterPointTest(PointTestRegistrar* registrar, PointTestFn test, uint64_t hash) {
    registrar->hash = hash;
    registrar->test = test;
    registrar->next = g_first;
    g_first = registrar;
    return true;
}

PointTestFn FindPointTest(uint64_t hash) {
    PointTestFn found = nullptr;
    for (const PointTestRegistrar* r = g_first; r != nullptr; r = r->next) {
        if (r->hash == hash) found = r->test;  // the list runs newest first: keep the first filed
    }
    return found;
}

int32_t PointTestCount() {
    int32_t count = 0;
    for (const PointTestRegistrar* r = g_first; r != nullptr; r = r->next) ++count;
    return count;
}

int32_t CountDuplicatePointTests() {
    int32_t duplicates = 0;
    for (const PointTestRegistrar* r = g_first; r != nullptr; r = r->next) {
        for (const PointTestRegistrar* s = r->next; s != nullptr; s = s->next) {
            if (s->hash == r->hash) {
                ++duplicates;
                break;
            }
        }
    }
    return duplicates;
}
