; Korvex boot placeholder: a minimal system ROM of our own that sets up the
; stack and interrupts and idles. The full firmware replaces this file's role.
; Assembled with pasmo.

        org 0000h
cold:   di
        ld sp, 7FFFh
        im 1
        ei
idle:   halt
        jr idle

        ds 0033h - $
reset:  jp cold             ; program reset entry

        ds 0038h - $
irq:    ei
        reti

        ds 0066h - $
nmi:    retn

        ds 4000h - $
