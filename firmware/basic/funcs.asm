; Functions: dispatch, numeric and string functions, mathematics.

; A = function token, HL on it
FUNCS:  cp LEFTTK
        jp nc,FUNC2
        sub SGNTK
        add a,a
        ld c,a
        ld b,0
        push bc
        call CHRGET
        cp '('
        jp nz,SNERR
        call EVPAR
        pop bc
        push hl
        ld hl,FUNTAB
        add hl,bc
        ld e,(hl)
        inc hl
        ld d,(hl)
        ex de,hl
        call JPHL
        pop hl
        ret

; A (0-255) as the numeric result
RETA:   ld l,a
        xor a
        ld (VALTYP),a
        ld h,a
        jp FLTU

F_SGN:  call CHKNUM
        call FSIGN
        ld l,a
        rla
        sbc a,a
        ld h,a
        jp FLTHL
F_INT:  call CHKNUM
        jp FINT
F_ABS:  call CHKNUM
        jp FABS
F_USR:  ld hl,(USRADR)
        jp (hl)
F_FRE:  ld a,(VALTYP)
        or a
        jr z,fre0
        call FRESTR
        call GARBAG
        xor a
        ld (VALTYP),a
        ld hl,(FRETOP)
        ld de,(STRBOT)
        jr fre1
fre0:   ld hl,0
        add hl,sp
        ld de,(STREND)
fre1:   or a
        sbc hl,de
        jp FLTU
F_INP:  call CHKNUM
        call FACINT
        ld c,l
        in a,(c)
        jr RETA
F_POS:  call GETCOL
        jr RETA
F_PEEK: call CHKNUM
        call FACINT
        ld a,(hl)
        jr RETA
F_LEN:  call FRESTR
        ld a,b
        jr RETA
F_ASC:  call FRESTR
        ld a,b
        or a
        jp z,FCERR
        ld a,(de)
        jr RETA
F_STICK: call CHKNUM
        call FACINT
        ld a,l
        and 1
        call SYS_JOY
        cpl
        and 0Fh
        jp RETA
F_STRIG: call CHKNUM
        call FACINT
        ld a,l
        and 1
        call SYS_JOY
        ld hl,0
        and 10h
        jr nz,stg1
        dec hl
stg1:   jp FLTHL

F_STR:  call CHKNUM
        call FOUT
        ld b,0
        push hl
fst1:   ld a,(hl)
        or a
        jr z,fst2
        inc hl
        inc b
        jr fst1
fst2:   pop hl
        ld a,b
        call GETSPA
        push de
        push bc
        ld c,b
        ld b,0
        ldir
        pop bc
        pop de
        jp PUTTMP

F_CHR:  call CHKNUM
        call FACINT
        ld a,h
        or a
        jp nz,FCERR
        ld a,1
        call GETSPA
        ld a,l
        ld (de),a
        ld b,1
        jp PUTTMP

F_VAL:  call FRESTR
        ld hl,BUF
        ld a,b
        or a
        jr z,fvl1
        ex de,hl
        ld c,b
        ld b,0
        ldir
        ex de,hl
fvl1:   ld (hl),0
        ld hl,BUF
        call SKIPSP
        call FIN
        xor a
        ld (VALTYP),a
        ret

; LEFT$ RIGHT$ MID$ INSTR INKEY$
FUNC2:  cp INKEYTK
        jp z,F_INKEY
        cp STRINGTK
        jp nc,F_STRNG
        push af
        call CHRGET
        cp '('
        jp nz,SNERR
        pop af
        cp INSTRTK
        jp z,F_INSTR
        push af
        call CHRGET
        call EVAL
        call CHKSTR
        ld de,(FACLO)
        push de
        call SYNCHK
        db ','
        call GETBYT
        ld c,a
        ld b,255
        call CHRGOT
        cp ','
        jr nz,f2a
        push bc
        call CHRGET
        call GETBYT
        pop bc
        ld b,a
f2a:    call SYNCHK
        db ')'
        pop de
        pop af
        push hl
        ld h,d
        ld l,e
        ld d,(hl)
        cp LEFTTK
        jr nz,f2b
        ld b,c
        ld c,0
        jr SUBSTR
f2b:    cp RIGHTTK
        jr nz,f2c
        ld a,d
        sub c
        jr nc,f2b1
        xor a
