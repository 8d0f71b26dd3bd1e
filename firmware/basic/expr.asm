; Expression evaluation, variables, arrays and strings.
; HL is the text pointer throughout; a numeric result is in FAC, a string
; result is a temporary descriptor whose address is in FACLO/FACMI; VALTYP
; tells which (0 number, 1 string).

CHKNUM: ld a,(VALTYP)
        or a
        ret z
        jp TMERR
CHKSTR: ld a,(VALTYP)
        or a
        ret nz
        jp TMERR

; evaluate a numeric expression to an integer in DE (-65535..65535)
GETINT: call EVAL
GETIN2: call CHKNUM
        push hl
        call FACINT
        ex de,hl
        pop hl
        ret
; evaluate to a byte in A and E
GETBYT: call GETINT
        ld a,d
        or a
        jp nz,FCERR
        ld a,e
        ret

; OR level
EVAL:   call EVAND
evo1:   ld a,(hl)              ; HL is never left on a space
        cp ORTK
        ret nz
        call intl
        call EVAND
        call intr
        ld a,h
        or d
        ld h,a
        ld a,l
        or e
        ld l,a
        call intres
        jr evo1
; AND level
EVAND:  call EVNOT
eva1:   ld a,(hl)              ; HL is never left on a space
        cp ANDTK
        ret nz
        call intl
        call EVNOT
        call intr
        ld a,h
        and d
        ld h,a
        ld a,l
        and e
        ld l,a
        call intres
        jr eva1
; HL = integer result, text under the return address
intres: call FLTHL
        pop bc
        pop hl
        push bc
        ret
; left operand to an integer, kept on the stack under the return address
intl:   call CHKNUM
        pop bc
        push hl
        push bc
        call FACSINT
        pop bc
        ex (sp),hl
        push bc
        jp CHRGET
; right operand to an integer: DE = left, HL = right, text pushed
intr:   call CHKNUM
        pop bc
        ex (sp),hl              ; HL = left, (sp) = text
        push bc
        push hl
        call FACSINT
        pop de
        ret

EVNOT:  ld a,(hl)
        cp NOTTK
        jr nz,EVREL
        call CHRGET
        call EVNOT
        call CHKNUM
        push hl
        call FACSINT
        ld a,h
        cpl
        ld h,a
        ld a,l
        cpl
        ld l,a
        call FLTHL
        pop hl
        ret

; comparisons: > = < and their combinations
EVREL:  call EVADD
evr1:   ld a,(hl)              ; HL is never left on a space
        ld c,0
evr2:   cp GTTK
        jr c,evr3
        cp LTTK+1
        jr nc,evr3
        sub GTTK
        ld b,1
        jr z,evr2b
        ld b,2
        dec a
        jr z,evr2b
        ld b,4
evr2b:  ld a,c
        or b
        ld c,a
        call CHRGET
        jr evr2
evr3:   ld a,c
        or a
        ret z
        ld a,(VALTYP)
        or a
        jr nz,evrs
        push bc
        push hl
        call FACBC
        pop hl
        push bc
        push de
        call EVADD
        call CHKNUM
        pop de
        pop bc
        push hl
        call FCMP
        neg
evr4:   pop hl
        pop bc
        inc a
        ld b,a
        ld a,4
        jr z,evr6
evr5:   rrca
        djnz evr5
evr6:   and c
        push hl
        jr z,evr7
        ld hl,0FFFFh
        jr evr8
evr7:   ld hl,0
evr8:   call FLTHL
        pop hl
        xor a
        ld (VALTYP),a
        jr evr1
evrs:   push bc
        ld de,(FACLO)
        push de
        call EVADD
        call CHKSTR
        pop de                  ; left descriptor
        push hl
        call STRCMP
        jr evr4

; compare strings: DE = left descriptor, FAC = right; A = sign(left-right)
STRCMP: push de
        call FRESTR             ; right: B = len, DE = addr
        ld c,b
        push de
        pop ix
        pop hl
        call FREDSC             ; left: B = len, DE = addr
strc1:  ld a,b
        or c
        ret z                   ; both ended: equal
        ld a,b
        or a
        jr z,strc3              ; left ended first: less
        ld a,c
        or a
        jr z,strc4              ; right ended: greater
        ld a,(de)
        cp (ix+0)
        jr c,strc3
        jr nz,strc4
        inc de
        inc ix
        dec b
        dec c
        jr strc1
strc3:  ld a,0FFh
        ret
strc4:  ld a,1
        ret

