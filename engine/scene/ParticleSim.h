// The particles of one emitter over time: emission, ageing and motion, independent of any drawing.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"
#include "engine/scene/ParticleDef.h"

namespace stage {

struct Particle {
    Vec2 position;   // in the system's own space
    float size = 0;  // diameter in points
    ColorF color;
    float rotation = 0;  // degrees

    // Simulation state, fixed at birth unless noted.
    float age = 0;   // seconds lived (changes)
    float life = 0;  // seconds to live
    Vec2 origin;     // birth point: the centre of the radial and tangential pulls and of the orbit
    Vec2 offset;     // position - origin (changes)
    Vec2 velocity;   // gravity mode (changes)
    float radialAccel = 0, tangentialAccel = 0;
    float orbitAngle = 0;  // radial mode, degrees (changes)
    float degreesPerSecond = 0, startRadius = 0, finishRadius = 0;
    float startSize = 0, finishSize = 0;
    ColorF startColor, finishColor;
    float startRotation = 0, finishRotation = 0;
};

class ParticleSim {
public:
    // Starts active, at time 0, with the source at the origin.
    explicit ParticleSim(ParticleDef def, uint32_t seed = 1);

    // Advances by dt seconds: ages and moves living particles, drops the dead, then emits for this interval.
    void update(float dt);
    // Clears every particle and emits again from time 0.
    void resetSystem();
    // Stops emitting; living particles finish their lives.
    void stopSystem();
    bool active() const { return active_; }

    // Where new particles are born; particles already emitted keep moving from where they are.
    void setSourcePosition(Vec2 p) { source_ = p; }
    Vec2 sourcePosition() const { return source_; }

    const std::vector<Particle>& particles() const { return particles_; }
    const ParticleDef& def() const { return def_; }

private:
    // xorshift64*: small, fast and the same on every platform, so a seed replays exactly.
    struct Rng {
        uint64_t state;
        explicit Rng(uint32_t seed);
        float minus1To1();  // uniform in [-1, 1]
    };

    void emit(float window, float dt);
    void spawn(float age);
    void advance(Particle& p, float dt) const;

    ParticleDef def_;
    Rng rng_;
    float rate_;     // particles a second
    float maxLife_;  // no particle lives longer
    std::vector<Particle> particles_;
    Vec2 source_;
    bool active_ = true;
    float elapsed_ = 0;  // seconds since the last (re)start
    double owed_ = 0;    // fraction of the next particle already earned
};

}  // namespace stage
