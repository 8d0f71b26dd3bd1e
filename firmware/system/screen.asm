; Screen driver on the EF9345.
;
; 25 text rows: row 0 is the service row at the top (video memory row 0),
; rows 1-24 are video memory rows 8-31 as a ring: screen row 1 is memory row
; 8 + SYS_SCROLLED, the row after 31 is 8 again, and ROR's origin shows the
; same, so scrolling moves the origin by one row and clears the row that
; comes round to the bottom. 40 columns use the three-byte
; character words (code, set/size, colours); 80 columns use the two-character
; words with the colours of the whole screen taken from DOR and the margin.
; Accented letters use the EF9345's accented sets in 40 columns; in 80
; columns every code below 20h shows the text set's glyph. The cursor is the
; EF9345's flashing complement at the main pointer in 40 columns and an
; inverted cell in 80.

EF_ADDR         equ 8Fh
EF_DATA         equ 0CFh
EF_EXEC         equ 08h     ; execute bit of the address byte

IND_TGS         equ 81h
IND_MAT         equ 82h
IND_PAT         equ 83h
IND_DOR         equ 84h
IND_ROR         equ 87h

CMD_KRF_W       equ 00h
CMD_KRF_WI      equ 01h
CMD_KRF_R       equ 08h
CMD_OCT_WI      equ 31h
CMD_KRL_W       equ 50h
CMD_KRL_R       equ 58h
CMD_MVT_ROW     equ 0F5h    ; three planes, main to auxiliary, one row

ROWS            equ 25
DEFAULT_ATTR    equ 74h     ; white on blue
PAT_VALUE       equ 47h     ; service row and both halves on, flashing allowed
ROR_VALUE       equ 08h     ; memory row 8 and page 0: the origin before any scroll

; Writes a value into a direct register: ef_set R, value (A is used).
ef_set  macro reg, value
        ld a, reg + 20h
        out (EF_ADDR), a
        ld a, value
        out (EF_DATA), a
        endm

; Runs a command: ef_cmd code.
ef_cmd  macro code
        ld a, 28h
        out (EF_ADDR), a
        ld a, code
        out (EF_DATA), a
        endm

; Waits while the EF9345 reports busy, at most 256 polls. Keeps all but AF.
ef_wait:
        push bc
        ld b, 0
        ld a, 20h
        out (EF_ADDR), a
ew_poll:
        in a, (EF_DATA)
        rla
        jr nc, ew_done
        djnz ew_poll
ew_done:
        pop bc
        ret

; Indirect register A (IND_xxx) <- E. Keeps all but AF.
ef_ind:
        push af
        call ef_wait
        ef_set 1, e
        ld a, 28h
        out (EF_ADDR), a
        pop af
        out (EF_DATA), a
        ret

; A = video memory row of screen row A (0 -> 0, 1-24 -> 8-31 turned round
; by SYS_SCROLLED). Keeps all but AF.
mem_row:
        or a
        ret z
        push bc
        ld b, a
        ld a, (SYS_SCROLLED)
        add a, b
        pop bc
        add a, 7
        cp 32
        ret c
        sub 24
        ret

; ROR from SYS_SCROLLED: screen row 1 shows the memory row mem_row gives.
; Keeps all but AF and E.
set_ror:
        ld a, (SYS_SCROLLED)
        add a, ROR_VALUE
        ld e, a
        ld a, IND_ROR
        jp ef_ind

; Main pointer to screen row D, column E. Keeps all but AF.
ef_point:
        ld a, d
        call mem_row
        push af
        ld a, 26h
        out (EF_ADDR), a
        pop af
        out (EF_DATA), a
        ld a, (SYS_COLS)
        cp 80
        ld a, e
        jr nz, ep_low
        srl a                       ; word = column / 2, bit 7 = right character
        bit 0, e
        jr z, ep_low
        or 80h
ep_low:
        push af
        ld a, 27h
        out (EF_ADDR), a
        pop af
        out (EF_DATA), a
        ret

; Mode set-up: A = 40 or 80. Keeps the colours, clears the screen.
scr_mode_init:
        push bc
        push de
        push hl
        cp 80
        jr z, mi_80
        ld a, 40
