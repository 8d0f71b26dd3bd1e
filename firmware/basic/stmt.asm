; Statements. Each is entered with HL on the character after its keyword
; (A and the flags as CHRGET leaves them) and NEWSTT as return address.

FORSZ   equ 18                  ; FOR entry on the stack
GOSZ    equ 7                   ; GOSUB entry on the stack
BASTYPE equ 20h                 ; cassette type byte of a BASIC program
BLKTYPE equ 01h                 ; cassette type byte of a memory block

; LET, also without the keyword
S_LET:
LET:    push hl
        call PTRGET
        ld a,(INTFLG)
        ld c,a
        ld a,(VALTYP)
        push af
        push bc
        call SYNCHK
        db EQTK
        push de
        ld de,(ARYTAB)
        push de
        call EVAL
        pop bc
        pop de
        ; a simple variable made by the right side moved the arrays up:
        ; an element found before moves with them
        push hl
        ld hl,(ARYTAB)
        or a
        sbc hl,bc
        jr z,let1
        push hl
        ex de,hl
        or a
        sbc hl,bc
        add hl,bc
        ex de,hl
        pop hl
        jr c,let1
        add hl,de
        ex de,hl
let1:   pop hl
        pop bc
        pop af
        push bc
        ld b,a
        ld a,(VALTYP)
        cp b
        jp nz,TMERR
        pop bc
        ld a,c
        or a
        call nz,TOINT
let2:   pop bc
; store the value of FAC in the variable at DE
ASSIGN: ld a,(VALTYP)
        or a
        jr nz,STRASG
        push hl
        ld hl,FACLO
        ld bc,4
        ldir
        pop hl
        ret
STRASG: push hl
        push de
        call FRESTR
        call STRKEEP
        pop hl
        ld (hl),b
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        pop hl
        ret

; FAC := INT(FAC) in -32768..32767 for an integer variable; keeps DE, HL
TOINT:  push de
        push hl
        call FINT
        call FACSINT
        pop hl
        pop de
        ret

; B bytes at DE: copy them into string space unless they already are in
; string space or in the program text; returns B, DE; keeps HL
STRKEEP: push hl
        ld hl,(STRBOT)
        scf
        sbc hl,de
        jr c,skp9
        ld hl,(VARTAB)
        scf
        sbc hl,de
        jr c,skp1
        ld hl,(TXTTAB)
        scf
        sbc hl,de
        jr c,skp9
skp1:   ld a,b
        or a
        jr z,skp9
        push bc
        ex de,hl
        call GETSPA
        push de
        ld c,b
        ld b,0
        ldir
        pop de
        pop bc
skp9:   pop hl
        ret

; ---------------------------------------------------------------------
S_PRINT:
prt0:   call PEND
        jp z,CRLF
prt1:   cp TABTK
        jr z,ptab
        cp SPCTK
        jr z,pspc
        cp ','
        jr z,pcom
        cp ';'
        jr z,psemi
        call EVAL
        push hl
        ld a,(VALTYP)
        or a
        jr nz,pst1
        call FOUT
        call NUMFIT
        call PRTSTR
        ld a,' '
        call OUTCH
        jr pst2
pst1:   call FRESTR
        call PRTBD
pst2:   pop hl
        call CHRGOT
        jr prt0
