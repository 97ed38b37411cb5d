// File names are shown on the terminal as text: a name holding a terminal's control
// sequence (here the one that sets a window's title) is echoed escaped, in an error and in the
// closing line, and never reaches the terminal raw.
#include <string>

#include <gtest/gtest.h>

#include "sound_run.h"
#include "wavor_session.h"

namespace e2e {
namespace {

const std::string TITLE_SEQUENCE = "\x1b]0;x\x07";
const std::string SHOWN = "\\033]0;x\\007";

TEST(ShownNames, ControlCharactersInAnErrorAreEscaped) {
    sound_e2e::ScratchFolder folder;
    std::string missing = folder.path(TITLE_SEQUENCE + "/take.wav");
    auto run = WavorSession::in_terminal({"--output=" + missing, "440"});
    EXPECT_EQ(run->wait_exit(), ExitStatus::code(2));
    EXPECT_EQ(run->output().find('\x1b'), std::string::npos) << run->output();
    EXPECT_NE(run->output().find("cannot write " + folder.path(SHOWN + "/take.wav")),
              std::string::npos)
        << run->output();
}

TEST(ShownNames, ControlCharactersInTheClosingLineAreEscaped) {
    sound_e2e::ScratchFolder folder;
    std::string log = folder.path(TITLE_SEQUENCE + ".csv");
    auto run = WavorSession::in_terminal(
        Launch{{"--yes", "--duration=0.3", "--log=" + log, "440"},
               {"SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=/dev/null"}});
    EXPECT_EQ(run->wait_exit(10s), ExitStatus::code(0)) << run->output();
    EXPECT_EQ(run->output().find(TITLE_SEQUENCE), std::string::npos) << run->output();
    EXPECT_EQ(run->output().find('\x1b'), std::string::npos) << run->output();
    EXPECT_NE(run->output().find("logged in " + folder.path(SHOWN + ".csv")), std::string::npos)
        << run->output();
}

}  // namespace
}  // namespace e2e
