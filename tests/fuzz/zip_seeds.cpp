// Writes the zip harness's seeds into a folder: small archives of the kinds the pack comes in (stored,
// deflated, an APK's layout), made at run time instead of kept as binary files.
//   zip_seeds DIR
#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/support/ZipBuilder.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: zip_seeds DIR\n");
        return 2;
    }
    using testing_support::ZipBuilder;
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    ZipBuilder stored, deflated, apk;
    stored.add("scenes/menu.csb", "{\"root\": {\"name\": \"menu\"}}");
    stored.add("art/a.png", "\x89PNG\r\n\x1a\n");
    deflated.add("scenes/menu.csb", std::string(300, '{') + "menu", true);
    deflated.add("sounds/tap.mp3", std::string(200, '\xff'), true);
    apk.add("classes.dex", "dex\n035");
    apk.add("lib/arm64-v8a/libcakegame.so", std::string(64, '\x7f'), true);
    apk.add("assets/", "");
    apk.add("assets/scenes/menu.csb", "{}", true);
    apk.add("assets/art/a.png", "png");
    stored.write(dir / "stored.zip");
    deflated.write(dir / "deflated.zip");
    apk.write(dir / "app.apk");
    return 0;
}
