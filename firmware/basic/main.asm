; Korvex BASIC: entry points, command loop, tokeniser, line store, LIST,
; errors and character output.

STRDEF  equ 1024                ; default string space
NMIROOM equ 32                  ; top of RAM left to the ROM's break handler stack

BASIC_COLD:
        jp COLD
BASIC_WARM:
        jp WARM
BASIC_BREAK:
        jp NMIBRK

COLD:   ld hl,(SYS_RAMTOP)
        ld de,-NMIROOM
        add hl,de
        ld (MEMSIZ),hl
        ld hl,STRDEF
        ld (STRSIZE),hl
        call SETSTR
        ld hl,PROGST
        ld (TXTTAB),hl
        xor a
        ld (PROGST-1),a
        ld (PRTFLG),a
        ld (LPTPOS),a
        ld (DIMFLG),a
        ld a,40
        ld (SCRWID),a
        ld a,7
        ld (INKCOL),a
        xor a
        ld (PAPCOL),a
        ld hl,FCERR
        ld (USRADR),hl
        ld hl,1234h
        ld (RNDSEED),hl
        ld hl,5678h
        ld (RNDSEED+2),hl
        call SCRTCH
        call DSKINIT
        jp READY

WARM:   call SETSTR
        xor a
        ld (PRTFLG),a
        ld (DIMFLG),a
        ld hl,0
        ld (OLDTXT),hl
        call CLEARC
        jp READY

; stack just below string space
SETSTR: ld hl,(MEMSIZ)
        inc hl
        ld de,(STRSIZE)
        or a
        sbc hl,de
        ld (STRBOT),hl
        pop bc
        ld sp,hl
        push bc
        ret

; Break key through the NMI: the ROM has moved the stack to the top of RAM.
; While a program runs, the stack of the interrupted statement is taken
; back (FOR and GOSUB entries kept) and CONT runs that statement again.
NMIBRK: ld de,(CURLIN)
        ld a,d
        and e
        inc a
        jr z,nmib0
        ld hl,(STMTSP)
        ld bc,(STREND)
        or a
        sbc hl,bc
        jr c,nmib0
        ld hl,(STRBOT)
        ld bc,(STMTSP)
        or a
        sbc hl,bc
        jr c,nmib0
        ld sp,(STMTSP)
        ld hl,(STMTPTR)
        ld (OLDTXT),hl
        ld (OLDLIN),de
        ld a,1
        ld (CONTMD),a
        jr nmib1
nmib0:  call SETSTR              ; the stack is lost: no CONT
        ld hl,0
        ld (OLDTXT),hl
nmib1:  ld hl,TEMPST
        ld (TEMPPT),hl
        jp BRKMSG

MSGOK:  db "Ok",0
MSGERR: db " ERROR",0
MSGIN:  db " IN ",0
MSGBRK: db "Break",0
MSGBIN: db " in ",0

; ---------------------------------------------------------------------
; command loop
READY:  xor a
        ld (PRTFLG),a
        ld (DIMFLG),a
        call CRIFNL
        ld hl,MSGOK
        call PRTSTR
        call CRLF
MAIN:   ld hl,0FFFFh
        ld (CURLIN),hl
        ld hl,BUF
        call SYS_GETLINE
        jr c,MAIN
        ld hl,BUF
        call CHRGOT
        jr c,EDITLN
        or a
        jr z,MAIN
        call CRUNCH
        ld hl,KBUFPRE
        ld (hl),':'
        jp EXEC

; line typed with a number: store, replace or delete it
EDITLN: call LINGET
        ld (LINNUM),de
        call CRUNCH             ; BC = length of text with its 0
        push bc
        ld de,(LINNUM)
        call FNDLIN
        jr nc,edl2
        ; delete the existing line at BC
        ld h,b
        ld l,c
        ld e,(hl)
        inc hl
        ld d,(hl)               ; DE = next line
        push bc
        ld hl,(VARTAB)
        or a
        sbc hl,de               ; bytes to move
        ld b,h
        ld c,l
        ex de,hl                ; HL = next line
        pop de                  ; DE = this line
        push de
        ld a,b
        or c
        jr z,edl1
        ldir