; after ';', ',', TAB( and SPC( the end of the statement keeps the row
psemi:  inc hl
pnext:  call CHRGOT
        call PEND
        ret z
        jr prt1
pcom:   push hl
        call GETCOL
        ld c,a
        ld a,10
pcm1:   cp c
        jr z,pcm2
        jr nc,pcm3
pcm2:   add a,10
        jr pcm1
pcm3:   ld b,a
        call GETWID
        ld e,a
        ld a,b
        cp e
        jr nc,pcm5
        sub c
        call SPACES
        jr pcm6
pcm5:   call CRLF
pcm6:   pop hl
        jr psemi
ptab:   call CHRGET
        call GETBYT
        push af
        call SYNCHK
        db ')'
        pop bc
        push hl
        call GETCOL
        ld c,a
        ld a,b
        sub c
        jr c,ptb1
        call SPACES
ptb1:   pop hl
        jr pnext
pspc:   call CHRGET
        call GETBYT
        push af
        call SYNCHK
        db ')'
        pop af
        call SPACES
        jr pnext

; Z at the end of a PRINT statement: ':', the end of the line, ELSE or '
PEND:   ret z
        cp ELSETK
        ret z
        cp QUOTK
        ret

; A = width of the output: the screen's columns, 80 on the printer
GETWID: ld a,(PRTFLG)
        or a
        ld a,(SYS_COLS)
        ret z
        ld a,80
        ret

; A number that does not fit in the rest of the row starts the next one.
; HL = its text; keeps HL.
NUMFIT: push hl
        ld b,0
nft1:   ld a,(hl)
        or a
        jr z,nft2
        inc b
        inc hl
        jr nft1
nft2:   call GETCOL
        or a
        jr z,nft3
        add a,b
        ld c,a
        call GETWID
        cp c
        call c,CRLF
nft3:   pop hl
        ret

; print A spaces
SPACES: or a
        ret z
        push af
        ld a,' '
        call OUTCH
        pop af
        dec a
        jr SPACES

; print B bytes at DE
PRTBD:  ld a,b
        or a
        ret z
        ld a,(de)
        call OUTCH
        inc de
        dec b
        jr PRTBD

S_LPRINT:
        push af
        ld a,1
        ld (PRTFLG),a
        pop af
        call S_PRINT
        xor a
        ld (PRTFLG),a
        ret

; ---------------------------------------------------------------------
S_GOTO: jp nc,SNERR
        call LINGET
        pop bc
; continue at line DE
GOTO2:  push hl
        ; a small cache of line addresses, 16 entries chosen by the low
        ; bits of the number, emptied whenever the program or its
        ; variables are reset
        ld a,e
        and 0Fh
        add a,a
        add a,a
        add a,LNCACHE & 0FFh
        ld l,a
        ld h,LNCACHE >> 8
        ld a,(hl)
        cp e
        jr nz,gto0
        inc hl
        ld a,(hl)
        cp d
        jr nz,gto0
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        pop af
        jp GONEXT
gto0:   ld hl,(CURLPTR)
        inc hl
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        ld hl,(CURLIN)
        or a
        sbc hl,bc
        jr nz,gto1              ; line pointer not valid: from the start
        ld hl,(CURLIN)
        or a
        sbc hl,de
        ld hl,(CURLPTR)
        jr c,gto2
gto1:   ld hl,(TXTTAB)
gto2:   call FNDLNH
        pop hl
        jp nc,ULERR
        ld a,e
        and 0Fh
        add a,a
        add a,a
        add a,LNCACHE & 0FFh
        ld l,a
        ld h,LNCACHE >> 8
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld (hl),c
        inc hl
        ld (hl),b
        ld h,b
        ld l,c
        jp GONEXT

S_GOSUB:
        jp nc,SNERR
        call LINGET
        pop bc
; push a GOSUB entry returning to HL, then go to line DE
GOSUB2: call STKCHK
        ld b,h
        ld c,l
        ld hl,-GOSZ
        add hl,sp
        ld sp,hl
        ld (hl),GOSUBTK
        inc hl
        push de
        ld de,(CURLIN)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld de,(CURLPTR)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld (hl),c
        inc hl
        ld (hl),b
        pop de
        ld h,b
        ld l,c
        jp GOTO2

; error unless 100 bytes stay free between the arrays and the stack
STKCHK: push hl
        push de
        ld hl,(STREND)
        ld de,100
        add hl,de
        ex de,hl
        ld hl,0
        add hl,sp
        or a
        sbc hl,de
        jp c,OMERR
        pop de
        pop hl
        ret

S_RETURN:
        pop bc
        ld hl,0
        add hl,sp
rtn1:   push hl
        ld de,(STRBOT)
        or a
        sbc hl,de
        pop hl
        jp nc,RGERR
        ld a,(hl)
        cp GOSUBTK
        jr z,rtn2
        cp FORTK
        jp nz,RGERR
        ld de,FORSZ
        add hl,de
        jr rtn1
rtn2:   inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (CURLIN),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (CURLPTR),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld sp,hl
        ex de,hl
        jp NEWSTT

; ---------------------------------------------------------------------
S_FOR:  call PTRGET
        call CHKNUM
        push de
        call SYNCHK
        db EQTK
        call EVAL
        call CHKNUM
        pop de
        push de
        push hl
        ld hl,FACLO
        ld bc,4
        ldir
        pop hl
        call SYNCHK
        db TOTK
        call EVAL
        call CHKNUM
        push hl
        call FACBC
        pop hl
        push bc
        push de
        call CHRGOT
        cp STEPTK
        jr nz,for1
        call CHRGET
        call EVAL
        call CHKNUM
        jr for2
for1:   push hl
        ld hl,FONE
        call FLDFAC
        pop hl
for2:   ld (TMPPTR2),hl
        pop de
        pop bc
        ld (FTEMP2),de
        ld (FTEMP2+2),bc
        pop de                  ; variable
        pop bc                  ; drop the return to NEWSTT
        call FNDFOR
        jr nz,for3
        ld bc,FORSZ
        add hl,bc
        ld sp,hl
for3:   call STKCHK
        ld hl,-FORSZ
        add hl,sp
        ld sp,hl
        ld (hl),FORTK
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ex de,hl
        ld hl,FACLO
        ld bc,4
        ldir
        ld hl,FTEMP2
        ld bc,4
        ldir
        push de
        call FSIGN
        pop hl
        ld (hl),a
        inc hl
        ld de,(CURLIN)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld de,(CURLPTR)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld de,(TMPPTR2)
        ld (hl),e
        inc hl
        ld (hl),d
        ex de,hl
        jp NEWSTT

; find the FOR entry of variable DE (0: the innermost) above the caller's
; return address: Z and HL = entry when found
FNDFOR: ld hl,2
        add hl,sp
ffr1:   push hl
        ld bc,(STRBOT)
        or a
        sbc hl,bc
        pop hl
        jr nc,ffr3
        ld a,(hl)
        cp FORTK
        ret nz
        inc hl
        ld c,(hl)
        inc hl
        ld b,(hl)
        dec hl
        dec hl
        ld a,d
        or e
        ret z
        ld a,c
        cp e
        jr nz,ffr2
        ld a,b
        cp d
        ret z
ffr2:   ld bc,FORSZ
        add hl,bc
        jr ffr1
ffr3:   or 1
        ret

S_NEXT: pop bc
        ld de,0
        jr z,nxt1
nxt0:   call PTRGET
nxt1:   ld (TMPPTR2),hl
        call FNDFOR
        jp nz,NFERR
        ld sp,hl
        ld (TMPPTR),hl
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        push de
        push hl
        ex de,hl
        call FLDFAC
        pop hl
        call FADDM
        pop hl
        call FSTFAC
        ld hl,(TMPPTR)
        ld de,7
        add hl,de
        call FCMPM
        ld hl,(TMPPTR)
        ld de,11
        add hl,de
        cp (hl)
        jr z,nxt3
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (CURLIN),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        ld (CURLPTR),de
        ld e,(hl)
        inc hl
        ld d,(hl)
        ex de,hl
        jp NEWSTT
nxt3:   ld hl,(TMPPTR)
        ld de,FORSZ
        add hl,de
        ld sp,hl
        ld hl,(TMPPTR2)
        call CHRGOT
        cp ','
        jp nz,NEWSTT
        call CHRGET
        jr nxt0

; ---------------------------------------------------------------------
S_IF:   call EVAL
        call CHKNUM
        call CHRGOT
        cp GOTOTK
        jr z,if1
        cp THENTK
        jp nz,SNERR
if1:    ld (TMPPTR),hl
        call FSIGN
        ld hl,(TMPPTR)
        jr z,if3
; HL on THEN, GOTO or ELSE
if2:    ld a,(hl)
        cp GOTOTK
        jr nz,if2a
        call CHRGET
        jp S_GOTO
if2a:   call CHRGET
        jp c,S_GOTO
        dec hl
        pop bc
        jp EXEC
if3:    ld a,(hl)
        or a
        ret z
        inc hl
        cp '"'
        jr z,if4
        cp ELSETK
        jr nz,if3
        dec hl
        jr if2
if4:    ld a,(hl)
        or a
        ret z
        inc hl
        cp '"'
        jr nz,if4
        jr if3

S_ON:   cp ERRTK
        jp z,ONERR
        call GETBYT
        push af
        call CHRGOT
        cp GOTOTK
        jr z,on1
        cp GOSUBTK
        jp nz,SNERR
on1:    ld c,a
        pop af
        ld b,a
on2:    call CHRGET
        dec b
        jr z,on3
        call LINGET
        call CHRGOT
        cp ','
        jr z,on2
        ret
on3:    call LINGET
        push de
        call SKIPST
        pop de
        ld a,c
        cp GOSUBTK
        pop bc
        jp z,GOSUB2
        jp GOTO2

S_END:  ret nz
        pop bc
        call KEEPPOS
        jp READY
S_STOP: ret nz
        pop bc
        call KEEPPOS
        jp BRKMSG
; remember HL and the line for CONT (running only)
KEEPPOS: ld de,(CURLIN)
        ld a,d
        and e
        inc a
        ret z
        ld (OLDTXT),hl
        ld (OLDLIN),de
        xor a
        ld (CONTMD),a
        ret

S_CONT: ld hl,(OLDTXT)
        ld a,h
        or l
        jp z,CNERR
        ld de,(OLDLIN)
        ld (CURLIN),de
        ld a,(CONTMD)
        or a
        ret z
        pop bc
        jp EXEC

S_RUN:  jr c,run1
        call CLEARC
        ld hl,(TXTTAB)
        jp GONEXT
run1:   call LINGET
        call CLEARC
        jp GOTO2

S_RESTOR:
        jr c,rst1
        push hl
        ld hl,(TXTTAB)
        dec hl
        ld (DATPTR),hl
        pop hl
        ret
rst1:   call LINGET
        push hl
        call FNDLIN
        jp nc,ULERR
        dec bc
        ld (DATPTR),bc
        pop hl
        ret

S_ELSE:
S_QUO:
S_REM:  ld a,(hl)
        or a
        ret z
        inc hl
        jr S_REM

S_DATA:
; skip to the end of the statement (':' outside quotes or 0); keeps C
SKIPST: ld b,0
sks1:   ld a,(hl)
        or a
        ret z
        cp '"'
        jr nz,sks2
        ld a,b
        xor 1
        ld b,a
        jr sks3
sks2:   cp ':'
        jr nz,sks3
        bit 0,b
        ret z
sks3:   inc hl
        jr sks1

; skip spaces at HL
SKIPSP: ld a,(hl)
        cp ' '
        ret nz
        inc hl
        jr SKIPSP

; ---------------------------------------------------------------------
S_DIM:  ld a,1
        ld (DIMFLG),a
        call PTRGET
        xor a
        ld (DIMFLG),a
        call CHRGOT
        cp ','
        ret nz
        call CHRGET
        jr S_DIM

S_READ: call PTRGET
        push hl
        push de
        call NXTDAT
        ld a,(VALTYP)
        or a
        jr nz,rds1
        call SKIPSP
        call FIN
        call SKIPSP
        call rdend
        pop hl
        call FSTFAC
        jr rds2
rds1:   ld c,1
        call GETITM
        call rdend
        call STRKEEP
        pop hl
        ld (hl),b
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
rds2:   pop hl
        call CHRGOT
        cp ','
        ret nz
        call CHRGET
        jr S_READ
rdend:  ld a,(hl)
        or a
        jr z,rde1
        cp ':'
        jr z,rde1
        cp ','
        jr z,rde1
        ld de,(DATLIN)
        ld (CURLIN),de
        jp SNERR
rde1:   ld (DATPTR),hl
        ret

; HL := start of the next DATA item
NXTDAT: ld hl,(DATPTR)
        ld a,(hl)
        cp ','
        jr nz,ndt1
        inc hl
        ret
ndt1:   or a
        jr nz,ndt3
ndt2:   inc hl
        ld a,(hl)
        inc hl
        or (hl)
        jp z,ODERR
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (DATLIN),de
ndt3:   inc hl
        ld a,(hl)
        or a
        jr z,ndt2
        cp DATATK
        jr z,ndt6
        cp REMTK
        jr z,ndt5
        cp QUOTK
        jr z,ndt5
        cp '"'
        jr nz,ndt3
ndt4:   inc hl
        ld a,(hl)
        or a
        jr z,ndt2
        cp '"'
        jr nz,ndt4
        jr ndt3
ndt5:   inc hl
        ld a,(hl)
        or a
        jr nz,ndt5
        jr ndt2
ndt6:   inc hl
        ret

; string item at HL (quoted, or up to ',' / 0, and ':' too when C = 1):
; DE = start, B = length, HL after it
GETITM: call SKIPSP
        ld b,0
        cp '"'
        jr nz,gti3
        inc hl
        ld d,h
        ld e,l
gti1:   ld a,(hl)
        or a
        jr z,gti2
        inc hl
        cp '"'
        jr z,gti2
        inc b
        jr gti1
gti2:   jp SKIPSP
gti3:   ld d,h
        ld e,l
gti4:   ld a,(hl)
        or a
        jr z,gti6
        cp ','
        jr z,gti6
        cp ':'
        jr nz,gti5
        bit 0,c
        jr nz,gti6
gti5:   inc hl
        inc b
        jr gti4
gti6:   push hl                 ; drop trailing spaces
gti7:   ld a,b
        or a
        jr z,gti8
        dec hl
        ld a,(hl)
        cp ' '
        jr nz,gti8
        dec b
        jr gti7
gti8:   pop hl
        ret

S_INPUT:
        ld c,1
        cp '"'
        jr nz,inp1
        call STRLIT
        push hl
        call FRESTR
        call PRTBD
        pop hl
        call CHRGOT
        ld c,1
        cp ';'
        jr z,inp0
        ld c,0
        cp ','
        jp nz,SNERR
inp0:   call CHRGET
inp1:   ld a,c
        ld (TRIGF),a
        push hl
        ld (INPSP),sp
inpre:  ld a,(TRIGF)
        or a
        call nz,QPROMPT
        call INLINE1
        ld hl,(INPSP)
        ld e,(hl)
        inc hl
        ld d,(hl)
        ex de,hl
inpv:   call PTRGET
        push hl
        push de
        ld hl,(INPTR)
        ld a,(VALTYP)
        or a
        jr nz,inps
        call SKIPSP
        call FIN
        call SKIPSP
        call inpend
        ld (INPTR),hl
        pop hl
        call FSTFAC
        jr inpnx
inps:   ld c,0
        call GETITM
        call inpend
        ld (INPTR),hl
        call STRKEEP
        pop hl
        ld (hl),b
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
inpnx:  pop hl
        call CHRGOT
        cp ','
        jr nz,inpx
        call CHRGET
        push hl
        ld hl,(INPTR)
        ld a,(hl)
        cp ','
        jr nz,inpm
        inc hl
        ld (INPTR),hl
        pop hl
        jr inpv
inpm:   ld a,'?'
        call OUTCH
        call QPROMPT
        call INLINE1
        pop hl
        jr inpv
inpx:   push hl
        ld hl,(INPTR)
        ld a,(hl)
        or a
        jr z,inpx1
        ld hl,MSGEXT
        call PRTSTR
        call CRLF
inpx1:  pop hl
        pop de
        ret
; the item must end at ',' or the end of the answer
inpend: ld a,(hl)
        or a
        ret z
        cp ','
        ret z
        ld sp,(INPSP)
        ld hl,MSGREDO
        call PRTSTR
        call CRLF
        jp inpre
QPROMPT: ld a,'?'
        call OUTCH
        ld a,' '
        jp OUTCH
; read an answer into BUF; Break leaves the program
INLINE1: ld a,1
        ld (SYS_EDTYPED),a
        ld hl,BUF
        call SYS_GETLINE
        ld (INPTR),hl
        ret nc
        ld sp,(INPSP)
        pop hl
        pop hl
        ld hl,(STMTPTR)
        ld de,(CURLIN)
        ld a,d
        and e
        inc a
        jp z,BRKMSG
        ld (OLDTXT),hl
        ld (OLDLIN),de
        ld a,1
        ld (CONTMD),a
        jp BRKMSG

MSGREDO: db "?Redo from start",0
MSGEXT: db "?Extra ignored",0

; statements whose token sits among the functions: A = token - 80h
XSTMT:  cp LINETK-80h
        jp z,S_LINPUT
        cp RESUMETK-80h
        jp z,S_RESUME
        cp MIDTK-80h
        jp nz,SNERR
; MID$(v$,start[,count])=x$: characters of v$ from start replaced by those
; of x$; v$ keeps its length. The result is a new copy in string space,
; so no string shared with another variable or the program is changed.
S_MIDST:
        call CHRGET
        call SYNCHK
        db '('
        push hl                 ; the variable, found again at the end
        call PTRGET
        call CHKSTR
        call SYNCHK
        db ','
        call GETBYT
        or a
        jp z,FCERR
        push af                 ; start
        ld e,255
        ld a,(hl)
        cp ','
        jr nz,mds1
        call CHRGET
        call GETBYT
mds1:   pop af
        ld d,a
        push de                 ; D = start, E = count
        call SYNCHK
        db ')'
        call SYNCHK
        db EQTK
        call EVAL
        call FRESTR             ; B = length, DE = address of x$
        push hl
        ex de,hl
        ld de,BUF               ; x$ kept apart while v$ is copied
        ld c,b
        push bc
        ld b,0
        ld a,c
        or a
        jr z,mds2
        ldir
mds2:   pop bc
        pop hl                  ; end of the statement
        pop de
        ex (sp),hl
        push de
        push bc
        call PTRGET             ; DE = descriptor of v$
        pop bc
        pop hl                  ; H = start, L = count
        ld a,(de)
        sub h
        jp c,FCERR              ; start past the end
        inc a                   ; characters from start to the end
        cp l
        jr nc,mds3
        ld l,a
mds3:   ld a,b
        cp l
        jr nc,mds4
        ld l,a
mds4:   push hl
        push de
        ld a,(de)
        call GETSPA             ; DE = new copy
        pop hl
        push hl
        ld c,(hl)
        ld b,0
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        push de
        ldir
        pop de
        pop hl
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        pop bc                  ; B = start, C = count
        ld l,b
        ld h,0
        dec hl
        add hl,de
        ex de,hl
        ld hl,BUF
        ld b,0
        ld a,c
        or a
        jr z,mds5
        ldir
mds5:   pop hl
        ret

; LINE INPUT ["prompt";] v$: the whole answer, commas and quotes included
S_LINPUT:
        call CHRGET
        cp '"'
        jr nz,lin1
        call STRLIT
        push hl
        call FRESTR
        call PRTBD
        pop hl
        call SYNCHK
        db ';'
lin1:   push hl
        ld (INPSP),sp
        call INLINE1
        pop hl
        call PTRGET
        call CHKSTR
        push hl
        push de
        ld hl,(INPTR)
        ld d,h
        ld e,l
        ld b,0
lin2:   ld a,(hl)
        or a
        jr z,lin3
        inc hl
        inc b
        jr lin2
lin3:   call STRKEEP
        pop hl
        ld (hl),b
        inc hl
        ld (hl),e
        inc hl
        ld (hl),d
        pop hl
        ret

; ---------------------------------------------------------------------
S_DEF:  ld de,(CURLIN)
        ld a,d
        and e
        inc a
        jp z,IDERR
        call SYNCHK
        db FNTK
        call GETNAM
        call CHKNUM
        set 7,b
        call FINDV
        ex de,hl
        ld (hl),e
        inc hl
        ld (hl),d
        ex de,hl
        jp SKIPST

; FN name(argument)
FNCALL: call CHRGET
        call GETNAM
        call CHKNUM
        set 7,b
        call FINDV
        ld a,(de)
        ld c,a
        inc de
        ld a,(de)
        ld b,a
        or c
        jp z,UFERR
        push bc
        call CHRGOT
        cp '('
        jp nz,SNERR
        call EVPAR
        call CHKNUM
        pop de
        push hl
        ex de,hl
        call CHRGET
        call PTRGET
        call CHKNUM
        call SYNCHK
        db ')'
        call SYNCHK
        db EQTK
        push hl
        ld h,d
        ld l,e
        ld c,(hl)
        inc hl
        ld b,(hl)
        inc hl
        push bc
        ld c,(hl)
        inc hl
        ld b,(hl)
        push bc
        push de
        ld hl,FACLO
        ld bc,4
        ldir
        ld hl,6
        add hl,sp
        ld e,(hl)
        inc hl
        ld d,(hl)
        ex de,hl
        call EVAL
        call CHKNUM
        pop hl
        pop bc
        pop de
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ld (hl),c
        inc hl
        ld (hl),b
        pop hl
        pop hl
        ret

; ---------------------------------------------------------------------
S_POKE: call GETINT
        push de
        call SYNCHK
        db ','
        call GETBYT
        pop de
        ld (de),a
        ret

S_OUT:  call GETBYT
        push af
        call SYNCHK
        db ','
        call GETBYT
        pop bc
        ld c,b
        out (c),a
        ret

S_WAIT: call GETBYT
        push af
        call SYNCHK
        db ','
        call GETBYT
        push af
        ld e,0
        call CHRGOT
        cp ','
        jr nz,wai1
        call CHRGET
        call GETBYT
wai1:   pop af
        ld d,a
        pop af
        ld c,a
wai2:   in a,(c)
        xor e
        and d
        ret nz
        call SYS_BRKCHK
        jr nc,wai2
        pop bc
        jp BRKRUN

S_CALL: call GETINT
        push hl
        ex de,hl
        call JPHL
        pop hl
        ret
JPHL:   jp (hl)

S_CLEAR:
        jr z,clr2
        call GETINT
        push hl
        ld hl,(MEMSIZ)
        inc hl
        or a
        sbc hl,de
        jp c,OMERR
        ld bc,(VARTAB)
        or a
        sbc hl,bc
        jp c,OMERR
        ld bc,200
        sbc hl,bc
        jp c,OMERR
        ld (STRSIZE),de
        pop hl
        call CHRGOT
        cp ','
        jr nz,clr2
        call CHRGET
        call GETINT
clr2:   ld (TMPPTR),hl
        call SETSTR
        ld hl,(TMPPTR)
        call CLEARC
        ld de,0
        ld (OLDTXT),de
        jp NEWSTT

S_NEW:  call SCRTCH
        jp READY

S_CLS:  jp SYS_CLS

S_BEEP: jp SYS_BEEP

S_SOUND: call GETINT
        push de
        call SYNCHK
        db ','
        call GETINT
        ex (sp),hl
        call SYS_SOUND
        pop hl
        ret

S_INK:  call GETBYT
        cp 8
        jp nc,FCERR
        ld (INKCOL),a
        jr setcol
S_PAPER: call GETBYT
        cp 8
        jp nc,FCERR
        ld (PAPCOL),a
setcol: ld a,(PAPCOL)
        ld b,a
        ld a,(INKCOL)
        jp SYS_SETCOLOR

S_CURSOR:
        call GETBYT
        push af
        call SYNCHK
        db ','
        call GETBYT
        pop de
        push hl
        ld l,a
        ld h,d
        call SYS_LOCATE
        pop hl
        ret

S_SCREEN:
        call GETBYT
        cp 40
        jr z,scr1
        cp 80
        jp nz,FCERR
scr1:   ld (SCRWID),a
        jp SYS_SCREEN

S_RANDOM:
        jr z,rnd1
        call EVAL
        call CHKNUM
        jr rnd2
rnd1:   push hl
        call SYS_RAND
        ld a,r
        xor l
        ld l,a
        call FLTU
        pop hl
rnd2:   jp RSEED

; cassette name: a string expression, up to 6 characters, into NAMEBUF
GETNM6: xor a
        ld (NAMEBUF),a
        call CHRGOT
        ret z
        call EVAL
        call FRESTR
        push hl
        ld a,b
        cp 7
        jr c,gn61
        ld b,6
gn61:   ld hl,NAMEBUF
gn62:   ld a,b
        or a
        jr z,gn63
        ld a,(de)
        ld (hl),a
        inc hl
        inc de
        dec b
        jr gn62
gn63:   ld (hl),0
        pop hl
        ret

; CSAVE "NAME" saves the program; CSAVE "NAME",start,length a memory block
; (type 01h).
S_CSAVE:
        call GETNM6
        call OPTARG
        jr nz,csv1
        call SYNCHK
        db ','
        call GETINT
        push hl
        push ix
        ld hl,(TMPPTR)
        ld a,BLKTYPE
        jr csv2
csv1:   push hl
        push ix
        call PRGLEN
        ld a,BASTYPE
csv2:   ld ix,NAMEBUF
        call SYS_CSAVE
        pop ix
        pop hl
        jp c,IOERR
        ret

; CLOAD ["NAME"] loads the file found, a program or a block to its own
; address; CLOAD "NAME",address a block to that address. A block that does
; not fit between 4800h and the stack is an FC error and loads nothing.
S_CLOAD:
        call GETNM6
        call OPTARG
        ld a,0
        ld de,0
        jr nz,cld1
        ld de,(TMPPTR)
        ld a,d
        cp SYS_STACK_MIN >> 8
        jp c,FCERR
        ld a,BLKTYPE
cld1:   ld (SYS_TAPEDEST),de
        push hl
        push ix
        ld ix,NAMEBUF
        call SYS_CLOAD
        pop ix
        push hl
        ld hl,0
        ld (SYS_TAPEDEST),hl
        pop hl
        jr c,cld9
        cp BASTYPE
        jr nz,cld8
        pop bc
        add hl,de
        ld (VARTAB),hl
        call RELINK
        call CLEARC
        ld hl,0
        ld (OLDTXT),hl
        jp READY
cld8:   pop hl
        ret
cld9:   ld a,b
        cp TAPE_ERR_RANGE
        jp z,FCERR
        jp IOERR


; ---------------------------------------------------------------------
; error trapping

; ON ERROR GOTO line; line 0 turns trapping off, and inside the handler
; stops the program with the error being handled
ONERR:  call CHRGET
        call SYNCHK
        db ORTK                 ; ERROR is read as ERR OR
        call SYNCHK
        db GOTOTK
        call LINGET
        ld (ONERRLN),de
        ld a,d
        or e
        ret nz
        ld a,(ERRFLG)
        or a
        ret z
        ld a,(ERRCODE)
        dec a
        add a,a
        ld e,a
        ld hl,(ERLNUM)
        ld (CURLIN),hl
        jp ERROR

; called first by ERROR with E = error code: while a program runs with
; trapping on and outside the handler, continue at the handler's line
; with the stack as it was at the start of the failing statement
ERRTRAP: ld hl,(ONERRLN)
        ld a,h
        or l
        ret z
        ld a,(ERRFLG)
        or a
        ret nz
        ld hl,(CURLIN)
        ld a,h
        and l
        inc a
        ret z
        ld (ERLNUM),hl
        ld a,e
        srl a
        inc a
        ld (ERRCODE),a
        ld a,1
        ld (ERRFLG),a
        ld hl,(STMTPTR)
        ld (ERRTXT),hl
        ld hl,(CURLPTR)
        ld (ERRLPT),hl
        ld sp,(STMTSP)
        ld (ERRSP),sp
        ld hl,TEMPST
        ld (TEMPPT),hl
        xor a
        ld (PRTFLG),a
        ld (DIMFLG),a
        ld de,(ONERRLN)
        jp GOTO2

; RESUME [NEXT | line]: back to the failing statement, the one after it,
; or a line
S_RESUME:
        ld a,(ERRFLG)
        or a
        jp z,RWERR
        call CHRGET
        jr z,rsm1
        cp NEXTTK
        jr z,rsm2
        call LINGET
        ld a,d
        or e
        jr z,rsm1
        xor a
        ld (ERRFLG),a
        ld sp,(ERRSP)
        jp GOTO2
rsm1:   call rsmctx
        jp EXEC
; past the failing statement: to ':' or the end, or a remark after it
rsm2:   call rsmctx
        ld b,0
rsm3:   inc hl
        ld a,(hl)
        or a
        jr z,rsm5
        cp '"'
        jr nz,rsm4
        inc b
        jr rsm3
rsm4:   bit 0,b
        jr nz,rsm3
        cp ':'
        jr z,rsm5
        cp QUOTK
        jr nz,rsm3
rsm5:   jp NEWSTT
; the line, stack and statement of the trapped error
rsmctx: pop bc
        xor a
        ld (ERRFLG),a
        ld hl,(ERLNUM)
        ld (CURLIN),hl
        ld hl,(ERRLPT)
        ld (CURLPTR),hl
        ld sp,(ERRSP)
        ld hl,(ERRTXT)
        push bc
        ret

; RUN, NEW and CLEAR forget ON ERROR, ERR and ERL; keeps BC
ERRCLR: xor a
        ld (ERRFLG),a
        ld (ERRCODE),a
        ld h,a
        ld l,a
        ld (ONERRLN),hl
        ld (ERLNUM),hl
        ret

; ERR and ERL (A = token, HL on it)
XFUNC:  cp ERRTK
        jr nz,xfn1
        ld a,(ERRCODE)
        ld e,a
        ld d,0
        jr xfn2
xfn1:   cp ERLTK
        jp nz,SNERR
        ld de,(ERLNUM)
xfn2:   call CHRGET
        push hl
        ex de,hl
        call FLTU
        xor a
        ld (VALTYP),a
        pop hl
        ret
