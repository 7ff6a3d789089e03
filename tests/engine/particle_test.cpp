/*
 * Checks the particle file parser and the simulation that runs from its result. The parser tests
 * feed in XML text and compare the fields of the definition, or look for the reason in the error
 * string. The simulation tests build a definition with still(), change what they need, step a
 * ParticleSim through update() or run(), and read particles() afterwards. Those that follow one
 * particle start from singleParticle(), which leaves it at age zero, so that later steps give
 * known ages.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/scene/ParticleDef.h"
#include "engine/scene/ParticleSim.h"

using namespace stage;

namespace {

// As a particle editor writes it: a doctype, keys in alphabetical order, keys we do not use, and counts as reals.
const char* kEditorPlist = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" "http://www.apple.com/DTDs/PropertyList-1.0.dtd">
<plist version="1.0">
<dict>
    <key>absolutePosition</key><false/>
    <key>angle</key><real>270</real>
    <key>angleVariance</key><real>15.5</real>
    <key>blendFuncDestination</key><integer>1</integer>
    <key>blendFuncSource</key><integer>770</integer>
    <key>configName</key><string>hearts</string>
    <key>duration</key><real>-1.00</real>
    <key>emitterType</key><real>0</real>
    <key>finishColorAlpha</key><real>0</real>
    <key>finishColorBlue</key><real>0.25</real>
    <key>finishParticleSize</key><real>-1</real>
    <key>gravityx</key><real>0</real>
    <key>gravityy</key><real>-120.5</real>
    <key>maxParticles</key><real>64</real>
    <key>maxRadius</key><real>80</real>
    <key>particleLifespan</key><real>
        1.5
    </real>
    <key>particleLifespanVariance</key><real>0.25</real>
    <key>rotationEnd</key><real>360</real>
    <key>sourcePositionVariancex</key><real>12</real>
    <key>speed</key><real>95</real>
    <key>startColorRed</key><real>1</real>
    <key>startColorGreen</key><real>0.4</real>
    <key>startColorVarianceAlpha</key><real>0.1</real>
    <key>startParticleSize</key><real>24</real>
    <key>tangentialAcceleration</key><real>-30</real>
    <key>textureFileName</key><string>particles/Heart Pink.png</string>
    <key>textureImageData</key><string>H4sIAAAAAAAAA+3BAQ0AAADCoPdPbQ8HFAAAAAAAAAAA</string>
    <key>yCoordFlipped</key><integer>1</integer>
    <key>nested</key><dict><key>ignored</key><real>oops</real></dict>
</dict>
</plist>
)";

// Fields are found by key, whatever their order, and unknown keys are skipped, the nested dict
// with its non-numeric real included. The lifespan has line breaks around its number, so
// surrounding space must be accepted, and the count of 64 arrives as a real.
TEST(ParticleDefParse, ReadsAnEditorFile) {
    std::string error;
    auto def = parseParticleDef(kEditorPlist, &error);
    ASSERT_TRUE(def) << error;
    EXPECT_EQ(def->emitterType, EmitterType::Gravity);
    EXPECT_EQ(def->maxParticles, 64u);
    EXPECT_FLOAT_EQ(def->duration, -1);
    EXPECT_FLOAT_EQ(def->angle, 270);
    EXPECT_FLOAT_EQ(def->angleVariance, 15.5f);
    EXPECT_FLOAT_EQ(def->gravity.y, -120.5f);
    EXPECT_FLOAT_EQ(def->particleLifespan, 1.5f);
    EXPECT_FLOAT_EQ(def->sourcePositionVariance.x, 12);
    EXPECT_FLOAT_EQ(def->tangentialAcceleration, -30);
    EXPECT_FLOAT_EQ(def->startParticleSize, 24);
    EXPECT_FLOAT_EQ(def->finishParticleSize, -1);
    EXPECT_FLOAT_EQ(def->startColor.g, 0.4f);
    EXPECT_FLOAT_EQ(def->startColorVariance.a, 0.1f);
    EXPECT_FLOAT_EQ(def->finishColor.b, 0.25f);
    EXPECT_FLOAT_EQ(def->finishColor.a, 0);
    EXPECT_FLOAT_EQ(def->rotationEnd, 360);
    EXPECT_EQ(def->textureFileName, "particles/Heart Pink.png");
    EXPECT_EQ(def->blendFuncSource, 770);
    // Source 770 with destination 1 counts as additive; the defaults, checked in the next test, do
    // not.
    EXPECT_TRUE(def->additive());
    // No emissionRate key: as many a second as keep maxParticles alive over a lifespan.
    EXPECT_FALSE(def->emissionRate);
    // 64 particles over a lifespan of 1.5 s make about 42.7 births a second.
    EXPECT_FLOAT_EQ(def->effectiveEmissionRate(), 64 / 1.5f);
}

TEST(ParticleDefParse, MissingKeysKeepDefaults) {
    auto def = parseParticleDef(R"(<plist version="1.0"><dict>
        <key>emitterType</key><integer>1</integer>
        <key>emissionRate</key><real>12.5</real>
    </dict></plist>)");
    ASSERT_TRUE(def);
    // Some fields are compared with a fresh definition and so follow a change of default. Those
    // compared with a literal, such as the angle of 90, pin the default itself.
    ParticleDef fresh;
    EXPECT_EQ(def->emitterType, EmitterType::Radial);
    EXPECT_FLOAT_EQ(def->effectiveEmissionRate(), 12.5f);
    EXPECT_EQ(def->maxParticles, fresh.maxParticles);
    EXPECT_FLOAT_EQ(def->duration, -1);
    EXPECT_FLOAT_EQ(def->particleLifespan, fresh.particleLifespan);
    EXPECT_FLOAT_EQ(def->angle, 90);
    EXPECT_FLOAT_EQ(def->startColor.a, 1);
    EXPECT_FLOAT_EQ(def->startColorVariance.r, 0);
    EXPECT_TRUE(def->textureFileName.empty());
    EXPECT_FALSE(def->additive());

    // An empty dict is a valid (if dull) emitter.
    EXPECT_TRUE(parseParticleDef("<plist><dict/></plist>"));
}

// Each case must fail and say why: a structural error names the element, a bad value names its
// key. Numbers have to be used up whole and be finite, so 1.5x, nan and 1e999 are refused, and a
// texture path may not climb out of the pack even by way of a subfolder.
TEST(ParticleDefParse, RejectsMalformedDocuments) {
    struct Case {
        const char* name;
        const char* xml;
        const char* reason;  // part of the error text
    };
    const Case cases[] = {
        {"empty", "", "XML"},
        {"not XML", "maxParticles = 10", "XML"},
        {"unclosed", "<plist><dict><key>angle</key><real>1</real>", "XML"},
        {"wrong root", "<map><dict/></map>", "<map>"},
        {"no dict", "<plist><array/></plist>", "<dict>"},
        {"value where a key belongs", "<plist><dict><real>1</real></dict></plist>", "<real>"},
        {"key at the end", "<plist><dict><key>angle</key></dict></plist>", "'angle' has no value"},
        {"key then key", "<plist><dict><key>angle</key><key>speed</key><real>1</real></dict></plist>",
         "'angle' has no value"},
        {"non-numeric real", "<plist><dict><key>speed</key><real>fast</real></dict></plist>", "'speed'"},
        {"trailing junk", "<plist><dict><key>speed</key><real>1.5x</real></dict></plist>", "'speed'"},
        {"empty real", "<plist><dict><key>speed</key><real/></dict></plist>", "'speed'"},
        {"not finite", "<plist><dict><key>gravityy</key><real>nan</real></dict></plist>", "'gravityy'"},
        {"overflow", "<plist><dict><key>angle</key><real>1e999</real></dict></plist>", "'angle'"},
        {"array for a number", "<plist><dict><key>angle</key><array/></dict></plist>", "'angle'"},
        {"negative count", "<plist><dict><key>maxParticles</key><real>-5</real></dict></plist>", "'maxParticles'"},
        {"absurd count", "<plist><dict><key>maxParticles</key><real>1e9</real></dict></plist>", "'maxParticles'"},
        {"unknown emitter", "<plist><dict><key>emitterType</key><integer>2</integer></dict></plist>",
         "'emitterType'"},
        {"bad blend", "<plist><dict><key>blendFuncSource</key><real>-1</real></dict></plist>", "'blendFuncSource'"},
        {"texture not a string", "<plist><dict><key>textureFileName</key><real>3</real></dict></plist>",
         "'textureFileName'"},
        {"texture above the pack",
         "<plist><dict><key>textureFileName</key><string>../../etc/passwd</string>"
         "</dict></plist>",
         "leaves the asset pack"},
        {"texture out through a subfolder",
         "<plist><dict><key>textureFileName</key><string>particles/../../x.png"
         "</string></dict></plist>",
         "leaves the asset pack"},
        {"absolute texture", "<plist><dict><key>textureFileName</key><string>/etc/passwd</string></dict></plist>",
         "leaves the asset pack"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parseParticleDef(c.xml, &error)) << c.name;
        // Only a part of the message is matched, so its wording can change as long as it still
        // contains the offending element, key or reason.
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ParticleDefParse, SurvivesEveryTruncation) {
    // Cheap fuzzing: every prefix of a real file either parses or fails with a reason, never crashes.
    std::string doc = kEditorPlist;
    for (size_t n = 0; n < doc.size(); ++n) {
        std::string error;
        // The view has no terminator at its end: the rest of the document follows in memory, so a
        // parser that looked for a NUL instead of the length would read on past the prefix.
        auto def = parseParticleDef(std::string_view(doc).substr(0, n), &error);
        // Success is allowed, since a prefix that lacks only the final line break is still a whole
        // document.
        if (!def) {
            EXPECT_FALSE(error.empty()) << "prefix " << n;
        }
    }
}

// A quiet emitter: no motion and no variance unless a test asks for it.
ParticleDef still(float rate, float life) {
    ParticleDef d;
    // High enough that the cap does not hide the emission rate; tests about the cap lower it.
    d.maxParticles = 1000;
    d.emissionRate = rate;
    d.particleLifespan = life;
    d.speed = 0;
    return d;
}

void run(ParticleSim& sim, float seconds, float dt = 1.0f / 30) {
    // Rounded, not truncated: the quotient of two floats can come out just under a whole number,
    // and truncation would then lose a frame. By default 1 s is 30 steps.
    for (int i = 0, n = static_cast<int>(std::lround(seconds / dt)); i < n; ++i) sim.update(dt);
}

// A life of 100 s means nobody dies during the test, so the number of living particles is the
// number emitted.
TEST(ParticleSimEmission, EmitsAtTheRate) {
    ParticleSim sim(still(10, 100));
    run(sim, 1);
    // One particle of tolerance, because thirty rounded steps of 1/30 s can add up to slightly
    // less or more than the moment of the tenth birth.
    EXPECT_NEAR(static_cast<double>(sim.particles().size()), 10, 1);
    run(sim, 1.5);
    EXPECT_NEAR(static_cast<double>(sim.particles().size()), 25, 1);

    // The frame length does not change the count: one big step emits as many as many small ones.
    ParticleSim once(still(10, 100));
    once.update(2.5f);
    EXPECT_EQ(once.particles().size(), 25u);
}

TEST(ParticleSimEmission, DerivedRateKeepsTheSystemFull) {
    ParticleDef d = still(0, 2);
    // still() has stored a rate of 0. Emptying the optional makes it count as not given, as after
    // parsing a file without the key.
    d.emissionRate.reset();
    d.maxParticles = 60;  // 30 a second
    ParticleSim sim(d);
    run(sim, 1);
    EXPECT_NEAR(static_cast<double>(sim.particles().size()), 30, 1);
    run(sim, 3);
    // Births and deaths balance after the first lifespan of 2 s. The margin of two covers a
    // particle that has just died before its successor is born.
    EXPECT_GE(sim.particles().size(), 58u);
    EXPECT_LE(sim.particles().size(), 60u);
}

TEST(ParticleSimEmission, NeverExceedsTheCap) {
    // 500 births a second with a life of 1 s would keep about 500 alive, far above the cap of 20.
    ParticleDef d = still(500, 1);
    d.maxParticles = 20;
    ParticleSim sim(d);
    for (int i = 0; i < 90; ++i) {
        sim.update(1.0f / 30);
        ASSERT_LE(sim.particles().size(), 20u);
    }
    EXPECT_EQ(sim.particles().size(), 20u);
    sim.update(50);  // one huge step: still capped, and every particle is younger than its life
    EXPECT_EQ(sim.particles().size(), 20u);
    // The step of 50 s outlasts the life of 1 s, so the twenty from before it are gone and these
    // were all born during the step. They have to start with the age they would have reached by
    // its end.
    for (const Particle& p : sim.particles()) EXPECT_LT(p.age, p.life);
}

TEST(ParticleSimEmission, StopLetsParticlesDieOut) {
    ParticleSim sim(still(30, 1));
    run(sim, 0.5);
    // About 15 are alive after half a second at 30 a second, and none has reached its life of 1 s
    // yet.
    size_t alive = sim.particles().size();
    ASSERT_GT(alive, 10u);
    sim.stopSystem();
    EXPECT_FALSE(sim.active());
    sim.update(1.0f / 30);
    EXPECT_GT(sim.particles().size(), 0u);  // the living finish their lives
    EXPECT_LE(sim.particles().size(), alive);
    // Together with the single frame above this is longer than a whole life, so even the youngest
    // particle has to be gone.
    run(sim, 1.1f);
    EXPECT_TRUE(sim.particles().empty());
}

TEST(ParticleSimEmission, DurationStopsTheEmitterByItself) {
    ParticleDef d = still(10, 100);
    d.duration = 0.5f;
    ParticleSim sim(d);
    EXPECT_TRUE(sim.active());
    sim.update(2);  // emission counts only the first half second of the step
    EXPECT_FALSE(sim.active());
    // 10 a second for 0.5 s gives 5, where the whole 2 s step would have given 20.
    EXPECT_EQ(sim.particles().size(), 5u);
    run(sim, 2);
    EXPECT_EQ(sim.particles().size(), 5u);

    // The same definition in frames of 1/30 s: the duration now runs out between small steps
    // instead of inside a large one.
    ParticleSim framed(d);
    run(framed, 0.6f);
    EXPECT_FALSE(framed.active());
    EXPECT_NEAR(static_cast<double>(framed.particles().size()), 5, 1);
}

TEST(ParticleSimEmission, ResetRestartsFromTimeZero) {
    ParticleDef d = still(10, 100);
    d.duration = 1;
    ParticleSim sim(d);
    // Twice the duration, so the emitter has stopped by itself before the reset.
    run(sim, 2);
    ASSERT_FALSE(sim.active());

    sim.resetSystem();
    EXPECT_TRUE(sim.active());
    EXPECT_TRUE(sim.particles().empty());
    run(sim, 0.5);
    EXPECT_NEAR(static_cast<double>(sim.particles().size()), 5, 1);
    run(sim, 1);  // a whole new duration, then it stops again
    EXPECT_FALSE(sim.active());
    // 1.5 s have passed since the reset, but the duration of 1 s ends emission at about 10
    // particles instead of 15.
    EXPECT_NEAR(static_cast<double>(sim.particles().size()), 10, 1);

    // A stopped endless emitter restarts too.
    ParticleSim endless(still(10, 100));
    // Stopped before its first step, so the second that follows must leave it empty; only the
    // reset starts it again.
    endless.stopSystem();
    run(endless, 1);
    EXPECT_TRUE(endless.particles().empty());
    endless.resetSystem();
    run(endless, 1);
    EXPECT_NEAR(static_cast<double>(endless.particles().size()), 10, 1);
}

TEST(ParticleSimEmission, NoAllocationOnceWarmedUp) {
    ParticleDef d = still(200, 0.5f);
    d.maxParticles = 50;
    ParticleSim sim(d);
    sim.update(1.0f / 30);
    // The address is taken while only a few particles live, 200 / 30 or about 6. Growing to the
    // cap of 50, dying out and being reset must all keep the same storage; a reallocation would
    // normally show as another address.
    const Particle* slots = sim.particles().data();
    for (int round = 0; round < 3; ++round) {
        run(sim, 1);
        sim.stopSystem();
        run(sim, 1);
        sim.resetSystem();
        ASSERT_EQ(sim.particles().data(), slots);
    }
}

// One particle born at exactly t = 1 s with zero age: life 2, so t = 2 s is mid-life.
ParticleSim singleParticle(const ParticleDef& d) {
    ParticleSim sim(d);
    // Relies on the caller's rate of 1: the first birth falls due exactly as this step ends, so
    // the particle has no age yet. With a higher rate there would be older particles too.
    sim.update(1);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so does not
    // compile in a function that returns one.
    EXPECT_EQ(sim.particles().size(), 1u);
    return sim;
}

TEST(ParticleSimLife, InterpolatesSizeColourAndRotation) {
    ParticleDef d = still(1, 2);
    // Without this cap a second particle would be due after every further second, and these tests
    // read only the first.
    d.maxParticles = 1;
    d.startParticleSize = 10;
    d.finishParticleSize = 30;
    d.startColor = {1, 0, 0, 1};
    d.finishColor = {0, 0, 1, 0};
    d.rotationStart = 0;
    d.rotationEnd = 180;
    ParticleSim sim = singleParticle(d);
    EXPECT_FLOAT_EQ(sim.particles()[0].size, 10);

    // Age 1 of 2 is half the life, so each value is halfway: size 10 + (30 - 10) * 0.5 = 20 and
    // rotation 180 * 0.5 = 90.
    sim.update(1);
    const Particle& p = sim.particles()[0];
    EXPECT_NEAR(p.size, 20, 1e-3);
    EXPECT_NEAR(p.color.r, 0.5, 1e-4);
    EXPECT_NEAR(p.color.b, 0.5, 1e-4);
    EXPECT_NEAR(p.color.a, 0.5, 1e-4);
    EXPECT_NEAR(p.rotation, 90, 1e-3);

    // Stops at age 1.99, just short of the life, so that the particle still exists: 10 + 20 *
    // 0.995 = 29.9.
    sim.update(0.99f);
    EXPECT_NEAR(sim.particles()[0].size, 29.9, 1e-2);
}

TEST(ParticleSimLife, NegativeFinishSizeKeepsTheStartSize) {
    ParticleDef d = still(1, 2);
    d.maxParticles = 1;
    d.startParticleSize = 16;
    d.finishParticleSize = -1;
    d.finishParticleSizeVariance = 10;  // ignored: nothing to vary
    ParticleSim sim = singleParticle(d);
    // Three quarters through its life. Taking -1 as a real size would give 16 - 17 * 0.75 = 3.25
    // here, so the negative value has to act as a marker.
    sim.update(1.5f);
    EXPECT_FLOAT_EQ(sim.particles()[0].size, 16);
}

TEST(ParticleSimMotion, GravityModeFollowsAngleSpeedAndGravity) {
    struct Case {
        float angle, speed;
        Vec2 gravity;
        Vec2 direction;  // expected sign of the displacement on each axis (0: none)
    };
    const Case cases[] = {
        {90, 0, {0, -100}, {0, -1}},  // gravity pulls down
        {0, 50, {0, 0}, {1, 0}},      // 0 degrees is right
        {90, 50, {0, 0}, {0, 1}},     // 90 is up
        {180, 50, {0, -10}, {-1, -1}},
    };
    for (const Case& c : cases) {
        ParticleDef d = still(1, 10);
        d.maxParticles = 1;
        d.angle = c.angle;
        d.speed = c.speed;
        d.gravity = c.gravity;
        ParticleSim sim = singleParticle(d);
        sim.setSourcePosition({100, 100});  // the particle already lives: it stays put
        // Born before the source was moved, hence at the origin; a particle that followed its
        // source would be at (100, 100).
        Vec2 born = sim.particles()[0].position;
        EXPECT_EQ(born, Vec2(0, 0));
        run(sim, 1);
        Vec2 moved = sim.particles()[0].position - born;
        for (auto [got, want] : {std::pair{moved.x, c.direction.x}, std::pair{moved.y, c.direction.y}}) {
            // No movement on an axis is checked with a tolerance, as the cosine of 90 degrees is
            // not exactly 0 in floating point.
            if (want == 0) {
                EXPECT_NEAR(got, 0, 1e-3) << c.angle;
            } else {
                // The product is positive only if both signs agree, and above 1 only if the
                // particle really moved. In the last case x is about -50 and y about -5, giving 50
                // and 5.
                EXPECT_GT(got * want, 1) << c.angle;
            }
        }
    }

    // Free fall over one second: close to g/2 (the step is explicit, so slightly more).
    ParticleDef d = still(1, 10);
    d.maxParticles = 1;
    d.gravity = {0, -100};
    ParticleSim sim = singleParticle(d);
    run(sim, 1);
    // Thirty steps that add to the velocity before the position fall 100 * 465 / 900 = 51.7; in
    // the other order they fall 48.3. Both lie within the tolerance.
    EXPECT_NEAR(sim.particles()[0].position.y, -50, 2.5);
}

TEST(ParticleSimMotion, RadialAndTangentialAccelerationActAroundTheBirthPoint) {
    ParticleDef d = still(1, 10);
    d.maxParticles = 1;
    d.angle = 0;
    // The speed is needed: at the birth point itself no direction is outward, so the particle must
    // first move off it before either acceleration has a direction.
    d.speed = 10;
    d.radialAcceleration = 100;
    ParticleSim out = singleParticle(d);
    run(out, 1);
    // Constant outward acceleration adds about 100 / 2 = 50 to the 10 from speed, so 20 leaves
    // plenty of room.
    EXPECT_GT(out.particles()[0].position.x, 20);  // far beyond the 10 points speed alone gives

    d.radialAcceleration = 0;
    d.tangentialAcceleration = 100;  // counter-clockwise: a particle heading right bends upwards
    ParticleSim around = singleParticle(d);
    run(around, 0.5);
    EXPECT_GT(around.particles()[0].position.y, 1);
}

// Particles move along x only, so y tells which source each was born at: 200 for the old one, 50
// for the new. Any other height means that a particle was dragged along or born between the two.
TEST(ParticleSimMotion, NewParticlesAreBornAtTheSourceAndOldOnesKeepTheirWay) {
    ParticleDef d = still(30, 10);
    d.angle = 0;
    d.speed = 60;
    ParticleSim sim(d);
    sim.setSourcePosition({100, 200});
    run(sim, 0.5);
    // With a life of 10 s none dies during the test, so whatever exceeds this count later was born
    // after the move.
    size_t first = sim.particles().size();
    sim.setSourcePosition({500, 50});
    run(sim, 0.5);
    size_t trailAtNewPlace = 0;
    for (const Particle& p : sim.particles()) {
        if (std::fabs(p.position.y - 200) < 1e-3) {
            EXPECT_GT(p.position.x, 100);  // moving on from the old place
        } else if (std::fabs(p.position.y - 50) < 1e-3 && p.position.x >= 500) {
            ++trailAtNewPlace;
        } else {
            ADD_FAILURE() << "particle at " << p.position.x << ", " << p.position.y;
        }
    }
    // Both sides are whole numbers, so a tolerance of 0.5 amounts to equality. About 15 are
    // expected, 30 a second for half a second.
    EXPECT_NEAR(static_cast<double>(trailAtNewPlace), static_cast<double>(sim.particles().size() - first), 0.5);
    EXPECT_GT(trailAtNewPlace, 10u);
}

TEST(ParticleSimMotion, RadialModeCirclesFromMaxToMinRadius) {
    ParticleDef d = still(1, 2);
    d.maxParticles = 1;
    d.emitterType = EmitterType::Radial;
    d.angle = 0;
    d.maxRadius = 100;
    d.minRadius = 20;
    d.rotatePerSecond = 90;
    ParticleSim sim = singleParticle(d);
    sim.setSourcePosition({300, 300});  // the orbit stays around the birth point
    // At birth the angle is 0 and the radius is maxRadius, so the particle starts 100 to the right
    // of its source instead of on it. This is a copy, read again after the next step.
    Vec2 p = sim.particles()[0].position;
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 0, 1e-3);

    sim.update(1);  // mid-life: radius 60, a quarter turn counter-clockwise
    p = sim.particles()[0].position;
    // The length is measured from the origin, where the source stood at birth, so an orbit that
    // followed the source to (300, 300) would fail here.
    EXPECT_NEAR(p.length(), 60, 1e-2);
    EXPECT_NEAR(p.x, 0, 1e-2);
    EXPECT_NEAR(p.y, 60, 1e-2);
}

TEST(ParticleSimRandom, SameSeedSameParticlesWithinTheVariances) {
    ParticleDef d = still(40, 1);
    d.particleLifespanVariance = 0.5f;
    d.speed = 50;
    d.speedVariance = 20;
    d.angleVariance = 180;
    d.sourcePositionVariance = {10, 5};
    d.startParticleSize = 20;
    d.startParticleSizeVariance = 8;
    d.startColor = {0.9f, 0.5f, 0.5f, 1};
    d.startColorVariance = {0.3f, 0, 0, 0};

    // Two simulations share a seed and the third has another. All three take the same steps, so
    // the seed is the only difference between them.
    ParticleSim a(d, 7), b(d, 7), other(d, 8);
    run(a, 1.2f);
    run(b, 1.2f);
    run(other, 1.2f);
    ASSERT_EQ(a.particles().size(), b.particles().size());
    // Another seed may show in the number alive, as lifespans vary, or in the positions compared
    // below; either is enough.
    bool differs = a.particles().size() != other.particles().size();
    float minSize = 1e9f, maxSize = -1e9f;
    for (size_t i = 0; i < a.particles().size(); ++i) {
        const Particle& p = a.particles()[i];
        const Particle& q = b.particles()[i];
        // Compared exactly, not nearly: the same seed and the same steps have to repeat the same
        // arithmetic.
        EXPECT_EQ(p.position, q.position);
        EXPECT_EQ(p.size, q.size);
        EXPECT_EQ(p.color.r, q.color.r);
        // The other simulation may hold fewer particles, so the index is checked before it is
        // used.
        if (i < other.particles().size() && !(other.particles()[i].position == p.position)) differs = true;

        // A variance reaches equally far to both sides of its base: size 20 with 8 gives 12 to 28,
        // life 1 with 0.5 gives 0.5 to 1.5.
        EXPECT_GE(p.startSize, 12);
        EXPECT_LE(p.startSize, 28);
        EXPECT_GE(p.life, 0.5f);
        EXPECT_LE(p.life, 1.5f);
        EXPECT_GE(p.startColor.r, 0.6f);
        EXPECT_LE(p.startColor.r, 1);  // clamped: 0.9 + 0.3 would overflow
        minSize = std::min(minSize, p.startSize);
        maxSize = std::max(maxSize, p.startSize);
    }
    EXPECT_TRUE(differs) << "another seed gave the same particles";
    // Sizes can spread over 16, from 12 to 28, and the particles must cover more than half of
    // that. A variance that was ignored or barely applied would pass the range checks above but
    // fail here.
    EXPECT_GT(maxSize - minSize, 8) << "variance barely used";
}

}  // namespace
