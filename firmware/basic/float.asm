; Floating-point arithmetic.
; A number is 4 bytes: mantissa low, middle, high (bit 7 = sign, the leading
; 1 of the mantissa is implied), exponent (0 = the number 0, else biased by
; 128: value = 0.1mmm... binary * 2^(exp-128)).
; The accumulator FAC lives in memory; the second operand travels in BCDE
; (B exponent, C high byte with sign, D middle, E low).
; All routines here may change AF, BC, DE and HL; IX and IY are kept.

; BCDE := (HL)
FLDBC:  ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        ret

; FAC := (HL)
FLDFAC: call FLDBC
; FAC := BCDE
BCFAC:  ld (FACLO),de
        ld (FACHI),bc
        ret

; BCDE := FAC
FACBC:  ld de,(FACLO)
        ld bc,(FACHI)
        ret

; (HL) := FAC
FSTFAC: ld de,FACLO
        ex de,hl
        ld bc,4
        ldir
        ret

; exchange BCDE and FAC
SWAPFA: push de
        push bc
        call FACBC
        pop hl
        ld (FACHI),hl
        pop hl
        ld (FACLO),hl
        ret

; FAC := 0
FZERO:  xor a
        ld (FACEXP),a
        ld (FACHI),a
        ld (FACMI),a
        ld (FACLO),a
        ret

; FAC := -FAC
FNEG:   ld a,(FACEXP)
        or a
        ret z
        ld a,(FACHI)
        xor 80h
        ld (FACHI),a
        ret

; FAC := |FAC|
FABS:   ld a,(FACHI)
        and 7Fh
        ld (FACHI),a
        ret

; A := sign of FAC: 0, 1 or 0FFh; Z set when FAC is 0
FSIGN:  ld a,(FACEXP)
        or a
        ret z
        ld a,(FACHI)
fsgn1:  rla
        sbc a,a
        or 1
        ret

; compare FAC with BCDE: A = sign(FAC - BCDE) as 0, 1 or 0FFh, Z when equal
FCMP:   ld a,b
        or a
        jr z,FSIGN
        ld a,(FACEXP)
        or a
        jr nz,fcmp1
        ld a,c
        cpl
        jr fsgn1
fcmp1:  ld a,(FACHI)
        xor c
        jp m,FSIGN
        ld a,(FACEXP)
        cp b
        jr nz,fcmp2
        ld a,(FACHI)
        cp c
        jr nz,fcmp2
        ld a,(FACMI)
        cp d
        jr nz,fcmp2
        ld a,(FACLO)
        sub e
        ret z
fcmp2:  ld a,(FACHI)
        jr nc,fsgn1
        cpl
        jr fsgn1

; set the implied bits: FACSGN := sign of FAC, A bit 7 := signs differ
UNPACK: ld hl,FACHI
        ld a,(hl)
        ld (FACSGN),a
        set 7,(hl)
        xor c
        set 7,c
        ret

; FAC := BCDE - FAC
FSUB:   call FNEG
; FAC := BCDE + FAC
FADD:   ld a,b
        or a
        ret z
        ld a,(FACEXP)
        or a
        jp z,BCFAC
        sub b
        jr nc,fadd1
        neg
        push af
        call SWAPFA
        pop af
fadd1:  cp 25
        ret nc
        push af
        call UNPACK
        ld b,a
        pop af
        ld l,0
fadd2:  cp 8
        jr c,fadd3
        ld l,e
        ld e,d
        ld d,c
        ld c,0
        sub 8
        jr fadd2
fadd3:  or a
        jr z,fadd5
fadd4:  srl c
        rr d
        rr e
        rr l
        dec a
        jr nz,fadd4
fadd5:  ld a,b
        rla
        jr c,fadd7
        ld a,(FACLO)
        add a,e
        ld e,a
        ld a,(FACMI)
        adc a,d
        ld d,a
        ld a,(FACHI)
        adc a,c
        ld c,a
        ld a,(FACEXP)
        ld b,a
        jr nc,FROUND
        rr c
        rr d
        rr e
        rr l
        inc b
        jr nz,FROUND
        jp OVERR
