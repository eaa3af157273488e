/*
 * Keeps two independent function pointers, a filter and its provider, both null until set; each
 * setter replaces the earlier value, and null clears it.
 */
#include "engine/world/type_filter.h"

namespace {
TypeFilterCallback g_typeFilter = nullptr;
TypeFilterCallback g_typeFilterProvider = nullptr;
}  // namespace

namespace EngineTypeFilter {

void SetCallback(TypeFilterCallback callback) {
    g_typeFilter = callback;
}

TypeFilterCallback Callback() {
    return g_typeFilter;
}

void SetProvider(TypeFilterCallback provider) {
    g_typeFilterProvider = provider;
}

TypeFilterCallback Provider() {
    return g_typeFilterProvider;
}

}  // namespace EngineTypeFilter
