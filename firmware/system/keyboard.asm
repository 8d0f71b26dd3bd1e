; Keyboard: the matrix is scanned from the frame interrupt (50 Hz). A key
; must be seen on two scans in a row before it counts; held, it repeats
; after half a second, then about 16 times a second. Codes go to a
; 16-byte ring that SYS_GETKEY and SYS_INKEY read.
;
; Matrix: rows on ports 80h-87h, bit 0 = pressed. Row 0 bit 2 is SHIFT, bit 6
; CTRL; row 1 bit 3 MINUSCULE (toggles lower-case mode). Decoding uses the
; three tables below, indexed by row * 8 + bit; see keys.inc for the legend.

REPEAT_DELAY    equ 25
REPEAT_RATE     equ 3

; Clears the key buffer and the scan state; upper-case mode.
kbd_reset:
        xor a
        ld (SYS_KFLAGS), a
        ld (SYS_BRKFLAG), a
        ld (SYS_BRKWAIT), a
        ld (SYS_KPHASE), a
        ld a, 0FFh
        ld (SYS_KLAST), a
        jp kbd_flush

; Puts A into the buffer (dropped when full). Uses AF, HL.
kbd_put:
        push bc
        ld b, a
        ld a, (SYS_KHEAD)
        ld hl, SYS_KBUF
        add a, l
        ld l, a
        ld a, (SYS_KHEAD)
        inc a
        and 0Fh
        ld c, a
        ld a, (SYS_KTAIL)
        cp c
        jr z, kput_full
        ld (hl), b
        ld a, c
        ld (SYS_KHEAD), a
kput_full:
        pop bc
        ret

; SYS_BRKCHK: carry when CTRL+C was pressed since the last call.
kbd_brkchk:
        push af
        ld a, (SYS_BRKFLAG)
        or a
        jr z, bk_none
        xor a
        ld (SYS_BRKFLAG), a
        ld (SYS_BRKWAIT), a
        pop af
        scf
        ret
bk_none:
        pop af
        or a
        ret

; Called from the frame interrupt. Uses AF, BC, DE, HL.
kbd_scan:
        ld hl, SYS_KFLAGS
        in a, (81h)
        bit 3, a
        jr nz, ks_minup
        bit 1, (hl)
        jr nz, ks_find
        set 1, (hl)
        ld a, (hl)
        xor 01h
        ld (hl), a
        jr ks_find
ks_minup:
        res 1, (hl)
ks_find:
        ; First pressed key that has a code: D = its position.
        ld c, 80h
        ld d, 0
        ld hl, key_base
ks_row:
        in e, (c)
        ld b, 8
ks_bit:
        rrc e
        jr c, ks_up
        ld a, (hl)
        or a
        jr nz, ks_found
ks_up:
        inc hl
        inc d
        djnz ks_bit
        inc c
        ld a, c
        cp 88h
        jr c, ks_row
        ld a, 0FFh
        ld (SYS_KLAST), a
        ret
ks_found:
        ld a, (SYS_KLAST)
        cp d
        jr z, ks_held
        ld a, d
        ld (SYS_KLAST), a
        xor a
        ld (SYS_KPHASE), a
        inc a
        ld (SYS_KCOUNT), a
        ret
ks_held:
        ld hl, SYS_KCOUNT
        dec (hl)
        ret nz
        ld a, (SYS_KPHASE)
        or a
        ld a, REPEAT_DELAY
        jr z, ks_first
        ld a, REPEAT_RATE
ks_first:
        ld (hl), a
        ld a, (SYS_KPHASE)
        ld e, a                     ; E = 0 on the first press
        ld a, 1
        ld (SYS_KPHASE), a
        ; Decode position D.
        ld hl, key_base
        in a, (80h)
        bit 6, a
        jr nz, ks_noctrl
        ld hl, key_ctrl
        jr ks_table
ks_noctrl:
        bit 2, a
        jr nz, ks_table
        ld hl, key_shift
ks_table:
        ld a, l
        add a, d
        ld l, a
        jr nc, ks_code
        inc h
ks_code:
        ld a, (hl)
        or a
        ret z
        cp KEYT_LIST
        jr nc, ks_command
        cp KEY_BREAK
        jr nz, ks_case
        ld (SYS_BRKFLAG), a
