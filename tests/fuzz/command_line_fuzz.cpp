// Arbitrary argument words through parse_command_line and through a whole run_program on the
// scripted platform: the settings keep their invariants, the run ends with the right exit
// code, and the speaker is silent at the end.
//
// Input: argument words separated by '\n' or '\0'. Bytes after a '\x1e' (if any) are keys
// typed while the tone sounds, each arriving a little after the one before.
#include <stddef.h>
#include <stdint.h>

#include <string>
#include <vector>

#include "fuzz_require.h"
#include "run/command_line.h"
#include "run/run_program.h"
#include "sound/speaker.h"
#include "test_platform.h"

namespace {

const size_t MAX_WORDS = 16;
const size_t MAX_WORD_LENGTH = 64;
const size_t MAX_TONE_KEYS = 32;
// Key tests between two tone-loop keys, so each is read on its own.
const long KEY_SPACING = 8;

struct FuzzInput {
    std::vector<std::string> words;
    std::string tone_keys;
};

FuzzInput split_input(const uint8_t* data, size_t size) {
    FuzzInput input;
    size_t end = 0;
    while (end < size && data[end] != 0x1e) ++end;
    std::string word;
    bool open = false;
    for (size_t i = 0; i < end && input.words.size() < MAX_WORDS; ++i) {
        char c = (char)data[i];
        if (c == '\n' || c == '\0') {
            input.words.push_back(word);
            word.clear();
            open = false;
        } else {
            if (word.size() < MAX_WORD_LENGTH) word += c;
            open = true;
        }
    }
    if (open && input.words.size() < MAX_WORDS) input.words.push_back(word);
    if (end < size) {
        input.tone_keys.assign((const char*)data + end + 1, size - end - 1);
        if (input.tone_keys.size() > MAX_TONE_KEYS) input.tone_keys.resize(MAX_TONE_KEYS);
    }
    return input;
}

void check_settings(const RunSettings& s) {
    REQUIRE(s.start >= 3500 && s.start <= 65500);
    REQUIRE(s.hold >= 200 && s.hold <= 30000);
    REQUIRE(s.inc >= 100 && s.inc <= 10000 && s.inc % 100 == 0);
    REQUIRE(s.cnt <= 1000);
    REQUIRE(s.begin >= 3500 && s.begin <= 65500 && s.begin % 100 == 0);
    REQUIRE(s.ending >= 3500 && s.ending <= 65500 && s.ending % 100 == 0);
    if (s.mode == AutomaticMode) {
        REQUIRE(s.begin < s.ending);
        REQUIRE(s.start == (s.up ? s.begin : s.ending));
    } else {
        REQUIRE(s.mode == KeyboardMode);
        REQUIRE(s.start == s.begin);
        REQUIRE(s.up);
    }
}

bool opened_the_gate() {
    for (const test_platform::PortAccess& access : test_platform::port_log()) {
        if (access.write && access.port == SYSTEM_CONTROL_PORT && (access.value & SPEAKER_BITS)) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput input = split_input(data, size);
    std::vector<const char*> words;
    for (const std::string& word : input.words) words.push_back(word.c_str());
    int count = (int)words.size();

    RunSettings settings = parse_command_line(count, words.data());
    check_settings(settings);
    bool help = has_help_switch(count, words.data());
    bool increment_error =
        !help && settings.mode == AutomaticMode && settings.ending - settings.begin < settings.inc;

    // Through the pages to the tone loop: a key for the title page, one for the disclaimer, no
    // instructions, a key at the summary; then the tone-loop keys, then Esc once the keyboard
    // has been idle a few times.
    test_platform::reset();
    test_platform::type_keys("\r\rn\r");
    for (size_t i = 0; i < input.tone_keys.size(); ++i) {
        test_platform::type_key_after((uint8_t)input.tone_keys[i], KEY_SPACING * (long)(i + 1));
    }
    test_platform::set_idle_key_tests_before_esc(3);
    test_platform::set_clock_step(1000);

    int16_t exit_code = run_program(count, words.data());

    REQUIRE(exit_code == (increment_error ? 1 : 0));
    REQUIRE((test_platform::port_61() & SPEAKER_BITS) == 0);
    if (increment_error) {
        REQUIRE(!opened_the_gate());
        REQUIRE(test_platform::channel2_loads().empty());
        REQUIRE(test_platform::output().rfind("\n\nThe increment of ", 0) == 0);
        return 0;
    }
    // Every tone loaded lies in 18.21..655.35 Hz, and without retuning keys a sweep stays
    // between its two ends while a single tone stays where it started.
    uint32_t lowest_divisor = freq_to_divisor(65535);
    uint32_t highest_divisor = freq_to_divisor(1821);
    if (!help && input.tone_keys.empty()) {
        if (settings.mode == AutomaticMode) {
            lowest_divisor = freq_to_divisor((uint16_t)settings.ending);
            highest_divisor = freq_to_divisor((uint16_t)settings.begin);
        } else {
            lowest_divisor = highest_divisor = freq_to_divisor(settings.start);
        }
    }
    // The scripted keys reach the tone loop, which always sounds its first tone.
    if (!help) REQUIRE(!test_platform::channel2_loads().empty());
    for (uint16_t divisor : test_platform::channel2_loads()) {
        REQUIRE(divisor >= lowest_divisor && divisor <= highest_divisor);
    }
    return 0;
}
