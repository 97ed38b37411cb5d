// Turns the bytes a terminal sends into the key codes a DOS program reads: plain bytes as
// they are, ANSI escape sequences (CSI "ESC [" and SS3 "ESC O" forms) as an extended key, 0
// and then the PC scan code, and a lone Esc as 27.
//
// Rules:
// - An Esc followed by nothing within ESCAPE_WAIT_NS (or at the end of the input) is Esc, 27.
//   An Esc followed by a byte other than "[" or "O" is Esc, and that byte is a key of its own.
// - A complete sequence for a key the PC keyboard has (the arrows, the editing keys, F1..F12,
//   Shift-Tab, keypad 5, as xterm and the Linux console send them) yields 0 and the code DOS
//   reads for it; a modifier parameter (ESC [ 1 ; 5 A) picks the code of that key with Shift,
//   Ctrl or Alt held (Ctrl-Up is 0, 141; Shift-F1 0, 84).
// - A complete sequence for anything else (bracketed paste marks, Alt with keypad 5, ...) is
//   consumed whole and yields nothing, as is one broken by a control byte (that byte is then
//   read afresh)
//   or one longer than MAX_SEQUENCE bytes (finished or not).
// - A sequence left unfinished when the wait runs out yields its bytes as typed: 27, then
//   each further byte as a plain key, so nothing the user typed is lost silently.
#ifndef WAVOR_KEY_DECODER_H
#define WAVOR_KEY_DECODER_H

#include <stddef.h>
#include <stdint.h>

#include <deque>
#include <string>

class KeyDecoder {
public:
    // How long an Esc waits for the rest of a sequence, counted from the last byte received.
    static constexpr int64_t ESCAPE_WAIT_NS = 30'000'000;
    static constexpr size_t MAX_SEQUENCE = 32;

    // Bytes that arrived at `now_ns` (any monotonic clock, the same for every call).
    void receive(const uint8_t* bytes, size_t count, int64_t now_ns);
    // Resolves an unfinished sequence whose wait has run out by `now_ns`.
    void expire(int64_t now_ns);
    // No more bytes will come: an unfinished sequence is resolved at once.
    void end_of_input();
    // When expire() will resolve the unfinished sequence; -1 when there is none.
    int64_t deadline_ns() const;

    bool has_key() const { return !keys_.empty(); }
    // The keys waiting, oldest first: the newest are at the end.
    size_t key_count() const { return keys_.size(); }
    uint8_t key_at(size_t index) const { return keys_[index]; }
    // The oldest key, without taking it / taking it. Only when has_key().
    uint8_t peek_key() const;
    uint8_t take_key();

private:
    void step(uint8_t byte);
    void finish_sequence(uint8_t final_byte);
    void resolve_as_typed();
    void extended(uint8_t scan_code);

    std::string pending_;    // an unfinished escape sequence, beginning with Esc
    bool overlong_ = false;  // it has grown past MAX_SEQUENCE bytes
    int64_t last_byte_ns_ = 0;
    std::deque<uint8_t> keys_;
};

#endif
