/*
 * Checks an asset pack against the files, scene nodes and animations the game requires, and turns
 * the findings into text. The overload taking a path opens the pack and passes it to the other
 * one, which runs a Checker over requiredAssets(). From each scene the Checker follows the images
 * and particle files its nodes name, the images its tracks switch to and the nodes those tracks
 * move. Its steps share one list of findings, a cache of parsed scenes and sets of files already
 * checked. A finding's kind shows in its fields: the malformed flag, else a node, else an
 * animation, else a missing file.
 */
#include "tools/assetcheck/AssetCheck.h"

#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "engine/core/AssetSource.h"
#include "engine/core/FileUtils.h"
#include "engine/render/Image.h"
#include "engine/scene/ParticleDef.h"
#include "engine/scene/ParticleSystem.h"
#include "engine/timeline/SceneDoc.h"
#include "game/assets/RequiredAssets.h"

namespace cake {

namespace fs = std::filesystem;

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
    // The length test must come first: with a shorter s the unsigned subtraction would wrap and
    // compare() would throw.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::vector<std::string> splitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    // The <= lets a trailing slash yield a last empty part: "a/" gives "a" and "". An empty path
    // gives no parts, and findNode() then returns its starting node.
    while (start <= path.size() && !path.empty()) {
        size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

std::string joinPath(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : "/") + p;
    return out;
}

// The first child of that name at each step, as the game's own lookups go.
const stage::NodeDesc* findNode(const stage::NodeDesc& from, const std::vector<std::string>& path) {
    // The starting node's own name is not part of the path. The result points into the document's
    // tree, so it is valid only while that document lives.
    const stage::NodeDesc* n = &from;
    for (const auto& part : path) {
        const stage::NodeDesc* next = nullptr;
        for (const auto& c : n->children) {
            if (c.name == part) {
                next = &c;
                // There is no going back: if two siblings share a name, only the first one's
                // children are searched for the rest of the path.
                break;
            }
        }
        if (!next) return nullptr;
        n = next;
    }
    return n;
}

// A scene file as the engine's reader sees it: the document, or the reason the reader refused it.
struct SceneInfo {
    std::shared_ptr<const stage::SceneDoc> doc;
    // Set whenever doc is null, since scene() fills in a general reason if the reader gave none.
    std::string error;
};

class Checker {
public:
    // Reading only: the checker writes nothing, so no writable folder is made.
    explicit Checker(std::shared_ptr<const stage::AssetSource> pack) : files_(std::move(pack)) {
        // Names are resolved through these paths, so they must be in place before run() looks up
        // the first file.
        for (const auto& sp : assetSearchPaths()) files_.addSearchPath(sp);
    }