fadd7:  xor a
        sub l
        ld l,a
        ld a,(FACLO)
        sbc a,e
        ld e,a
        ld a,(FACMI)
        sbc a,d
        ld d,a
        ld a,(FACHI)
        sbc a,c
        ld c,a
        ld a,(FACEXP)
        ld b,a
        jr nc,FNORM
        ld a,(FACSGN)
        cpl
        ld (FACSGN),a
        xor a
        sub l
        ld l,a
        ld a,0
        sbc a,e
        ld e,a
        ld a,0
        sbc a,d
        ld d,a
        ld a,0
        sbc a,c
        ld c,a
; normalise C D E L with exponent B, sign FACSGN, round and store in FAC
FNORM:  ld h,4
fnrm1:  ld a,c
        or a
        jr nz,fnrm2
        dec h
        jp z,FZERO
        ld c,d
        ld d,e
        ld e,l
        ld l,0
        ld a,b
        sub 8
        ld b,a
        jp c,FZERO
        jp z,FZERO
        jr fnrm1
fnrm2:  jp m,FROUND
fnrm3:  dec b
        jp z,FZERO
        sla l
        rl e
        rl d
        rl c
        jp p,fnrm3
FROUND: bit 7,l
        jr z,FPACK
        inc e
        jr nz,FPACK
        inc d
        jr nz,FPACK
        inc c
        jr nz,FPACK
        ld c,80h
        inc b
        jp z,OVERR
FPACK:  ld a,(FACSGN)
        or 7Fh
        and c
        ld c,a
        jp BCFAC

; FAC := BCDE * FAC
FMUL:   ld a,b
        or a
        jp z,FZERO
        ld a,(FACEXP)
        or a
        ret z
        add a,b
        jr nc,fmul1
        add a,127               ; above 256 even if the product needs a shift
        jp c,OVERR
        inc a                   ; 0 for 256, see FNRMX
        jr fmul2
fmul1:  sub 128
        jp c,FZERO
        jp z,FZERO
fmul2:  ld (RESEXP),a
        call UNPACK
        ld (FACSGN),a
        ; multiplier bytes go to the alternate C, D, E (the system never
        ; uses the alternate registers); the product builds in H L A with
        ; the rounding byte in D, the multiplicand is in B C E
        ld (MULT),de
        ld b,c
        ld hl,(FACLO)
        ld c,l
        ld d,h
        ld a,(FACHI)
        ld e,a
        exx
        ld a,(MULT)
        ld e,a
        ld a,(MULT+1)
        ld c,a
        exx
        ld a,b
        exx
        ld b,a
        ld hl,0
        xor a
        ld d,a
        call fmulb
        exx
        ld c,d
        exx
        call fmulb
        exx
        ld c,e
        exx
        call fmulb
        ld e,a
        ld a,d
        ld c,h
        ld d,l
        ld l,a
        ld a,(RESEXP)
        ld b,a
        jp FNRMX
; eight bits of the multiplier in the alternate C
fmulb:  exx
        inc c
        dec c
        exx
        jp z,fmulz
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        exx
        srl c
        exx
        jr nc,$+5
        add a,e
        adc hl,bc
        rr h
        rr l
        rra
        rr d
        ret
fmulz:  ld d,a
        ld a,l
        ld l,h
        ld h,0
        ret

; FAC := BCDE / FAC
FDIV:   ld a,(FACEXP)
        or a
        jp z,DV0ERR
        ld a,b
        or a
        jp z,FZERO
        ld a,(FACEXP)
        ld h,a
        ld a,b
        sub h
        jr c,fdiv1
        add a,128               ; above 256 even if the quotient needs a shift
        jp c,OVERR
        inc a                   ; 0 for 256, see FNRMX
        jr fdiv2
fdiv1:  add a,129
        jp nc,FZERO
        jp z,FZERO
fdiv2:  ld (RESEXP),a
        call UNPACK
        ld (FACSGN),a
        ld hl,1
        ld (QUOT),hl
        dec hl
        ld (QUOT+2),hl
        ld hl,(FACLO)
        ld a,(FACHI)
        ld b,a
        or a
fdiv3:  jr c,fdiv5
        ld a,e
        sub l
        ld e,a
        ld a,d
        sbc a,h
        ld d,a
        ld a,c
        sbc a,b
        ld c,a
        jr nc,fdiv6
        ld a,e
        add a,l
        ld e,a
        ld a,d
        adc a,h
        ld d,a
        ld a,c
        adc a,b
        ld c,a
        or a
        jr fdiv7
