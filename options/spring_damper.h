#pragma once

// A critically damped spring step towards a target, with its velocity kept by the caller.

// The new value (the caller stores it): with omega below 0 the target at once and nothing
// changes; else one step of dt with decay exp(-omega dt).
float SpringDamperStep(float* velocity, const float* current, const float* target, float dt, float omega);