    std::vector<MissingAsset> run() {
        for (const auto& a : requiredAssets()) checkRequired(a);
        // Moves the findings out, so a Checker is good for one run.
        return std::move(out_);
    }

private:
    // Drops an exact repeat, such as two tracks that move the same absent node. The detail counts
    // too, so one node missing below two different hosts stays as two findings.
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
            // Only a plain missing-file finding for this name can be extended; node, animation and
            // malformed findings for the same file are passed over.
            if (e.file != name || !e.node.empty() || !e.animation.empty() || e.malformed) continue;
            if (namedBy.empty() || e.detail.empty()) return;  // the game names it itself: that says enough
            // With "named by a.csb" already noted, a mention from b.csb makes it "named by a.csb,
            // b.csb", and another from a.csb changes nothing.
            if (e.detail.find(namedBy) == std::string::npos) e.detail += ", " + namedBy;
            return;
        }
        add({name, "", "", namedBy.empty() ? "" : prefix + namedBy, false});
    }

    void malformed(const std::string& name, const std::string& why) { add({name, "", "", why, true}); }

    // Null when the file is not found; otherwise what the reader made of it.
    const SceneInfo* scene(const std::string& name) {
        auto it = scenes_.find(name);
        // A null entry is a remembered miss, so an absent scene is not looked up again.
        if (it != scenes_.end()) return it->second.get();
        std::unique_ptr<SceneInfo> info;
        if (auto text = files_.readFile(name)) {
            info = std::make_unique<SceneInfo>();
            info->doc = stage::parseSceneDoc(*text, &info->error);
            if (!info->doc && info->error.empty()) info->error = "not a scene document";
        }
        // The map owns each SceneInfo through a pointer, so results handed out earlier stay valid
        // as entries are added. checkScene() relies on this: checkTracks() loads host scenes while
        // the first document is still in use.
        return (scenes_[name] = std::move(info)).get();
    }

    // The suffix picks the check. A file of another kind only has to exist; its content is not
    // read.
    void checkRequired(const RequiredAsset& a) {
        if (endsWith(a.file, ".csb")) {
            checkScene(a.file, "", &a);
        } else if (endsWith(a.file, ".plist")) {
            checkParticle(a.file, "");
        } else if (endsWith(a.file, ".png")) {
            checkImage(a.file, files_.fullPathFor(a.file), "");
        } else if (!files_.isFileExist(a.file)) {
            missingFile(a.file);
        }
    }

    void checkScene(const std::string& name, const std::string& namedBy, const RequiredAsset* req) {
        const SceneInfo* s = scene(name);
        if (!s) {
            missingFile(name, namedBy);
            return;
        }
        if (!s->doc) {
            malformed(name, s->error);
            return;
        }
        const stage::SceneDoc& doc = *s->doc;
        if (req) {
            for (const auto& n : req->nodes) {
                // Paths start below the root: "a/b" means a child "a" of the root and its child
                // "b".
                if (!findNode(doc.root, splitPath(n))) add({name, n, "", "", false});
            }
            for (const auto& an : req->animations) {
                if (!doc.timeline.animations.count(an)) add({name, "", an, "", false});
            }
        }
        checkReferences(name, doc.root);
        checkTracks(name, doc, req);
    }

    // Images and particle files that the scene's nodes name.
    void checkReferences(const std::string& name, const stage::NodeDesc& node) {
        if (node.type == stage::NodeDesc::Type::Sprite && !node.image.empty()) {
            checkImage(node.image, files_.fullPathFor(node.image), name);
        } else if (node.type == stage::NodeDesc::Type::Particle && !node.file.empty()) {
            checkParticle(node.file, name);
        }
        for (const auto& c : node.children) checkReferences(name, c);
    }

    // Every track must find its node: below this file's root, or below each node the game runs it on.
    void checkTracks(const std::string& name, const stage::SceneDoc& doc, const RequiredAsset* req) {
        // Pairs a label for the message with the node that track paths start from. The empty label
        // stands for this file's own root.
        std::vector<std::pair<std::string, const stage::NodeDesc*>> targets;
        if (req && !req->hosts.empty()) {
            for (const auto& h : req->hosts) {
                const SceneInfo* hs = scene(h.file);
                if (!hs || !hs->doc) continue;  // reported with the host file itself
                // A host node that is not found adds no target. Even with no targets at all, the
                // images named by the tracks are still checked below.
                if (const auto* n = findNode(hs->doc->root, splitPath(h.node)))
                    targets.emplace_back(h.file + ":" + h.node, n);
            }
        } else {
            targets.emplace_back("", &doc.root);
        }
        for (const auto& tr : doc.timeline.tracks) {
            for (const auto& [where, target] : targets) {
                // For a path of "a" and "b" run on node "x" of main.csb, the finding names node
                // "a/b" with the detail "animated by a track, below main.csb:x".
                if (!findNode(*target, tr.path)) {
                    add({name, joinPath(tr.path), "",
                         where.empty() ? "animated by a track" : "animated by a track, below " + where, false});
                }
            }
            if (tr.property != stage::Track::Property::Image) continue;
            for (const auto& k : tr.keys) {
                if (const auto* image = std::get_if<std::string>(&k.value)) {
                    checkImage(*image, files_.fullPathFor(*image), name);
                }
            }
        }
    }

    // `path` is where the game finds `name` ("" for nowhere).
    void checkImage(const std::string& name, const std::string& path, const std::string& namedBy) {
        if (path.empty()) {
            missingFile(name, namedBy);
            return;
        }
        // Keyed by the resolved path, so two names leading to one file cost one read and give one
        // finding. It comes after the missing-file branch so that each scene naming an absent
        // image is still recorded.
        if (!checkedImages_.insert(path).second) return;
        auto bytes = files_.readFile(path);
        stage::ImageSize size;
        // Stands as the reason when no bytes come back, because readPngSize() is then not called.
        std::string error = "cannot be read";
        if (!bytes || !stage::readPngSize(*bytes, size, error)) malformed(name, error);
    }

    void checkParticle(const std::string& name, const std::string& namedBy) {
        const std::string path = files_.fullPathFor(name);
        if (path.empty()) {
            missingFile(name, namedBy);
            return;
        }
        // Also placed after the missing-file branch, so that later scenes naming an absent
        // particle file are still added to its finding.
        if (!checkedParticles_.insert(name).second) return;
        auto text = files_.readFile(path);
        std::string error = "cannot be read";
        auto def = text ? stage::parseParticleDef(*text, &error) : std::nullopt;
        if (!def) {
            malformed(name, error);
            return;
        }
        const std::string& texture = def->textureFileName;
        if (texture.empty()) return;
        // The texture's name is worked out from where the definition was found, and a missing
        // texture is reported as named by the particle file, not by the scene.
        checkImage(texture, files_.fullPathFor(stage::particleTextureName(files_, path, texture)), name);
    }

    stage::FileUtils files_;
    std::vector<MissingAsset> out_;
    // Keyed by the name as asked for; a null value means the file was not found.
    std::map<std::string, std::unique_ptr<SceneInfo>> scenes_;
    std::set<std::string> checkedParticles_;
    std::set<std::string> checkedImages_;
};

}  // namespace