mi_80:
        ld (SYS_COLS), a
        xor a
        ld (SYS_CURSAVE), a
        ld a, (SYS_ATTR)
        or a
        jr nz, mi_attr
        ld a, DEFAULT_ATTR
        ld (SYS_ATTR), a
mi_attr:
        and 07h
        ld (SYS_MARGIN), a
        ld e, a
        ld a, IND_MAT
        call ef_ind
        ld e, PAT_VALUE
        ld a, IND_PAT
        call ef_ind
        ld a, (SYS_COLS)
        cp 80
        jr z, mi_set80
        ld e, 00h
        ld a, IND_TGS
        call ef_ind
        ld e, 00h
        ld a, IND_DOR
        call ef_ind
        jr mi_clear
mi_set80:
        ld e, 0C0h
        ld a, IND_TGS
        call ef_ind
        call dor80
mi_clear:
        call scr_cls
        pop hl
        pop de
        pop bc
        ret

; DOR in 80 columns: the ink of SYS_ATTR, yellow as the second colour.
dor80:
        ld a, (SYS_ATTR)
        rrca
        rrca
        rrca
        rrca
        and 07h
        or 30h
        ld e, a
        ld a, IND_DOR
        jp ef_ind

; Clears screen row D. Keeps all but AF.
scr_clear_row:
        push bc
        push de
        ld e, 0
        call ef_wait
        call ef_point
        ld a, (SYS_COLS)
        cp 80
        jr z, cr_80
        ld a, (SYS_ATTR)
        ld d, 0                     ; set 0, no size
        jr cr_go
cr_80:
        ld d, 20h                   ; right character a space
        xor a                       ; attributes
cr_go:
        ld e, a
        ef_set 2, d
        ef_set 3, e
        ef_set 0, CMD_KRF_WI
        ld b, 40
        ld a, 29h                   ; R1 with execute: each write stores a word
        out (EF_ADDR), a
        ld a, 20h
cr_word:
        out (EF_DATA), a
        djnz cr_word
        pop de
        pop bc
        ret

; SYS_CLS.
scr_cls:
        push af
        push bc
        push de
        push hl
        xor a
        ld (SYS_SCROLLED), a
        call set_ror
        ld d, 0
cls_row:
        call scr_clear_row
        inc d
        ld a, d
        cp ROWS
        jr c, cls_row
        ld hl, SYS_LINKS
        ld b, ROWS
cls_link:
        ld (hl), 0
        inc hl
        djnz cls_link
        xor a
        ld (SYS_CURCOL), a
        ld (SYS_CURROW), a
        ld (SYS_EDCOL), a
        ld (SYS_EDROW), a
        ld (SYS_CURSAVE), a
        pop hl
        pop de
        pop bc
        pop af
        ret

; Moves rows 1-24 up by one, clears row 24: row 1 is copied to row 0 and
; cleared, then the origin moves on by one row, which brings it round to
; the bottom. Keeps all but AF.
scr_scroll:
        push bc
        push de
        push hl
        call ef_wait
        ld a, 1
        call mem_row
        ld e, a
        ef_set 6, e
        ef_set 7, 0
        ef_set 4, 0                 ; to row 0
        ef_set 5, 0
        ef_cmd CMD_MVT_ROW
        ld d, 1
        call scr_clear_row          ; waits for the move first
        ld a, (SYS_SCROLLED)
        inc a
        cp ROWS - 1
        jr c, ss_origin
        xor a
ss_origin:
        ld (SYS_SCROLLED), a
        call set_ror
        ld hl, SYS_LINKS + 1
        ld de, SYS_LINKS
        ld bc, ROWS - 1
        ldir
        xor a
        ld (de), a
        ld a, (SYS_EDROW)
        or a
        jr z, ss_edtop
        dec a
        ld (SYS_EDROW), a
        jr ss_done
ss_edtop:
        ld (SYS_EDCOL), a
ss_done:
        pop hl
        pop de
        pop bc
        ret

