/*
 * Runs the particles of one emitter in steps of dt. A step first ages and moves the living and
 * removes the dead, then turns the emission rate into whole births and carries the fraction over
 * to the next step. A newborn gets its random values and is moved to the age it has reached by the
 * end of the step, through the same motion code as the others. Random numbers are drawn in a fixed
 * order, so the same seed with the same calls gives the same particles.
 */
#include "engine/scene/ParticleSim.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace stage {

namespace {

constexpr float kRadiansPerDegree = 3.14159265358979f / 180.0f;

float lerp(float a, float b, float t) { return a + (b - a) * t; }
float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

}  // namespace

ParticleSim::Rng::Rng(uint32_t seed) {
    // splitmix64 spreads small seeds over the state and never leaves it at zero, where xorshift would stick.
    uint64_t z = seed + 0x9E3779B97F4A7C15ull;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    state = (z ^ (z >> 31)) | 1;
}

float ParticleSim::Rng::minus1To1() {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    uint64_t bits = (state * 0x2545F4914F6CDD1Dull) >> 40;  // the 24 best bits: exact in a float
    // Maps the 24 bits onto the range: 0 gives -1, 8388608 gives 0, and the largest, 16777215,
    // stays just below 1.
    return static_cast<float>(bits) * (2.0f / 16777216.0f) - 1.0f;
}

ParticleSim::ParticleSim(ParticleDef def, uint32_t seed) : def_(std::move(def)), rng_(seed) {
    // The cap comes before the rate, which may be derived from maxParticles.
    def_.maxParticles = std::min(def_.maxParticles, kParticleLimit);
    rate_ = def_.effectiveEmissionRate();
    // A tiny lifespan can overflow the derived rate to infinity; such an emitter gives no
    // particles.
    if (!std::isfinite(rate_)) rate_ = 0;
    // Upper bound of the lives spawn can draw: 2 seconds with a variance of 0.5 gives 2.5. emit
    // uses it to stop early.
    maxLife_ = def_.particleLifespan + std::fabs(def_.particleLifespanVariance);
    // Every slot up front: a running system never allocates.
    particles_.reserve(def_.maxParticles);
}

void ParticleSim::update(float dt) {
    // Written this way round so that NaN is refused too.
    if (!(dt > 0)) return;

    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.life) {
            // The last particle fills the gap and i stays put, so that one is aged in this step as
            // well. Removal is cheap but does not keep the order.
            p = particles_.back();
            particles_.pop_back();
            continue;
        }
        advance(p, dt);
        ++i;
    }

    if (!active_) return;
    float window = dt;
    // Only the part of dt before the duration ends emits: with duration 1, elapsed 0.75 and dt 0.5
    // the window is 0.25.
    if (def_.duration >= 0) window = std::clamp(def_.duration - elapsed_, 0.0f, dt);
    // Runs after the ageing loop, since spawn already brings newborns to the end of the step and
    // they would be aged twice.
    emit(window, dt);
    elapsed_ += dt;
    if (def_.duration >= 0 && elapsed_ >= def_.duration) stopSystem();
}

void ParticleSim::emit(float window, float dt) {
    if (rate_ <= 0 || window <= 0) return;
    // At rate 10 a window of 0.25 earns 2.5: two births now, 0.5 kept. When the window fills the
    // step, their ages are 0.05 and 0.15. Births refused by the cap are lost, not owed.
    owed_ += static_cast<double>(rate_) * window;
    double births = std::floor(owed_);
    owed_ -= births;
    // The emission window opens the frame; a particle born in it has lived the rest of the window and any
    // time after it. Youngest first, so the cap keeps the freshest and a long step stops at the oldest alive.
    double afterWindow = static_cast<double>(dt) - window;
    for (double k = 0; k < births && particles_.size() < def_.maxParticles; ++k) {
        double age = afterWindow + (owed_ + k) / rate_;
        // Ages grow with k, so all later births would be dead as well.
        if (age >= maxLife_) break;
        spawn(static_cast<float>(age));
    }
}

