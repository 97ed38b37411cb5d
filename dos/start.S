// Entry of a DOS .COM program. DOS enters at offset 100h with CS = DS = ES = SS = the program
// segment prefix's segment and SP near the top of the segment. The compiled code addresses
// memory with 32-bit registers, so the upper halves of ESP (and of every pointer) must be zero.
    .code16
    .section .text.start, "ax"
    .globl _start
_start:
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
