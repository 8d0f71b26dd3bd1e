; Keywords and tokens (generated order: statements, other words, functions).
ENDTK    equ 080h ; END
FORTK    equ 081h ; FOR
NEXTTK   equ 082h ; NEXT
DATATK   equ 083h ; DATA
INPUTTK  equ 084h ; INPUT
DIMTK    equ 085h ; DIM
READTK   equ 086h ; READ
LETTK    equ 087h ; LET
GOTOTK   equ 088h ; GOTO
RUNTK    equ 089h ; RUN
IFTK     equ 08Ah ; IF
RESTORTK equ 08Bh ; RESTORE
GOSUBTK  equ 08Ch ; GOSUB
RETURNTK equ 08Dh ; RETURN
REMTK    equ 08Eh ; REM
STOPTK   equ 08Fh ; STOP
ONTK     equ 090h ; ON
WAITTK   equ 091h ; WAIT
DEFTK    equ 092h ; DEF
POKETK   equ 093h ; POKE
PRINTTK  equ 094h ; PRINT
CONTTK   equ 095h ; CONT
LISTTK   equ 096h ; LIST
CLEARTK  equ 097h ; CLEAR
NEWTK    equ 098h ; NEW
CLOADTK  equ 099h ; CLOAD
CSAVETK  equ 09Ah ; CSAVE
OUTTK    equ 09Bh ; OUT
LPRINTTK equ 09Ch ; LPRINT
LLISTTK  equ 09Dh ; LLIST
CLSTK    equ 09Eh ; CLS
RANDOMTK equ 09Fh ; RANDOMIZE
CALLTK   equ 0A0h ; CALL
SOUNDTK  equ 0A1h ; SOUND
BEEPTK   equ 0A2h ; BEEP
INKTK    equ 0A3h ; INK
PAPERTK  equ 0A4h ; PAPER
CURSORTK equ 0A5h ; CURSOR
SCREENTK equ 0A6h ; SCREEN
ELSETK   equ 0A7h ; ELSE
QUOTK    equ 0A8h ; '
TABTK    equ 0A9h ; TAB(
TOTK     equ 0AAh ; TO
FNTK     equ 0ABh ; FN
SPCTK    equ 0ACh ; SPC(
THENTK   equ 0ADh ; THEN
NOTTK    equ 0AEh ; NOT
STEPTK   equ 0AFh ; STEP
PLUSTK   equ 0B0h ; +
MINUSTK  equ 0B1h ; -
MULTK    equ 0B2h ; *
DIVTK    equ 0B3h ; /
POWTK    equ 0B4h ; ^
ANDTK    equ 0B5h ; AND
ORTK     equ 0B6h ; OR
GTTK     equ 0B7h ; >
EQTK     equ 0B8h ; =
LTTK     equ 0B9h ; <
SGNTK    equ 0BAh ; SGN
INTTK    equ 0BBh ; INT
ABSTK    equ 0BCh ; ABS
USRTK    equ 0BDh ; USR
FRETK    equ 0BEh ; FRE
INPTK    equ 0BFh ; INP
POSTK    equ 0C0h ; POS
SQRTK    equ 0C1h ; SQR
RNDTK    equ 0C2h ; RND
LOGTK    equ 0C3h ; LOG
EXPTK    equ 0C4h ; EXP
COSTK    equ 0C5h ; COS
SINTK    equ 0C6h ; SIN
TANTK    equ 0C7h ; TAN
ATNTK    equ 0C8h ; ATN
PEEKTK   equ 0C9h ; PEEK
LENTK    equ 0CAh ; LEN
STRTK    equ 0CBh ; STR$
VALTK    equ 0CCh ; VAL
ASCTK    equ 0CDh ; ASC
CHRTK    equ 0CEh ; CHR$
STICKTK  equ 0CFh ; STICK
STRIGTK  equ 0D0h ; STRIG
LEFTTK   equ 0D1h ; LEFT$
RIGHTTK  equ 0D2h ; RIGHT$
MIDTK    equ 0D3h ; MID$
INSTRTK  equ 0D4h ; INSTR
INKEYTK  equ 0D5h ; INKEY$
STRINGTK equ 0D6h ; STRING$
SPACETK  equ 0D7h ; SPACE$
LINETK   equ 0D8h ; LINE INPUT
ERRTK    equ 0D9h ; ERR
ERLTK    equ 0DAh ; ERL
RESUMETK equ 0DBh ; RESUME
NSTMT   equ 41

KWTAB:
        db "EN",'D'+80h
        db "FO",'R'+80h
        db "NEX",'T'+80h
        db "DAT",'A'+80h
        db "INPU",'T'+80h
        db "DI",'M'+80h
        db "REA",'D'+80h
        db "LE",'T'+80h
        db "GO_T",'O'+80h
        db "RU",'N'+80h
        db "I",'F'+80h
        db "RESTOR",'E'+80h
        db "GO_SU",'B'+80h
        db "RETUR",'N'+80h
        db "RE",'M'+80h
        db "STO",'P'+80h
        db "O",'N'+80h
        db "WAI",'T'+80h
        db "DE",'F'+80h
        db "POK",'E'+80h
        db "PRIN",'T'+80h
        db "CON",'T'+80h
        db "LIS",'T'+80h
        db "CLEA",'R'+80h
        db "NE",'W'+80h
        db "CLOA",'D'+80h
        db "CSAV",'E'+80h
        db "OU",'T'+80h
        db "LPRIN",'T'+80h
        db "LLIS",'T'+80h
        db "CL",'S'+80h
        db "RANDOMIZ",'E'+80h
        db "CAL",'L'+80h
        db "SOUN",'D'+80h
        db "BEE",'P'+80h
        db "IN",'K'+80h
        db "PAPE",'R'+80h
        db "CURSO",'R'+80h
        db "SCREE",'N'+80h
        db "ELS",'E'+80h
        db 27h+80h
        db "TAB",'('+80h
        db "T",'O'+80h
        db "F",'N'+80h
        db "SPC",'('+80h
        db "THE",'N'+80h
        db "NO",'T'+80h
        db "STE",'P'+80h
        db '+'+80h
        db '-'+80h
        db '*'+80h
        db '/'+80h
        db '^'+80h
        db "AN",'D'+80h
        db "O",'R'+80h
        db '>'+80h
        db '='+80h
        db '<'+80h
        db "SG",'N'+80h
        db "IN",'T'+80h
        db "AB",'S'+80h
        db "US",'R'+80h
        db "FR",'E'+80h
        db "IN",'P'+80h
        db "PO",'S'+80h
        db "SQ",'R'+80h
        db "RN",'D'+80h
        db "LO",'G'+80h
        db "EX",'P'+80h
        db "CO",'S'+80h
        db "SI",'N'+80h
        db "TA",'N'+80h
        db "AT",'N'+80h
        db "PEE",'K'+80h
        db "LE",'N'+80h
        db "STR",'$'+80h
        db "VA",'L'+80h
        db "AS",'C'+80h
        db "CHR",'$'+80h
        db "STIC",'K'+80h
        db "STRI",'G'+80h
        db "LEFT",'$'+80h
        db "RIGHT",'$'+80h
        db "MID",'$'+80h
        db "INST",'R'+80h
        db "INKEY",'$'+80h
        db "STRING",'$'+80h
        db "SPACE",'$'+80h
        db "LINE INPU",'T'+80h
        db "ER",'R'+80h
        db "ER",'L'+80h
        db "RESUM",'E'+80h
        db 0

STMTAB:
        dw S_END
        dw S_FOR
        dw S_NEXT
        dw S_DATA
        dw S_INPUT
        dw S_DIM
        dw S_READ
        dw S_LET
        dw S_GOTO
        dw S_RUN
        dw S_IF
        dw S_RESTOR
        dw S_GOSUB
        dw S_RETURN
        dw S_REM
        dw S_STOP
        dw S_ON
        dw S_WAIT
        dw S_DEF
        dw S_POKE
        dw S_PRINT
        dw S_CONT
        dw S_LIST
        dw S_CLEAR
        dw S_NEW
        dw S_CLOAD
        dw S_CSAVE
        dw S_OUT
        dw S_LPRINT
        dw S_LLIST
        dw S_CLS
        dw S_RANDOM
        dw S_CALL
        dw S_SOUND
        dw S_BEEP
        dw S_INK
        dw S_PAPER
        dw S_CURSOR
        dw S_SCREEN
        dw S_ELSE
        dw S_QUO

; one-argument functions from SGN to STRIG
FUNTAB:
        dw F_SGN
        dw F_INT
        dw F_ABS
        dw F_USR
        dw F_FRE
        dw F_INP
        dw F_POS
        dw F_SQR
        dw F_RND
        dw F_LOG
        dw F_EXP
        dw F_COS
        dw F_SIN
        dw F_TAN
        dw F_ATN
        dw F_PEEK
        dw F_LEN
        dw F_STR
        dw F_VAL
        dw F_ASC
        dw F_CHR
        dw F_STICK
        dw F_STRIG
