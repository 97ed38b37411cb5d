// Interrupt entries for ordinary functions. Each slot's entry saves the interrupted program's
// whole state (flags, every 32-bit register, the segment registers), moves to the program's
// segment and a stack of its own, calls the slot's body, restores everything and jumps far to
// the handler that the slot's chain pointer names at that moment, so that handler runs as if
// it had been entered directly. Interrupts stay disabled throughout, so an entry is never
// re-entered while it runs; the slot table itself is filled by interrupt_entry.cpp.
    .code16

    .set INTERRUPT_SLOTS, 4
    .set INTERRUPT_STACK_BYTES, 256

    .macro INTERRUPT_ENTRY n
interrupt_entry_\n:
    pushfl
    pushal
    pushw   %ds
    pushw   %es
    pushw   %fs
    pushw   %gs
    // The vector names this segment, so CS is the program's segment: data and stack follow.
    movw    %ss, %cs:saved_ss + 2 * \n
    movl    %esp, %cs:saved_esp + 4 * \n
    movw    %cs, %ax
    movw    %ax, %ds
    movw    %ax, %es
    movw    %ax, %ss
    movl    $interrupt_stacks + (\n + 1) * INTERRUPT_STACK_BYTES, %esp
    cld
    calll   *interrupt_slot_body + 4 * \n
    // Where to go on: the far address the chain pointer holds now.
    movl    interrupt_slot_chain + 4 * \n, %ebx
    movl    (%ebx), %eax
    movl    %eax, %cs:chain_target + 4 * \n
    movw    %cs:saved_ss + 2 * \n, %ss
    movl    %cs:saved_esp + 4 * \n, %esp
    popw    %gs
    popw    %fs
    popw    %es
    popw    %ds
    popal
    popfl
    ljmpw   *%cs:chain_target + 4 * \n
    .endm

    .text
    INTERRUPT_ENTRY 0
    INTERRUPT_ENTRY 1
    INTERRUPT_ENTRY 2
    INTERRUPT_ENTRY 3

    .section .rodata
    .globl interrupt_entry_offsets
    .p2align 1
interrupt_entry_offsets:
    .word   interrupt_entry_0, interrupt_entry_1, interrupt_entry_2, interrupt_entry_3

    .bss
    .p2align 2
saved_esp:
    .skip   4 * INTERRUPT_SLOTS
chain_target:
    .skip   4 * INTERRUPT_SLOTS
saved_ss:
    .skip   2 * INTERRUPT_SLOTS
    .p2align 2
interrupt_stacks:
    .skip   INTERRUPT_STACK_BYTES * INTERRUPT_SLOTS
