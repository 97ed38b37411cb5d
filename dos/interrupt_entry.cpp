// The slot table behind the interrupt entries of interrupt_stubs.S.
#include "contract.h"
#include "platform.h"

namespace {
const int INTERRUPT_SLOTS = 4;  // as many as interrupt_stubs.S has entries
}

extern "C" {

// Read by the entries: a slot is taken when its body is set.
InterruptBody interrupt_slot_body[INTERRUPT_SLOTS];
const InterruptVector* interrupt_slot_chain[INTERRUPT_SLOTS];
extern const uint16_t interrupt_entry_offsets[INTERRUPT_SLOTS];

InterruptVector interrupt_entry(InterruptBody body, const InterruptVector* chain) {
    int slot = 0;
    while (slot < INTERRUPT_SLOTS && interrupt_slot_body[slot] != body &&
           interrupt_slot_body[slot] != nullptr) {
        ++slot;
    }
    CONTRACT(slot < INTERRUPT_SLOTS, "the program has no more hook bodies than entries");
    interrupt_slot_chain[slot] = chain;
    interrupt_slot_body[slot] = body;
    uint16_t segment;
    __asm__("movw %%cs, %0" : "=r"(segment));
    return ((InterruptVector)segment << 16) | interrupt_entry_offsets[slot];
}

}  // extern "C"
