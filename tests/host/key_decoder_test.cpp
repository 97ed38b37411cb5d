/*
 * Feeds terminal bytes to a KeyDecoder and checks the key codes that come out, where an ordinary
 * key is one number and an extended key is a 0 followed by its code. One table gives each input
 * whole and then ends it; the other gives it in pieces at set times and lets waits run out. Time
 * is handed to the decoder as an argument, so the timing tests never sleep and give the same
 * result on each run.
 */
#include "seam/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Nanoseconds in a millisecond: the tables are written in milliseconds, while the decoder counts
// in nanoseconds.
const int64_t MS = 1'000'000;

// Empties the decoder's queue in order. An extended key fills two places in the result, so {0, 72}
// is one key press and not two.
std::vector<int> keys_of(KeyDecoder& decoder) {
    std::vector<int> keys;
    while (decoder.has_key()) keys.push_back(decoder.take_key());
    return keys;
}

// The whole of `bytes` at once, then the end of the input.
std::vector<int> decode_all(const std::string& bytes) {
    // All bytes arrive at time 0 and expire() is not called, so an unfinished sequence can be
    // settled only by end_of_input().
    KeyDecoder decoder;
    decoder.receive(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 0);
    decoder.end_of_input();
    return keys_of(decoder);
}

struct SequenceCase {
    // Becomes the test's name through the lambda that closes the table, so it must be unique in
    // its suite and hold only letters, digits and underscores.
    const char* name;
    std::string bytes;
    std::vector<int> keys;
};

class Sequences : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(Sequences, DecodeToDosKeyCodes) { EXPECT_EQ(decode_all(GetParam().bytes), GetParam().keys); }

