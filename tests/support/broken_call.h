// A table row for the death tests of contracts: a call that breaks one, and what the report of
// it must say.
#ifndef WAVOR_TESTS_BROKEN_CALL_H
#define WAVOR_TESTS_BROKEN_CALL_H

#include <functional>
#include <ostream>
#include <string>

struct BrokenCall {
    const char* name;
    std::function<void()> call;
    const char* file;    // the source file that states the contract
    const char* reason;  // part of its reason, a regular expression
};

inline void PrintTo(const BrokenCall& c, std::ostream* out) { *out << c.name; }

// What the report of `c`'s broken contract matches.
inline std::string broken_contract_report(const BrokenCall& c) {
    return std::string("wavor: contract broken at ") + c.file + ":[0-9]+: .*" + c.reason;
}

#endif
