// Entry of a DOS .COM program. DOS enters at offset 100h with CS = DS = ES = SS = the program
// segment prefix's segment and SP near the top of the segment. The compiled code is 386 code
// that addresses memory with 32-bit registers, so the upper halves of ESP (and of every
// pointer) must be zero.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
    // Only 8086 instructions until the processor is known to be a 386 or later. In FLAGS, an
    // 8086 or 8088 keeps bits 12-15 set, and a 286 in real mode keeps bits 12-14 (IOPL, NT)
    // clear; a 386 lets them be changed. FLAGS is put back as it was after each try.
    // FLAGS loaded from %ax, what the processor kept read back into %ax, FLAGS put back from %cx.
    .macro  try_flags
    pushw   %ax
    popfw
    pushfw
    popw    %ax
    pushw   %cx
    popfw
    .endm
    pushfw
    popw    %cx
    movw    %cx, %ax
    andw    $0x0fff, %ax
    try_flags
    andw    $0xf000, %ax
    cmpw    $0xf000, %ax
    je      .Lneeds_386
    movw    %cx, %ax
    orw     $0x7000, %ax
    try_flags
    testw   $0x7000, %ax
    jnz     cpu_is_386
.Lneeds_386:
    // One line, and back to DOS; nothing else (the speaker least of all) has been touched.
    movb    $0x09, %ah
    movw    $.Lneeds_386_text, %dx
    int     $0x21
    movw    $0x4c02, %ax
    int     $0x21
cpu_check_end:
.Lneeds_386_text:
    .ascii  "WAVOR needs a 386 or later processor.\r\n$"

cpu_is_386:
    cld
    movzwl  %sp, %esp
    // Refuse to run when DOS gave us too little memory for the data and a stack.
    cmpl    $__bss_end + 1024, %esp
    jb      .Lno_memory
    // Clear .bss.
    movw    $__bss_start, %di
    movw    $__bss_end, %cx
    subw    %di, %cx
    xorw    %ax, %ax
    rep stosb
    xorl    %ebp, %ebp
    calll   program_start
    // The exit code is the returned 16-bit value.
    movb    $0x4c, %ah
    int     $0x21

.Lno_memory:
    movb    $0x09, %ah
    movw    $.Lno_memory_text, %dx
    int     $0x21
    movw    $0x4c08, %ax
    int     $0x21
.Lno_memory_text:
    .ascii  "Not enough memory.\r\n$"

// The Ctrl-C / Ctrl-Break handler: returning by IRET tells DOS to carry on with the call it
// was in, so a break neither ends the program nor cuts short a key read.
    .text
    .globl break_handler
break_handler:
    iret
