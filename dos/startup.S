// Start-up of TORV.EXE and the one interrupt handler it installs (INT 24h).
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
        movw    %ax, %cs:data_segment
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

// The data segment, where the interrupt handler can find it whatever DS holds when DOS calls it.
data_segment:
        .word   0

// INT 24h: the critical-error handler. DOS calls it with AH (bit 7 clear for a disk error), AL
// the drive, the low byte of DI the error code and its own stack; the answer goes back in AL
// (0 ignore, 1 retry, 2 abort, 3 fail). The program's function runs on a stack of its own in the
// data segment, since its code takes SS to be DS; every register but AL is kept.
        .globl  TorvCriticalErrorEntry
TorvCriticalErrorEntry:
        pushw   %ds
        pushw   %ax
        movw    %cs:data_segment, %ax
        movw    %ax, %ds
        popw    %ax
        movw    %ss, dos_stack_segment
        movl    %esp, dos_stack_pointer
        pushw   %ds
        popw    %ss
        movl    $critical_stack_top, %esp
        pushl   %eax
        pushl   %ebx
        pushl   %ecx
        pushl   %edx
        pushl   %esi
        pushl   %edi
        pushl   %ebp
        pushw   %es
        pushw   %ds
        popw    %es
        cld
        movzbl  %ah, %edx
        movw    %di, %cx
        movzbl  %cl, %ecx
        pushl   %ecx                    // the error code
        pushl   %edx                    // AH
        calll   TorvCriticalError       // returns the answer in AL
        addl    $8, %esp
        movb    %al, critical_answer
        popw    %es
        popl    %ebp
        popl    %edi
        popl    %esi
        popl    %edx
        popl    %ecx
        popl    %ebx
        popl    %eax
        movb    critical_answer, %al
        movw    dos_stack_segment, %ss
        movl    dos_stack_pointer, %esp
        popw    %ds
        iret

        .section .bss
        .balign 4
dos_stack_pointer:
        .long   0
dos_stack_segment:
        .word   0
critical_answer:
        .byte   0
        .balign 16
critical_stack:
        .skip   1024
critical_stack_top:
        .section .note.GNU-stack,"",@progbits
