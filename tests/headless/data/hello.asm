; Test program for the headless runner: loaded at 4000h (with a jump to it
; at 0000h), it sets up the EF9345 for 40 columns, writes two screen rows,
; prints a line on the printer port and then loops at `done` (4100h).
; Assembled with pasmo.

        org 4000h
start:  di
        ld sp, 7F00h
        ld bc, 8100h            ; TGS = 0: 40 columns, three bytes a character
        call setind
        ld bc, 8200h            ; MAT = 0: black margin, no cursor
        call setind
        ld bc, 8307h            ; PAT = 7: service row and rows 1-24 shown
        call setind
        ld bc, 8708h            ; ROR = 8: screen row 1 is memory row 8
        call setind

        ld de, 0800h            ; screen row 1, column 0
        ld hl, line1
        call writeline
        ld de, 0A00h            ; screen row 3, column 0
        ld hl, line3
        call writeline

        ld hl, printed
print:  ld a, (hl)
        or a
        jr z, printed_all
        out (11h), a
        inc hl
        jr print
printed_all:
        jp done

; B = IND write command (81h-87h), C = value.
setind: ld a, 21h
        out (8Fh), a
        ld a, c
        out (0CFh), a
        ld a, 28h
        out (8Fh), a
        ld a, b
        out (0CFh), a
        ret

; A = register address byte (20h-2Fh), C = value.
setreg: out (8Fh), a
        ld a, c
        out (0CFh), a
        ret

; D = memory row, E = column, HL = zero-terminated text, white on black.
writeline:
        ld a, 26h
        ld c, d
        call setreg
        ld a, 27h
        ld c, e
        call setreg
        ld a, 22h               ; B: set 0, no attributes
        ld c, 00h
        call setreg
        ld a, 23h               ; A: foreground 7, background 0
        ld c, 70h
        call setreg
        ld a, 20h               ; R0 = KRF write with increment, not run yet
        ld c, 01h
        call setreg
wl_next:
        ld a, (hl)
        or a
        ret z
        ld c, a
        ld a, 29h               ; R1 = the code, then R0 runs
        call setreg
        inc hl
        jr wl_next

line1:  db "HELLO KORVEX", 0
line3:  db "ROW THREE", 0
printed:
        db "PRINTED", 13, 0

        ds 4100h - $
done:   jr done
