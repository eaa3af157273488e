/*
 * Provides the single shared set of override variables and expires them together.
 */
#include "engine/data/engine_overrides.h"

EngineOverrides* GetEngineOverrides() {
    static EngineOverrides overrides{};
    return &overrides;
}

void ExpireEngineOverrides(GameTime now) {
    EngineOverrides* o = GetEngineOverrides();
    // Listed by hand: a variable added to EngineOverrides must be added here too, or it will not
    // expire.
    OverrideVar* all[] = {&o->a, &o->b, &o->c, &o->d, &o->e, &o->f, &o->g, &o->h, &o->i, &o->j, &o->k,
                          &o->l, &o->n, &o->o, &o->p, &o->q, &o->r, &o->s, &o->t, &o->u, &o->v};
    for (OverrideVar* var : all) OverrideVar::Expire(var, now);
}
