; Korvex system ROM: 16 KB, assembled with pasmo.
;
; Map of the image (the build checks the fixed addresses and the size):
;   0000-0FFF  system: vectors, call table at 0070h, key wait at 02A7h/02EEh,
;              screen, keyboard, editor, printer, sound
;   1000-1DFE  BASIC region 1 (entry points at 1000h, 1003h, 1006h)
;   1DFF-1E01  system: JP at the end of the data block writer; the emulator
;              patches its operand to 1FAFh
;   1E02-1FAE  BASIC region 2
;   1FAF-1FBF  system: the block end reached through that jump
;   1FC0-3A80  BASIC region 3
;   3A81-3BFF  system: cassette primitives (leader 3A81h, write byte 3AA9h,
;              start of reading 3AF3h, read byte 3B48h)
;   3C00-3FFF  BASIC region 4, then the cassette logic
;
; Start-up: the banner, then BASIC_COLD; with CTRL held during the first
; frames, the system's own command line (monitor.asm). Program reset (0033h,
; CTRL+DELTA) and DELTA return to whichever of the two runs.
; Cassette: SYS_CLOAD always loads a block to the start address in its header
; (SYS_CSAVE records it), refusing blocks outside 4800h-stack.
; RAM byte 47FEh is the key click length (see sysvars.inc).
;
; Assemble with --equ SLOT=10 or SLOT=11 for the version shown in the banner.

        include "../basic/config.asm"
        include "sysvars.inc"
        include "syscalls.inc"
        include "keys.inc"

; Fills up to addr; stops the build if the code before already passed it.
pad_to  macro addr
        if $ > addr
        .error Code overlaps a fixed address
        endif
        ds addr - $
        endm

; Fixed addresses of the BASIC entry points and of the cassette primitives.
BASIC_COLD_AT   equ 1000h
BASIC_WARM_AT   equ 1003h
BASIC_BREAK_AT  equ 1006h

        org 0000h

rst_cold:
        di
        jp cold_start

        pad_to 0033h
prog_reset:
        di
        jp program_reset

        pad_to 0038h
irq_entry:
        jp irq_handler

        pad_to 0066h
nmi_entry:
        jp nmi_handler

; The system call table. Each entry checks its own address.
sys_entry macro addr, target
        if $ != addr
        .error System call table out of place
        endif
        jp target
        endm

        pad_to 0070h
syscall_table:
        sys_entry SYS_PUTCHAR, scr_putchar
        sys_entry SYS_GETKEY, kbd_getkey
        sys_entry SYS_INKEY, kbd_inkey
        sys_entry SYS_GETLINE, ed_getline
        sys_entry SYS_CLS, scr_cls
        sys_entry SYS_LOCATE, scr_locate
        sys_entry SYS_GETPOS, scr_getpos
        sys_entry SYS_SETCOLOR, scr_setcolor
        sys_entry SYS_SCREEN, scr_screen
        sys_entry SYS_PRINTER, prn_byte
        sys_entry SYS_BEEP, snd_beep
        sys_entry SYS_SOUND, snd_tone
        sys_entry SYS_CSAVE, tape_save
        sys_entry SYS_CLOAD, tape_load
        sys_entry SYS_BRKCHK, kbd_brkchk
        sys_entry SYS_JOY, joy_read
        sys_entry SYS_RAND, rnd_next
        sys_entry SYS_PUTS, scr_puts
        sys_entry SYS_BANNER, print_banner
        sys_entry SYS_SETSIZE, scr_setsize

        include "start.asm"
        include "keywait.asm"
        include "sound.asm"
        include "screen.asm"
        include "keyboard.asm"
        include "editor.asm"
        include "monitor.asm"

        pad_to 1000h
        include "../basic/region1.asm"

; The data block writer ends with this jump to its closing tone; the
; emulator turns it into a jump to tape_end_byte.
        pad_to 1DFFh
tape_end_jump:
        jp tape_leader

        pad_to 1E02h
        include "../basic/region2.asm"

; One closing byte FFh through the write routine, then back to the caller
; of the data block writer.
        pad_to 1FAFh
tape_end_byte:
        ld a, 0FFh
        call tape_write_byte
        ret

        pad_to 1FC0h
        include "../basic/region3.asm"

        pad_to 3A81h
        include "tapeio.asm"

        pad_to 3C00h
        include "../basic/region4.asm"
        include "cassette.asm"

        pad_to 4000h
