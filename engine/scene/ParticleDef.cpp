/*
 * Turns a property list into a ParticleDef by walking the key/value pairs of the first dict under
 * the plist root. parseParticleDef() wraps parse(), which checks the frame of the document and
 * hands each pair to applyKey(); that stores plain floats through the kFloatKeys table and checks
 * the other known keys in branches of its own. The first failing pair ends the parse, and the
 * half-filled definition is dropped with it. The reason gains context on its way up: numberOf()
 * says what is wrong with a value, parse() puts the key in front.
 */
#include "engine/scene/ParticleDef.h"

#include <cmath>
#include <cstring>
#include <exception>

#include <pugixml.hpp>

#include "engine/base/DecimalFloat.h"

namespace stage {

// A rate set in the file wins even when it is 0, so an explicit 0 emits nothing instead of falling
// back to the derived rate; a negative one counts as 0. The derived rate is the one that keeps
// about maxParticles alive at once: 100 particles living 4 seconds give 25 a second. The lifespan
// is tested first so that the division never sees 0.
float ParticleDef::effectiveEmissionRate() const {
    if (emissionRate) return *emissionRate > 0 ? *emissionRate : 0;
    if (particleLifespan <= 0) return 0;
    return static_cast<float>(maxParticles) / particleLifespan;
}

namespace {

// Keys whose value is a plain float field.
struct FloatKey {
    const char* name;
    float* (*field)(ParticleDef&);
};

// A lambda without captures converts to the function pointer in FloatKey and, unlike a pointer to
// member, can reach a nested field such as gravity.x.
#define STAGE_FLOAT_KEY(key, member)                  \
    {                                                 \
        key, [](ParticleDef& d) { return &d.member; } \
    }
// A key added here is parsed and stored with no further code, but also with no range check. One
// that needs a check belongs in the checkedKey list of applyKey() and in a branch there.
const FloatKey kFloatKeys[] = {
    STAGE_FLOAT_KEY("duration", duration),
    STAGE_FLOAT_KEY("particleLifespan", particleLifespan),
    STAGE_FLOAT_KEY("particleLifespanVariance", particleLifespanVariance),
    STAGE_FLOAT_KEY("angle", angle),
    STAGE_FLOAT_KEY("angleVariance", angleVariance),
    STAGE_FLOAT_KEY("speed", speed),
    STAGE_FLOAT_KEY("speedVariance", speedVariance),
    STAGE_FLOAT_KEY("gravityx", gravity.x),
    STAGE_FLOAT_KEY("gravityy", gravity.y),
    STAGE_FLOAT_KEY("radialAcceleration", radialAcceleration),
    STAGE_FLOAT_KEY("radialAccelVariance", radialAccelVariance),
    STAGE_FLOAT_KEY("tangentialAcceleration", tangentialAcceleration),
    STAGE_FLOAT_KEY("tangentialAccelVariance", tangentialAccelVariance),
    STAGE_FLOAT_KEY("sourcePositionVariancex", sourcePositionVariance.x),
    STAGE_FLOAT_KEY("sourcePositionVariancey", sourcePositionVariance.y),
    STAGE_FLOAT_KEY("startParticleSize", startParticleSize),
    STAGE_FLOAT_KEY("startParticleSizeVariance", startParticleSizeVariance),
    STAGE_FLOAT_KEY("finishParticleSize", finishParticleSize),
    STAGE_FLOAT_KEY("finishParticleSizeVariance", finishParticleSizeVariance),
    STAGE_FLOAT_KEY("startColorRed", startColor.r),
    STAGE_FLOAT_KEY("startColorGreen", startColor.g),
    STAGE_FLOAT_KEY("startColorBlue", startColor.b),
    STAGE_FLOAT_KEY("startColorAlpha", startColor.a),
    STAGE_FLOAT_KEY("startColorVarianceRed", startColorVariance.r),
    STAGE_FLOAT_KEY("startColorVarianceGreen", startColorVariance.g),
    STAGE_FLOAT_KEY("startColorVarianceBlue", startColorVariance.b),
    STAGE_FLOAT_KEY("startColorVarianceAlpha", startColorVariance.a),
    STAGE_FLOAT_KEY("finishColorRed", finishColor.r),
    STAGE_FLOAT_KEY("finishColorGreen", finishColor.g),
    STAGE_FLOAT_KEY("finishColorBlue", finishColor.b),
    STAGE_FLOAT_KEY("finishColorAlpha", finishColor.a),
    STAGE_FLOAT_KEY("finishColorVarianceRed", finishColorVariance.r),
    STAGE_FLOAT_KEY("finishColorVarianceGreen", finishColorVariance.g),
    STAGE_FLOAT_KEY("finishColorVarianceBlue", finishColorVariance.b),
    STAGE_FLOAT_KEY("finishColorVarianceAlpha", finishColorVariance.a),
    STAGE_FLOAT_KEY("rotationStart", rotationStart),
    STAGE_FLOAT_KEY("rotationStartVariance", rotationStartVariance),
    STAGE_FLOAT_KEY("rotationEnd", rotationEnd),
    STAGE_FLOAT_KEY("rotationEndVariance", rotationEndVariance),
    STAGE_FLOAT_KEY("maxRadius", maxRadius),
    STAGE_FLOAT_KEY("maxRadiusVariance", maxRadiusVariance),
    STAGE_FLOAT_KEY("minRadius", minRadius),
    STAGE_FLOAT_KEY("rotatePerSecond", rotatePerSecond),
    STAGE_FLOAT_KEY("rotatePerSecondVariance", rotatePerSecondVariance),
};
#undef STAGE_FLOAT_KEY

bool isOneOf(const char* name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (std::strcmp(name, n) == 0) return true;
    return false;
}

// The result is a view into s and must not outlive its characters. Blank text gives an empty view;
// for " 12 " the first and last kept indexes are 1 and 2, so the length is 2 - 1 + 1 = 2.
std::string_view trimmed(std::string_view s) {
    const char* ws = " \t\r\n";
    size_t b = s.find_first_not_of(ws);
    if (b == std::string_view::npos) return {};
    return s.substr(b, s.find_last_not_of(ws) - b + 1);
}

// The number a value element holds: <real>, <integer> or <string> text, or <true/>/<false/> as 1/0.
bool numberOf(pugi::xml_node value, float& out, std::string& why) {
    const char* type = value.name();
    if (std::strcmp(type, "true") == 0 || std::strcmp(type, "false") == 0) {
        out = type[0] == 't' ? 1.0f : 0.0f;
        return true;
    }
    if (!isOneOf(type, {"real", "integer", "string"})) {
        why = std::string("<") + type + "> is not a number";
        return false;
    }
    std::string_view text = trimmed(value.text().get());
    // A leading plus is taken off before parsing, so +1.5 is read as 1.5. The message below trims
    // the element's text again in order to quote it with its sign.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (!parseDecimalFloat(text, out)) {
        why = "'" + std::string(trimmed(value.text().get())) + "' is not a finite number";
        return false;
    }
    return true;
}

// A texture is named relative to the definition or the asset root; an absolute name or a ".." step could
// reach any file on the device.
bool leavesThePack(const std::string& name) {
    if (!name.empty() && name.front() == '/') return true;
    // Each turn compares one whole step between slashes, so a/../b is caught at its second step
    // while ..spark.png passes. When the name ends in a slash, the last turn has start == size(),
    // which compare() accepts as an empty step.
    size_t start = 0;
    while (start <= name.size()) {
        size_t slash = name.find('/', start);
        if (slash == std::string::npos) slash = name.size();
        if (name.compare(start, slash - start, "..") == 0) return true;
        start = slash + 1;
    }
    return false;
}

// NaN fails the comparisons. With the range 0 to 65535, 770 passes and 770.5 does not, so the
// caller's cast to int loses nothing.
bool wholeInRange(float v, float lo, float hi) { return v >= lo && v <= hi && v == std::floor(v); }

// Applies one key/value pair; unknown keys are accepted and ignored.
bool applyKey(ParticleDef& def, const char* key, pugi::xml_node value, std::string& why) {
    if (std::strcmp(key, "textureFileName") == 0) {
        if (std::strcmp(value.name(), "string") != 0) {
            why = "expects a <string>";
            return false;
        }
        std::string name = value.text().get();
        if (leavesThePack(name)) {
            why = "'" + name + "' leaves the asset pack";
            return false;
        }
        def.textureFileName = std::move(name);
        return true;
    }
    const FloatKey* floatKey = nullptr;
    for (const FloatKey& k : kFloatKeys)
        if (std::strcmp(key, k.name) == 0) floatKey = &k;
    bool checkedKey =
        isOneOf(key, {"emitterType", "maxParticles", "emissionRate", "blendFuncSource", "blendFuncDestination"});
    // Unknown keys leave before their value is looked at, so one that holds an array or a nested
    // dict does not fail in numberOf().
    if (!floatKey && !checkedKey) return true;

    // The number goes into a local first, so a value that is unreadable or out of range leaves def
    // as it was.
    float v = 0;
    if (!numberOf(value, v, why)) return false;
    if (floatKey) {
        *floatKey->field(def) = v;
    } else if (std::strcmp(key, "emissionRate") == 0) {
        def.emissionRate = v;
    } else if (std::strcmp(key, "emitterType") == 0) {
        if (v != 0 && v != 1) {
            why = "must be 0 (gravity) or 1 (radial)";
            return false;
        }
        def.emitterType = v == 0 ? EmitterType::Gravity : EmitterType::Radial;
    } else if (std::strcmp(key, "maxParticles") == 0) {
        // Editors write counts as reals; a fraction is dropped, but a negative or absurd count is an error.
        if (!(v >= 0 && v <= static_cast<float>(kParticleLimit))) {
            why = "must be between 0 and " + std::to_string(kParticleLimit);
            return false;
        }
        // The cast truncates, 99.9 becoming 99. It relies on the range check above, because
        // converting a negative or too large float to an unsigned integer is undefined.
        def.maxParticles = static_cast<uint32_t>(v);
    } else {
        if (!wholeInRange(v, 0, 65535)) {
            why = "must be a GL blend constant";
            return false;
        }
        (std::strcmp(key, "blendFuncSource") == 0 ? def.blendFuncSource : def.blendFuncDestination) =
            static_cast<int>(v);
    }
    return true;
}

std::optional<ParticleDef> parse(std::string_view xml, std::string& why) {
    pugi::xml_document doc;
    // load_buffer works on its own copy, so xml needs no terminating zero and stays unmodified.
    // The nodes below are handles into doc and are valid only while it lives.
    pugi::xml_parse_result loaded = doc.load_buffer(xml.data(), xml.size());
    if (!loaded) {
        why = std::string("not an XML document: ") + loaded.description() + " at offset " +
              std::to_string(loaded.offset);
        return std::nullopt;
    }
    pugi::xml_node root = doc.document_element();
    if (std::strcmp(root.name(), "plist") != 0) {
        why = std::string("root element is <") + root.name() + ">, expected <plist>";
        return std::nullopt;
    }
    pugi::xml_node dict = root.first_child();
    while (dict && dict.type() != pugi::node_element) dict = dict.next_sibling();
    if (!dict || std::strcmp(dict.name(), "dict") != 0) {
        why = "<plist> does not start with a <dict>";
        return std::nullopt;
    }

    ParticleDef def;
    pugi::xml_node node = dict.first_child();
    // Text directly inside the dict is a sibling node too; it is skipped so that only elements get
    // paired. At the end of the list this returns a null node, which stops the loop.
    auto nextElement = [](pugi::xml_node n) {
        while (n && n.type() != pugi::node_element) n = n.next_sibling();
        return n;
    };
    // Each turn consumes two elements: the body moves node on to the value, and the step continues
    // from there. A key that occurs twice keeps its last value.
    for (node = nextElement(node); node; node = nextElement(node.next_sibling())) {
        if (std::strcmp(node.name(), "key") != 0) {
            why = std::string("expected <key> in <dict>, found <") + node.name() + ">";
            return std::nullopt;
        }
        std::string key(trimmed(node.text().get()));
        pugi::xml_node value = nextElement(node.next_sibling());
        // Two keys in a row mean that the first has no value. Without this test the second would
        // be taken as that value and the pairs after it would be misread.
        if (!value || std::strcmp(value.name(), "key") == 0) {
            why = "key '" + key + "' has no value";
            return std::nullopt;
        }
        std::string bad;
        if (!applyKey(def, key.c_str(), value, bad)) {
            why = "key '" + key + "': ";
            why += bad;
            return std::nullopt;
        }
        node = value;
    }
    return def;
}

}  // namespace

std::optional<ParticleDef> parseParticleDef(std::string_view xml, std::string* error) {
    std::string why;
    std::optional<ParticleDef> def;
    try {
        def = parse(xml, why);
    } catch (const std::exception& e) {  // only allocation can throw here
        why = e.what();
        def.reset();
    }
    // On success the caller's string is left alone, so the returned optional, not the text, tells
    // whether parsing worked.
    if (!def && error) *error = why;
    return def;
}

}  // namespace stage
