// Where the runner finds what it brings along. An installed cakegame keeps it beside itself, in
// PREFIX/share/cakegame/ next to PREFIX/bin/cakegame, so it runs wherever it is installed or moved; a
// cakegame in a build tree has no such folder and uses the source tree's.
#pragma once

#include <string>

namespace cakegame {

// The folder of the running binary (from /proc/self/exe), without a trailing separator; "" if unknown.
std::string binaryDir();

// `sub` of the share folder beside the binary when it exists, else `buildTreeDir`.
std::string installedOr(const std::string& sub, const std::string& buildTreeDir);

// The playthrough scripts of the demo.
std::string scriptDir();
// The bundled asset pack.
std::string bundledAssetDir();

}  // namespace cakegame
