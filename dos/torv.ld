/* TORV.EXE in the small model: the code segment (offsets from 0, the start-up first), then on
   the next paragraph the data segment (offsets from 0 again): constants, initialised data and
   the constructors' table, which the file holds, then bss and the stack, which it does not.
   dos/mzexe.py turns the flat image into the program with its header. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_BYTES = 6144;

SECTIONS
{
  .text 0 : AT(0)
  {
    KEEP(*(.startup))
    *(.text .text.*)
  }
  __code_bytes = SIZEOF(.text);
  __data_paragraph = (LOADADDR(.text) + SIZEOF(.text) + 15) / 16;

  .data 0 : AT(__data_paragraph * 16)
  {
    /* Offset 0 holds no object, so that no pointer to one is a null pointer. */
    . = 16;
    *(.rodata .rodata.*)
    *(.data .data.*)
    . = ALIGN(4);
    __init_array_start = .;
    KEEP(*(SORT_BY_INIT_PRIORITY(.init_array.*)))
    KEEP(*(.init_array))
    __init_array_end = .;
  }
  .bss (NOLOAD) : ALIGN(16)
  {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(16);
    __bss_end = .;
  }
  __stack_bottom = __bss_end;
  __stack_top = __stack_bottom + STACK_BYTES;

  /DISCARD/ :
  {
    *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.fini_array .fini_array.*)
    *(.group)
  }
}
