// Calls into DOS (interrupt 21h) and the machine's I/O ports, as inline assembly. The program
// is tiny-model, so every near pointer is an offset in DS and fits in 16 bits.
#ifndef WAVOR_DOS_CALLS_H
#define WAVOR_DOS_CALLS_H

#include <stdint.h>

// The registers a DOS function takes and gives back.
struct DosRegisters {
    uint16_t ax;
    uint16_t bx;
    uint16_t cx;
    uint16_t dx;
};

// Calls interrupt 21h with `r` and leaves the results in it; true when DOS reported an error
// (carry set).
inline bool dos_call(DosRegisters& r) {
    bool carry;
    __asm__ volatile("int $0x21"
                     : "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "=@ccc"(carry)
                     :
                     : "memory", "cc");
    return carry;
}

inline uint16_t near_offset(const void* pointer) { return (uint16_t)(uintptr_t)pointer; }

[[noreturn]] inline void dos_exit(uint8_t code) {
    __asm__ volatile("int $0x21" : : "a"((uint16_t)(0x4C00 | code)) : "memory");
    __builtin_unreachable();
}

inline uint8_t port_in(uint16_t port) {
    uint8_t value;
    __asm__ volatile("inb %1, %0" : "=a"(value) : "Nd"(port));
    return value;
}

inline void port_out(uint16_t port, uint8_t value) {
    __asm__ volatile("outb %0, %1" : : "a"(value), "Nd"(port));
}

#endif