ks_case:
        ; Letters change case in lower-case mode.
        ld b, a
        and 0DFh
        cp 'A'
        jr c, ks_put
        cp 'Z' + 1
        jr nc, ks_put
        ld a, (SYS_KFLAGS)
        and 01h
        jr z, ks_put
        ld a, b
        xor 20h
        ld b, a
ks_put:
        ld a, b
        jp kbd_put
ks_command:
        ; RUN and LIST type their command once, without repeat.
        ld b, a
        ld a, e
        or a
        ret nz
        ld hl, text_list
        ld a, b
        cp KEYT_LIST
        jr z, ks_text
        ld hl, text_run
ks_text:
        ld a, (hl)
        or a
        ret z
        push hl
        call kbd_put
        pop hl
        inc hl
        jr ks_text

text_run:
        db "RUN", 13, 0
text_list:
        db "LIST", 13, 0

key_base:
        db 0FDh, 000h, 000h, 004h, 005h, 002h, 000h, 006h  ; row 0: LIST - - LEFT RIGHT DOWN - INS
        db 0FEh, 051h, 020h, 000h, 000h, 00Dh, 001h, 041h  ; row 1: RUN Q SPACE - - RET UP A
        db 057h, 058h, 043h, 056h, 042h, 031h, 03Ah, 05Ah  ; row 2: W X C V B 1 : Z
        db 053h, 045h, 033h, 034h, 035h, 036h, 032h, 03Bh  ; row 3: S E 3 4 5 6 2 ;
        db 02Fh, 02Ah, 046h, 047h, 055h, 049h, 04Fh, 050h  ; row 4: DIV MUL F G U I O P
        db 000h, 030h, 05Dh, 02Eh, 02Ch, 037h, 038h, 039h  ; row 5: - 0 ] .. , 7 8 9
        db 02Dh, 02Bh, 052h, 054h, 059h, 03Ch, 010h, 044h  ; row 6: - + R T Y < PRT D
        db 03Dh, 008h, 04Eh, 04Ah, 048h, 04Bh, 04Ch, 04Dh  ; row 7: = EFF N J H K L M
key_shift:
        db 0FDh, 000h, 000h, 00Eh, 00Fh, 002h, 000h, 00Ch  ; row 0: LIST - - LEFT RIGHT DOWN - INS
        db 0FEh, 071h, 020h, 000h, 000h, 00Dh, 001h, 061h  ; row 1: RUN Q SPACE - - RET UP A
        db 077h, 078h, 063h, 076h, 062h, 021h, 05Eh, 07Ah  ; row 2: W X C V B 1 : Z
        db 073h, 065h, 023h, 024h, 025h, 026h, 022h, 05Ch  ; row 3: S E 3 4 5 6 2 ;
        db 07Dh, 07Bh, 066h, 067h, 075h, 069h, 06Fh, 070h  ; row 4: DIV MUL F G U I O P
        db 000h, 040h, 05Bh, 07Ch, 03Fh, 027h, 028h, 029h  ; row 5: - 0 ] .. , 7 8 9
        db 05Fh, 07Eh, 072h, 074h, 079h, 03Eh, 010h, 064h  ; row 6: - + R T Y < PRT D
        db 060h, 009h, 06Eh, 06Ah, 068h, 06Bh, 06Ch, 06Dh  ; row 7: = EFF N J H K L M
key_ctrl:
        db 0FDh, 000h, 000h, 004h, 005h, 002h, 000h, 006h  ; row 0: LIST - - LEFT RIGHT DOWN - INS
        db 0FEh, 000h, 020h, 000h, 000h, 00Dh, 001h, 000h  ; row 1: RUN Q SPACE - - RET UP A
        db 000h, 000h, 003h, 000h, 000h, 011h, 01Bh, 000h  ; row 2: W X C V B 1 : Z
        db 000h, 000h, 013h, 014h, 018h, 016h, 012h, 01Ch  ; row 3: S E 3 4 5 6 2 ;
        db 02Fh, 02Ah, 000h, 000h, 000h, 000h, 000h, 000h  ; row 4: DIV MUL F G U I O P
        db 000h, 017h, 01Dh, 02Eh, 02Ch, 019h, 01Ah, 015h  ; row 5: - 0 ] .. , 7 8 9
        db 02Dh, 02Bh, 000h, 000h, 000h, 03Ch, 010h, 000h  ; row 6: - + R T Y < PRT D
        db 03Dh, 008h, 000h, 000h, 000h, 000h, 000h, 000h  ; row 7: = EFF N J H K L M