; + and -
EVADD:  call EVMUL
evd1:   ld a,(hl)              ; HL is never left on a space
        cp PLUSTK
        jr z,evd2
        cp MINUSTK
        ret nz
        call CHKNUM
        call pushl
        call EVMUL
        call popl
        push hl
        call FSUB
        jr evd3
evd2:   ld a,(VALTYP)
        or a
        jr nz,evdcat
        call pushl
        call EVMUL
        call popl
        push hl
        call FADD
evd3:   pop hl
        jr evd1
evdcat: ld de,(FACLO)
        push de
        call CHRGET
        call EVMUL
        call CHKSTR
        pop de
        call CONCAT
        jr evd1

; push the left operand (FAC) under the return address, skip the operator
pushl:  pop bc
        push hl
        ld hl,(FACHI)
        ex (sp),hl
        push hl
        ld hl,(FACLO)
        ex (sp),hl
        push bc
        jp CHRGET
; right operand numeric; BCDE := left operand from the stack
popl:   call CHKNUM
        ld (TMPPTR2),hl
        pop hl
        pop de
        pop bc
        push hl
        ld hl,(TMPPTR2)
        ret

; * and /
EVMUL:  call EVNEG
evm1:   ld a,(hl)              ; HL is never left on a space
        cp MULTK
        jr z,evm2
        cp DIVTK
        ret nz
        call CHKNUM
        call pushl
        call EVNEG
        call popl
        push hl
        call FDIV
        jr evm3
evm2:   call CHKNUM
        call pushl
        call EVNEG
        call popl
        push hl
        call FMUL
evm3:   pop hl
        jr evm1

; unary minus and plus
EVNEG:  ld a,(hl)
        cp MINUSTK
        jr z,evn1
        cp PLUSTK
        jr nz,EVPOW
        call CHRGET
        jr EVNEG
evn1:   call CHRGET
        call EVNEG
        call CHKNUM
        jp FNEG

; ^, left to right
EVPOW:  call EVFACT
evp1:   ld a,(hl)              ; HL is never left on a space
        cp POWTK
        ret nz
        call CHKNUM
        call pushl
        call evp2
        call popl
        push hl
        call FPOW
        pop hl
        jr evp1
evp2:   cp MINUSTK
        jp nz,EVFACT
        call CHRGET
        call evp2
        call CHKNUM
        jp FNEG

; a single operand
EVFACT: call CHRGOT
        jp z,SNERR
        jr c,evnum
        cp '.'
        jr z,evnum
        cp '"'
        jp z,STRLIT
        cp '('
        jr z,EVPAR
        cp FNTK
        jp z,FNCALL
        cp SGNTK
        jp nc,FUNCS
        call ISLET
        jp c,SNERR
        call PTRGET
        ld a,(VALTYP)
        or a
        jr nz,evf1
        push hl
        ex de,hl
        call FLDFAC
        pop hl
        ret
evf1:   push hl
        ex de,hl
        ld b,(hl)
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        pop hl
        jp PUTTMP
evnum:  call FIN
        xor a
        ld (VALTYP),a
        ret
; ( expression )
EVPAR:  call STKCHK
        call CHRGET
        call EVAL
        call SYNCHK
        db ')'
        ret

; ---------------------------------------------------------------------
; variables
; name at HL into B (first letter) and C (second character, bit 7 for $)
GETNAM: call CHRGOT
        call ISLET
        jp c,SNERR
        ld b,a
        ld c,0
        call CHRGET
        jr c,gnm1
        call ISLET
        jr c,gnm3
gnm1:   ld c,a
gnm2:   call CHRGET
        jr c,gnm2
        call ISLET
        jr nc,gnm2
gnm3:   xor a
        ld (VALTYP),a
        ld (INTFLG),a
        ld a,(hl)
        cp '%'
        jr z,gnm4
        cp '$'
        ret nz
        set 7,c
        ld a,1
        ld (VALTYP),a
        jp CHRGET
; A% names an integer variable of its own: the second character is moved
; out of the range of plain names (letters to lower case, digits and none
; below '0')
gnm4:   ld a,c
        or a
        ld c,'/'
        jr z,gnm5
        ld c,a
        cp 'A'
        jr c,gnm6
        set 5,c
        jr gnm5
gnm6:   sub 10h
        ld c,a
gnm5:   ld a,1
        ld (INTFLG),a
        jp CHRGET

; find or create the variable named at HL: DE = address of its value
PTRGET: call GETNAM
        cp '('
        jp z,ARRAY
; find or create the simple variable BC: DE = value
FINDV:  push hl
        ld hl,(VARTAB)
        ld de,(ARYTAB)