void ParticleSim::spawn(float age) {
    const ParticleDef& d = def_;
    Particle p;
    p.life = d.particleLifespan + d.particleLifespanVariance * rng_.minus1To1();
    // Also drops a life of zero or less, so advance can divide by life.
    if (p.life <= age) return;  // already over by the end of this step
    p.age = age;
    // The braces fix the order of the two draws, x before y.
    p.origin = source_ +
               Vec2{d.sourcePositionVariance.x * rng_.minus1To1(), d.sourcePositionVariance.y * rng_.minus1To1()};
    float angle = d.angle + d.angleVariance * rng_.minus1To1();

    if (d.emitterType == EmitterType::Gravity) {
        float speed = d.speed + d.speedVariance * rng_.minus1To1();
        float a = angle * kRadiansPerDegree;
        p.velocity = Vec2{std::cos(a), std::sin(a)} * speed;
        p.radialAccel = d.radialAcceleration + d.radialAccelVariance * rng_.minus1To1();
        p.tangentialAccel = d.tangentialAcceleration + d.tangentialAccelVariance * rng_.minus1To1();
    } else {
        p.orbitAngle = angle;
        p.startRadius = d.maxRadius + d.maxRadiusVariance * rng_.minus1To1();
        p.finishRadius = d.minRadius;
        p.degreesPerSecond = d.rotatePerSecond + d.rotatePerSecondVariance * rng_.minus1To1();
    }

    p.startSize = std::max(0.0f, d.startParticleSize + d.startParticleSizeVariance * rng_.minus1To1());
    // A negative finish size takes the start size as drawn, variance included.
    p.finishSize = d.finishParticleSize < 0
                       ? p.startSize
                       : std::max(0.0f, d.finishParticleSize + d.finishParticleSizeVariance * rng_.minus1To1());

    auto vary = [this](const ColorF& base, const ColorF& var) {
        ColorF c;
        c.r = clamp01(base.r + var.r * rng_.minus1To1());
        c.g = clamp01(base.g + var.g * rng_.minus1To1());
        c.b = clamp01(base.b + var.b * rng_.minus1To1());
        c.a = clamp01(base.a + var.a * rng_.minus1To1());
        return c;
    };
    p.startColor = vary(d.startColor, d.startColorVariance);
    p.finishColor = vary(d.finishColor, d.finishColorVariance);

    p.startRotation = d.rotationStart + d.rotationStartVariance * rng_.minus1To1();
    p.finishRotation = d.rotationEnd + d.rotationEndVariance * rng_.minus1To1();

    // Covers the whole age in one step, which is why p.age is set before.
    advance(p, age);
    particles_.push_back(p);
}

// Moves p by dt; p.age already includes dt.
void ParticleSim::advance(Particle& p, float dt) const {
    float t = std::min(p.age / p.life, 1.0f);

    if (def_.emitterType == EmitterType::Gravity) {
        Vec2 radial;
        float distance = p.offset.length();
        // At the birth point there is no direction, and the division would be by zero.
        if (distance > 0) radial = p.offset * (1.0f / distance);
        Vec2 tangential{-radial.y, radial.x};
        Vec2 accel = radial * p.radialAccel + tangential * p.tangentialAccel + def_.gravity;
        // Velocity changes first and the offset uses the new value: from rest, -100 over 0.1
        // seconds gives velocity -10 and offset -1.
        p.velocity += accel * dt;
        p.offset += p.velocity * dt;
    } else {
        p.orbitAngle += p.degreesPerSecond * dt;
        float radius = lerp(p.startRadius, p.finishRadius, t);
        float a = p.orbitAngle * kRadiansPerDegree;
        p.offset = Vec2{std::cos(a), std::sin(a)} * radius;
    }
    p.position = p.origin + p.offset;

    p.size = lerp(p.startSize, p.finishSize, t);
    p.color = {lerp(p.startColor.r, p.finishColor.r, t), lerp(p.startColor.g, p.finishColor.g, t),
               lerp(p.startColor.b, p.finishColor.b, t), lerp(p.startColor.a, p.finishColor.a, t)};
    p.rotation = lerp(p.startRotation, p.finishRotation, t);
}

// The random generator is not reseeded, so the next run differs from the last one.
void ParticleSim::resetSystem() {
    particles_.clear();  // keeps the reserved slots
    active_ = true;
    elapsed_ = 0;
    owed_ = 0;
}

void ParticleSim::stopSystem() {
    active_ = false;
    owed_ = 0;
}

}  // namespace stage
