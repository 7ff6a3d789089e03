// How much slower than the machine's own a test runs: a cross-built test runs under an emulator (qemu-user),
// many times slower, and a test that gives a child process a moment of wall-clock time gives it this many.
#pragma once

namespace testsupport {

#ifdef CAKE_TEST_LAUNCHER
inline constexpr int kSlowdown = sizeof(CAKE_TEST_LAUNCHER) > 1 ? 20 : 1;
#else
inline constexpr int kSlowdown = 1;
#endif

}  // namespace testsupport
