"""Particle definitions (XML property lists, the subset in docs/particle-format.md) and textures."""
import art
import pics

BASE = {
    "emitterType": 0, "maxParticles": 60, "duration": -1,
    "particleLifespan": 1.0, "particleLifespanVariance": 0.3,
    "angle": 90, "angleVariance": 30, "speed": 60, "speedVariance": 20,
    "gravityx": 0, "gravityy": 0, "radialAcceleration": 0, "radialAccelVariance": 0,
    "tangentialAcceleration": 0, "tangentialAccelVariance": 0,
    "sourcePositionVariancex": 4, "sourcePositionVariancey": 4,
    "startParticleSize": 24, "startParticleSizeVariance": 6,
    "finishParticleSize": 6, "finishParticleSizeVariance": 2,
    "startColorRed": 1, "startColorGreen": 1, "startColorBlue": 1, "startColorAlpha": 1,
    "startColorVarianceRed": 0, "startColorVarianceGreen": 0, "startColorVarianceBlue": 0,
    "startColorVarianceAlpha": 0,
    "finishColorRed": 1, "finishColorGreen": 1, "finishColorBlue": 1, "finishColorAlpha": 0,
    "finishColorVarianceRed": 0, "finishColorVarianceGreen": 0, "finishColorVarianceBlue": 0,
    "finishColorVarianceAlpha": 0,
    "rotationStart": 0, "rotationStartVariance": 0, "rotationEnd": 0, "rotationEndVariance": 0,
    "blendFuncSource": 770, "blendFuncDestination": 771,
}

INTEGER_KEYS = {"emitterType", "maxParticles", "blendFuncSource", "blendFuncDestination"}


def _rgb(c):
    return c[0] / 255, c[1] / 255, c[2] / 255


def plist(values):
    lines = ['<?xml version="1.0" encoding="UTF-8"?>',
             '<!DOCTYPE plist PUBLIC "-//Apple//DTD PLIST 1.0//EN" '
             '"http://www.apple.com/DTDs/PropertyList-1.0.dtd">',
             '<plist version="1.0">', '<dict>']
    for k in sorted(values):
        v = values[k]
        lines.append(f"    <key>{k}</key>")
        if isinstance(v, str):
            lines.append(f"    <string>{v}</string>")
        elif k in INTEGER_KEYS:
            lines.append(f"    <integer>{int(v)}</integer>")
        else:
            lines.append(f"    <real>{round(float(v), 4)}</real>")
    lines += ["</dict>", "</plist>", ""]
    return "\n".join(lines)


def define(pack, name, texture, start_col, finish_col=None, **kw):
    d = dict(BASE)
    d.update(kw)
    d["textureFileName"] = texture
    r, g, b = _rgb(start_col)
    d.update(startColorRed=r, startColorGreen=g, startColorBlue=b)
    r, g, b = _rgb(finish_col or start_col)
    d.update(finishColorRed=r, finishColorGreen=g, finishColorBlue=b)
    pack.text(name, plist(d))


def make(pack):
    # soft textures, each beside the definitions that use it
    pack.image("particles/star.png", pics.soft_shape(32, art.star_points))
    pack.image("particles/heart.png", pics.soft_shape(32, art.heart_points))
    pack.image("particles/dot.png", pics.soft_dot(24))
    pack.image("promotion/Adloading/sparkle.png", pics.soft_dot(24, hard=0.2))

    define(pack, "promotion/Adloading/title.plist", "sparkle.png", art.BUTTER, art.WHITE,
           maxParticles=50, particleLifespan=1.4, speed=18, speedVariance=10, angleVariance=180,
           sourcePositionVariancex=250, sourcePositionVariancey=45,
           startParticleSize=22, finishParticleSize=4, startColorVarianceAlpha=0.2)
    define(pack, "particles/playHeart.plist", "heart.png", art.ROSE, art.PINK,
           maxParticles=40, emissionRate=30, particleLifespan=1.0, speed=70, angleVariance=40,
           gravityy=-90, startParticleSize=30, finishParticleSize=12,
           startColorVarianceGreen=0.1, startColorVarianceBlue=0.1)
    define(pack, "particles/stars.plist", "star.png", art.BUTTER, art.WHITE,
           maxParticles=30, particleLifespan=2.2, particleLifespanVariance=0.6, speed=8,
           angleVariance=180, sourcePositionVariancex=260, sourcePositionVariancey=90,
           startParticleSize=22, startParticleSizeVariance=8, finishParticleSize=2,
           rotationEnd=180, rotationEndVariance=90)
    define(pack, "particles/shineStar.plist", "star.png", art.WHITE, art.BUTTER,
           emitterType=1, maxParticles=24, particleLifespan=1.5, angleVariance=180,
           maxRadius=70, maxRadiusVariance=10, minRadius=0, rotatePerSecond=120,
           rotatePerSecondVariance=30, startParticleSize=20, finishParticleSize=4)
    # The reward burst: a short ring of stars around the middle of the screen, where the cake or
    # the bowl stands, so the thing just made stays in sight. The game restarts it after each success.
    define(pack, "particles/DressUpEnd.plist", "star.png", art.ROSE, art.BUTTER,
           emitterType=1, maxParticles=48, duration=0.2, emissionRate=240, particleLifespan=0.8,
           particleLifespanVariance=0.15, angleVariance=180, maxRadius=215, maxRadiusVariance=12,
           minRadius=265, rotatePerSecond=60, rotatePerSecondVariance=20,
           startParticleSize=24, startParticleSizeVariance=6, finishParticleSize=6,
           startColorAlpha=0.85, startColorVarianceRed=0.3, startColorVarianceGreen=0.6,
           startColorVarianceBlue=0.6, rotationEnd=270, rotationEndVariance=90)
    define(pack, "particles/tinyExp.plist", "dot.png", art.WHITE, art.PINK,
           maxParticles=40, emissionRate=50, particleLifespan=0.6, particleLifespanVariance=0.2,
           speed=40, speedVariance=20, angleVariance=180, startParticleSize=16, finishParticleSize=2)
    define(pack, "particles/moveParticle.plist", "star.png", art.BUTTER, art.SKY,
           maxParticles=40, emissionRate=45, particleLifespan=0.7, particleLifespanVariance=0.2,
           speed=30, speedVariance=15, angleVariance=180, gravityy=-40,
           startParticleSize=18, finishParticleSize=4, rotationEnd=270)
    define(pack, "particles/heartBurst.plist", "heart.png", art.ROSE, art.PINK,
           maxParticles=40, duration=0.3, emissionRate=130, particleLifespan=1.2, speed=160,
           speedVariance=60, angleVariance=180, gravityy=-120, startParticleSize=30,
           finishParticleSize=12)
    define(pack, "particles/starBurst.plist", "star.png", art.BUTTER, art.WHITE,
           maxParticles=40, duration=0.3, emissionRate=130, particleLifespan=1.2, speed=180,
           speedVariance=60, angleVariance=180, startParticleSize=28, finishParticleSize=8,
           blendFuncDestination=1)
