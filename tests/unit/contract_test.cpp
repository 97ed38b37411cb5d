/*
 * Checks that CONTRACT dies with a message on a false condition, and that a true one is evaluated
 * exactly once.
 */
#include "contract.h"

#include <gtest/gtest.h>

namespace {

int evaluations = 0;

bool counted(bool value) {
    ++evaluations;
    return value;
}

TEST(ContractDeathTest, ABrokenContractNamesItsPlaceReasonAndCondition) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(CONTRACT(counted(false), "the caller promised a true value"),
                 "wavor: contract broken at contract_test.cpp:[0-9]+: the caller promised a true "
                 "value \\(counted\\(false\\)\\)");
}

TEST(Contract, AKeptContractGoesOnAfterOneLookAtItsCondition) {
    // The counter is shared by the whole file, so it is cleared before the count is taken.
    evaluations = 0;
    CONTRACT(counted(true), "the caller promised a true value");
    EXPECT_EQ(evaluations, 1);
}

}  // namespace
