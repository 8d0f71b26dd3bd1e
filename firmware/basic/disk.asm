; Disk commands of BASIC, present when the VY5040 DOS answers at E000h:
;   DIR             the catalogue of disk A
;   DSAVE "NAME"    the program, as a BASIC file
;   DSAVE "NAME",start,length   a memory block, as a binary file
;   DLOAD "NAME"[,address]      a BASIC file as the program, a binary
;                   file to its own address or the one given
;   DKILL "NAME"    removes a file
; They are words, not tokens: the statement dispatcher offers every
; statement without a keyword here before taking it as LET, so without the
; DOS (or with a longer name such as DIRX=1) nothing changes.

        include "../basic/dos.inc"

DSKCODE equ DOS_ARGNAME + 10    ; 1: the DOS error being reported

; Cold start: the DOS starts the card if it is there (no card is no error
; here; the commands report it).
DSKINIT:
        call DSKHERE
        ret nz
        jp DOS_INIT

; Z when the DOS's signature is at E000h.
DSKHERE:
        push hl
        push de
        push bc
        ld hl,DOS_SIGNATURE
        ld de,dsksig
        ld b,6
dkh1:   ld a,(de)
        cp (hl)
        jr nz,dkh2
        inc de
        inc hl
        djnz dkh1
dkh2:   pop bc
        pop de
        pop hl
        ret
dsksig: db "KVXDOS"

; From the dispatcher: HL on the first character of a statement that has no
; keyword. One of the words, followed by the end, a space or a quote, runs
; its command; anything else is LET.
DSKCMD:
        ld a,(hl)
        cp 'D'
        jr nz,dskl
        call DSKHERE
        jr nz,dskl
        ld de,dskwords
dsc1:   ld a,(de)
        or a
        jr z,dskl               ; no word matched
        push hl
dsc2:   ld a,(de)
        inc de
        or a
        jr z,dsc4               ; the whole word matched
        cp (hl)
        inc hl
        jr z,dsc2
dsc3:   ld a,(de)               ; skip the rest of this word and its address
        inc de
        or a
        jr nz,dsc3
        inc de
        inc de
        pop hl
        jr dsc1
dsc4:   ld a,(hl)               ; what follows the word
        or a
        jr z,dsc5
        cp ':'
        jr z,dsc5
        cp ' '
        jr z,dsc5
        cp '"'
        jr nz,dsc3b
dsc5:   pop bc                  ; the statement's start is no longer needed
        dec hl
        ex de,hl
        ld a,(hl)
        inc hl
        ld h,(hl)
        ld l,a
        ex de,hl
        push de                 ; the command, entered through CHRGET
        jp CHRGET
dsc3b:  dec de                  ; back on the terminator for dsc3
        jr dsc3
dskl:   ld a,(hl)
        sub 80h
        jp LET

dskwords:
        db "DIR",0
        dw S_DIR
        db "DLOAD",0
        dw S_DLOAD
        db "DSAVE",0
        dw S_DSAVE
        db "DKILL",0
        dw S_DKILL
        db 0

S_DIR:  jp nz,SNERR             ; nothing may follow
        push hl
        call DOS_DIR
        pop hl
        jp c,DSKERR
        ret

S_DSAVE:
        call GETNM8
        call OPTARG
        jr nz,dsv1
        call SYNCHK
        db ','
        call GETINT
        push hl
        push ix
        ld hl,(TMPPTR)
        ld a,DOS_TYPE_BINARY
        jr dsv2
dsv1:   push hl
        push ix
        call PRGLEN
        ld a,DOS_TYPE_BASIC
dsv2:   ld ix,DOS_ARGNAME
        call DOS_SAVE
        pop ix
        pop hl
        jp c,DSKERR
        ret

S_DKILL:
        call GETNM8
        push hl
        push ix
        ld ix,DOS_ARGNAME
        call DOS_KILL
        pop ix
        pop hl
        jp c,DSKERR
        ret

; A binary file loads to its own address or the one given, inside RAM
; (else FC error and nothing loaded), and the statement goes on. The
; program is replaced only by a BASIC file that fits below the stack with
; room to spare.
S_DLOAD:
        call GETNM8
        call OPTARG
        push hl
        push af
        push ix
        ld ix,DOS_ARGNAME
        call DOS_FIND
        pop ix
        jp c,DSKERR
        pop af
        ld a,b
        jr nz,dld0
        cp DOS_TYPE_BASIC
        jp z,TMERR
        ld hl,(TMPPTR)
dld0:   cp DOS_TYPE_BASIC
        jr z,dldp
        call BLKFIT
        push ix
        ld ix,DOS_ARGNAME
        call DOS_LOAD
        pop ix
        pop hl
        jp c,DSKERR
        ret
dldp:   pop bc
        ld hl,(TXTTAB)
        add hl,de
        jp c,OMERR
        ld bc,256
        add hl,bc
        jp c,OMERR
        ex de,hl
        ld hl,0
        add hl,sp
        or a
        sbc hl,de
        jp c,OMERR
        push ix
        ld ix,DOS_ARGNAME
        ld hl,(TXTTAB)
        call DOS_LOAD
        pop ix
        jr c,dld9
        add hl,de
        ld (VARTAB),hl
        call RELINK
        call CLEARC
        ld hl,0
        ld (OLDTXT),hl
        jp READY
dld9:   push af                 ; half a program is no program
        ld hl,(TXTTAB)
        xor a
        ld (hl),a
        inc hl
        ld (hl),a
        inc hl
        ld (VARTAB),hl
        call CLEARC
        pop af
        jp DSKERR

; file name: a string expression into DOS_ARGNAME, zero-terminated; longer
; than 8 characters it keeps 9, for the DOS to refuse
GETNM8: xor a
        ld (DOS_ARGNAME),a
        call CHRGOT
        ret z
        call EVAL
        call FRESTR
        push hl
        ld a,b
        cp 10
        jr c,gn81
        ld b,9
gn81:   ld hl,DOS_ARGNAME
gn82:   ld a,b
        or a
        jr z,gn83
        ld a,(de)
        ld (hl),a
        inc hl
        inc de
        dec b
        jr gn82
gn83:   ld (hl),0
        pop hl
        ret

; A = DOS error code: "?" and its message in capitals, then as any error.
DSKERR: ld (DSKCODE),a
        call SETSTR
        xor a
        ld (PRTFLG),a
        ld (DIMFLG),a
        ld h,a
        ld l,a
        ld (OLDTXT),hl
        ld hl,TEMPST
        ld (TEMPPT),hl
        call CRIFNL
        ld a,'?'
        call OUTCH
        ld a,(DSKCODE)
        call DOS_ERRMSG
dke1:   ld a,(hl)
        or a
        jr z,dke3
        cp 'a'
        jr c,dke2
        cp 'z'+1
        jr nc,dke2
        sub 20h
dke2:   call OUTCH
        inc hl
        jr dke1
dke3:   ld hl,MSGIN
        jp INLINE
