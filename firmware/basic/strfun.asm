; STRING$(n, code or string) and SPACE$(n): n copies of a character.

; A = STRINGTK or SPACETK, HL on the token
F_STRNG: cp LINETK              ; ERR, ERL or a statement token
        jp nc,XFUNC
        push af
        call CHRGET
        cp '('
        jp nz,SNERR
        call CHRGET
        call GETBYT
        pop bc
        ld c,a                  ; count
        ld a,' '
        push af
        ld a,b
        cp SPACETK
        jr z,fsg2
        pop af
        push bc
        call SYNCHK
        db ','
        call EVAL
        pop bc
        ld a,(VALTYP)
        or a
        jr nz,fsg1
        push bc
        call GETIN2
        pop bc
        ld a,d
        or a
        jp nz,FCERR
        ld a,e
        push af
        jr fsg2
fsg1:   push bc
        call FRESTR             ; first character of the string
        ld a,b
        or a
        jp z,FCERR
        ld a,(de)
        pop bc
        push af
fsg2:   call SYNCHK
        db ')'
        pop af
        push hl
        ld b,c                  ; B = count
        ld c,a                  ; C = character
        ld a,b
        call GETSPA
        push de
        push bc
        ld a,b
        or a
        jr z,fsg4
        ex de,hl
fsg3:   ld (hl),c
        inc hl
        djnz fsg3
fsg4:   pop bc
        pop de
        call PUTTMP
        pop hl
        ret