edl1:   ld (VARTAB),de
        pop bc
edl2:   pop hl                  ; text length
        ld a,(KBUF)
        or a
        jr z,edl9
        ; insert 4 + length bytes at BC
        push bc
        ld de,4
        add hl,de
        push hl                 ; size
        ld de,(VARTAB)
        add hl,de
        call MEMCHK
        ld (TMPPTR),hl          ; new VARTAB
        ; move [BC, VARTAB) up by size
        ld hl,(VARTAB)
        or a
        sbc hl,bc               ; count
        ld b,h
        ld c,l
        ld hl,(VARTAB)
        dec hl
        ld de,(TMPPTR)
        dec de
        ld a,b
        or c
        jr z,edl3
        lddr
edl3:   ld hl,(TMPPTR)
        ld (VARTAB),hl
        pop bc                  ; size
        pop hl                  ; line address
        ld (hl),1
        inc hl
        ld (hl),1
        inc hl
        ld de,(LINNUM)
        ld (hl),e
        inc hl
        ld (hl),d
        inc hl
        ex de,hl
        ld hl,KBUF
        dec bc
        dec bc
        dec bc
        dec bc
        ldir
edl9:   call RELINK
        call CLEARC
        xor a
        ld (OLDTXT),a
        ld (OLDTXT+1),a
        jp MAIN

; chain the links of all lines
RELINK: ld hl,(TXTTAB)
rlk1:   ld e,l
        ld d,h
        ld a,(hl)
        inc hl
        or (hl)
        ret z
        inc hl
        inc hl
        inc hl
rlk2:   ld a,(hl)
        inc hl
        or a
        jr nz,rlk2
        ex de,hl
        ld (hl),e
        inc hl
        ld (hl),d
        ex de,hl
        jr rlk1

; find line DE: carry set and BC = its address when found, otherwise
; BC = the first line with a larger number (or the end marker)
FNDLIN: ld hl,(TXTTAB)
FNDLNH: ld b,h
        ld c,l
        ld a,(hl)
        inc hl
        or (hl)
        ret z
        inc hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        or a
        sbc hl,de
        jr z,fndl2
        ret nc
        ld h,b
        ld l,c
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        jr FNDLNH
fndl2:  scf
        ret

; decimal line number at HL into DE (0-65529)
LINGET: ld de,0
lgt1:   call CHRGOT
        ret nc
        push hl
        push af
        ld hl,6552
        or a
        sbc hl,de
        jp c,SNERR
        ld h,d
        ld l,e
        add hl,hl
        add hl,hl
        add hl,de
        add hl,hl
        pop af
        sub '0'
        ld e,a
        ld d,0
        add hl,de
        ex de,hl
        pop hl
        inc hl
        jr lgt1

; NEW: empty program and variables
SCRTCH: ld hl,(TXTTAB)
        xor a
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        ld (VARTAB),hl
; forget variables, strings, DATA position and the stack; keeps HL
CLEARC: pop bc
        push hl
        ld hl,(VARTAB)
        ld (ARYTAB),hl
        ld (STREND),hl
        ld hl,(MEMSIZ)
        inc hl
        ld (FRETOP),hl
        ld hl,(TXTTAB)
        dec hl
        ld (DATPTR),hl
        ld hl,TEMPST
        ld (TEMPPT),hl
        xor a
        ld (DIMFLG),a
        call ERRCLR
        ld hl,LNCACHE
        ld a,64
clc1:   ld (hl),0FFh
        inc hl
        dec a
        jr nz,clc1
        pop hl
        ld sp,(STRBOT)
        push bc
        ret

; error unless HL + 100 stays below the stack
MEMCHK: push de
        push hl
        ld de,100
        add hl,de
        jp c,OMERR
        ex de,hl
        ld hl,0
        add hl,sp
        or a
        sbc hl,de
        jp c,OMERR
        pop hl
        pop de
        ret

; ---------------------------------------------------------------------
; statement loop. HL points at the end of a statement (':' or 0).
NEWSTT: call SYS_BRKCHK
        jp c,BRKRUN
        ld a,(hl)
        or a
        jr z,NEWLIN
        cp ':'
        jr z,EXEC
        cp ELSETK               ; THEN part done: skip the ELSE part
        jr z,nst1
        cp QUOTK                ; a remark after a statement
        jp nz,SNERR