f2b1:   ld b,c
        ld c,a
        jr SUBSTR
f2c:    ld a,c
        or a
        jp z,FCERR
        dec c
; HL = source descriptor, D = its length, C = offset, B = count; the text
; pointer is on the stack
SUBSTR: ld a,c
        cp d
        jr c,sbs1
        ld b,0
        jr sbs2
sbs1:   ld a,d
        sub c
        cp b
        jr nc,sbs2
        ld b,a
sbs2:   push hl
        push bc
        ld a,b
        call GETSPA
        pop bc
        pop hl
        push de
        push bc
        call FREDSC
        pop bc
        ex de,hl
        ld e,c
        ld d,0
        add hl,de
        pop de
        push de
        ld a,b
        or a
        jr z,sbs3
        push bc
        ld c,b
        ld b,0
        ldir
        pop bc
sbs3:   pop de
        call PUTTMP
        pop hl
        ret

F_INKEY:
        call CHRGET
        push hl
        call SYS_INKEY
        ld b,0
        jr z,fik1
        push af
        ld a,1
        call GETSPA
        pop af
        ld (de),a
        ld b,1
fik1:   call PUTTMP
        pop hl
        ret

; INSTR([start,] a$, b$): position of b$ in a$, 0 if absent
F_INSTR:
        call CHRGET
        call EVAL
        ld c,1
        ld a,(VALTYP)
        or a
        jr nz,fin1x
        call GETIN2
        ld a,d
        or a
        jp nz,FCERR
        ld a,e
        or a
        jp z,FCERR
        push af
        call SYNCHK
        db ','
        call EVAL
        call CHKSTR
        pop af
        ld c,a
fin1x:  ld de,(FACLO)
        push de
        push bc
        call SYNCHK
        db ','
        call EVAL
        call CHKSTR
        call SYNCHK
        db ')'
        pop bc
        pop de
        push hl
        push bc
        push de
        call FRESTR             ; b$: B = length, DE = address
        ld a,b
        ld (FTEMP),a
        ld (FTEMP+1),de
        pop hl
        call FREDSC             ; a$
        pop hl                  ; L = start
        ld a,l
        dec a
        ld c,a                  ; offset
        ld a,b
        ld hl,FTEMP
        sub (hl)
        jr c,fis8
        sub c
        jr c,fis8
        inc a
        ld b,a                  ; positions to try
        ex de,hl
        ld e,c
        ld d,0
        add hl,de               ; HL = first position
        ld a,c
        ld (FTEMP+3),a
fis1:   push hl
        push bc
        ld de,(FTEMP+1)
        ld a,(FTEMP)
        ld b,a
        or a
        jr z,fis3
fis2:   ld a,(de)
        cp (hl)
        jr nz,fis4
        inc hl
        inc de
        djnz fis2
fis3:   pop bc
        pop hl
        ld a,(FTEMP+3)
        inc a
        jr fis9
fis4:   pop bc
        pop hl
        inc hl
        ld a,(FTEMP+3)
        inc a
        ld (FTEMP+3),a
        djnz fis1
fis8:   xor a
fis9:   call RETA
        pop hl
        ret

; ---------------------------------------------------------------------
; x ^ y: BCDE = x, FAC = y
FPOW:   push bc
        push de
        ld a,(FACEXP)
        or a
        jp z,fpw1
        cp 90h
        jp nc,fpwr
        ld hl,FTEMP
        call FSTFAC
        call FINT
        ld hl,FTEMP
        call FCMPM
        jr nz,fpwr0
        call FACSINT
        ld a,h
        push af
        or a
        jp p,fpi1
        xor a
        sub l
        ld l,a
        sbc a,a
        sub h
        ld h,a
fpi1:   push hl
        ld hl,4
        add hl,sp
        ld de,FTEMP
        ld bc,4
        ldir
        ld hl,FONE
        ld de,FTEMP2
        ld bc,4
        ldir
fpi2:   pop hl
        ld a,h
        or l
        jr z,fpi4
        srl h
        rr l
        push hl
        jr nc,fpi3
        ld hl,FTEMP2
        call FLDFAC
        ld hl,FTEMP
        call FMULM
        ld hl,FTEMP2
        call FSTFAC
