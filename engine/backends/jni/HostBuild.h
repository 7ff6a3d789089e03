// What differs between the two builds of libcakegame.so; each build links one definition of these.
// - The desktop's (DesktopBuild.cpp): frames in software when the host has no GLES 2 context, the desktop's
//   sound, the bundled pack and a per-user data folder when configure names none, log lines on standard error.
// - The phone's (PhoneBuild.cpp): frames only on the host's GLES 2 context, nothing of the build machine
//   inside (the host names the pack and the data folder), log lines in the system's log.
#pragma once

#include <memory>
#include <string>

#include "engine/base/Geometry.h"

namespace stage {

class JniPlatform;
struct HostOptions;

namespace hostbuild {

// When the library loads: where log lines go.
void startLog();
// Fills in the asset pack and the data folder the host did not name. False with the reason where the host
// must name them.
bool completePaths(HostOptions& options, std::string& why);
// The Java host's platform, made by the first surface (`surface` pixels).
std::unique_ptr<JniPlatform> makePlatform(Size surface);

}  // namespace hostbuild
}  // namespace stage
