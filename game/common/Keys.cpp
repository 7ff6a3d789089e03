/*
 * Gives typed access to the engine's settings store, where each read passes the default carried by
 * the key itself, so callers cannot disagree on it. Indexed keys are assembled on demand from a
 * fixed word and a number.
 */
#include "game/common/Keys.h"

#include <deque>
#include <unordered_set>

#include "engine/core/Engine.h"
#include "engine/services/SettingsStore.h"

namespace cake {

namespace {
stage::SettingsStore& store() { return stage::Engine::get().store(); }

// Family keys are built at run time; their names must outlive the key structs that point at them.
const char* intern(std::string name) {
    static std::unordered_set<std::string> names;
    // Inserting a name that is already there returns the existing string, so repeated calls for
    // one index do not grow the set. Its elements stay in place on a rehash, which keeps the
    // pointers handed out earlier valid.
    return names.insert(std::move(name)).first->c_str();
}
}  // namespace

bool read(const BoolKey& k) { return store().getBool(k.name, k.def); }
int read(const IntKey& k) { return store().getInt(k.name, k.def); }
std::string read(const StringKey& k) { return store().getString(k.name, k.def); }
void write(const BoolKey& k, bool v) { store().setBool(k.name, v); }
void write(const IntKey& k, int v) { store().setInt(k.name, v); }
void write(const StringKey& k, const std::string& v) { store().setString(k.name, v); }

namespace keys {
StringKey BiggBannerlinkget(int i) { return {intern("BiggBannerlinkget" + std::to_string(i))}; }
StringKey moregameName(int i) { return {intern("moregameName" + std::to_string(i))}; }
StringKey moregamelinkget(int i) { return {intern("moregamelinkget" + std::to_string(i))}; }
BoolKey downloadComplete1gameName(int i) { return {intern("downloadComplete1gameName" + std::to_string(i))}; }
StringKey ImagePathgameNamePng(int i) { return {intern("ImagePathgameName" + std::to_string(i) + ".png")}; }
BoolKey downloadCompletemoregameName(int i) { return {intern("downloadCompletemoregameName" + std::to_string(i))}; }
StringKey ImagePathmoregameNameJpg(int i) { return {intern("ImagePathmoregameName" + std::to_string(i) + ".jpg")}; }
}  // namespace keys

}  // namespace cake
