// WAVOR.COM in DOSBox prints, byte for byte, what the host wavor prints for the same command
// line and keys, and ends with the same exit code.
#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <string>

#include "dosbox_session.h"

namespace {

struct TranscriptCase {
    const char* name;
    const char* arguments;
    std::string keys;
    int exit_code;
    bool keys_typed = false;  // on the keyboard rather than from a file
};

const std::string ESC_KEY = "\x1b";

const TranscriptCase TRANSCRIPT_CASES[] = {
    {"IncrementTooLarge", "35 45 /I:20", "", 1},
    {"IncrementTooLargeAfterTheExchange", "40 35 /I:10", "", 1},
    {"IncrementClampedAndStillTooLarge", "35 45 /I:500", "", 1},
    {"HelpReadToTheEnd", "/H", std::string(20, ' '), 0},
    // Spaces through every page; those left over after the summary are dropped by the tone
    // loop, and the short sweep runs to its end.
    {"EveryPageThenTheSweep", "35 36 /C:1", "  y" + std::string(40, ' '), 0},
    {"SummaryOfAShortSweep", "35 45", "  n" + ESC_KEY, 0},
    {"SummaryOfALongSweep", "35 655 /C:1000 /S:300", "  n" + ESC_KEY, 0},
    {"SweepToItsEnd", "35 36 /C:1", "  n ", 0},
    // The keys run out at the instructions question: the run ends there, quietly.
    {"KeysRunOut", "35 45", "  ", 0},
    // Keys from the keyboard (DOS reads them one by one and tests for more) give the same.
    {"TypedSummary", "35 45", "  n" + ESC_KEY, 0, true},
    {"TypedSweepToItsEnd", "35 36 /C:1", "  n ", 0, true},
};

void PrintTo(const TranscriptCase& run, std::ostream* out) { *out << "wavor " << run.arguments; }

class DosTranscript : public testing::TestWithParam<TranscriptCase> {};

TEST_P(DosTranscript, MatchesTheHost) {
    const TranscriptCase& run = GetParam();
    // The host runs beside DOSBox: a sweep takes its real time on both.
    std::future<ProgramResult> host_run =
        std::async(std::launch::async, run_on_host, run.arguments, run.keys);
    ProgramResult dos =
        run_in_dosbox({{"WAVOR.COM", run.arguments, run.keys, run.keys_typed}}).at(0);
    ASSERT_TRUE(dos.returned) << "WAVOR.COM did not come back to the DOS prompt";
    EXPECT_EQ(dos.exit_code, run.exit_code);
    EXPECT_FALSE(dos.output.empty());
    // DOS text: every line ends with CR LF.
    EXPECT_EQ(std::count(dos.raw_output.begin(), dos.raw_output.end(), '\n'),
              std::count(dos.raw_output.begin(), dos.raw_output.end(), '\r'));
    EXPECT_EQ(dos.raw_output.find("\r\r"), std::string::npos);

    ASSERT_TRUE(host_binary_present()) << "no host wavor to compare the transcript with";
    ProgramResult host = host_run.get();
    ASSERT_TRUE(host.returned);
    EXPECT_EQ(host.exit_code, run.exit_code);
    EXPECT_EQ(dos.output, host.output);
}

INSTANTIATE_TEST_SUITE_P(Runs, DosTranscript, testing::ValuesIn(TRANSCRIPT_CASES),
                         [](const testing::TestParamInfo<TranscriptCase>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