; Opens an empty row at row D (1-24): rows D-23 move down by one, row 24 is
; lost. The rows keep their links; the new row starts a logical line.
; Keeps all but AF.
scr_open_row:
        push bc
        push de
        push hl
        ld e, d                     ; E = the row to open
        ld a, e
        or a
        jr nz, or_start
        inc e                       ; the top row is never opened
or_start:
        ld d, ROWS - 2
or_row:
        ld a, d
        cp e
        jr c, or_clear
        call ef_wait
        ld a, d
        call mem_row
        ld c, a
        ef_set 6, c
        ef_set 7, 0
        ld a, d
        inc a
        call mem_row
        ld c, a
        ef_set 4, c
        ef_set 5, 0
        ef_cmd CMD_MVT_ROW
        dec d
        jr or_row
or_clear:
        call ef_wait
        ld d, e
        call scr_clear_row
        ; Links: rows E-23 move to E+1-24, row E starts a line.
        ld a, ROWS - 1
        sub e
        jr z, or_links_done
        ld c, a
        ld b, 0
        push de
        ld hl, SYS_LINKS + ROWS - 2
        ld de, SYS_LINKS + ROWS - 1
        lddr
        pop de
or_links_done:
        ld hl, SYS_LINKS
        ld a, l
        add a, e
        ld l, a
        ld (hl), 0
        ; The start of the input moves down with its row.
        ld a, (SYS_EDROW)
        cp e
        jr c, or_done
        inc a
        ld (SYS_EDROW), a
or_done:
        pop hl
        pop de
        pop bc
        ret

; Cell code of a character in 40 columns: A = character -> C = code,
; B = set bits of the second byte. Keeps DE, HL.
cell_of_char:
        ld b, 0
        ld c, a
        cp 80h
        jr c, coc_text
        res 7, c
        ld b, 20h                   ; set 2: mosaics
        ret
coc_text:
        sub 11h
        ret c
        cp 1Eh - 11h
        ret nc
        push hl
        add a, a
        ld hl, accent_cells
        add a, l
        ld l, a
        jr nc, coc_hi
        inc h
coc_hi:
        ld c, (hl)
        inc hl
        ld b, (hl)
        pop hl
        ret

; Key codes 11h-1Dh as (code, set byte): sets 4 (bar, acute, grave above)
; and 6 (dot, two dots, cedilla) of the accented glyphs; the text set for
; the two signs.
accent_cells:
        db 29h, 40h                 ; 11 i circumflex
        db 45h, 40h                 ; 12 e acute
        db 75h, 40h                 ; 13 u grave
        db 49h, 60h                 ; 14 i diaeresis
        db 63h, 60h                 ; 15 c cedilla
        db 35h, 40h                 ; 16 u circumflex
        db 61h, 40h                 ; 17 a grave
        db 21h, 40h                 ; 18 a circumflex
        db 65h, 40h                 ; 19 e grave
        db 2Fh, 40h                 ; 1A o circumflex
        db 25h, 40h                 ; 1B e circumflex
        db 1Ch, 00h                 ; 1C pound, from the text set
        db 1Dh, 00h                 ; 1D one half, from the text set
ACCENTS         equ 13

; Writes character A at row D, column E with the current colours and size.
; Keeps BC, DE, HL.
scr_write_cell:
        push bc
        push hl
        ld l, a
        ld a, (SYS_COLS)
        cp 80
        jr z, wc_80
        ld a, l
        call cell_of_char
        ld a, (SYS_SIZE)
        or b
        ld b, a
        call ef_wait
        call ef_point
        ef_set 1, c
        ef_set 2, b
        ld a, (SYS_ATTR)
        ld c, a
        ef_set 3, c
        ef_cmd CMD_KRF_W
        pop hl
        pop bc
        ret
wc_80:
        ld c, l
        call ef_wait
        call ef_point
        ef_set 1, c
        ef_set 3, 0
        ef_cmd CMD_KRL_W
        pop hl
        pop bc
        ret