nst1:
        call S_REM
        jr NEWLIN
; HL points at the byte before a statement
EXEC:   ld (STMTPTR),hl
        ld (STMTSP),sp
        ld de,TEMPST
        ld (TEMPPT),de
        call CHRGET
        jr z,NEWSTT
        ld de,NEWSTT
        push de
DISPAT: sub 80h
        jp c,DSKCMD             ; disk commands, else LET
        cp NSTMT
        jp nc,XSTMT
        add a,a
        ld e,a
        ld d,0
        push hl
        ld hl,STMTAB
        add hl,de
        ld e,(hl)
        inc hl
        ld d,(hl)
        pop hl
        push de
        jp CHRGET
NEWLIN: ld de,(CURLIN)
        ld a,d
        and e
        inc a
        jp z,READY
        inc hl
; HL points at the link of a line
GONEXT: ld (CURLPTR),hl
        ld a,(hl)
        inc hl
        or (hl)
        jr z,ENDRUN
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        ld (CURLIN),de
        jr EXEC
ENDRUN: ld hl,0
        ld (OLDTXT),hl
        jp READY

; next character of the text, spaces skipped: A = char, Z at ':' or the
; end, carry for a digit
CHRGET: inc hl
CHRGOT: ld a,(hl)
        cp ':'
        ret nc
        cp ' '
        jr z,CHRGET
        cp '0'
        ccf
        inc a
        dec a
        ret

; check that the current character is the byte after the call, then CHRGET
SYNCHK: ex (sp),hl
        ld a,(hl)
        inc hl
        ex (sp),hl
        cp (hl)
        jp nz,SNERR
        jr CHRGET

UPPER:  cp 'a'
        ret c
        cp 'z'+1
        ret nc
        sub 20h
        ret

; carry clear when A is a capital letter
ISLET:  cp 'A'
        ret c
        cp 'Z'+1
        ccf
        ret

; ---------------------------------------------------------------------
; tokeniser: HL = text, result in KBUF; BC = length with the final 0
CRUNCH: ld de,KBUF
        xor a
        ld (CRFLAG),a
crn1:   ld a,(hl)
        or a
        jr z,crn9
        ld c,a
        ld a,(CRFLAG)
        bit 1,a
        jr nz,crncp
        ld a,c
        cp '"'
        jr nz,crn2
        ld a,(CRFLAG)
        xor 1
        ld (CRFLAG),a
        jr crncp
crn2:   ld a,(CRFLAG)
        bit 0,a
        jr nz,crncp
        bit 2,a
        jr z,crn3
        ld a,c
        cp ':'
        jr nz,crncp
        ld a,(CRFLAG)
        res 2,a
        ld (CRFLAG),a
        jr crncp
crn3:   ld a,c
        cp '?'
        jr nz,crn4
        inc hl
        ld a,PRINTTK
        jr crn5
crn4:   call UPPER
        ld c,a
        cp 'A'
        jr nc,crn4a
        cp '0'
        jr c,crn4a
        cp ';'
        jr c,crncp              ; digits, ':' never start a keyword
crn4a:  call KWMATCH
        jr nc,crncp
crn5:   ld (de),a
        inc de
        cp REMTK
        jr z,crnrem
        cp QUOTK
        jr z,crnrem
        cp DATATK
        jr nz,crn1
        ld a,(CRFLAG)
        set 2,a
        ld (CRFLAG),a
        jr crn1
crnrem: ld a,(CRFLAG)
        set 1,a
        ld (CRFLAG),a
        jr crn1
crncp:  ld a,c
        ld (de),a
        inc de
        inc hl
        jr crn1
crn9:   ld (de),a
        inc de
        ld (de),a
        inc de
        ld (de),a
        ld hl,KBUF+1
        ex de,hl
        or a
        sbc hl,de               ; length with one 0
        ld b,h
        ld c,l
        ret

; longest keyword at HL: carry and A = token with HL past it, else NC
KWMATCH: push de
        push bc
        xor a
        ld (TMPPTR),a
        ld a,(hl)
        call UPPER
        ld (KWFIRST),a
        ld de,KWTAB
        ld b,80h