fdiv5:  ld a,e
        sub l
        ld e,a
        ld a,d
        sbc a,h
        ld d,a
        ld a,c
        sbc a,b
        ld c,a
fdiv6:  scf
fdiv7:  ld a,(QUOT)
        rla
        ld (QUOT),a
        ld a,(QUOT+1)
        rla
        ld (QUOT+1),a
        ld a,(QUOT+2)
        rla
        ld (QUOT+2),a
        ld a,(QUOT+3)
        rla
        ld (QUOT+3),a
        jr c,fdiv8
        sla e
        rl d
        rl c
        jr fdiv3
fdiv8:  ld a,(QUOT+3)
        ld c,a
        ld de,(QUOT+1)
        ld a,(QUOT)
        ld l,a
        ld a,(RESEXP)
        ld b,a
; a product or quotient: with XFLAG set it is left unrounded in C D E L,
; exponent B, for the number output. B = 0 stands for an exponent of 256,
; which fits only a result below one half, as 255 after one shift.
FNRMX:  inc b
        dec b
        jr nz,fnrmx1
        bit 7,c
        jp nz,OVERR
        dec b
        sla l
        rl e
        rl d
        rl c
fnrmx1: ld a,(XFLAG)
        or a
        jp z,FNORM
        xor a
        ld (XFLAG),a
        ret

; FAC := FAC * 10
FMUL10: ld a,(FACEXP)
        or a
        ret z
        call FACBC
        add a,2
        jp c,OVERR
        ld (FACEXP),a
        call FADD
        ld hl,FACEXP
        inc (hl)
        ret nz
        jp OVERR

; FAC := FAC / 10
FDIV10: call FACBC
        ld hl,FTEN
        push bc
        push de
        call FLDFAC
        pop de
        pop bc
        jp FDIV

; FAC := FAC + (HL)
FADDM:  call FLDBC
        jp FADD
; FAC := FAC * (HL)
FMULM:  call FLDBC
        jp FMUL
; FAC := (HL) - FAC
FSUBM:  call FLDBC
        jp FSUB
; FAC := (HL) / FAC
FDIVM:  call FLDBC
        jp FDIV
; compare FAC with (HL)
FCMPM:  call FLDBC
        jp FCMP

; FAC := signed 16-bit HL
FLTHL:  ld a,h
        ld (FACSGN),a
        or a
        jp p,flt1
        xor a
        sub l
        ld l,a
        sbc a,a
        sub h
        ld h,a
        jr flt1
; FAC := A (0-255)
FLTA:   ld l,a
        ld h,0
; FAC := unsigned 16-bit HL
FLTU:   xor a
        ld (FACSGN),a
flt1:   ld c,h
        ld d,l
        ld e,0
        ld l,e
        ld b,90h
        jp FNORM

; integer part of |FAC| in CDE (truncated), B = sign byte (bit 7);
; carry set when |FAC| >= 2^24
QINT:   ld de,(FACLO)
        ld a,(FACHI)
        ld b,a
        ld c,a
        set 7,c
        ld a,(FACEXP)
        cp 81h
        jr c,qint9
        sub 99h
        ccf
        ret c
        cpl
qint1:  cp 8
        jr c,qint2
        ld e,d
        ld d,c
        ld c,0
        sub 8
        jr qint1
qint2:  or a
        ret z
qint3:  srl c
        rr d
        rr e
        dec a
        jr nz,qint3
        or a
        ret
qint9:  ld c,0
        ld de,0
        or a
        ret

