/* A DOS .COM program, tiny model: DOS loads the image at offset 100h of one 64 KB segment
   (after the program segment prefix) with CS = DS = ES = SS. Code, constants and data follow
   each other; .bss comes after the image and is cleared by the start-up code; the stack grows
   down from the top of the segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.text.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* Nothing runs constructors here: the program must have none. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr)
    }
}

ASSERT(SIZEOF(.init_array) == 0, "WAVOR.COM cannot run static constructors")
ASSERT(__bss_end <= 0xF000, "the program, its data and 4 KB of stack must fit in 64 KB")