fdv1:   ld a,l
        cp e
        jr nz,fdv2
        ld a,h
        cp d
        jr z,fdv4
fdv2:   ld a,(hl)
        cp b
        jr nz,fdv3
        inc hl
        ld a,(hl)
        dec hl
        cp c
        jr z,fdv9
fdv3:   ld a,l                  ; next entry: 6 bytes on
        add a,6
        ld l,a
        jr nc,fdv1
        inc h
        jr fdv1
fdv9:   inc hl
        inc hl
        ex de,hl
        pop hl
        ret
fdv4:   ; create it at ARYTAB, moving the arrays up
        push bc
        ld hl,(STREND)
        ld de,6
        add hl,de
        call MEMCHK
        ex de,hl                ; DE = new end
        ld hl,(STREND)
        ld (STREND),de
        push hl
        ld bc,(ARYTAB)
        or a
        sbc hl,bc
        ld b,h
        ld c,l                  ; bytes of arrays
        pop hl
        dec hl
        dec de
        ld a,b
        or c
        jr z,fdv5
        lddr
fdv5:   ld hl,(ARYTAB)
        ld de,6
        add hl,de
        ld (ARYTAB),hl
        sbc hl,de
        pop bc
        ld (hl),b
        inc hl
        ld (hl),c
        inc hl
        xor a
        ld e,l
        ld d,h
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        ld (hl),a
        pop hl
        ret

; array element: BC = name, HL at '('
ARRAY:  push bc
        ld a,(DIMFLG)
        ld b,a
        xor a
        ld (DIMFLG),a
        ld c,a
        push bc
ary1:   call CHRGET
        call EVAL
        call CHKNUM
        push hl
        call FACINT
        bit 7,h
        jp nz,FCERR
        ex de,hl
        pop hl
        pop bc
        push de
        inc c
        push bc
        call CHRGOT
        cp ','
        jr z,ary1
        call SYNCHK
        db ')'
        ld (TMPPTR2),hl
        pop bc                  ; B = DIM flag, C = count
        ld a,b
        ld (DIMFLG),a
        ld a,c
        ld (SUBCNT),a
        ld l,c
        ld h,0
        add hl,hl
        add hl,sp
        ld e,(hl)
        inc hl
        ld d,(hl)               ; DE = name
        ; search the arrays
        ld hl,(ARYTAB)
ary2:   push de
        ld de,(STREND)
        ld a,l
        cp e
        jr nz,ary3
        ld a,h
        cp d
        pop de
        jr z,arynew
        push de
ary3:   pop de
        ld a,(hl)
        cp d
        jr nz,ary4
        inc hl
        ld a,(hl)
        dec hl
        cp e
        jr z,aryfnd
ary4:   inc hl
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        add hl,bc
        jr ary2
aryfnd: ld a,(DIMFLG)
        or a
        jp nz,DDERR
        inc hl
        inc hl
        inc hl
        inc hl
        ld a,(SUBCNT)
        cp (hl)
        jp nz,BSERR
        jp aryel
arynew: ; create: HL = STREND, DE = name
        push hl
        ld (hl),d
        inc hl
        ld (hl),e
        ld a,(SUBCNT)
        ld c,a
        ld b,0
        ld hl,1                 ; element count
        ld (TMPPTR),sp
        push hl
        ld hl,(TMPPTR)
        inc hl
        inc hl
        ld (TMPPTR),hl          ; the last subscript, pushed last
        pop hl
        ; size: 1 + 2n + 4*product
anw1:   push hl
        ld a,(DIMFLG)
        or a
        ld de,11
        jr z,anw2
        push hl
        ld hl,(TMPPTR)
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (TMPPTR),hl
        pop hl
        inc de
anw2:   pop hl
        call UMUL
        dec c
        jr nz,anw1
        add hl,hl
        jp c,OMERR
        add hl,hl
        jp c,OMERR
        ld a,(SUBCNT)
        ld e,a
        ld d,0
        add hl,de
        add hl,de
        inc hl                  ; HL = size
        ld b,h
        ld c,l
        pop de                  ; entry address
        push de
        ld hl,4
        add hl,bc
        jp c,OMERR
        add hl,de
        jp c,OMERR
        call MEMCHK
        ld (STREND),hl
        pop hl
        inc hl
        inc hl
        ld (hl),c
        inc hl
        ld (hl),b
        inc hl
        ld a,(SUBCNT)
        ld (hl),a
        push hl
        ; dims, from the pushed subscripts (last first)
        ld b,a
        ld de,2
        ex de,hl
        add hl,sp
        ex de,hl                ; DE -> last subscript (under the saved pointer)
        inc hl
