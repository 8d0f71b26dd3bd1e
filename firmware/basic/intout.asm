; ---------------------------------------------------------------------
; Whole numbers 1-65535 as text for FOUT: the digits come straight from the
; 16-bit integer instead of through the decimal scaling, which gives the
; same text. In: FAC positive, FBUFFR holding the sign. Out: carry clear,
; the text at FBUFFR (zero-terminated) and HL = FBUFFR; carry set, FAC
; untouched, for any other value.
FWHOLE: ld a,(FACEXP)
        cp 91h
        ccf
        ret c                   ; 65536 and more
        sub 81h
        ret c                   ; below 1
        ld b,a                  ; integer bits - 1
        ld a,(FACLO)
        add a,0FFh
        ret c                   ; a fraction in the low byte
        ld hl,(FACMI)
        set 7,h                 ; the leading bit
        ld a,15
        sub b
        jr z,fwh2
        ld b,a
fwh1:   srl h
        rr l
        ret c                   ; a fraction
        djnz fwh1
fwh2:   ex de,hl
        ld hl,FBUFFR+1
        ld bc,-10000
        call fwdig
        ld bc,-1000
        call fwdig
        ld bc,-100
        call fwdig
        ld bc,-10
        call fwdig
        ld a,e
        add a,'0'               ; the units digit; clears carry
        ld (hl),a
        inc hl
        ld (hl),0
        ld hl,FBUFFR
        ret

; The digit of DE in units of -BC at HL; HL moves on past it unless it is a
; leading zero. DE keeps the rest.
fwdig:  ld a,'0'-1
        ex de,hl
fwd1:   inc a
        add hl,bc
        jr c,fwd1
        sbc hl,bc               ; one step back (carry is clear)
        ex de,hl
        ld (hl),a
        cp '0'
        jr nz,fwd2
        ld a,l
        cp (FBUFFR+1) & 0FFh
        ret z
fwd2:   inc hl
        ret
