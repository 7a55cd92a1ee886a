// The one interrupt handler TORV.EXE installs: INT 24h, the critical-error handler, in front of
// the program's function TorvCriticalError (dos/platform/dos_vectors.cpp).

        .code16
        .text
// INT 24h: the critical-error handler. DOS calls it with AH (bit 7 clear for a disk error), AL
// the drive, the low byte of DI the error code and its own stack; the answer goes back in AL
// (0 ignore, 1 retry, 2 abort, 3 fail). The program's function runs on a stack of its own in the
// data segment, since its code takes SS to be DS; every register but AL is kept.
        .globl  TorvCriticalErrorEntry
TorvCriticalErrorEntry:
        pushw   %ds
        pushw   %ax
        movw    %cs:torv_data_segment, %ax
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
        .skip   512
critical_stack_top:
        .section .note.GNU-stack,"",@progbits