anw3:   ld a,(DIMFLG)
        or a
        jr z,anw4
        ld a,(de)
        add a,1
        ld (hl),a
        inc de
        inc hl
        ld a,(de)
        adc a,0
        ld (hl),a
        inc de
        inc hl
        jr anw5
anw4:   ld (hl),11
        inc hl
        ld (hl),0
        inc hl
        inc de
        inc de
anw5:   djnz anw3
        ; clear the elements
        push hl
        ld de,(STREND)
anw6:   ld a,l
        cp e
        jr nz,anw7
        ld a,h
        cp d
        jr z,anw8
anw7:   ld (hl),0
        inc hl
        jr anw6
anw8:   pop hl
        pop hl                  ; HL = ndims byte
        ld a,(DIMFLG)
        or a
        jr z,aryel
        ; DIM: drop the subscripts and the name
        ld a,(SUBCNT)
        ld l,a
        ld h,0
        inc hl
        add hl,hl
        add hl,sp
        ld sp,hl
        xor a
        ld (DIMFLG),a
        ld hl,(TMPPTR2)
        ret
; HL = ndims byte of an array, subscripts on the stack (last on top)
aryel:  inc hl
        ld de,0                 ; index
        ld a,(SUBCNT)
        ld b,a
arl1:   ld c,(hl)
        inc hl
        ld a,(hl)
        inc hl
        ex (sp),hl              ; HL = subscript, (sp) = dims pointer
        push hl
        push bc
        ld b,a                  ; BC = this dimension
        or a
        sbc hl,bc
        jp nc,BSERR
        ex de,hl
        push bc
        pop de
        call UMUL               ; HL = index * dim
        pop bc
        pop de
        add hl,de
        ex de,hl                ; DE = index
        pop hl                  ; dims pointer
        djnz arl1
        ; HL = first element
        ex de,hl
        add hl,hl
        add hl,hl
        add hl,de
        ex de,hl                ; DE = element
        pop bc                  ; name
        ld a,c
        rlca
        and 1
        ld (VALTYP),a
        ld hl,(TMPPTR2)
        ret

; HL := HL * DE unsigned, OM error on overflow; keeps BC
UMUL:   ld a,h
        or l
        ret z
        push bc
        ld b,h
        ld c,l
        ld hl,0
umu1:   ld a,d
        or e
        jr z,umu9
        srl d
        rr e
        jr nc,umu2
        add hl,bc
        jp c,OMERR
umu2:   sla c
        rl b
        jr nc,umu1
        ld a,d
        or e
        jp nz,OMERR
umu9:   pop bc
        ret

; ---------------------------------------------------------------------
; strings
; new temporary descriptor for B bytes at DE; FAC points at it
PUTTMP: push hl
        ld hl,(TEMPPT)
        push de
        ld de,TEMPEND
        or a
        sbc hl,de
        add hl,de
        pop de
        jp nc,STERR
        ld (FACLO),hl
        ld (hl),b
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld (TEMPPT),hl
        ld a,1
        ld (VALTYP),a
        pop hl
        ret

; release the string in FAC: B = length, DE = address; keeps HL
FRESTR: call CHKSTR
        push hl
        ld hl,(FACLO)
        call FREDSC
        pop hl
        ret
; release descriptor HL (if it is the newest temporary): B = len, DE = addr
FREDSC: ld b,(hl)
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        push de
        ld de,(TEMPPT)
        ld a,l
        cp e
        jr nz,frd1
        ld a,h
        cp d
        jr nz,frd1
        dec hl
        dec hl
        dec hl
        ld (TEMPPT),hl
frd1:   pop de
        ret

; string constant at HL (on the quote)
STRLIT: inc hl
        ld d,h
        ld e,l
        ld b,0
stl1:   ld a,(hl)
        or a
        jr z,stl2
        inc hl
        cp '"'
        jr z,stl2
        inc b
        jr stl1
stl2:   call PUTTMP
        jp CHRGOT

; reserve A bytes of string space: DE = address; keeps BC, HL
GETSPA: push hl
        push bc
        ld c,a
        ld b,0
        xor a
        ld (GCFLAG),a
gsp1:   ld hl,(FRETOP)
        or a
        sbc hl,bc
        jr c,gsp2
        ld de,(STRBOT)
        push hl
        sbc hl,de
        pop hl
        jr c,gsp2
        ld (FRETOP),hl
        ex de,hl
        pop bc
        pop hl
        ret
