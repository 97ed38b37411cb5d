// KEYS.COM, a test program that is not shipped: puts keys into the BIOS keyboard buffer, as if
// they had been typed, for the next program to read from the console. The command tail after
// its first blank is the keys: "_" stands for a blank and "~" for Esc. The buffer holds 15.
#include <stdint.h>

namespace {

// Interrupt 16h function 05h: store a keystroke (scan code, character); false when full.
bool stuff_key(uint8_t scan_code, uint8_t character) {
    uint16_t full;
    __asm__ volatile("int $0x16"
                     : "=a"(full)
                     : "a"((uint16_t)0x0500), "c"((uint16_t)(scan_code << 8 | character))
                     : "memory", "cc");
    return (full & 0xFF) == 0;
}

}  // namespace

extern "C" int16_t program_start(void) {
    const volatile unsigned char* psp_tail = (const volatile unsigned char*)0x80;
    uint8_t length = psp_tail[0];
    for (uint8_t i = 1; i < length; ++i) {  // the first character is the blank after the name
        uint8_t key = psp_tail[1 + i];
        if (key == '\r') break;
        bool stored = key == '~'   ? stuff_key(0x01, 0x1B)
                      : key == '_' ? stuff_key(0x39, ' ')
                                   : stuff_key(0, key);
        if (!stored) return 1;
    }
    return 0;
}