fpi3:   pop hl
        push hl
        ld a,h
        or l
        jr z,fpi2
        ld hl,FTEMP
        call FLDFAC
        ld hl,FTEMP
        call FMULM
        ld hl,FTEMP
        call FSTFAC
        jr fpi2
fpi4:   ld hl,FTEMP2
        call FLDFAC
        pop af
        pop de
        pop bc
        or a
        ret p
        ld bc,8100h
        ld de,0
        jp FDIV
fpw1:   pop de
        pop bc
        ld hl,FONE
        jp FLDFAC
fpwr0:  ld hl,FTEMP
        call FLDFAC
fpwr:   pop de
        pop bc
        call SWAPFA             ; FAC = x, BCDE = y
        push bc
        push de
        call FSIGN
        jr z,fpz
        jp m,FCERR
        call LOG
        pop de
        pop bc
        call FMUL
        jp EXP
fpz:    pop de
        pop bc
        ld a,c
        or a
        jp m,DV0ERR
        ret

; ---------------------------------------------------------------------
F_COS:  call CHKNUM
COS:    ld hl,FPI2
        call FADDM
        jp SIN
F_SIN:  call CHKNUM
; SIN: x = k pi + r with k the nearest integer to x / pi, pi in two parts
; so that k * the first is exact; sin(r) from the polynomial in r / 2pi,
; its sign changed for an odd k.
SIN:    call FACBC
        push bc
        push de
        ld hl,FRPI
        call FMULM
        ld hl,FHALF
        call FADDM
        call FINT
        ld hl,FTEMP2
        call FSTFAC
        call QINT
        ld a,e
        pop de
        pop bc
        push af
        push bc
        push de
        ld hl,FTEMP2
        call FLDFAC
        ld hl,FPIH
        call FMULM
        pop de
        pop bc
        call FSUB
        ld hl,FPIL
        call MULKSUB
        ld hl,FR2PI
        call FMULM
        ld hl,PSIN
        call POLYODD
        pop af
        rra
        ret nc
        jp FNEG

; FAC := FAC - FTEMP2 * (HL)
MULKSUB: call FACBC
        push bc
        push de
        push hl
        ld hl,FTEMP2
        call FLDFAC
        pop hl
        call FMULM
        pop de
        pop bc
        jp FSUB



F_TAN:  call CHKNUM
        call FACBC
        push bc
        push de
        call SIN
        pop de
        pop bc
        call SWAPFA
        push bc
        push de
        call COS
        pop de
        pop bc
        jp FDIV

F_ATN:  call CHKNUM
        ld a,(FACHI)
        push af
        call FABS
        ld hl,FONE
        call FCMPM
        ld c,0
        jp m,atn1
        jr z,atn1
        ld bc,8100h
        ld de,0
        call FDIV
        ld c,1
atn1:   push bc
        ld hl,FTAN15
        call FCMPM
        ld c,0
        jp m,atn2
        jr z,atn2
        call FACBC
        push bc
        push de
        ld hl,FSQR3
        call FADDM
        pop de
        pop bc
        call SWAPFA
        push bc
        push de
        ld hl,FSQR3
        call FMULM
        ld hl,FMONE
        call FADDM
        pop de
        pop bc
        call SWAPFA
        call FDIV
        ld c,1
atn2:   push bc
        ld hl,PATN
        call POLYODD
        pop bc
        ld a,c
        or a
        jr z,atn3
        ld hl,FPI6
        call FADDM
atn3:   pop bc
        ld a,c
        or a
        jr z,atn4
        ld hl,FPI2
        call FSUBM
atn4:   pop af
        or a
        ret p
        jp FNEG

F_EXP:  call CHKNUM
        jp EXP

F_LOG:  call CHKNUM
LOG:    call FSIGN
        jp z,FCERR
        jp m,FCERR
        ld a,(FACEXP)
        sub 80h
        ld l,a
        ld a,80h
        ld (FACEXP),a
        push hl
        ld hl,FSQRH
        call FCMPM
        pop hl
        jp p,log1
        ld a,81h
        ld (FACEXP),a
        dec l