; FAC to a 16-bit integer in HL (-65535..65535, negatives two's complement),
; FC error outside
FACINT: call QINT
        jp c,FCERR
        ld a,c
        or a
        jp nz,FCERR
        ex de,hl
        bit 7,b
        ret z
        xor a
        sub l
        ld l,a
        sbc a,a
        sub h
        ld h,a
        ret

; FAC to a signed integer -32768..32767 in HL, FC error outside
FACSINT: ld a,(FACHI)
        push af
        call FACINT
        pop af
        rla
        jr c,fsint1
        bit 7,h
        jp nz,FCERR
        ret
fsint1: ld a,h
        or l
        ret z
        bit 7,h
        jp z,FCERR
        ret

; FAC := INT(FAC), the largest integer not above FAC
FINT:   ld a,(FACEXP)
        cp 98h
        ret nc
        ld hl,FTEMP3
        call FSTFAC
        call QINT
        ld a,b
        ld (FACSGN),a
        ld l,0
        ld b,98h
        call FNORM
        ld a,(FACSGN)
        rla
        ret nc
        ld hl,FTEMP3
        call FCMPM
        ret z
        ld hl,FMONE
        jp FADDM

; constants
FONE:   db 00h,00h,00h,81h      ; 1
FMONE:  db 00h,00h,80h,81h      ; -1
FHALF:  db 00h,00h,00h,80h      ; 0.5
FTEN:   db 00h,00h,20h,84h      ; 10
FBIG:   db 0F8h,23h,74h,94h     ; 999999.5
FSMALL: db 0FAh,4Fh,43h,91h     ; 99999.95

; ---------------------------------------------------------------------
; Number input: HL points at the first character; accepts a sign, digits,
; a point and an exponent (E, sign as a character or as a + - token).
; Spaces between characters are skipped. Returns FAC, HL after the number.
FIN:    call FZERO
        xor a
        ld (DECEXP),a
        ld (DIGSEEN),a
        ld a,(hl)
        cp '-'
        jr z,fin0m
        cp MINUSTK
        jr z,fin0m
        cp '+'
        jr z,fin0p
        cp PLUSTK
        jr nz,fin1
fin0p:  inc hl
        jr fin1
fin0m:  inc hl
        call fin1
        jp FNEG
; the digits gather in a 32-bit integer at QUOT, nine or so significant
; ones; those after only move the decimal exponent. One rounding makes it
; a number, one exact power of ten scales it.
fin1:   ld de,0                 ; up to four digits in DE first
        ld b,4
finq1:  ld a,(hl)
        sub '0'
        jr c,finq2
        cp 10
        jr nc,finq2
        push hl
        ld h,d
        ld l,e
        add hl,hl
        add hl,hl
        add hl,de
        add hl,hl
        ld e,a
        ld d,0
        add hl,de
        ex de,hl
        pop hl
        inc hl
        djnz finq1
finq2:  ld (QUOT),de
        ld de,0
        ld (QUOT+2),de
        ld a,(hl)
        cp '.'
        jr z,fin2
        and 0DFh
        cp 'E'
        jr z,fin2
        ld a,(hl)
        cp ' '
        jr z,fin2
        sub '0'
        cp 10
        jr c,fin2
        push hl                 ; a whole number of four digits at most:
        ld hl,(QUOT)            ; at once
        call FLTU
        pop hl
        ret
fin2:   ld a,(hl)
        cp ' '
        jr z,fin3
        cp '.'
        jr z,finpt
        cp 'E'
        jr z,fine
        cp 'e'
        jr z,fine
        sub '0'
        jp c,finend
        cp 10
        jp nc,finend
        ; a digit
        push hl
        ld c,a
        ld a,(QUOT+3)
        cp 18h
        jr nc,finbig
        ld a,c
        call QMUL10
        pop hl
        ld a,(DIGSEEN)
        rla
        jr nc,fin3
        ld a,(DECEXP)
        dec a
        ld (DECEXP),a
        jr fin3
finbig: pop hl
        ld a,(DIGSEEN)
        rla
        jr c,fin3
        ld a,(DECEXP)
        inc a
        ld (DECEXP),a
        jr fin3
finpt:  ld a,(DIGSEEN)
        rla
        jr c,finend
        ld a,80h
        ld (DIGSEEN),a
fin3:   inc hl
        jr fin2
fine:   ; exponent
        inc hl
        ld d,0
        ld a,(hl)
        cp '-'
        jr z,fine1
        cp MINUSTK
        jr z,fine1
        cp '+'
        jr z,fine2
        cp PLUSTK
        jr z,fine2
        dec hl
        jr fine2
fine1:  dec d
fine2:  ld e,0
fine3:  inc hl
        ld a,(hl)
        cp ' '
        jr z,fine3
        sub '0'
        jr c,fine4
        cp 10
        jr nc,fine4
        ld b,a
        ld a,e
        cp 40
        jr nc,fine3
        add a,a
        add a,a
        add a,e
        add a,a
        add a,b
        ld e,a
        jr fine3
fine4:  ld a,d
        or a
        ld a,e
        jr z,fine5
        neg
fine5:  ld b,a
        ld a,(DECEXP)
        add a,b
        ld (DECEXP),a
finend: push hl
        xor a
        ld (FACSGN),a
        ld a,(QUOT)
        ld l,a
        ld de,(QUOT+1)
        ld a,(QUOT+3)
        ld c,a
        ld b,0A0h
        call FNORM
        ld a,(DECEXP)
        call FSCALE
        pop hl
        ret

; QUOT := QUOT * 10 + A
QMUL10: ld hl,(QUOT)
        ld de,(QUOT+2)
        add hl,hl
        rl e
        rl d
        push de
        push hl
        add hl,hl
        rl e
        rl d
        add hl,hl
        rl e
        rl d
        pop bc
        add hl,bc
        ex de,hl
        pop bc
        adc hl,bc
        ex de,hl
        ld c,a
        ld b,0
        add hl,bc
        jr nc,qm1
        inc de
qm1:    ld (QUOT),hl
        ld (QUOT+2),de
        ret

; FAC := FAC * 10^A (A signed), by powers of ten up to 10^10, which are
; exact, so each step rounds once
FSCALE: ld (DECEXP),a
fsc0:   ld a,(DECEXP)
        or a
        ret z
        ld b,a
        jp p,fsc1
        neg
fsc1:   cp 11
        jr c,fsc2
        ld a,10
fsc2:   ld c,a                  ; this step's power
        bit 7,b
        jr z,fsc3
        neg
fsc3:   ld d,a
        ld a,b
        sub d
        ld (DECEXP),a
        push bc
        ld hl,FTEMP
        call FSTFAC
        ld hl,FONE
        call FLDFAC
        pop bc
fsc4:   push bc
        call FMUL10
        pop bc
        dec c
        jr nz,fsc4
        ld hl,FTEMP
        bit 7,b
        jr nz,fsc5
        call FMULM
        jr fsc0
fsc5:   call FDIVM
        jr fsc0

; ---------------------------------------------------------------------
; Number output: FAC as text at FBUFFR, zero-terminated; HL = FBUFFR.
; Leading space or minus, 6 significant digits, E notation outside
; 0.01 .. 999999.
FOUT:   push ix
        call fout0
        pop ix
        ret
fout0:  ld hl,FBUFFR
        ld (hl),' '
        ld a,(FACEXP)
        or a
        jr nz,fout1
        inc hl
        ld (hl),'0'
        inc hl
        ld (hl),0
        ld hl,FBUFFR
        ret
fout1:  ld a,(FACHI)
        or a
        jp p,fout2
        ld (hl),'-'
        and 7Fh
        ld (FACHI),a
fout2:  call FWHOLE             ; a whole number below 65536 at once
        ret nc
        ld hl,FTEMP2
        call FSTFAC
        xor a
        ld (DECEXP),a
fout3:  ld hl,FBIG
        call FCMPM
        jp m,fout4
        call FDIV10
        ld hl,DECEXP
        inc (hl)
        jr fout3
fout4:  ld hl,FSMALL
        call FCMPM
        jp p,fout5
        call FMUL10
        ld hl,DECEXP
        dec (hl)
        jr fout4
; The six digits are the scaled value rounded: within ten powers of ten
; they come from the product or quotient of the number by the exact power,
; all 32 bits of it, so that no rounding to 24 bits comes before.
fout5:  ld a,(DECEXP)
        or a
        jp z,foutr
        jp p,fouto
        ld a,(FTEMP2+3)         ; a whole number was scaled up exactly
        sub 81h
        jr c,foutv
        inc a
        ld b,a
        ld hl,(FTEMP2)
        ld a,(FTEMP2+2)
foutw:  add hl,hl
        rla
        djnz foutw
        or h
        or l
        jr z,foutr
foutv:  ld a,(DECEXP)
fouto:  ld b,a
        or a
        jp p,foutp
        neg
foutp:  cp 11
        jr nc,foutr
        push bc
        add a,a
        add a,a
        ld e,a
        ld d,0
        ld hl,POW10F-4
        add hl,de
        call FLDFAC
        pop bc
        ld a,1
        ld (XFLAG),a
        push bc
        ld hl,FTEMP2
        call FLDBC
        pop af
        rla
        push af
        call nc,FDIV
        pop af
        call c,FMUL
        xor a
        ld (XFLAG),a
foutn:  bit 7,c                 ; normalise the 32 bits
        jr nz,foutm
        sla l
        rl e
        rl d
        rl c
        dec b
        jr foutn
foutm:  ld a,159                ; (32 - integer bits - 1) places right
        sub b
        ld l,e                  ; the first eight at once
        ld e,d
        ld d,c
        ld c,0
        sub 8
foutk:  srl c
        rr d
        rr e
        rr l
        dec a
        jr nz,foutk
        inc l                   ; half a unit, then the last place goes
        jr nz,foutj
        inc e
        jr nz,foutj
        inc d
foutj:  srl d
        rr e
        rr l
        ld c,d
        ld d,e
        ld e,l
        jr foutc
foutr:  ld hl,FHALF
        call FADDM
        call QINT
foutc:
        ; CDE = 100000..1000000
        ld a,c
        cp 0Fh
        jr c,fout6
        ld a,d
        cp 42h
        jr c,fout6
        ld a,e
        cp 40h
        jr c,fout6
        ld c,01h
        ld de,86A0h
        ld hl,DECEXP
        inc (hl)
fout6:  ; digits into FBUFFR+10..15
        ld ix,POW10
        ld hl,FBUFFR+10
fout7:  ld a,'0'-1
fout8:  inc a
        push af
        ld a,e
        sub (ix+0)
        ld e,a
        ld a,d
        sbc a,(ix+1)
        ld d,a
        ld a,c
        sbc a,(ix+2)
        ld c,a
        jr c,fout9
        pop af
        jr fout8
fout9:  ld a,e
        add a,(ix+0)
        ld e,a
        ld a,d
        adc a,(ix+1)
        ld d,a
        ld a,c
        adc a,(ix+2)
        ld c,a
        pop af
        ld (hl),a
        inc hl
        inc ix
        inc ix
        inc ix
        ld a,l
        cp (FBUFFR+16) & 0FFh
        jr nz,fout7
        ; count significant digits (strip trailing zeros) into B
        ld b,6
        ld hl,FBUFFR+15
foutz:  ld a,(hl)
        cp '0'
        jr nz,foutz1
        dec hl
        djnz foutz
foutz1: ; X = DECEXP + 5 (scientific exponent)
        ld a,(DECEXP)
        add a,5
        ld c,a
        ld hl,FBUFFR+1
        ld de,FBUFFR+10
        cp 6
        jp p,foute
        cp -2
        jp m,foute
        or a
        jp m,foutf
        ; X >= 0: X+1 digits before the point
        inc c
foutg:  ld a,(de)
        ld (hl),a
        inc hl
        inc de
        dec b
        jr nz,fouth
        ; digits exhausted: zeros to the point
        dec c
        jr z,foutx
foutg0: ld (hl),'0'
        inc hl
        dec c
        jr nz,foutg0
        jr foutx
fouth:  dec c
        jr nz,foutg
        ld (hl),'.'
        inc hl
fouti:  ld a,(de)
        ld (hl),a
        inc hl
        inc de
        djnz fouti
        jr foutx
foutf:  ; X < 0: point, -X-1 zeros, digits
        ld (hl),'.'
        inc hl
        ld a,c
        cpl
        or a
        jr z,fouti
        ld c,a
foutf1: ld (hl),'0'
        inc hl
        dec c
        jr nz,foutf1
        jr fouti
foute:  ; d[.ddd]E+xx
        ld a,(de)
        ld (hl),a
        inc hl
        inc de
        dec b
        jr z,foute2
        ld (hl),'.'
        inc hl
foute1: ld a,(de)
        ld (hl),a
        inc hl
        inc de
        djnz foute1
foute2: ld (hl),'E'
        inc hl
        ld a,c
        ld (hl),'+'
        or a
        jp p,foute3
        ld (hl),'-'
        neg
foute3: inc hl
        ld b,'0'-1
foute4: inc b
        sub 10
        jr nc,foute4
        add a,'0'+10
        ld (hl),b
        inc hl
        ld (hl),a
        inc hl
foutx:  ld (hl),0
        ld hl,FBUFFR
        ret

POW10:  db 0A0h,86h,01h         ; 100000
        db 10h,27h,00h          ; 10000
        db 0E8h,03h,00h         ; 1000
        db 64h,00h,00h          ; 100
        db 0Ah,00h,00h          ; 10
        db 01h,00h,00h          ; 1

; FAC := square root of FAC, rounded to nearest. The root of the integer
; mantissa M * 2^24 (M * 2^23 for an odd exponent) is found bit by bit:
; radicand in FTEMP (6 bytes), root in QUOT (4), remainder in DE:HL.
SQR:    call FSIGN
        ret z
        jp m,FCERR
        ld hl,0
        ld (FTEMP),hl
        ld (QUOT),hl
        ld (QUOT+2),hl
        ld (FTEMP+2),hl
        ld hl,(FACLO)
        ld (FTEMP+3),hl
        ld a,(FACHI)
        or 80h
        ld (FTEMP+5),a
        ld a,(FACEXP)
        srl a                   ; exponent of the root: E/2 + 64, (E+1)/2 + 64
        adc a,64
        ld (RESEXP),a
        ld a,(FACEXP)
        rra
        jr nc,sqr1              ; an odd exponent halves the radicand
        ld hl,FTEMP+5
        ld b,6
        or a
sqr0:   rr (hl)
        dec hl
        djnz sqr0
sqr1:   ld hl,0
        ld d,h
        ld e,l
        ld b,24
sqr2:   push bc
        ld b,2
sqr3:   push hl                 ; the next bit of the radicand into the remainder
        ld hl,FTEMP
        sla (hl)
        inc hl
        rl (hl)
        inc hl
        rl (hl)
        inc hl
        rl (hl)
        inc hl
        rl (hl)
        inc hl
        rl (hl)
        pop hl
        adc hl,hl
        ex de,hl
        adc hl,hl
        ex de,hl
        djnz sqr3
        exx                     ; trial 4 * root + 1 in the other registers
        ld hl,(QUOT)
        ld de,(QUOT+2)
        add hl,hl
        rl e
        rl d
        add hl,hl
        rl e
        rl d
        inc l
        push de
        push hl
        exx
        pop bc
        or a
        sbc hl,bc
        pop bc
        ex de,hl
        sbc hl,bc
        ex de,hl
        ccf
        jr c,sqr4               ; it fits: the root gets a 1
        exx                     ; it does not: the trial is added back
        push de
        push hl
        exx
        pop bc
        add hl,bc
        pop bc
        ex de,hl
        adc hl,bc
        ex de,hl
        or a
sqr4:   exx
        ld hl,(QUOT)
        ld de,(QUOT+2)
        adc hl,hl
        ex de,hl
        adc hl,hl
        ex de,hl
        ld (QUOT),hl
        ld (QUOT+2),de
        exx
        pop bc
        djnz sqr2
        ld b,h                  ; remainder above the root: round up
        ld c,l
        ld hl,(QUOT)
        or a
        sbc hl,bc
        ld hl,(QUOT+2)
        sbc hl,de
        ld hl,(QUOT)
        ld a,(QUOT+2)
        ld bc,0
        adc hl,bc
        adc a,c
        ld (FACLO),hl
        and 7Fh
        ld (FACHI),a
        ld a,(RESEXP)
        ld (FACEXP),a
        ret

FLN2H:  db 000h,070h,031h,080h  ; 0.693115234
FLN2L:  db 0F4h,0FDh,005h,072h  ; ln 2 - 0.693115234

; EXP: x = n ln 2 + r, n = INT(x / ln 2), with ln 2 in two parts like 2pi
; above; e^r = 2^(r / ln 2) from the polynomial, n added to the exponent.
EXP:    call FACBC
        push bc
        push de
        ld hl,FLOG2E
        call FMULM
        ld a,(FACEXP)
        cp 88h
        jr c,exp1
        pop de
        pop bc
        ld a,(FACHI)
        or a
        jp p,OVERR
        jp FZERO
exp1:   call FINT
        ld hl,FTEMP2
        call FSTFAC
        call FACSINT
        pop de
        pop bc
        push hl                 ; n under x
        push bc
        push de
        ld hl,FTEMP2
        call FLDFAC
        ld hl,FLN2H
        call FMULM
        pop de
        pop bc
        call FSUB
        ld hl,FLN2L
        call MULKSUB
        ld hl,FLOG2E
        call FMULM
        ld hl,PEXP
        call POLY
        pop hl
        ld a,(FACEXP)
        ld e,a
        ld d,0
        add hl,de
        ld a,h
        or a
        jr nz,exp2
        ld a,l
        or a
        jp z,FZERO
        ld (FACEXP),a
        ret
exp2:   bit 7,h
        jp z,OVERR
        jp FZERO