std::vector<MissingAsset> checkAssets(const std::string& dir) {
    std::error_code ec;
    std::shared_ptr<const stage::AssetSource> pack;
    std::string why;
    // absolute, as the game's asset root is: a particle texture beside its definition is then an absolute name
    if (!dir.empty()) pack = stage::openAssetSource(fs::absolute(dir, ec).lexically_normal().string(), why);
    return checkAssets(pack);
}

std::vector<MissingAsset> checkAssets(const std::shared_ptr<const stage::AssetSource>& pack) {
    if (!pack) {
        std::vector<MissingAsset> all;
        for (const auto& a : requiredAssets()) all.push_back({a.file, "", "", "", false});
        return all;
    }
    try {
        // If this throws, the findings gathered so far are lost and the answer is a single
        // malformed entry carrying the pack's location.
        return Checker(pack).run();
    } catch (const std::exception& e) {
        // the checker must answer, whatever the pack holds
        return {{pack->location(), "", "", std::string("could not be checked: ") + e.what(), true}};
    }
}

std::string formatMissingAssets(const std::vector<MissingAsset>& missing) {
    // Keeps the files in the order they first appear, which the map alone would lose by sorting
    // names. Findings for A, B, A come out as A, A, B.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const MissingAsset*>> byFile;
    for (const auto& m : missing) {
        if (!byFile.count(m.file)) order.push_back(m.file);
        // The pointers refer into the caller's list, which is not changed while the text is built.
        byFile[m.file].push_back(&m);
    }
    std::string out;
    for (const auto& f : order) {
        for (const MissingAsset* m : byFile[f]) {
            out += m->file + ": ";
            // The order of these tests decides the wording: missing file is what remains when the
            // flag is off and both names are empty.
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
    // With no findings the text is empty; otherwise each finding is one line ending in a newline.
    return out;
}

}  // namespace cake