log1:   push hl
        call FACBC
        push bc
        push de
        ld hl,FONE
        call FADDM
        pop de
        pop bc
        call SWAPFA
        push bc
        push de
        ld hl,FMONE
        call FADDM
        pop de
        pop bc
        call SWAPFA
        call FDIV
        ld hl,PLOG
        call POLYODD
        pop hl
        call FACBC
        push bc
        push de
        ld a,l
        rla
        sbc a,a
        ld h,a
        call FLTHL
        ld hl,FLN2
        call FMULM
        pop de
        pop bc
        jp FADD

F_SQR:  call CHKNUM
        jp SQR

; FAC := x * P(x^2), HL = coefficient table
POLYODD: push hl
        call FACBC
        pop hl
        push bc
        push de
        push hl
        call FMUL
        pop hl
        call POLY
        pop de
        pop bc
        jp FMUL
; FAC := P(FAC), HL = table: count, then coefficients from the highest power
POLY:   push hl
        call FACBC
        pop hl
        ld a,(hl)
        inc hl
        push bc
        push de
        push af
        push hl
        call FLDFAC
        pop hl
        ld de,4
        add hl,de
ply1:   pop af
        dec a
        jr z,ply9
        push af
        push hl
        ld hl,4
        add hl,sp
        call FLDBC
        call FMUL
        pop hl
        push hl
        call FADDM
        pop hl
        ld de,4
        add hl,de
        jr ply1
ply9:   pop de
        pop bc
        ret

; RND(x): x > 0 next number, 0 the last one, < 0 restart from x
F_RND:  call CHKNUM
        call FSIGN
        jr z,rnd9
        call m,RSEED
        call RNDNXT
        xor a
        ld (FACSGN),a
        ld a,(RNDSEED+3)
        ld c,a
        ld de,(RNDSEED+1)
        ld a,(RNDSEED)
        ld l,a
        ld b,80h
        call FNORM
        ld hl,RNDLAST
        jp FSTFAC
rnd9:   ld hl,RNDLAST
        jp FLDFAC

; seed the generator from FAC; keeps HL
RSEED:  push hl
        ld hl,(FACLO)
        ld de,0A5C3h
        ld a,l
        xor e
        ld l,a
        ld a,h
        xor d
        ld h,a
        ld (RNDSEED),hl
        ld hl,(FACHI)
        ld a,l
        xor 5Ah
        ld l,a
        ld (RNDSEED+2),hl
        ld hl,0
        ld (RNDLAST),hl
        ld (RNDLAST+2),hl
        pop hl
        ret

; xorshift: x ^= x << 13; x ^= x >> 17; x ^= x << 5
RNDNXT: call rnld
        ld b,13
        call rnshl
        call rnxor
        call rnld
        ld b,17
rnx1:   srl d
        rr e
        rr h
        rr l
        djnz rnx1
        call rnxor
        call rnld
        ld b,5
        call rnshl
rnxor:  ld a,(RNDSEED)
        xor l
        ld (RNDSEED),a
        ld a,(RNDSEED+1)
        xor h
        ld (RNDSEED+1),a
        ld a,(RNDSEED+2)
        xor e
        ld (RNDSEED+2),a
        ld a,(RNDSEED+3)
        xor d
        ld (RNDSEED+3),a
        ret
rnld:   ld hl,(RNDSEED)
        ld de,(RNDSEED+2)
        ret
rnshl:  add hl,hl
        rl e
        rl d
        djnz rnshl
        ret

; ---------------------------------------------------------------------
; memory blocks of CSAVE, CLOAD, DSAVE and DLOAD
; HL = start of the program, DE = its length
PRGLEN: ld hl,(VARTAB)
        ld de,(TXTTAB)
        or a
        sbc hl,de
        ex de,hl
        ret

; An optional ",n" after a name: Z and TMPPTR = n when it is there
OPTARG: call CHRGOT
        cp ','
        ret nz
        call CHRGET
        call GETINT
        ld (TMPPTR),de
        xor a
        ret

; FC error unless the DE bytes at HL lie between 4800h and the stack, with
; 64 bytes to spare; keeps HL, DE
BLKFIT: push de
        push hl
        ld a,h
        cp SYS_STACK_MIN >> 8
        jp c,FCERR
        add hl,de
        jp c,FCERR
        ex de,hl
        ld hl,-64
        add hl,sp
        or a
        sbc hl,de
        jp c,FCERR
        pop hl
        pop de
        ret
