#include <gtest/gtest.h>

#include <vector>

#include "pc/timer_channel2.h"

namespace {

class TimerChannel2Test : public ::testing::Test {
protected:
    TimerChannel2 timer;
    std::vector<LevelTransition> seen;

    auto sink() {
        return [this](LevelTransition t) { seen.push_back(t); };
    }
    void control(uint8_t value) { timer.write_control(value, sink()); }
    void count(uint8_t value) { timer.write_count(value, sink()); }
    void port61(uint8_t value) { timer.set_port61(value, sink()); }
    void advance(uint64_t to) { timer.advance(to, sink()); }
    void load(uint32_t divisor) {
        control(0xB6);
        count(divisor & 0xFF);
        count((divisor >> 8) & 0xFF);
    }
    // Lengths of the stretches between consecutive transitions seen from index `from` on.
    std::vector<uint64_t> stretches(size_t from = 0) const {
        std::vector<uint64_t> lengths;
        for (size_t i = from + 1; i < seen.size(); ++i)
            lengths.push_back(seen[i].clock - seen[i - 1].clock);
        return lengths;
    }
    // Every transition since `from` alternates the level between +1 and -1, starting from
    // `first`.
    void expect_alternating(size_t from, int8_t first) const {
        for (size_t i = from; i < seen.size(); ++i)
            EXPECT_EQ(seen[i].level, (i - from) % 2 == 0 ? first : -first) << "transition " << i;
    }
};

// ---- Mode 3 half-cycle lengths --------------------------------------------------------------

struct HalfCycles {
    uint32_t divisor;  // as written (0 means 65536)
    uint64_t high, low;
};

class ModeThreeHalfCycles : public TimerChannel2Test,
                            public ::testing::WithParamInterface<HalfCycles> {};

TEST_P(ModeThreeHalfCycles, HighAndLowLastAsTheCountSays) {
    const HalfCycles c = GetParam();
    port61(0x03);
    ASSERT_EQ(seen.size(), 1u);  // the speaker connects while OUT is high
    EXPECT_EQ(seen[0].level, 1);
    load(c.divisor);
    advance(10 * 65536 + 100);
    ASSERT_GE(seen.size(), 8u);
    expect_alternating(0, 1);
    // The count is loaded by the pulse after the write; OUT falls a high half later.
    EXPECT_EQ(seen[1].clock, 1 + c.high);
    std::vector<uint64_t> lengths = stretches(1);
    for (size_t i = 0; i < lengths.size(); ++i)
        EXPECT_EQ(lengths[i], i % 2 == 0 ? c.low : c.high) << "stretch " << i;
}

INSTANTIATE_TEST_SUITE_P(
    Divisors, ModeThreeHalfCycles,
    ::testing::Values(HalfCycles{2, 1, 1}, HalfCycles{3, 2, 1}, HalfCycles{4, 2, 2},
                      HalfCycles{5, 3, 2}, HalfCycles{1820, 910, 910}, HalfCycles{1821, 911, 910},
                      HalfCycles{2711, 1356, 1355}, HalfCycles{34090, 17045, 17045},
                      HalfCycles{65523, 32762, 32761}, HalfCycles{65535, 32768, 32767},
                      HalfCycles{0, 32768, 32768}));

TEST_F(TimerChannel2Test, AnHourLongToneKeepsItsExactPeriod) {
    port61(0x03);
    load(2711);
    uint64_t hour = 3600 * TIMER_CLOCK_HZ;
    for (uint64_t t = 0; t < hour; t += 4096) advance(t);
    advance(hour);
    // Edges fall at 1 + 1356 + k * 2711 (falling) and 1 + k * 2711 (rising), never elsewhere.
    for (size_t i = 1; i < seen.size(); ++i) {
        uint64_t offset = (seen[i].clock - 1) % 2711;
        ASSERT_EQ(offset, seen[i].level > 0 ? 0u : 1356u) << "transition " << i;
    }
    uint64_t falls = (hour - 1357) / 2711 + 1, rises = (hour - 1) / 2711;
    EXPECT_EQ(seen.size(), 1 + falls + rises);
}

// ---- A new count while counting -------------------------------------------------------------

TEST_F(TimerChannel2Test, ACountWrittenWhileCountingTakesEffectAtTheEndOfTheHalfCycle) {
    port61(0x03);
    load(1000);
    advance(1 + 500 + 200);  // 200 clocks into the first low half
    size_t before = seen.size();
    count(600 & 0xFF);
    count(600 >> 8);
    EXPECT_EQ(seen.size(), before);  // nothing changes at the write
    advance(10000);
    // The low half runs out with the old count, then the new count's halves follow.
    ASSERT_GE(seen.size(), before + 4);
    EXPECT_EQ(seen[before].clock, 1 + 500 + 500u);
    EXPECT_EQ(seen[before].level, 1);
    std::vector<uint64_t> lengths = stretches(before);
    for (uint64_t length : lengths) EXPECT_EQ(length, 300u);
}

TEST_F(TimerChannel2Test, OnlyTheLastOfSeveralCountsWrittenInOneHalfCycleIsTaken) {
    port61(0x03);
    load(1000);
    advance(100);
    count(0x10);
    count(0x00);  // 16
    count(0x20);
    count(0x00);  // 32
    advance(2000);
    ASSERT_GE(seen.size(), 10u);
    EXPECT_EQ(seen[1].clock, 1 + 500u);  // the first high half keeps the old count
    std::vector<uint64_t> lengths = stretches(1);
    for (uint64_t length : lengths) EXPECT_EQ(length, 16u);
}

TEST_F(TimerChannel2Test, AnOddNewCountTakenAtAFallGivesTheShortHalfLowAndTheLongHigh) {
    port61(0x03);
    load(100);
    advance(40);  // high half: clocks 1 .. 51
    count(7);
    count(0);
    advance(200);
    // Fall at 51 (old count), the low half uses the new count: 3, then high 4, low 3 ...
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(seen[1].clock, 51u);
    std::vector<uint64_t> lengths = stretches(1);
    for (size_t i = 0; i < lengths.size(); ++i) EXPECT_EQ(lengths[i], i % 2 == 0 ? 3u : 4u);
}

// ---- Control word ---------------------------------------------------------------------------

TEST_F(TimerChannel2Test, AControlWordSetsOutHighAndStopsCountingUntilTheCountIsWritten) {
    port61(0x03);
    load(1000);
    advance(1 + 500 + 100);  // in a low half
    ASSERT_EQ(timer.level(), -1);
    size_t before = seen.size();
    control(0xB6);
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen[before].clock, 601u);
    EXPECT_EQ(seen[before].level, 1);
    advance(5000);
    EXPECT_EQ(seen.size(), before + 1);  // no count: no counting
    count(0xE8);                         // low byte of 1000 alone starts nothing
    advance(6000);
    EXPECT_EQ(seen.size(), before + 1);
    count(0x03);
    advance(6000 + 1 + 500 + 500);
    ASSERT_EQ(seen.size(), before + 3);
    EXPECT_EQ(seen[before + 1].clock, 6000 + 1 + 500u);
    EXPECT_EQ(seen[before + 2].clock, 6000 + 1 + 1000u);
}

