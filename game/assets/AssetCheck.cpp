/*
 * Walks the table of required assets and collects what a folder lacks. Each entry is checked by
 * its extension: scene files are parsed as JSON and compared with the nodes and animations asked
 * for, then followed to the images and particle files they name; particle files are parsed as XML
 * and followed to their texture; other files need only exist. Findings gather in one list without
 * duplicates, and parsed scenes are cached because one file can be checked itself and also serve
 * as host for another's tracks. The list can then be formatted as text.
 */
#include "game/assets/AssetCheck.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "game/assets/RequiredAssets.h"

namespace cake {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Uses the error_code overload, so a path that cannot be queried counts as no file instead of
// throwing.
bool isRegularFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}

// Null means the file could not be opened. An empty file gives an empty string, which later fails
// as invalid JSON.
std::optional<std::string> readText(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A missing field and one of another type both give an empty string, so callers test only for
// empty.
std::string strField(const json& o, const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// "text/yes" gives "text" and "yes". An empty path gives no parts, but a trailing slash adds an
// empty last part.
std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : path) {
        if (c == '/') {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!path.empty()) parts.push_back(cur);
    return parts;
}

// A parsed scene file: its root node and animation names, or the reason it could not be read.
struct SceneInfo {
    json doc;
    std::string error;
    bool ok() const { return error.empty(); }
};

const json* childNamed(const json& node, const std::string& name) {
    auto it = node.find("children");
    if (it == node.end() || !it->is_array()) return nullptr;
    for (const auto& c : *it) {
        if (!c.is_object()) continue;
        auto n = c.find("name");
        if (n != c.end() && n->is_string() && n->get<std::string>() == name) return &c;
    }
    return nullptr;
}

// Descends one child level per path part. An empty path returns the starting node itself, so a
// track that names no node refers to its target.
const json* findNode(const json& from, const std::string& path) {
    const json* n = &from;
    for (const auto& part : splitPath(path)) {
        n = childNamed(*n, part);
        if (!n) return nullptr;
    }
    return n;
}

// The structural problems that would stop the game's reader, or "" for a usable document.
std::string shapeError(const json& doc) {
    if (!doc.is_object()) return "not a JSON object";
    auto root = doc.find("root");
    if (root == doc.end() || !root->is_object()) return "no \"root\" object";
    std::string bad;
    // The lambda is passed to itself as self because it cannot name itself while being defined.
    // Once bad is set, further calls return at once.
    auto walk = [&bad](auto&& self, const json& node, const std::string& where) -> void {
        if (!bad.empty()) return;
        auto name = node.find("name");
        if (name != node.end() && !name->is_string()) bad = "a node name at " + where + " is not a string";
        auto kids = node.find("children");
        if (kids == node.end()) return;
        if (!kids->is_array()) {
            bad = "\"children\" of " + where + " is not an array";
            return;
        }
        for (const auto& c : *kids) {
            if (!c.is_object()) {
                bad = "a child of " + where + " is not an object";
                return;
            }
            auto n = c.find("name");
            // Builds the place shown in the message, such as root/text/yes, with "?" for a node
            // without a usable name.
            self(self, c, where + "/" + (n != c.end() && n->is_string() ? n->get<std::string>() : "?"));
        }
    };
    walk(walk, *root, "root");
    if (!bad.empty()) return bad;
    auto tl = doc.find("timeline");
    if (tl == doc.end()) return "";
    if (!tl->is_object()) return "\"timeline\" is not an object";
    // Both lists may be absent, but when present they must be arrays, because checkScene() and
    // checkTracks() loop over them without testing again.
    for (const char* key : {"animations", "tracks"}) {
        auto a = tl->find(key);
        if (a != tl->end() && !a->is_array()) return std::string("\"timeline.") + key + "\" is not an array";
    }
    return "";
}

// Holds the state of one check: the findings, the parsed scenes and the particle files already
// seen. run() moves the findings out, so use a new Checker for each check.
class Checker {
public:
    explicit Checker(fs::path root) : root_(std::move(root)) {}

    std::vector<MissingAsset> run() {
        for (const auto& a : requiredAssets()) checkRequired(a);
        return std::move(out_);
    }

private:
    // Each search path, then the root, as the game resolves a name. Empty when no file is found.
    fs::path resolve(const std::string& name) const {
        fs::path n(name);
        if (n.is_absolute()) return isRegularFile(n) ? n : fs::path();
        // The first match wins. "sounds/completion.mp3" is tried below each search path, such as
        // sounds/sounds/completion.mp3, and is normally found by the last try, directly below the
        // root.
        for (const auto& sp : assetSearchPaths()) {
            fs::path p = root_ / sp / n;
            if (isRegularFile(p)) return p;
        }
        fs::path p = root_ / n;
        return isRegularFile(p) ? p : fs::path();
    }

    // Compares all five fields, so a node missed by several tracks gives one line, while the same
    // node reported with another detail stays separate.
    void add(MissingAsset m) {
        for (const auto& e : out_) {
            if (e.file == m.file && e.node == m.node && e.animation == m.animation && e.malformed == m.malformed &&
                e.detail == m.detail) {
                return;
            }
        }
        out_.push_back(std::move(m));
    }

    // One line for a file that several files name: "named by A, B".
    void missingFile(const std::string& name, const std::string& namedBy = "") {
        const std::string prefix = "named by ";
        for (auto& e : out_) {
            // Only a plain missing-file entry can be extended; entries about a node, an animation
            // or a malformed file describe other problems.
            if (e.file != name || !e.node.empty() || !e.animation.empty() || e.malformed) continue;
            if (namedBy.empty() || e.detail.empty()) return;  // the game names it itself: that says enough
            if (e.detail.find(namedBy) == std::string::npos) e.detail += ", " + namedBy;
            return;
        }
        add({name, "", "", namedBy.empty() ? "" : prefix + namedBy, false});
    }

    void malformed(const std::string& name, const std::string& why) { add({name, "", "", why, true}); }

    // Null means that no file was found; a result that is not ok() means the file exists but is
    // unusable. Both outcomes are cached, so each name is resolved and parsed once. The pointers
    // stay valid while other scenes are added, since std::map does not move its elements;
    // checkTracks() relies on this when it loads hosts.
    const SceneInfo* scene(const std::string& name) {
        auto it = scenes_.find(name);
        if (it != scenes_.end()) return it->second ? &*it->second : nullptr;
        fs::path p = resolve(name);
        if (p.empty()) {
            scenes_[name] = std::nullopt;
            return nullptr;
        }
        SceneInfo info;
        auto text = readText(p);
        if (!text) {
            info.error = "cannot be read";
        } else {
            try {
                info.doc = json::parse(*text);
                // An empty result leaves error empty, which is what ok() tests.
                info.error = shapeError(info.doc);
            } catch (const json::exception& e) {
                info.error = std::string("not valid JSON: ") + e.what();
            }
        }
        scenes_[name] = std::move(info);
        return &*scenes_[name];
    }

    void checkRequired(const RequiredAsset& a) {
        if (endsWith(a.file, ".csb")) {
            checkScene(a.file, "", &a);
        } else if (endsWith(a.file, ".plist")) {
            checkParticle(a.file, "");
        } else if (resolve(a.file).empty()) {
            missingFile(a.file);
        }
    }

    void checkScene(const std::string& name, const std::string& namedBy, const RequiredAsset* req) {
        const SceneInfo* s = scene(name);
        if (!s) {
            missingFile(name, namedBy);
            return;
        }
        if (!s->ok()) {
            malformed(name, s->error);
            return;
        }
        // Reached only for a document that passed shapeError(), so root is an object and every
        // "children" below it is an array of objects. The const lookup needs the key to exist.
        const json& root = s->doc["root"];
        if (req) {
            for (const auto& n : req->nodes) {
                if (!findNode(root, n)) add({name, n, "", "", false});
            }
            std::set<std::string> anims;
            if (auto tl = s->doc.find("timeline"); tl != s->doc.end()) {
                if (auto a = tl->find("animations"); a != tl->end()) {
                    for (const auto& an : *a) {
                        if (an.is_object() && !strField(an, "name").empty()) anims.insert(strField(an, "name"));
                    }
                }
            }
            // Only names are compared. Unnamed entries were left out of the set, so they cannot
            // satisfy a requirement.
            for (const auto& an : req->animations) {
                if (!anims.count(an)) add({name, "", an, "", false});
            }
        }
        checkReferences(name, root);
        checkTracks(name, req);
    }

    // Images and particle files that the scene's nodes and image tracks name.
    void checkReferences(const std::string& name, const json& node) {
        std::string type = strField(node, "type");
        if (type == "sprite") {
            std::string image = strField(node, "image");
            if (!image.empty() && resolve(image).empty()) missingFile(image, name);
        } else if (type == "particle") {
            std::string file = strField(node, "file");
            if (!file.empty()) checkParticle(file, name);
        }
        if (auto kids = node.find("children"); kids != node.end()) {
            for (const auto& c : *kids) checkReferences(name, c);
        }
    }

    // Every track must find its node: below this file's root, or below each node the game runs it on.
    void checkTracks(const std::string& name, const RequiredAsset* req) {
        // The caller has already loaded this scene and found it ok, so the cached entry is neither
        // null nor malformed.
        const SceneInfo* s = scene(name);
        auto tl = s->doc.find("timeline");
        if (tl == s->doc.end()) return;
        auto tracks = tl->find("tracks");
        if (tracks == tl->end()) return;
        std::vector<std::pair<std::string, const json*>> targets;
        // A hosted timeline is checked against the host's nodes instead of its own file. For
        // MainPlaybtn.csb, track paths are looked up below Playbtn in MainMenu.csb. If no host
        // node can be found, there are no targets and only the track images are checked.
        if (req && !req->hosts.empty()) {
            for (const auto& h : req->hosts) {
                const SceneInfo* hs = scene(h.file);
                if (!hs || !hs->ok()) continue;  // reported with the host file itself
                if (const json* n = findNode(hs->doc["root"], h.node)) targets.emplace_back(h.file + ":" + h.node, n);
            }
        } else {
            targets.emplace_back("", &s->doc["root"]);
        }
        for (const auto& tr : *tracks) {
            if (!tr.is_object()) continue;
            std::string p = strField(tr, "node");
            // With several hosts the node must exist below each of them, and every host that lacks
            // it gives its own entry, told apart by the detail.
            for (const auto& [where, target] : targets) {
                if (!findNode(*target, p)) {
                    add({name, p, "", where.empty() ? "animated by a track" : "animated by a track, below " + where,
                         false});
                }
            }
            // An image track swaps pictures through its key values, so these files appear in no
            // sprite's image field and must be gathered here.
            if (strField(tr, "property") == "image") {
                auto keys = tr.find("keys");
                if (keys == tr.end() || !keys->is_array()) continue;
                for (const auto& k : *keys) {
                    if (k.is_object() && k.contains("value") && k["value"].is_string()) {
                        std::string image = k["value"].get<std::string>();
                        if (resolve(image).empty()) missingFile(image, name);
                    }
                }
            }
        }
    }

    void checkParticle(const std::string& name, const std::string& namedBy) {
        // A definition seen before is not parsed again, so its problems are reported once. If the
        // file is missing, the call still adds the new namer to the existing entry.
        if (!checkedParticles_.insert(name).second) {
            if (resolve(name).empty()) missingFile(name, namedBy);
            return;
        }
        fs::path p = resolve(name);
        if (p.empty()) {
            missingFile(name, namedBy);
            return;
        }
        pugi::xml_document doc;
        pugi::xml_parse_result r = doc.load_file(p.c_str());
        if (!r) {
            malformed(name, std::string("not valid XML: ") + r.description());
            return;
        }
        pugi::xml_node dict = doc.child("plist").child("dict");
        if (!dict) {
            malformed(name, "no <plist><dict>");
            return;
        }
        std::string texture;
        for (pugi::xml_node k = dict.child("key"); k; k = k.next_sibling("key")) {
            if (std::string(k.text().get()) == "textureFileName") {
                // In a property list the value is the element right after its key, so the next
                // sibling of the key holds the file name.
                texture = k.next_sibling().text().get();
                break;
            }
        }
        // A definition that names no texture file is accepted as it is.
        if (texture.empty()) return;
        // a texture is looked for beside its definition first
        if (isRegularFile(p.parent_path() / texture)) return;
        if (resolve(texture).empty()) missingFile(texture, name);
    }

    fs::path root_;
    std::vector<MissingAsset> out_;
    std::map<std::string, std::optional<SceneInfo>> scenes_;
    std::set<std::string> checkedParticles_;
};

}  // namespace

