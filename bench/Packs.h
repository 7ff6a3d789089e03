// The asset packs the benchmarks compare: the bundled one, and the same pictures at twice each side as
// ImageMagick exports them (its colour chunks, its choice of filters), made by bench/make_pack.sh in the
// build tree the first time a benchmark asks for it.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

// The folder of the 2x pack, or empty (with a line on stderr) when it cannot be made.
inline const std::string& scaledPack() {
    static const std::string dir = [] {
        const std::string out = CAKE_BENCH_PACKS "/imagemagick-2x";
        const std::string cmd = "'" CAKE_BENCH_DIR "/make_pack.sh' '" CAKE_ASSET_DIR "' '" + out + "' 200";
        if (std::system(cmd.c_str()) != 0) {
            std::fprintf(stderr, "bench: cannot make the 2x pack (%s)\n", cmd.c_str());
            return std::string();
        }
        return out;
    }();
    return dir;
}
