; The system's own command line: the program of the ROM while no BASIC is
; built in, and with BASIC when CTRL is held as the machine starts (program
; reset and DELTA then come back here). It echoes every line it does not know. Commands (numbers in hexadecimal):
;   SAVE name start length   write a block (type 01) to tape
;   LOAD [name]              load the named or the next block
;   POKE addr byte...        store bytes
;   PEEK addr                show 8 bytes
;   LPRINT text              text and CR to the printer
;   BEEP                     the bell
;   SCREEN 40 | SCREEN 80    text mode
;   COLOR ink paper          colours (0-7)
;   CALL addr                run machine code; its RET comes back here

MON_TYPE        equ 01h

mon_start:
mon_prompt:
        ld hl, text_ok
        call scr_puts
mon_line:
        ld hl, SYS_LINEBUF
        call ed_getline
        jr c, mon_break_text
        ld a, b
        or a
        jr z, mon_line
        call mon_command
        jr mon_prompt

; DELTA: the running command is abandoned.
mon_break:
        ld a, (SYS_CURCOL)
        or a
        ld a, 13
        call nz, scr_putchar
        ld a, 10
        call nz, scr_putchar
mon_break_text:
        ld hl, text_break
        call scr_puts
        jr mon_prompt

; Runs the command in SYS_LINEBUF, or echoes the line.
mon_command:
        ld de, mon_table
mc_entry:
        ld a, (de)
        or a
        jr z, mc_echo
        ld hl, SYS_LINEBUF
        call match_word
        jr z, mc_run
mc_skip:
        ld a, (de)
        inc de
        or a
        jr nz, mc_skip
        inc de
        inc de
        jr mc_entry
mc_run:
        ex de, hl                   ; HL = handler address in the table
        ld a, (hl)
        inc hl
        ld h, (hl)
        ld l, a
        push hl
        ex de, hl                   ; HL = after the keyword
        jp skip_spaces              ; returns into the handler
mc_echo:
        ld hl, SYS_LINEBUF
        call scr_puts
        jp new_line

mon_table:
        db "SAVE", 0
        dw mon_save
        db "LOAD", 0
        dw mon_load
        db "POKE", 0
        dw mon_poke
        db "PEEK", 0
        dw mon_peek
        db "LPRINT", 0
        dw mon_lprint
        db "BEEP", 0
        dw snd_beep
        db "SCREEN", 0
        dw mon_screen
        db "COLOR", 0
        dw mon_color
        db "CALL", 0
        dw mon_call
        db 0

; Z when the text at HL starts with the word at DE followed by a space or
; the end. Then HL is past the word and DE on the 0 after it.
match_word:
        push hl
mw_char:
        ld a, (de)
        or a
        jr z, mw_end
        cp (hl)
        jr nz, mw_fail
        inc hl
        inc de
        jr mw_char
mw_end:
        ld a, (hl)
        or a
        jr z, mw_ok
        cp ' '
        jr nz, mw_fail
mw_ok:
        inc de
        pop af                      ; drop the saved HL
        xor a
        ret
mw_fail:
        pop hl
        or 1
        ret

skip_spaces:
        ld a, (hl)
        cp ' '
        ret nz
        inc hl
        jr skip_spaces

; DE = hexadecimal number at HL (spaces before it skipped); carry if none.
parse_hex:
        call skip_spaces
        ld de, 0
        ld b, 0
ph_digit:
        ld a, (hl)
        sub '0'
        jr c, ph_end
        cp 10
        jr c, ph_add
        sub 'A' - '0' - 10
        cp 10
        jr c, ph_end
        cp 16
        jr nc, ph_end
ph_add:
        ex de, hl
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        or l
        ld l, a
        ex de, hl
        inc hl
        inc b
        jr ph_digit
ph_end:
        ld a, b
        cp 1
        ret

new_line:
        ld a, 13
        call scr_putchar
        ld a, 10
        jp scr_putchar

print_hex16:
        ld a, h
        call print_hex8
        ld a, l
print_hex8:
        push af
        rrca
        rrca
        rrca
        rrca
        call print_nibble
        pop af
print_nibble:
        and 0Fh
        add a, '0'
        cp '9' + 1
        jr c, pn_out
        add a, 'A' - '9' - 1
pn_out:
        jp scr_putchar

; SAVE name start length
mon_save:
        push hl
        pop ix                      ; IX = name
msv_name:
        ld a, (hl)
        or a
        jp z, mon_syntax
        cp ' '
        jr z, msv_cut
        inc hl
        jr msv_name
msv_cut:
        ld (hl), 0
        inc hl
        call parse_hex
        jp c, mon_syntax
        push de
        call parse_hex
        pop hl
        jp c, mon_syntax
        ld a, MON_TYPE
        call tape_save
        ld hl, text_saved
        jr nc, msv_said
        ld hl, text_protected
msv_said:
        jp scr_puts

; LOAD [name]
mon_load:
        push hl
        pop ix
        xor a
        call tape_load
        jr c, mld_error
        push de
        push hl
        ld hl, text_loaded
        call scr_puts
        ld hl, HDR_NAME
        call scr_puts
        ld a, ' '
        call scr_putchar
        pop hl
        call print_hex16
        ld a, ' '
        call scr_putchar
        pop hl
        call print_hex16
        jp new_line
mld_error:
        ld hl, text_tape_errors
mld_find:
        dec b
        jr z, mld_text
mld_skip:
        ld a, (hl)
        inc hl
        or a
        jr nz, mld_skip
        jr mld_find
mld_text:
        jp scr_puts

; POKE addr byte...
mon_poke:
        call parse_hex
        jr c, mon_syntax
        ex de, hl
        push hl
        pop ix
        ex de, hl
mpk_byte:
        call parse_hex
        ret c
        ld (ix + 0), e
        inc ix
        jr mpk_byte

; PEEK addr
mon_peek:
        call parse_hex
        jr c, mon_syntax
        ex de, hl
        call print_hex16
        ld a, ':'
        call scr_putchar
        ld b, 8
mpe_byte:
        ld a, ' '
        call scr_putchar
        ld a, (hl)
        call print_hex8
        inc hl
        djnz mpe_byte
        jp new_line

; LPRINT text
mon_lprint:
        ld a, (hl)
        or a
        jr z, mlp_end
        call prn_byte
        inc hl
        jr mon_lprint
mlp_end:
        ld a, 13
        jp prn_byte

; SCREEN 40 | 80
mon_screen:
        ld a, (hl)
        cp '8'
        ld a, 80
        jr z, msc_set
        ld a, 40
msc_set:
        jp scr_screen

; COLOR ink paper
mon_color:
        call parse_hex
        jr c, mon_syntax
        ld c, e
        call parse_hex
        jr c, mon_syntax
        ld b, e
        ld a, c
        jp scr_setcolor

; CALL addr
mon_call:
        call parse_hex
        jr c, mon_syntax
        ex de, hl
        jp (hl)

mon_syntax:
        ld hl, text_syntax
        jp scr_puts

text_ok:
        db "Ok", 13, 10, 0
text_break:
        db "Break", 13, 10, 0
text_saved:
        db "Saved", 13, 10, 0
text_protected:
        db "Write protected", 13, 10, 0
text_loaded:
        db "Loaded ", 0
text_syntax:
        db "Syntax error", 13, 10, 0
text_tape_errors:
        db "Not found", 13, 10, 0
        db "Checksum error", 13, 10, 0
        db "Break", 13, 10, 0
        db "Out of memory range", 13, 10, 0