std::vector<MissingAsset> checkAssets(const std::string& dir) {
    std::error_code ec;
    // Without a folder nothing can be opened, so each table entry is reported as a missing file,
    // with no detail on nodes or animations.
    if (!fs::is_directory(dir, ec)) {
        std::vector<MissingAsset> all;
        for (const auto& a : requiredAssets()) all.push_back({a.file, "", "", "", false});
        return all;
    }
    try {
        return Checker(dir).run();
    } catch (const std::exception& e) {
        // the checker must answer, whatever the folder holds
        return {{dir, "", "", std::string("could not be checked: ") + e.what(), true}};
    }
}

std::string formatMissingAssets(const std::vector<MissingAsset>& missing) {
    std::vector<std::string> order;
    std::map<std::string, std::vector<const MissingAsset*>> byFile;
    for (const auto& m : missing) {
        // The map sorts by name, so order separately keeps the sequence of first appearance. The
        // test must come before the next line, whose lookup creates the entry.
        if (!byFile.count(m.file)) order.push_back(m.file);
        byFile[m.file].push_back(&m);
    }
    std::string out;
    for (const auto& f : order) {
        for (const MissingAsset* m : byFile[f]) {
            out += m->file + ": ";
            // The order of the tests matters: a malformed entry has neither node nor animation and
            // would otherwise be printed as a missing file.
            if (m->malformed) {
                out += "malformed (" + m->detail + ")";
            } else if (!m->node.empty()) {
                out += "missing node \"" + m->node + "\"";
                if (!m->detail.empty()) out += " (" + m->detail + ")";
            } else if (!m->animation.empty()) {
                out += "missing animation \"" + m->animation + "\"";
            } else {
                out += "missing file";
                if (!m->detail.empty()) out += " (" + m->detail + ")";
            }
            out += "\n";
        }
    }
    return out;
}

}  // namespace cake
