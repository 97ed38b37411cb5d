#include "seam/key_decoder.h"

#include "contract.h"

namespace {

const uint8_t ESC_BYTE = 27;

// PC scan codes of the keys a terminal sends as sequences (F1..F10 are 59..68).
const uint8_t F1 = 59, F6 = 64;
const uint8_t HOME = 71, UP = 72, PAGE_UP = 73, LEFT = 75, RIGHT = 77, END = 79, DOWN = 80,
              PAGE_DOWN = 81, INSERT = 82, DELETE = 83;
const uint8_t NO_KEY = 0;

// The final letter of "ESC [ ... X" or "ESC O X".
uint8_t scan_code_of_letter(char letter) {
    switch (letter) {
        case 'A': return UP;
        case 'B': return DOWN;
        case 'C': return RIGHT;
        case 'D': return LEFT;
        case 'H': return HOME;
        case 'F': return END;
        case 'P': return F1;
        case 'Q': return F1 + 1;
        case 'R': return F1 + 2;
        case 'S': return F1 + 3;
        default: return NO_KEY;
    }
}

// The number of "ESC [ n ~" (VT220 editing keys; F1..F5 are 11..15, F6..F10 17..21).
uint8_t scan_code_of_tilde(int number) {
    if (number >= 11 && number <= 15) return (uint8_t)(F1 + (number - 11));
    if (number >= 17 && number <= 21) return (uint8_t)(F6 + (number - 17));
    switch (number) {
        case 1: return HOME;
        case 2: return INSERT;
        case 3: return DELETE;
        case 4: return END;
        case 5: return PAGE_UP;
        case 6: return PAGE_DOWN;
        case 7: return HOME;  // rxvt
        case 8: return END;   // rxvt
        default: return NO_KEY;
    }
}

bool is_parameter_or_intermediate(uint8_t byte) { return byte >= 0x20 && byte <= 0x3F; }
bool is_final(uint8_t byte) { return byte >= 0x40 && byte <= 0x7E; }

}  // namespace

void KeyDecoder::receive(const uint8_t* bytes, size_t count, int64_t now_ns) {
    // A wait that ran out before these bytes came is resolved first.
    expire(now_ns);
    for (size_t i = 0; i < count; ++i) step(bytes[i]);
    if (count > 0) last_byte_ns_ = now_ns;
}

void KeyDecoder::expire(int64_t now_ns) {
    if (!pending_.empty() && now_ns >= deadline_ns()) resolve_as_typed();
}

void KeyDecoder::end_of_input() {
    if (!pending_.empty()) resolve_as_typed();
}

int64_t KeyDecoder::deadline_ns() const {
    return pending_.empty() ? -1 : last_byte_ns_ + ESCAPE_WAIT_NS;
}

uint8_t KeyDecoder::peek_key() const {
    CONTRACT(has_key(), "a key is looked at only once has_key() has found one");
    return keys_.front();
}

uint8_t KeyDecoder::take_key() {
    CONTRACT(has_key(), "a key is taken only once has_key() has found one");
    uint8_t key = keys_.front();
    keys_.pop_front();
    return key;
}

void KeyDecoder::extended(uint8_t scan_code) {
    keys_.push_back(0);
    keys_.push_back(scan_code);
}

void KeyDecoder::resolve_as_typed() {
    if (!overlong_) {
        for (char byte : pending_) keys_.push_back((uint8_t)byte);
    }
    pending_.clear();
    overlong_ = false;
}

void KeyDecoder::step(uint8_t byte) {
    if (pending_.empty()) {
        if (byte == ESC_BYTE) {
            pending_.push_back((char)byte);
        } else {
            keys_.push_back(byte);
        }
        return;
    }
    if (pending_.size() == 1) {
        if (byte == '[' || byte == 'O') {
            pending_.push_back((char)byte);
            return;
        }
        // Esc followed by anything else was a lone Esc.
        keys_.push_back(ESC_BYTE);
        pending_.clear();
        step(byte);
        return;
    }
    // "ESC [ [" opens the Linux console's F1..F5 ("ESC [ [ A" .. "ESC [ [ E").
    bool linux_console_prefix = pending_ == "\x1b[" && byte == '[';
    if (is_final(byte) && !linux_console_prefix) {
        finish_sequence(byte);
        return;
    }
    if (is_parameter_or_intermediate(byte) || linux_console_prefix) {
        // Past MAX_SEQUENCE the bytes are only counted off: the sequence yields nothing.
        if (pending_.size() < MAX_SEQUENCE) {
            pending_.push_back((char)byte);
        } else {
            overlong_ = true;
        }
        return;
    }
    // A control byte breaks the sequence off; the byte is read afresh.
    pending_.clear();
    overlong_ = false;
    step(byte);
}

void KeyDecoder::finish_sequence(uint8_t final_byte) {
    CONTRACT(pending_.size() >= 2, "a sequence is finished only after its Esc and introducer");
    std::string body = pending_.substr(2);  // between the introducer and the final byte
    bool csi = pending_[1] == '[';
    bool overlong = overlong_;
    pending_.clear();
    overlong_ = false;
    if (overlong) return;

    uint8_t scan_code = NO_KEY;
    if (csi && body == "[") {
        if (final_byte >= 'A' && final_byte <= 'E') scan_code = (uint8_t)(F1 + (final_byte - 'A'));
    } else if (csi && final_byte == '~') {
        int number = 0;
        for (size_t i = 0; i < body.size() && body[i] >= '0' && body[i] <= '9' && number < 1000;
             ++i) {
            number = number * 10 + (body[i] - '0');
        }
        scan_code = scan_code_of_tilde(number);
    } else {
        scan_code = scan_code_of_letter((char)final_byte);
    }
    if (scan_code != NO_KEY) extended(scan_code);
}
