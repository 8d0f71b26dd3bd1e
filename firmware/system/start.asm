; Cold start, program reset, frame interrupt and NMI.

cold_start:
        ld sp, SYS_STACK_MIN - 16   ; a safe stack until the RAM size is known
        im 1
        ; Clear the system variables.
        ld hl, 4000h
        ld de, 4001h
        ld bc, 07FFh
        ld (hl), 0
        ldir
        call ram_size
        ld (SYS_RAMTOP), hl
        ld hl, 5A17h
        ld (SYS_SEED), hl
        call sys_init
        ld a, 20
        ld (SYS_CLICK), a
        call print_banner           ; BASIC_COLD starts below it
        ld a, READY_MARK
        ld (SYS_READY), a
        if BASIC_PRESENT
        call ctrl_at_start          ; CTRL held: the system command line
        jp nz, BASIC_COLD_AT
        endif
        ld a, 1
        ld (SYS_MODE), a
        jp mon_start

; Program reset: any register state, any stack. Keeps the RAM contents.
program_reset:
        ld sp, SYS_STACK_MIN - 16   ; the stack may point anywhere, even into ROM
        ld a, (SYS_READY)
        cp READY_MARK
        jp nz, rst_cold             ; during the cold start: start again
        call sys_init
        if BASIC_PRESENT
        ld a, (SYS_MODE)
        or a
        jp z, BASIC_WARM_AT
        endif
        jp mon_prompt

        if BASIC_PRESENT
; Z when CTRL is down during the first five frames after start-up.
ctrl_at_start:
        ld hl, (SYS_FRAMES)
        ld de, 5
        add hl, de
        ex de, hl
cas_poll:
        in a, (80h)
        bit 6, a
        ret z
        ld hl, (SYS_FRAMES)
        or a
        sbc hl, de
        jr c, cas_poll
        or 1
        ret
        endif

; Stack to the top of RAM, interrupt mode, screen and keyboard state.
; Returns with interrupts on. Uses the stack only after it is set.
sys_init:
        pop ix                      ; return address, the stack is replaced
        call ram_top_valid
        ld sp, hl
        inc sp                      ; SP = RAMTOP + 1 (0000h for 64 KB)
        im 1
        push ix
        call kbd_reset
        ld a, 40
        call scr_mode_init
        ei
        ret

; HL = SYS_RAMTOP, measured again if it holds none of the three sizes.
ram_top_valid:
        ld hl, (SYS_RAMTOP)
        ld a, l
        cp 0FFh
        jr nz, rtv_measure
        ld a, h
        cp 7Fh
        ret z
        cp 0BFh
        ret z
        cp 0FFh
        ret z
rtv_measure:
        call ram_size
        ld (SYS_RAMTOP), hl
        ret

; HL = highest RAM address: FFFFh, BFFFh or 7FFFh. Each bank is tried at its
; last byte; its old content is put back.
ram_size:
        ld hl, 0BFFFh
        call ram_probe
        jr nz, rs_16
        ld hl, 0FFFFh
        call ram_probe
        ret z
        ld hl, 0BFFFh
        ret
rs_16:
        ld hl, 7FFFh
        ret

; Z if (HL) keeps what is written to it. Uses A, B only.
ram_probe:
        ld b, (hl)
        ld a, 0A5h
        ld (hl), a
        cp (hl)
        jr nz, rp_done
        cpl
        ld (hl), a
        cp (hl)
rp_done:
        ld (hl), b
        ret

; Frame interrupt, 50 times a second: keyboard scan and frame counter.
irq_handler:
        push af
        push bc
        push de
        push hl
        ld hl, (SYS_FRAMES)
        inc hl
        ld (SYS_FRAMES), hl
        ld a, (SYS_BRKWAIT)
        or a
        jr z, irq_scan
        dec a
        ld (SYS_BRKWAIT), a
        jr nz, irq_scan
        ld a, (SYS_BRKFLAG)
        or a
        jp nz, nmi_now              ; DELTA was not taken in time: break now
irq_scan:
        call kbd_scan
        pop hl
        pop de
        pop bc
        pop af
        ei
        reti

; DELTA. With CTRL held it is the program reset; alone it breaks whatever
; runs and goes back to the prompt with a fresh stack. Under BASIC the break
; waits for the end of the statement: it is flagged like CTRL+C, which BASIC
; checks between statements, and taken by force when it is still pending
; BRK_FRAMES frames later or when DELTA comes again.
nmi_handler:
        push af
        in a, (80h)
        bit 6, a
        jr nz, nmi_break
        pop af
        jp program_reset
nmi_break:
        if BASIC_PRESENT
        ld a, (SYS_MODE)
        or a
        jr nz, nmi_hard
        ld a, (SYS_READY)
        cp READY_MARK
        jr nz, nmi_hard
        ld a, (SYS_BRKWAIT)
        or a
        jr nz, nmi_hard
        ld a, BRK_FRAMES
        ld (SYS_BRKWAIT), a
        ld (SYS_BRKFLAG), a
        pop af
        retn
nmi_hard:
        endif
        pop af
nmi_now:
        ld sp, SYS_STACK_MIN - 16   ; whatever the stack was
        ld a, (SYS_READY)
        cp READY_MARK
        jp nz, rst_cold             ; during the cold start: start again
        call ram_top_valid
        ld sp, hl
        inc sp
        xor a
        ld (SYS_BRKFLAG), a
        ld (SYS_BRKWAIT), a
        ld (SYS_EDTYPED), a         ; a line input cut short
        call kbd_flush
        call scr_cursor_off         ; a key wait may have been cut short
        ei
        if BASIC_PRESENT
        ld a, (SYS_MODE)
        or a
        jp z, BASIC_BREAK_AT
        endif
        jp mon_break

; Banner: version from the slot the image is built for.
print_banner:
        push hl
        ld hl, banner_text
        call scr_puts
        pop hl
        ret

banner_text:
        if SLOT = 10
        db "Korvex BASIC 1.0", 13, 10
        else
        db "Korvex BASIC 1.1", 13, 10
        endif
        db "(c) 2026 the Korvex authors", 13, 10
        db "Free firmware", 13, 10, 0