TEST_F(TimerChannel2Test, ControlWordsForOtherChannelsLatchesAndReadBackChangeNothing) {
    port61(0x03);
    load(1000);
    advance(700);
    size_t before = seen.size();
    control(0x36);  // channel 0, mode 3
    control(0x74);  // channel 1, mode 2
    control(0x80);  // latch channel 2
    control(0xD8);  // read-back of channel 2
    count(0x10);    // the low-then-high order is still where it was
    count(0x00);
    advance(3000);
    // The count of 16 is taken at the end of the running half (1001), as a new count.
    ASSERT_GT(seen.size(), before + 2);
    EXPECT_EQ(seen[before].clock, 1001u);
    std::vector<uint64_t> lengths = stretches(before);
    for (uint64_t length : lengths) EXPECT_EQ(length, 8u);
}

TEST_F(TimerChannel2Test, OtherModesHoldOutAtTheirStartingLevel) {
    port61(0x03);
    load(1000);
    advance(100);
    size_t before = seen.size();
    control(0xB0);  // mode 0: OUT starts low
    count(0x10);
    count(0x00);
    advance(100000);
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen[before].level, -1);
    control(0xB4);  // mode 2: OUT starts high
    count(0x10);
    count(0x00);
    port61(0x02);
    port61(0x03);
    advance(200000);
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_EQ(seen[before + 1].level, 1);
    load(100);  // back to mode 3: the square wave returns
    advance(201000);
    EXPECT_GT(seen.size(), before + 10);
}

TEST_F(TimerChannel2Test, ModeSevenIsModeThree) {
    port61(0x03);
    control(0xBE);
    count(10);
    count(0);
    advance(100);
    std::vector<uint64_t> lengths = stretches(1);
    ASSERT_GT(lengths.size(), 4u);
    for (uint64_t length : lengths) EXPECT_EQ(length, 5u);
}

// ---- Single-byte access and BCD -------------------------------------------------------------

struct ByteAccess {
    uint8_t control;
    uint8_t byte;
    uint64_t half;  // half-cycle of the resulting count
};