; A = character at row D, column E. Keeps BC, DE, HL.
scr_read_cell:
        push bc
        push hl
        call ef_wait
        call ef_point
        ld a, (SYS_COLS)
        cp 80
        jr z, rc_80
        ef_cmd CMD_KRF_R
        call ef_wait
        ld a, 21h
        out (EF_ADDR), a
        in a, (EF_DATA)
        ld c, a
        ld a, 22h
        out (EF_ADDR), a
        in a, (EF_DATA)
        ld b, a
        and 0E0h
        jr z, rc_plain              ; sets 0 and 1
        cp 20h
        jr z, rc_mosaic             ; sets 2 and 3
        ld hl, accent_cells
        ld b, a
        ld a, 11h
rc_find:
        push af
        ld a, (hl)
        cp c
        jr nz, rc_next
        inc hl
        ld a, (hl)
        dec hl
        cp b
        jr nz, rc_next
        pop af
        jr rc_done
rc_next:
        pop af
        inc hl
        inc hl
        inc a
        cp 11h + ACCENTS
        jr c, rc_find
rc_plain:
        ld a, c
        jr rc_done
rc_mosaic:
        ld a, c
        or 80h
        jr rc_done
rc_80:
        ef_cmd CMD_KRL_R
        call ef_wait
        ld a, 21h
        out (EF_ADDR), a
        in a, (EF_DATA)
rc_done:
        pop hl
        pop bc
        ret

; Cursor shown while the keyboard is waited for. Both keep all registers.
scr_cursor_on:
        push af
        push de
        call cursor_cell
        ld a, (SYS_COLS)
        cp 80
        jr z, con_80
        call ef_wait
        call ef_point
        ld a, (SYS_MARGIN)
        or 60h                      ; flashing complement
        ld e, a
        ld a, IND_MAT
        call ef_ind                 ; leaves the pointer where it is
        jr con_done
con_80:
        ld a, 1
        ld (SYS_CURSAVE), a
        call invert80
con_done:
        pop de
        pop af
        ret

scr_cursor_off:
        push af
        push de
        ld a, (SYS_COLS)
        cp 80
        jr z, cof_80
        ld a, (SYS_MARGIN)
        ld e, a
        ld a, IND_MAT
        call ef_ind
        jr cof_done
cof_80:
        ld a, (SYS_CURSAVE)
        or a
        jr z, cof_done
        xor a
        ld (SYS_CURSAVE), a
        call cursor_cell
        call invert80
cof_done:
        pop de
        pop af
        ret

; D, E = row and column of the cursor, the column kept inside the row.
cursor_cell:
        ld a, (SYS_CURROW)
        ld d, a
        ld a, (SYS_COLS)
        dec a
        ld e, a
        ld a, (SYS_CURCOL)
        cp e
        ret nc
        ld e, a
        ret

; Inverts the 80-column cell at D, E (negative attribute). Keeps BC, DE, HL.
invert80:
        push bc
        call ef_wait
        call ef_point
        ef_cmd CMD_KRL_R
        call ef_wait
        ld a, 23h
        out (EF_ADDR), a
        in a, (EF_DATA)
        xor 88h
        ld c, a
        ef_set 3, c
        call ef_point
        ef_cmd CMD_KRL_W
        pop bc
        ret

; SYS_PUTCHAR. Keeps all registers but F.
scr_putchar:
        push af
        push bc
        push de
        push hl
        call pc_char
        pop hl
        pop de
        pop bc
        pop af
        ret

pc_char:
        cp 20h
        jr nc, pc_glyph
        cp 0Dh
        jr z, pc_cr
        cp 0Ah
        jp z, scr_linefeed
        cp 08h
        jr z, pc_bs
        cp 0Ch
        jp z, scr_cls
        cp 07h
        jp z, snd_beep
        jr pc_glyph                 ; other codes show their glyphs
pc_cr:
        xor a
        ld (SYS_CURCOL), a
        ret
pc_bs:
        ld a, (SYS_COLS)
        ld b, a
        ld a, (SYS_CURCOL)
        cp b
        jr c, pc_bs2
        ld a, b                     ; wrap pending: back onto the row
pc_bs2:
        or a
        jr z, pc_bsup
        dec a
        ld (SYS_CURCOL), a
        ret
pc_bsup:
        ld a, (SYS_CURROW)
        or a
        ret z
        dec a
        ld (SYS_CURROW), a
        ld a, b
        dec a
        ld (SYS_CURCOL), a
        ret
