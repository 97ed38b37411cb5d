// Contracts: what a piece of code relies on from its callers or its own state, and what no
// input can break, only a fault in the program. Each is written
//     CONTRACT(condition, "why it holds");
// and a broken one goes to the target's contract_broken (platform.h), which reports it and
// ends the run: a fault shows where it is instead of being clamped into some other result.
// A limit the program's own rules set for what it is given (a frequency on the command line,
// a tuning key at the edge of the range) is not a contract: it stays an ordinary clamp.
//
// Contracts are checked in every build, whatever NDEBUG says (the shipped programs too): a
// fault reported where it is is worth far more than the comparisons cost. Building with
// WAVOR_CONTRACTS=0 compiles them out (the conditions are then not evaluated).
#ifndef WAVOR_CONTRACT_H
#define WAVOR_CONTRACT_H

#include "platform.h"

#ifndef WAVOR_CONTRACTS
#define WAVOR_CONTRACTS 1
#endif

#if WAVOR_CONTRACTS
#define CONTRACT(condition, reason) \
    ((condition) ? (void)0 : contract_broken(__FILE_NAME__, __LINE__, #condition, reason))
#else
#define CONTRACT(condition, reason) ((void)sizeof((condition) ? 1 : 0))
#endif

#endif
