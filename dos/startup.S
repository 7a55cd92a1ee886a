// Start-up of TORV.EXE (and of the DOS suite's launcher).
//
// The small model: CS is the code segment alone; DS = ES = SS is the data segment, which holds
// the constants, the initialised data, bss and the stack in that order. DOS enters with DS and ES
// at the program segment prefix and SS:SP as the header gives them (SS the data segment, SP the
// top of the stack), so no relocation is needed: the data segment is SS.
//
// The compiler's code runs in 16-bit mode with 32-bit registers and addresses. It addresses the
// stack through ESP and EBP, so their upper halves must be zero, and SP never reaches 64 KB (the
// stack's top is below FFFFh, so a 16-bit push never carries into the upper half).

        .code16
        .section .startup, "ax"
        .globl  _start
_start:
        movw    %es, %bx                // the program segment prefix
        movw    %ss, %ax
        movw    %ax, %ds
        movw    %ax, %es
        movw    %ax, %cs:torv_data_segment
        movl    $__stack_top, %esp
        xorl    %ebp, %ebp
        cld
        // bss is not in the file: DOS leaves whatever memory held; it must start zeroed.
        movw    $__bss_start, %di
        movw    $__bss_end, %cx
        subw    %di, %cx
        xorb    %al, %al
        rep stosb
        movw    %bx, torv_psp_segment
        calll   TorvStart               // never returns: the program ends with INT 21h AH=4Ch
        movw    $0x4CFF, %ax
        int     $0x21

// The data segment, where an interrupt handler can find it whatever DS holds when it is called.
        .globl  torv_data_segment
torv_data_segment:
        .word   0


        .section .note.GNU-stack,"",@progbits