gsp2:   ld a,(GCFLAG)
        or a
        jp nz,OSERR
        inc a
        ld (GCFLAG),a
        push bc
        call GARBAG
        pop bc
        jr gsp1

; compact string space: the live strings are moved to its top, one at a
; time from the highest down, and every descriptor is updated
GARBAG: push ix
        ld hl,(MEMSIZ)
        inc hl
        ld (GCTOP),hl
        ld (GCLIM),hl
gcl1:   ld hl,0
        ld (GCBEST),hl
        ld (GCBESTA),hl
        ld ix,gcfind
        call GCSCAN
        ld hl,(GCBEST)
        ld a,h
        or l
        jr z,gcl9
        ld b,0
        ld c,(hl)               ; length
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)               ; old address
        ld (GCLIM),de
        ld hl,(GCTOP)
        or a
        sbc hl,bc
        ld (GCTOP),hl           ; new address
        ; move up: from old+len-1 to new+len-1
        ex de,hl
        add hl,bc
        dec hl
        ex de,hl
        add hl,bc
        dec hl
        ex de,hl
        lddr
        ld ix,gcupd
        call GCSCAN
        jr gcl1
gcl9:   ld hl,(GCTOP)
        ld (FRETOP),hl
        pop ix
        ret
gcfind: ld a,(hl)
        or a
        ret z
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        dec hl
        dec hl
        push hl
        ld hl,(STRBOT)
        scf
        sbc hl,de               ; carry if addr >= STRBOT
        jr nc,gcf9
        ld hl,(GCLIM)
        scf
        sbc hl,de               ; carry clear if addr < GCLIM
        jr c,gcf9
        ld hl,(GCBESTA)
        or a
        sbc hl,de
        jr nc,gcf9              ; not above the best so far
        pop hl
        ld (GCBEST),hl
        ld (GCBESTA),de
        ret
gcf9:   pop hl
        ret
gcupd:  ld a,(hl)
        or a
        ret z
        inc hl
        ld a,(GCLIM)
        cp (hl)
        jr nz,gcu9
        inc hl
        ld a,(GCLIM+1)
        cp (hl)
        dec hl
        jr nz,gcu9
        ld a,(GCTOP)
        ld (hl),a
        inc hl
        ld a,(GCTOP+1)
        ld (hl),a
        dec hl
gcu9:   dec hl
        ret
; call (IX) with HL = each string descriptor; the callee keeps HL
GCSCAN: ld hl,TEMPST
gcs1:   ld de,(TEMPPT)
        or a
        sbc hl,de
        add hl,de
        jr nc,gcs2
        call gccall
        inc hl
        inc hl
        inc hl
        jr gcs1
gcs2:   ld hl,(VARTAB)
gcs3:   ld de,(ARYTAB)
        or a
        sbc hl,de
        add hl,de
        jr nc,gcs5
        inc hl
        ld a,(hl)
        inc hl
        rla
        call c,gccall
        ld de,4
        add hl,de
        jr gcs3
gcs5:   ; arrays
gcs6:   ld de,(STREND)
        or a
        sbc hl,de
        add hl,de
        ret nc
        inc hl
        ld a,(hl)               ; second name byte
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        push hl
        add hl,bc
        ex (sp),hl              ; (sp) = next array, HL = ndims byte
        rla
        jr nc,gcs9
        ld c,(hl)
        ld b,0
        inc hl
        add hl,bc
        add hl,bc               ; first element
gcs7:   pop de
        push de
        or a
        sbc hl,de
        add hl,de
        jr nc,gcs9
        call gccall
        inc hl
        inc hl
        inc hl
        inc hl
        jr gcs7
gcs9:   pop hl
        jr gcs6
gccall: jp (ix)

; concatenate: DE = left descriptor, FAC = right
CONCAT: push hl
        ld (TMPPTR),de
        ld hl,(FACLO)
        ld (TMPPTR2),hl
        ld a,(de)
        add a,(hl)
        jp c,LSERR
        push af
        call GETSPA
        push de
        ld hl,(TMPPTR2)
        call FREDSC
        ld a,b
        ld (FTEMP),a
        ld (FTEMP+1),de
        ld hl,(TMPPTR)
        call FREDSC
        ex de,hl
        pop de
        push de
        ld c,b
        ld b,0
        ld a,c
        or a
        jr z,cat1
        ldir
cat1:   ld hl,(FTEMP+1)
        ld a,(FTEMP)
        ld c,a
        or a
        jr z,cat2
        ldir
cat2:   pop de
        pop af
        ld b,a
        call PUTTMP
        pop hl
        ret