kwm1:   ld a,(de)
        or a
        jr z,kwm6
        and 7Fh                 ; quick test of the first character
        push hl
        ld hl,KWFIRST
        cp (hl)
        pop hl
        jr z,kwm1a
kwm1b:  ld a,(de)
        inc de
        or a
        jp p,kwm1b
        inc b
        jr kwm1
kwm1a:  push hl
        ld c,0
kwm2:   ld a,(de)
        cp '_'                  ; '_' in a keyword: any number of spaces
        jr nz,kwm3
        inc de
kwm2s:  ld a,(hl)
        cp ' '
        jr nz,kwm2
        inc c
        inc hl
        jr kwm2s
kwm3:   ld a,(hl)
        call UPPER
        push bc
        ld b,a
        ld a,(de)
        and 7Fh
        cp b
        pop bc
        jr nz,kwm4
        inc c
        inc hl
        ld a,(de)
        inc de
        or a
        jp p,kwm2
        ld a,(TMPPTR)
        cp c
        jr nc,kwm5
        ld a,c
        ld (TMPPTR),a
        ld a,b
        ld (TMPPTR+1),a
        jr kwm5
kwm4:   ld a,(de)
        inc de
        or a
        jp p,kwm4
kwm5:   pop hl
        inc b
        jr kwm1
kwm6:   ld a,(TMPPTR)
        or a
        jr z,kwm7
        ld e,a
        ld d,0
        add hl,de
        ld a,(TMPPTR+1)
        pop bc
        pop de
        scf
        ret
kwm7:   pop bc
        pop de
        ret

; ---------------------------------------------------------------------
; LIST [a][-[b]] and LLIST
S_LLIST:
LLIST:  push af
        ld a,1
        ld (PRTFLG),a
        pop af
        call LIST
        xor a
        ld (PRTFLG),a
        ret
S_LIST:
LIST:   ld de,0
        ld bc,65535
        jr z,lst5
        jr nc,lst1
        call LINGET
        ld b,d
        ld c,e
lst1:   call CHRGOT
        cp MINUSTK
        jr nz,lst5
        ld bc,65535
        call CHRGET
        jr nc,lst5
        push de
        call LINGET
        ld b,d
        ld c,e
        pop de
lst5:   ld (LISTEND),bc
        push hl
        call FNDLIN
        ld h,b
        ld l,c
lst6:   ld a,(hl)
        inc hl
        or (hl)
        jr z,lst9
        inc hl
        ld e,(hl)
        inc hl
        ld d,(hl)
        inc hl
        push hl
        ld hl,(LISTEND)
        or a
        sbc hl,de
        pop hl
        jr c,lst9
        call SYS_BRKCHK
        jr c,lst9
        push hl
        ex de,hl
        call LINPRT
        ld a,' '
        call OUTCH
        pop hl
        call LISTLN
        call CRLF
        jr lst6
lst9:   pop hl
        ret

; print the text of a line at HL, up to its 0; HL after it
LISTLN: ld c,0                  ; bit 0 quotes, bit 1 raw to the end, bit 2 DATA
lln1:   ld a,(hl)
        inc hl
        or a
        ret z
        cp '"'
        jr nz,lln2
        ld b,a
        ld a,c
        xor 1
        ld c,a
        ld a,b
        jr lln8
lln2:   bit 0,c
        jr nz,lln8
        bit 1,c
        jr nz,lln8
        bit 2,c
        jr z,lln3
        cp ':'
        jr nz,lln8
        res 2,c
        jr lln8
lln3:   or a
        jp p,lln8
        cp REMTK
        jr z,lln4
        cp QUOTK
        jr nz,lln5
lln4:   set 1,c
lln5:   cp DATATK
        jr nz,lln6
        set 2,c
lln6:   call PRTKW
        jr lln1
lln8:   call OUTCH
        jr lln1

; print the keyword of token A
PRTKW:  push hl
        push bc
        sub 80h
        ld b,a
        ld hl,KWTAB
        jr z,ptk3
ptk1:   ld a,(hl)
        inc hl
        or a
        jp p,ptk1
        djnz ptk1
