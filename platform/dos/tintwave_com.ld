/* SPDX-License-Identifier: MIT */
/* A .COM program: one 64 KiB segment, loaded at offset 100h after the
   program segment prefix. The entry point comes first; code, read-only data,
   data and bss follow, and the stack grows down from the top of the
   segment. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_RESERVE = 0x2000;

SECTIONS
{
    . = 0x100;
    .text : {
        KEEP(*(.start))
        *(.text .text.*)
    }
    .rodata : { *(.rodata .rodata.*) }
    .init_array : {
        __init_array_start = .;
        KEEP(*(SORT(.init_array.*)))
        KEEP(*(.init_array .ctors))
        __init_array_end = .;
    }
    .data : { *(.data .data.*) }
    .bss (NOLOAD) : {
        . = ALIGN(2);
        __bss_start = .;
        *(.bss .bss.* COMMON)
        . = ALIGN(2);
        __bss_end = .;
    }
    /DISCARD/ : {
        *(.comment) *(.note*) *(.eh_frame*) *(.gcc_except_table*)
    }
}

ASSERT(_start == 0x100, "the entry point must come first, at 100h")
ASSERT(__bss_end + STACK_RESERVE <= 0xFFFE,
       "code, data, bss and stack do not fit in one 64 KiB segment")