// The number after the semicolon is 1 plus the modifiers held: 1 for Shift, 2 for Alt, 4 for Ctrl.
// So 6 is Ctrl with Shift and gives the Ctrl-F1 code 94, and 7 is Ctrl with Alt and gives the
// Alt-Up code 152. When adding a case, mind that a \x escape takes in every hex digit after it:
// Esc followed by a letter from a to f needs the literal split in two.
INSTANTIATE_TEST_SUITE_P(
    Table, Sequences,
    ::testing::Values(
        SequenceCase{"PlainLetters", "qZ 3", {'q', 'Z', ' ', '3'}},
        SequenceCase{"ControlBytesAsTheyAre", "\r\x03\x7f", {13, 3, 127}},
        SequenceCase{"UpCsi", "\x1b[A", {0, 72}}, SequenceCase{"DownCsi", "\x1b[B", {0, 80}},
        SequenceCase{"RightCsi", "\x1b[C", {0, 77}}, SequenceCase{"LeftCsi", "\x1b[D", {0, 75}},
        SequenceCase{"UpSs3", "\x1bOA", {0, 72}}, SequenceCase{"DownSs3", "\x1bOB", {0, 80}},
        SequenceCase{"RightSs3", "\x1bOC", {0, 77}}, SequenceCase{"LeftSs3", "\x1bOD", {0, 75}},
        SequenceCase{"HomeCsiH", "\x1b[H", {0, 71}}, SequenceCase{"HomeSs3", "\x1bOH", {0, 71}},
        SequenceCase{"HomeTilde1", "\x1b[1~", {0, 71}},
        SequenceCase{"HomeTilde7", "\x1b[7~", {0, 71}}, SequenceCase{"EndCsiF", "\x1b[F", {0, 79}},
        SequenceCase{"EndSs3", "\x1bOF", {0, 79}}, SequenceCase{"EndTilde4", "\x1b[4~", {0, 79}},
        SequenceCase{"EndTilde8", "\x1b[8~", {0, 79}}, SequenceCase{"Insert", "\x1b[2~", {0, 82}},
        SequenceCase{"Delete", "\x1b[3~", {0, 83}}, SequenceCase{"PageUp", "\x1b[5~", {0, 73}},
        SequenceCase{"PageDown", "\x1b[6~", {0, 81}}, SequenceCase{"F1Ss3", "\x1bOP", {0, 59}},
        SequenceCase{"F2Ss3", "\x1bOQ", {0, 60}}, SequenceCase{"F3Ss3", "\x1bOR", {0, 61}},
        SequenceCase{"F4Ss3", "\x1bOS", {0, 62}}, SequenceCase{"F1Tilde", "\x1b[11~", {0, 59}},
        SequenceCase{"F4Tilde", "\x1b[14~", {0, 62}}, SequenceCase{"F5", "\x1b[15~", {0, 63}},
        SequenceCase{"F6", "\x1b[17~", {0, 64}}, SequenceCase{"F7", "\x1b[18~", {0, 65}},
        SequenceCase{"F8", "\x1b[19~", {0, 66}}, SequenceCase{"F9", "\x1b[20~", {0, 67}},
        SequenceCase{"F10", "\x1b[21~", {0, 68}},
        SequenceCase{"LinuxConsoleF1", "\x1b[[A", {0, 59}},
        SequenceCase{"LinuxConsoleF5", "\x1b[[E", {0, 63}},
        SequenceCase{"F11", "\x1b[23~", {0, 133}}, SequenceCase{"F12", "\x1b[24~", {0, 134}},
        SequenceCase{"ShiftTab", "\x1b[Z", {0, 15}},
        SequenceCase{"Keypad5Xterm", "\x1b[E", {0, 76}},
        SequenceCase{"Keypad5LinuxConsole", "\x1b[G", {0, 76}},
        SequenceCase{"Keypad5Ss3", "\x1bOE", {0, 76}},
        // With a modifier, the code of that combination; Alt before Ctrl before Shift.
        SequenceCase{"CtrlUp", "\x1b[1;5A", {0, 141}},
        SequenceCase{"ShiftUpIsUp", "\x1b[1;2A", {0, 72}},
        SequenceCase{"AltDown", "\x1b[1;3B", {0, 160}},
        SequenceCase{"CtrlLeft", "\x1b[1;5D", {0, 115}},
        SequenceCase{"CtrlRight", "\x1b[1;5C", {0, 116}},
        SequenceCase{"CtrlHome", "\x1b[1;5H", {0, 119}},
        SequenceCase{"CtrlEnd", "\x1b[1;5F", {0, 117}},
        SequenceCase{"CtrlPageUp", "\x1b[5;5~", {0, 132}},
        SequenceCase{"AltPageDown", "\x1b[6;3~", {0, 161}},
        SequenceCase{"CtrlDelete", "\x1b[3;5~", {0, 147}},
        SequenceCase{"CtrlKeypad5", "\x1b[1;5E", {0, 143}},
        SequenceCase{"ShiftF1", "\x1b[1;2P", {0, 84}},
        SequenceCase{"ShiftF1OldSs3", "\x1bO2P", {0, 84}},
        SequenceCase{"CtrlF5", "\x1b[15;5~", {0, 98}},
        SequenceCase{"AltF10", "\x1b[21;3~", {0, 113}},
        SequenceCase{"ShiftF11", "\x1b[23;2~", {0, 135}},
        SequenceCase{"CtrlF12", "\x1b[24;5~", {0, 138}},
        SequenceCase{"AltF12", "\x1b[24;3~", {0, 140}},
        SequenceCase{"CtrlShiftF1IsCtrlF1", "\x1b[1;6P", {0, 94}},
        SequenceCase{"CtrlAltUpIsAltUp", "\x1b[1;7A", {0, 152}},
        SequenceCase{"LinuxConsoleShiftF3", "\x1b[25~", {0, 86}},
        SequenceCase{"LinuxConsoleShiftF5", "\x1b[28~", {0, 88}},
        SequenceCase{"LinuxConsoleShiftF10", "\x1b[34~", {0, 93}},
        // Sequences of keys the PC keyboard lacks are consumed whole and yield nothing.
        SequenceCase{"AltKeypad5Nothing", "a\x1b[1;3Eb", {'a', 'b'}},
        SequenceCase{"CtrlShiftTabNothing", "a\x1b[1;5Zb", {'a', 'b'}},
        SequenceCase{"Tilde30Nothing", "a\x1b[30~b", {'a', 'b'}},
        SequenceCase{"PasteMarksNothing", "\x1b[200~q\x1b[201~", {'q'}},
        SequenceCase{"UnknownCsiLetterNothing", "\x1b[5Yq", {'q'}},
        SequenceCase{"UnknownSs3Nothing", "\x1bOxq", {'q'}},
        SequenceCase{"TildeWithoutNumberNothing", "\x1b[~q", {'q'}},
        SequenceCase{"HugeNumberNothing", "\x1b[99999999999~q", {'q'}},
        // A control byte breaks a sequence off; the byte is read afresh.
        SequenceCase{"BrokenByControlByte", "\x1b[1\rq", {13, 'q'}},
        SequenceCase{"BrokenByEsc", "\x1b[1\x1b[A", {0, 72}},
        // Esc followed by anything but "[" or "O" is Esc, then that key.
        SequenceCase{"EscThenLetter", "\x1bq", {27, 'q'}},
        SequenceCase{"EscEsc", "\x1b\x1b", {27, 27}},
        SequenceCase{"EscEscSequence", "\x1b\x1b[B", {27, 0, 80}},
        // At the end of the input an unfinished sequence is what was typed.
        SequenceCase{"LoneEscAtTheEnd", "\x1b", {27}},
        SequenceCase{"UnfinishedCsiAtTheEnd", "\x1b[1", {27, '[', '1'}},
        SequenceCase{"UnfinishedSs3AtTheEnd", "\x1bO", {27, 'O'}},
        SequenceCase{
            "KeysTypedAheadKeptInOrder", "q\x1b[6~w\x1bOPe", {'q', 0, 81, 'w', 0, 59, 'e'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, OverlongSequenceIsConsumedWholeAndYieldsNothing) {
    // Three times the limit, so that the sequence is still running well after the decoder has
    // stopped being able to hold it.
    std::string parameters(3 * KeyDecoder::MAX_SEQUENCE, '1');
    EXPECT_EQ(decode_all("\x1b[" + parameters + "~q"), (std::vector<int>{'q'}));
    // Cut off by the end of the input, an overlong sequence gives no keys at all, unlike the short
    // "\x1b[1", which comes back as its three bytes.
    EXPECT_EQ(decode_all("\x1b[" + parameters), (std::vector<int>{}));
}

// Bytes fed at given times (ms), with expire() called at each time as the keyboard does.
struct TimedPiece {
    // Counted from the start of the case, not from the piece before.
    int64_t at_ms;
    std::string bytes;
};

std::vector<int> decode_timed(const std::vector<TimedPiece>& pieces, int64_t until_ms) {
    KeyDecoder decoder;
    for (const TimedPiece& piece : pieces) {
        // Expiring comes before receiving, so that a wait already over is settled without the new
        // bytes. With Esc at 0 and "[A" at 31, Esc comes out alone and the other two are plain
        // keys; the other way round, the late bytes could still join it.
        decoder.expire(piece.at_ms * MS);
        decoder.receive(reinterpret_cast<const uint8_t*>(piece.bytes.data()), piece.bytes.size(),
                        piece.at_ms * MS);
    }
    // Stands for the silence after the last piece. The input is not ended here, so an unfinished
    // sequence comes out only if its wait is over by this time.
    decoder.expire(until_ms * MS);
    return keys_of(decoder);
}

struct TimedCase {
    const char* name;
    std::vector<TimedPiece> pieces;
    int64_t until_ms;
    std::vector<int> keys;
};

class Timing : public ::testing::TestWithParam<TimedCase> {};

TEST_P(Timing, EscWaitsForTheRestOfASequence) {
    EXPECT_EQ(decode_timed(GetParam().pieces, GetParam().until_ms), GetParam().keys);
}

// The first two cases fix the limit on both sides: at 29 ms Esc is still held back, at exactly 30
// ms it is a key. In the trickling case each gap is 29 ms, so the sequence completes at 87 ms,
// long after a wait counted from its first byte would have ended.
INSTANTIATE_TEST_SUITE_P(
    Table, Timing,
    ::testing::Values(
        TimedCase{"LoneEscBeforeItsWaitIsNothingYet", {{0, "\x1b"}}, 29, {}},
        TimedCase{"LoneEscAfterItsWaitIsEsc", {{0, "\x1b"}}, 30, {27}},
        TimedCase{"LoneEscThenAKeyLater", {{0, "\x1b"}, {100, "["}}, 200, {27, '['}},
        TimedCase{"SplitCsiInThreePieces", {{0, "\x1b"}, {10, "["}, {20, "A"}}, 100, {0, 72}},
        TimedCase{"SplitTildeSequence", {{0, "\x1b["}, {5, "6"}, {12, "~"}}, 100, {0, 81}},
        TimedCase{"SplitSs3", {{0, "\x1b"}, {25, "O"}, {50, "P"}}, 100, {0, 59}},
        // The wait counts from the last byte, so a sequence may trickle in.
        TimedCase{
            "WaitRestartsAtEachByte", {{0, "\x1b"}, {29, "["}, {58, "2"}, {87, "~"}}, 200, {0, 82}},
        TimedCase{"UnfinishedCsiAfterItsWaitIsWhatWasTyped", {{0, "\x1b[1"}}, 40, {27, '[', '1'}},
        TimedCase{
            "EscWaitRanOutBeforeTheNextBytes", {{0, "\x1b"}, {31, "[A"}}, 100, {27, '[', 'A'}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, DeadlineIsThirtyMillisecondsAfterTheLastByte) {
    KeyDecoder decoder;
    // With nothing unfinished there is nothing to wait for, and -1 says so.
    EXPECT_EQ(decoder.deadline_ns(), -1);
    decoder.receive(reinterpret_cast<const uint8_t*>("\x1b["), 2, 7 * MS);
    // The bytes came at 7 ms and the wait is 30, hence 37.
    EXPECT_EQ(decoder.deadline_ns(), 37 * MS);
    decoder.receive(reinterpret_cast<const uint8_t*>("A"), 1, 9 * MS);
    // The "A" completes the sequence, which clears the deadline even though the decoded key has
    // not been taken yet: the deadline depends on unfinished bytes, not on queued keys.
    EXPECT_EQ(decoder.deadline_ns(), -1);
}

// Taking 'a' after peeking at it shows that the peek left it in the queue, and 'b' coming next
// shows that nothing was skipped or repeated.
TEST(KeyDecoder, PeekDoesNotTake) {
    KeyDecoder decoder;
    decoder.receive(reinterpret_cast<const uint8_t*>("ab"), 2, 0);
    EXPECT_EQ(decoder.peek_key(), 'a');
    EXPECT_EQ(decoder.take_key(), 'a');
    EXPECT_EQ(decoder.take_key(), 'b');
    EXPECT_FALSE(decoder.has_key());
}

}  // namespace
