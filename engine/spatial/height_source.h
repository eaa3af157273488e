#pragma once

// Something that knows the height of the ground under an object (a ground probe's last answer,
// a surface it stands on): asked before a point is placed on that ground.

class HeightSource {
public:
    virtual ~HeightSource() = default;
    virtual bool HasHeight() const = 0;
    // The ground's height (world y); valid while HasHeight answers true.
    virtual const float* GetHeight() const = 0;
};