class SingleByteAccess : public TimerChannel2Test,
                         public ::testing::WithParamInterface<ByteAccess> {};

TEST_P(SingleByteAccess, EachByteIsAWholeCount) {
    const ByteAccess c = GetParam();
    port61(0x03);
    control(c.control);
    count(c.byte);
    advance(200000);
    std::vector<uint64_t> lengths = stretches(1);
    ASSERT_GT(lengths.size(), 2u);
    for (uint64_t length : lengths) EXPECT_EQ(length, c.half);
}

INSTANTIATE_TEST_SUITE_P(Accesses, SingleByteAccess,
                         ::testing::Values(ByteAccess{0x96, 0x20, 16},     // low byte only: 32
                                           ByteAccess{0xA6, 0x01, 128},    // high byte only: 256
                                           ByteAccess{0x96, 0x00, 32768},  // low byte 0: 65536
                                           ByteAccess{0x97, 0x00,
                                                      5000}));  // BCD, low byte 0: 10000

TEST_F(TimerChannel2Test, BcdCountsAreDecimal) {
    port61(0x03);
    control(0xB7);
    count(0x00);
    count(0x10);  // BCD 1000
    advance(10000);
    std::vector<uint64_t> lengths = stretches(1);
    ASSERT_GT(lengths.size(), 2u);
    for (uint64_t length : lengths) EXPECT_EQ(length, 500u);
}

// ---- Gate and speaker bits ------------------------------------------------------------------

TEST_F(TimerChannel2Test, ALowGateHoldsOutHighAndARisingGateRestartsTheCycle) {
    port61(0x03);
    load(1000);
    advance(1 + 500 + 200);  // low half
    size_t before = seen.size();
    port61(0x02);  // gate low, speaker still connected
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen[before].level, 1);
    EXPECT_EQ(seen[before].clock, 701u);
    advance(50000);
    EXPECT_EQ(seen.size(), before + 1);
    port61(0x03);  // rising gate: reload on the next pulse, a whole high half
    advance(50000 + 1 + 500 + 500);
    ASSERT_EQ(seen.size(), before + 3);
    EXPECT_EQ(seen[before + 1].clock, 50000 + 1 + 500u);
    EXPECT_EQ(seen[before + 2].clock, 50000 + 1 + 1000u);
}

TEST_F(TimerChannel2Test, ACountWrittenWithTheGateLowStartsWithTheGate) {
    port61(0x02);
    load(100);
    advance(10000);
    EXPECT_EQ(seen.size(), 1u);  // the speaker connected, OUT high
    port61(0x03);
    advance(10000 + 1 + 50 + 50);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].clock, 10000 + 1 + 50u);
}

TEST_F(TimerChannel2Test, SpeakerBitOffSilencesButTheTimerRunsOn) {
    port61(0x03);
    load(1000);
    advance(1 + 500 + 100);  // low half
    size_t before = seen.size();
    port61(0x01);  // disconnect: the speaker comes to rest with the gate open
    ASSERT_EQ(seen.size(), before + 1);
    EXPECT_EQ(seen[before].level, 0);
    advance(100000);
    EXPECT_EQ(seen.size(), before + 1);
    EXPECT_EQ(timer.level(), 0);
    // The phase ran on: clock 100000 is 99999 clocks after the load, 999 into a period (low).
    port61(0x03);
    ASSERT_EQ(seen.size(), before + 2);
    EXPECT_EQ(seen[before + 1].clock, 100000u);
    EXPECT_EQ(seen[before + 1].level, -1);
    advance(100001);
    ASSERT_EQ(seen.size(), before + 3);
    EXPECT_EQ(seen[before + 2].clock, 100001u);  // 1 + 100 periods
    EXPECT_EQ(seen[before + 2].level, 1);
}

TEST_F(TimerChannel2Test, Port61ReadsBackEveryBitAsWritten) {
    for (int value : {0x00, 0x30, 0x33, 0xFC, 0xFF, 0x4A}) {
        port61(uint8_t(value));
        EXPECT_EQ(timer.port61(), value);
    }
}

TEST_F(TimerChannel2Test, GatingOffThenOnWithinOneAccessPairAlwaysRestartsHigh) {
    port61(0x03);
    load(10);
    for (uint64_t t = 1; t < 200; t += 7) {
        advance(t);
        port61(0x00);
        EXPECT_EQ(timer.level(), 0);
        port61(0x03);
        EXPECT_EQ(timer.level(), 1);
        EXPECT_TRUE(timer.out());
    }
    // Transitions never run backwards in time.
    for (size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].clock, seen[i - 1].clock);
}

}  // namespace