ptk3:   ld a,(hl)
        inc hl
        cp '_'                  ; GO TO and GO SUB are listed as one word
        jr z,ptk3
        push af
        and 7Fh
        call OUTCH
        pop af
        or a
        jp p,ptk3
        pop bc
        pop hl
        ret

; ---------------------------------------------------------------------
; output
OUTCH:  push af
        ld a,(PRTFLG)
        or a
        jr nz,outc1
        pop af
        jp SYS_PUTCHAR
outc1:  pop af
        push af
        push hl
        call SYS_PRINTER
        pop hl
        pop af
        push af
        cp 0Dh
        jr z,outc2
        ld a,(LPTPOS)
        inc a
        jr outc3
outc2:  xor a
outc3:  ld (LPTPOS),a
        pop af
        ret

CRLF:   ld a,0Dh
        call OUTCH
        ld a,(PRTFLG)
        or a
        ret nz
        ld a,0Ah
        jp OUTCH

; A = current output column
GETCOL: ld a,(PRTFLG)
        or a
        ld a,(LPTPOS)
        ret nz
        push hl
        call SYS_GETPOS
        ld a,h
        pop hl
        ret

; new line unless at the start of one
CRIFNL: call GETCOL
        or a
        ret z
        jr CRLF

; print the zero-terminated text at HL
PRTSTR: ld a,(hl)
        or a
        ret z
        call OUTCH
        inc hl
        jr PRTSTR

; print HL as an unsigned number without spaces
LINPRT: call FLTU
        call FOUT
        inc hl
        jr PRTSTR

; ---------------------------------------------------------------------
; errors
NFERR:  ld e,0
        db 01h                  ; LD BC,nn: skips the next load
SNERR:  ld e,2
        db 01h
RGERR:  ld e,4
        db 01h
ODERR:  ld e,6
        db 01h
FCERR:  ld e,8
        db 01h
OVERR:  ld e,10
        db 01h
OMERR:  ld e,12
        db 01h
ULERR:  ld e,14
        db 01h
BSERR:  ld e,16
        db 01h
DDERR:  ld e,18
        db 01h
DV0ERR: ld e,20
        db 01h
IDERR:  ld e,22
        db 01h
TMERR:  ld e,24
        db 01h
OSERR:  ld e,26
        db 01h
LSERR:  ld e,28
        db 01h
STERR:  ld e,30
        db 01h
CNERR:  ld e,32
        db 01h
UFERR:  ld e,34
        db 01h
IOERR:  ld e,36
        db 01h
RWERR:  ld e,38
ERROR:  call ERRTRAP            ; ON ERROR GOTO: does not come back
        ld a,e
        ld (ERRLIN),a
        call SETSTR
        xor a
        ld (PRTFLG),a
        ld (DIMFLG),a
        ld h,a
        ld l,a
        ld (OLDTXT),hl
        ld hl,TEMPST
        ld (TEMPPT),hl
        push de
        call CRIFNL
        pop de
        ld a,'?'
        call OUTCH
        ld a,(ERRLIN)
        ld e,a
        ld d,0
        ld hl,ERRTAB
        add hl,de
        ld a,(hl)
        call OUTCH
        inc hl
        ld a,(hl)
        call OUTCH
        ld hl,MSGERR
        call PRTSTR
        ld hl,MSGIN
        jr INLINE

ERRTAB: db "NFSNRGODFCOVOMULBSDD/0IDTMOSLSSTCNUFIORW"

; Break while running: remember where to continue
BRKRUN: ld de,(CURLIN)
        ld a,d
        and e
        inc a
        jr z,BRKMSG
        ld (OLDTXT),hl
        ld (OLDLIN),de
        xor a
        ld (CONTMD),a
BRKMSG: xor a
        ld (PRTFLG),a
        call CRIFNL
        ld hl,MSGBRK
        call PRTSTR
        ld hl,MSGBIN
; print " IN nnn" unless in direct mode, then the prompt
INLINE: ld de,(CURLIN)
        ld a,d
        and e
        inc a
        jr z,inl1
        push de
        call PRTSTR
        pop hl
        call LINPRT
inl1:   call CRLF
        jp READY
