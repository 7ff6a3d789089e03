// The monkey's random play with the parental gate on never opens an address; the same play with the gate
// off (as built) does, so the play reaches the links. tools/gate_monkey_trial.sh runs a million events.
#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/ScratchDir.h"
#include "tests/tools/RunCakegame.h"

namespace {

size_t addressesOpened(const std::string& traceFile) {
    size_t n = 0;
    std::ifstream in(traceFile);
    for (std::string l; std::getline(in, l);) n += l.find("\"ev\":\"url\"") != std::string::npos;
    return n;
}

TEST(ParentalGateMonkey, RandomPlayNeverPassesTheGate) {
    testsupport::ScratchDir dir;
    const std::string args = "monkey --seed 1 --events 4000 --trace ";
    auto off = cakegame_run::run(args + dir.file("off.jsonl"));
    ASSERT_EQ(off.status, 0) << off.tail();
    ASSERT_GT(addressesOpened(dir.file("off.jsonl")), 0u) << "the play never reached a link: the test shows nothing";
    auto on = cakegame_run::run(args + dir.file("on.jsonl") + " --set parentalGate=true");
    ASSERT_EQ(on.status, 0) << on.tail();
    EXPECT_EQ(addressesOpened(dir.file("on.jsonl")), 0u);
}

}  // namespace
