// A particle effect as a particle editor describes it: the emitter's parameters, read from an XML property list.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/base/Color.h"
#include "engine/base/Geometry.h"

namespace stage {

enum class EmitterType { Gravity = 0, Radial = 1 };

// Upper bound for maxParticles: the simulation reserves that many slots up front, so a bogus file must not be
// able to ask for gigabytes.
inline constexpr uint32_t kParticleLimit = 100000;

// Every "...Variance" value v spreads its base value uniformly over [base - v, base + v] per particle.
struct ParticleDef {
    EmitterType emitterType = EmitterType::Gravity;
    uint32_t maxParticles = 100;        // living particles at most
    float duration = -1;                // seconds of emission; negative: forever
    std::optional<float> emissionRate;  // particles a second; unset: maxParticles / particleLifespan
    float particleLifespan = 1, particleLifespanVariance = 0;  // seconds
    float angle = 90, angleVariance = 0;                       // direction of launch in degrees, 0 = right, 90 = up
    float speed = 0, speedVariance = 0;                        // points a second (gravity mode)

    // Gravity mode.
    Vec2 gravity;                                                   // points a second squared
    float radialAcceleration = 0, radialAccelVariance = 0;          // away from the birth point
    float tangentialAcceleration = 0, tangentialAccelVariance = 0;  // counter-clockwise around it

    Vec2 sourcePositionVariance;  // birth point spread around the source position

    float startParticleSize = 32, startParticleSizeVariance = 0;    // points
    float finishParticleSize = -1, finishParticleSizeVariance = 0;  // negative: keep the start size

    ColorF startColor, startColorVariance{0, 0, 0, 0};  // components 0..1
    ColorF finishColor, finishColorVariance{0, 0, 0, 0};

    float rotationStart = 0, rotationStartVariance = 0;  // degrees
    float rotationEnd = 0, rotationEndVariance = 0;

    // Radial mode: particles circle their birth point while the radius goes from maxRadius to minRadius.
    float maxRadius = 0, maxRadiusVariance = 0, minRadius = 0;
    float rotatePerSecond = 0, rotatePerSecondVariance = 0;  // degrees a second, counter-clockwise

    std::string textureFileName;     // as written in the file; resolving it is the caller's job
    int blendFuncSource = 770;       // GL_SRC_ALPHA
    int blendFuncDestination = 771;  // GL_ONE_MINUS_SRC_ALPHA

    // Particles a second, with the derived default applied; 0 when nothing can be derived.
    float effectiveEmissionRate() const;
    // True when particles add light to what is under them.
    bool additive() const { return blendFuncDestination == 1; }
};

// Reads a particle-editor property list (<plist><dict> of <key>/value pairs). Unknown keys are ignored and
// missing keys keep the defaults above. On a malformed document returns nullopt and, if `error` is given, the
// reason. Never throws.
std::optional<ParticleDef> parseParticleDef(std::string_view xml, std::string* error = nullptr);

}  // namespace stage
