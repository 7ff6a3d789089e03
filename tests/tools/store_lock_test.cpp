// One game per data folder: while another process holds the folder's settings store, `cakegame play` and
// `run` on it say so and exit with 2, and leave the store as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/services/SettingsStore.h"
#include "engine/services/StoreLock.h"
#include "tests/support/Files.h"
#include "tests/support/ScratchDir.h"
#include "tests/tools/RunCakegame.h"

namespace {

TEST(StoreLockTest, ASecondGameOnTheSameDataFolderSaysSoAndExits2) {
    testsupport::ScratchDir data, files;
    const std::string store = stage::SettingsStore::pathIn(data.path());
    const std::string before =
        "<?xml version='1.0' encoding='utf-8' standalone='yes' ?>\n<map>\n"
        "    <boolean name=\"soundState\" value=\"false\" />\n</map>\n";
    std::filesystem::create_directories(std::filesystem::path(store).parent_path());
    std::ofstream(store, std::ios::binary) << before;
    std::ofstream(files.file("wait.txt")) << "wait 1\n";
    stage::StoreLock held(store);  // this process is the first game
    ASSERT_EQ(held.state(), stage::StoreLock::State::Held);

    cakegame_run::Options headless;
    headless.env = "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=";
    for (const std::string& command : {std::string("play"), "run " + files.file("wait.txt")}) {
        SCOPED_TRACE(command);
        const cakegame_run::Result r = cakegame_run::run(command + " --data " + data.path(), headless);
        EXPECT_EQ(r.status, 2) << r.tail();
        EXPECT_NE(r.out.find("is in use by another game"), std::string::npos) << r.tail();
        EXPECT_EQ(r.out.find("\"ev\":\"scene\""), std::string::npos) << "the game did not start: " << r.tail();
        EXPECT_EQ(testsupport::readFile(store), before);
    }
}

}  // namespace