pc_glyph:
        ld c, a
        ld a, (SYS_COLS)
        ld b, a
        ld a, (SYS_CURCOL)
        cp b
        call nc, scr_wrap
        ld a, (SYS_CURROW)
        ld d, a
        ld a, (SYS_CURCOL)
        ld e, a
        ld a, c
        call scr_write_cell
        call pc_lower_half
        ld a, (SYS_SIZE)
        and 08h
        ld a, e
        jr z, pc_adv
        inc a
pc_adv:
        inc a
        cp b
        jr c, pc_store
        ld a, b
pc_store:
        ld (SYS_CURCOL), a
        ret

; A double-height character shows its lower half from the cell below, so
; that cell gets the same character, without the size bits. 40 columns only.
; C = character, D, E = its cell. Keeps BC, DE.
pc_lower_half:
        ld a, (SYS_SIZE)
        and 02h
        ret z
        ld a, (SYS_COLS)
        cp 80
        ret z
        ld a, d
        cp ROWS - 1
        ret nc
        inc d
        ld a, (SYS_SIZE)
        push af
        xor a
        ld (SYS_SIZE), a
        ld a, c
        call scr_write_cell
        pop af
        ld (SYS_SIZE), a
        dec d
        ret

; Cursor to the start of the next row, which continues this logical line.
scr_wrap:
        call scr_linefeed
        xor a
        ld (SYS_CURCOL), a
        ld a, (SYS_CURROW)
        ld hl, SYS_LINKS
        add a, l
        ld l, a
        ld (hl), 1
        ret

; Next row (scrolling at the bottom); the new row starts a logical line.
scr_linefeed:
        ld a, (SYS_CURROW)
        inc a
        cp ROWS
        jr c, lf_row
        call scr_scroll
        ld a, ROWS - 1
lf_row:
        ld (SYS_CURROW), a
        ld hl, SYS_LINKS
        add a, l
        ld l, a
        ld (hl), 0
        ret

; SYS_PUTS: HL = zero-terminated text. Keeps all registers but F.
scr_puts:
        push af
        push hl
ps_char:
        ld a, (hl)
        or a
        jr z, ps_done
        call scr_putchar
        inc hl
        jr ps_char
ps_done:
        pop hl
        pop af
        ret

; SYS_LOCATE: H = column, L = row, clamped to the screen.
scr_locate:
        push af
        push bc
        ld a, (SYS_COLS)
        dec a
        cp h
        jr c, lo_col
        ld a, h
lo_col:
        ld (SYS_CURCOL), a
        ld a, ROWS - 1
        cp l
        jr c, lo_row
        ld a, l
lo_row:
        ld (SYS_CURROW), a
        pop bc
        pop af
        ret

; SYS_GETPOS: H = column, L = row.
scr_getpos:
        push af
        ld a, (SYS_CURCOL)
        ld h, a
        ld a, (SYS_CURROW)
        ld l, a
        pop af
        ret

; SYS_SETCOLOR: A = ink, B = paper. In 80 columns they apply to the whole
; screen (ink through DOR, paper as the margin colour).
scr_setcolor:
        push af
        push de
        and 07h
        rlca
        rlca
        rlca
        rlca
        ld e, a
        ld a, b
        and 07h
        or e
        ld (SYS_ATTR), a
        ld a, (SYS_COLS)
        cp 80
        jr nz, sc_done
        ld a, b
        and 07h
        ld (SYS_MARGIN), a
        ld e, a
        ld a, IND_MAT
        call ef_ind
        call dor80
sc_done:
        pop de
        pop af
        ret

; SYS_SETSIZE: A bit 0 double width, bit 1 double height.
scr_setsize:
        push af
        push bc
        ld b, a
        and 02h
        ld c, a
        ld a, b
        and 01h
        rlca
        rlca
        rlca
        or c
        ld (SYS_SIZE), a
        pop bc
        pop af
        ret

; SYS_SCREEN: A = 40 or 80.
scr_screen:
        push af
        call scr_mode_init
        pop af
        ret
