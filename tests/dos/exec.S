// INT 21h AX=4B00h: load and execute a program, for the suite's launcher (launcher.cpp).
//
//   uint32_t LauncherExec(const char* program, const void* parameter_block)
//
// Called as the compiler calls (32-bit arguments on the stack, result in EAX): 0 when the
// program ran, otherwise the DOS error code with bit 16 set. DOS before 3.0 keeps neither SS:SP
// nor the other registers across the call, so all of them are kept in the code segment here.

        .code16
        .text
        .globl  LauncherExec
LauncherExec:
        pushl   %ebp
        movl    %esp, %ebp
        pushl   %ebx
        pushl   %esi
        pushl   %edi
        pushw   %ds
        pushw   %es
        movl    8(%ebp), %edx           // DS:DX the program's name
        movl    12(%ebp), %ebx          // ES:BX the parameter block
        movw    %ss, %cs:saved_ss
        movl    %esp, %cs:saved_esp
        movw    $0x4B00, %ax
        int     $0x21
        cli
        movw    %cs:saved_ss, %ss
        movl    %cs:saved_esp, %esp
        sti
        popw    %es
        popw    %ds
        movzwl  %ax, %eax
        jnc     1f
        orl     $0x10000, %eax
        jmp     2f
1:      xorl    %eax, %eax
2:      popl    %edi
        popl    %esi
        popl    %ebx
        popl    %ebp
        retl

saved_ss:
        .word   0
saved_esp:
        .long   0

        .section .note.GNU-stack,"",@progbits
