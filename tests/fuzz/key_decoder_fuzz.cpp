// Arbitrary terminal byte streams, with arbitrary gaps between their pieces, through the key
// decoder: it never makes up keys, every escape sequence is resolved by its deadline or at
// the end of the input, bytes without Esc come out exactly as they went in, and the same
// bytes typed slowly (each after a full escape wait) come out as typed.
//
// Input: pieces, each a header byte, a gap byte, then (header & 0x3F) bytes of terminal
// input. The gap is in steps of a sixteenth of the escape wait; the header's top two bits say
// what happens before the bytes arrive: 0 nothing, 1 an expiry check, 2 the program takes
// every key waiting, 3 time jumps straight to the pending deadline and expires it.
#include <stddef.h>
#include <stdint.h>

#include <string>

#include "fuzz_require.h"
#include "seam/key_decoder.h"

namespace {

const int64_t GAP_STEP_NS = KeyDecoder::ESCAPE_WAIT_NS / 16;

void take_all(KeyDecoder& decoder, std::string& keys) {
    while (decoder.has_key()) {
        uint8_t peeked = decoder.peek_key();
        uint8_t taken = decoder.take_key();
        REQUIRE(peeked == taken);
        keys += (char)taken;
    }
}

// While a sequence is unfinished, its deadline is one escape wait after the last byte.
void check_deadline(const KeyDecoder& decoder, int64_t last_byte_ns) {
    int64_t deadline = decoder.deadline_ns();
    REQUIRE(deadline == -1 || deadline == last_byte_ns + KeyDecoder::ESCAPE_WAIT_NS);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    KeyDecoder decoder;
    std::string typed;
    std::string keys;
    int64_t now = 1'000'000'000;
    int64_t last_byte = now;

    size_t at = 0;
    while (at + 2 <= size) {
        uint8_t header = data[at];
        now += (int64_t)data[at + 1] * GAP_STEP_NS;
        at += 2;
        size_t count = header & 0x3F;
        if (count > size - at) count = size - at;
        switch (header >> 6) {
            case 1: decoder.expire(now); break;
            case 2: take_all(decoder, keys); break;
            case 3:
                if (decoder.deadline_ns() >= 0) {
                    if (now < decoder.deadline_ns()) now = decoder.deadline_ns();
                    decoder.expire(now);
                    REQUIRE(decoder.deadline_ns() == -1);
                }
                break;
        }
        if (decoder.deadline_ns() >= 0 && now >= decoder.deadline_ns()) {
            decoder.expire(now);
            REQUIRE(decoder.deadline_ns() == -1);
        }
        // The keyboard passes bytes on only when some arrived.
        if (count > 0) {
            decoder.receive(data + at, count, now);
            typed.append((const char*)data + at, count);
            at += count;
            last_byte = now;
        }
        check_deadline(decoder, last_byte);
    }
    decoder.end_of_input();
    REQUIRE(decoder.deadline_ns() == -1);
    take_all(decoder, keys);

    // A sequence becomes at most as many keys as it had bytes; nothing is made up.
    REQUIRE(keys.size() <= typed.size());
    if (typed.find('\x1b') == std::string::npos) REQUIRE(keys == typed);

    // Typed one byte at a time, each after a full escape wait: every byte is a key of its own.
    KeyDecoder slow;
    std::string slow_keys;
    int64_t slow_now = 0;
    for (char byte : typed) {
        slow_now += KeyDecoder::ESCAPE_WAIT_NS;
        slow.receive((const uint8_t*)&byte, 1, slow_now);
        take_all(slow, slow_keys);
    }
    slow.expire(slow_now + KeyDecoder::ESCAPE_WAIT_NS);
    REQUIRE(slow.deadline_ns() == -1);
    take_all(slow, slow_keys);
    REQUIRE(slow_keys == typed);
    return 0;
}
