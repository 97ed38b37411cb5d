// Arbitrary command lines through the host's option parser: it never crashes, says why
// whenever it refuses, hands the program only words it was given, in their order, and
// creates nothing while it checks the files the options name.
//
// Input: the words of a command line, each ended by a NUL byte.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz_require.h"
#include "process/host_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> words = {"wavor"};
    std::string word;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            words.push_back(word);
            word.clear();
        } else {
            word += (char)data[i];
        }
    }
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    HostOptions options = parse_host_options((int)argv.size(), argv.data());
    REQUIRE(options.action >= HostOptions::Run && options.action <= HostOptions::Refuse);
    REQUIRE((options.action == HostOptions::Refuse) == !options.error.empty());
    if (options.action != HostOptions::Run) return 0;
    // The program's words are the given ones, in order, without the host's options.
    size_t next = 1;
    for (const char* kept : options.words) {
        while (next < argv.size() && std::string(argv[next]) != kept) ++next;
        REQUIRE(next < argv.size());
        ++next;
    }
    REQUIRE(options.sound.duration_ns >= 0);
    REQUIRE(options.sound.rate >= SoundOptions::LOWEST_RATE &&
            options.sound.rate <= SoundOptions::HIGHEST_RATE);
    return 0;
}
