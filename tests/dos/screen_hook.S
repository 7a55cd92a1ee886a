// The launcher's screen dump: a hook of INT 10h that, at the first request for text mode 3 (the
// viewer's return to text when its show ends or it shows a report), calls LauncherDumpScreen
// (launcher.cpp) before the BIOS sets the mode, so the dump holds the last screen the viewer
// drew. The dump runs on a stack of its own in the launcher's data segment, with every register
// of the caller kept; requests during the dump, and after it, go straight to the BIOS.
//
// Every other mode set before the dump returns only when the timer has ticked kSettleTicks
// times after the BIOS set the mode. For a short time after a mode set (within two ticks), each
// frame DOSBox 0.74 draws copies the first 640 bytes of video memory to offset 32768 of the first
// bank, over the rows the viewer writes there in that time, which no real adapter does. The wait
// lets the viewer draw only after DOSBox has settled.
//
//   void LauncherHookInt10()     installs the hook (INT 21h AH=35h, 25h)
//   void LauncherUnhookInt10()   puts the BIOS's vector back

        .code16
        .text
        .globl  LauncherInt10Entry
LauncherInt10Entry:
        cmpb    $0, %cs:hook_done
        jne     chain
        cmpw    $0x0003, %ax            // INT 10h AH=00h AL=03h: set mode 3
        je      dump
        cmpb    $0x00, %ah              // INT 10h AH=00h: set another mode
        je      settle
        cmpw    $0x4F02, %ax            // INT 10h AX=4F02h BX=0003h (bit 15: keep memory)
        jne     chain
        pushw   %bx
        andw    $0x3FFF, %bx
        cmpw    $0x0003, %bx
        popw    %bx
        jne     settle
dump:
        movb    $1, %cs:hook_done
        pushw   %ds
        pushw   %ax
        movw    %cs:torv_data_segment, %ax
        movw    %ax, %ds
        popw    %ax
        movw    %ss, caller_stack_segment
        movl    %esp, caller_stack_pointer
        pushw   %ds
        popw    %ss
        movl    $dump_stack_top, %esp
        pushal
        pushw   %es
        pushw   %ds
        popw    %es
        cld
        calll   LauncherDumpScreen
        popw    %es
        popal
        movw    caller_stack_segment, %ss
        movl    caller_stack_pointer, %esp
        popw    %ds
chain:
        ljmp    *%cs:old_int10

// The BIOS sets the mode (called as an interrupt), then the tick count at 0040:006Ch must change
// kSettleTicks times, with interrupts on, before the caller gets the BIOS's registers back.
        .set    kSettleTicks, 4
settle:
        pushfw
        lcallw  *%cs:old_int10
        pushw   %ds
        pushw   %cx
        pushw   %dx
        pushw   $0x0040
        popw    %ds
        movw    $kSettleTicks, %cx
        sti
1:      movw    0x006C, %dx
2:      hlt
        cmpw    0x006C, %dx
        je      2b
        loop    1b
        popw    %dx
        popw    %cx
        popw    %ds
        iret

        .globl  LauncherHookInt10
LauncherHookInt10:
        pushl   %ebx
        pushw   %es
        movw    $0x3510, %ax            // INT 21h AH=35h: get interrupt vector
        int     $0x21
        movw    %bx, %cs:old_int10
        movw    %es, %cs:old_int10 + 2
        popw    %es
        pushw   %ds
        pushw   %cs
        popw    %ds
        movw    $LauncherInt10Entry, %dx
        movw    $0x2510, %ax            // INT 21h AH=25h: set interrupt vector
        int     $0x21
        popw    %ds
        popl    %ebx
        retl

        .globl  LauncherUnhookInt10
LauncherUnhookInt10:
        pushw   %ds
        movw    %cs:old_int10, %dx
        movw    %cs:old_int10 + 2, %ax
        movw    %ax, %ds
        movw    $0x2510, %ax
        int     $0x21
        popw    %ds
        retl

old_int10:
        .long   0
hook_done:
        .byte   0

        .section .bss
        .balign 4
caller_stack_pointer:
        .long   0
caller_stack_segment:
        .word   0
        .balign 16
dump_stack:
        .skip   2048
dump_stack_top:

        .section .note.GNU-stack,"",@progbits
