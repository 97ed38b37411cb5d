/*
 * Checks the speaker code at two levels: the arithmetic between a frequency in hundredths of a
 * hertz and a timer divisor, and the exact port traffic that sets the divisor and opens or closes
 * the gate. The driver tests reset the simulated platform first, then compare its recorded port
 * accesses or final state.
 */
#include "sound/speaker.h"

#include <gtest/gtest.h>

#include <string>

#include "test_platform.h"

using test_platform::PortAccess;

namespace {

struct DivisorCase {
    uint16_t frequency;
    uint32_t divisor;
    // Wider than 16 bits because the tone for 65535 comes back as 65559.
    uint32_t produced;
};

class FrequencyDivisor : public testing::TestWithParam<DivisorCase> {};

// The divisor is rounded down, so the tone comes back equal or higher: 44000 gives 2711, which
// produces 44012.
TEST_P(FrequencyDivisor, ConvertsBothWays) {
    const DivisorCase& c = GetParam();
    EXPECT_EQ(freq_to_divisor(c.frequency), c.divisor);
    EXPECT_EQ(divisor_to_freq(c.divisor), c.produced);
}

INSTANTIATE_TEST_SUITE_P(Examples, FrequencyDivisor,
                         testing::Values(DivisorCase{3500, 34090, 3500},
                                         DivisorCase{44000, 2711, 44012},
                                         DivisorCase{1821, 65523, 1821},
                                         DivisorCase{65535, 1820, 65559}),
                         [](const testing::TestParamInfo<DivisorCase>& info) {
                             return "f" + std::to_string(info.param.frequency);
                         });

TEST(FrequencyDivisor, ProducedToneIsNeverBelowTheRequestAndFitsSixteenBits) {
    // 1821 is the lowest start that fits, as 1820 would need a divisor near 65559. A 16-bit
    // counter would wrap after 65535 and never end the loop.
    for (uint32_t f = 1821; f <= 65535; ++f) {
        uint32_t divisor = freq_to_divisor((uint16_t)f);
        ASSERT_LE(divisor, 65535u) << f;
        ASSERT_GE(divisor_to_freq(divisor), f) << f;
    }
}

class SpeakerDriver : public testing::Test {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_F(SpeakerDriver, SetDivisorWritesModeByteThenLowThenHigh) {
    speaker_set_divisor(34090);
    // 0xB6 selects channel 2, low byte then high byte, square wave. 34090 is 0x852A, hence 0x2A
    // before 0x85.
    std::vector<PortAccess> expected = {{true, 0x43, 0xB6}, {true, 0x42, 0x2A}, {true, 0x42, 0x85}};
    EXPECT_EQ(test_platform::port_log(), expected);
}

struct GateCase {
    uint8_t before;
    bool on;
    uint8_t written;
};

class SpeakerGate : public testing::TestWithParam<GateCase> {
protected:
    void SetUp() override { test_platform::reset(); }
};

TEST_P(SpeakerGate, ReadModifyWriteKeepsTheOtherBits) {
    const GateCase& c = GetParam();
    test_platform::set_port_61(c.before);
    if (c.on) {
        speaker_on();
    } else {
        speaker_off();
    }
    // The whole log is compared, so exactly one read and one write may occur.
    std::vector<PortAccess> expected = {{false, 0x61, c.before}, {true, 0x61, c.written}};
    EXPECT_EQ(test_platform::port_log(), expected);
}

INSTANTIATE_TEST_SUITE_P(Examples, SpeakerGate,
                         testing::Values(GateCase{0x30, true, 0x33}, GateCase{0x33, false, 0x30},
                                         GateCase{0x30, false, 0x30},  // written even when off
                                         GateCase{0xFF, false, 0xFC}, GateCase{0x33, true, 0x33}),
                         [](const testing::TestParamInfo<GateCase>& info) {
                             // The on or off prefix keeps names unique where both start from the
                             // same value, such as 0x30 (48).
                             return std::string(info.param.on ? "on" : "off") + "_from_" +
                                    std::to_string(info.param.before);
                         });

TEST_F(SpeakerDriver, GateOperationsLeaveTheDivisorAlone) {
    speaker_set_divisor(2711);
    speaker_on();
    speaker_on();
    speaker_set_divisor(34090);  // retuned with the gate open: the gate stays open
    EXPECT_EQ(test_platform::port_61() & 3, 3);
    speaker_off();
    EXPECT_EQ(test_platform::channel2_divisor(), 34090);
}

}  // namespace
