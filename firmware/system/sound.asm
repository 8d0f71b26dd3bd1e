; Printer, sound, joysticks and random numbers.

; SYS_PRINTER: A = byte to the printer port.
prn_byte:
        out (11h), a
        ret

; SYS_BEEP: about 1 kHz for a tenth of a second.
snd_beep:
        push de
        push hl
        ld hl, 77
        ld de, 5
        call snd_tone
        pop hl
        pop de
        ret

; SYS_SOUND: HL = half period in loops of 26 cycles (0 = silence), DE =
; duration in frames of 1/50 s. At 4 MHz the pitch is 76,923 / HL Hz.
snd_tone:
        push af
        push bc
        push de
        push hl
        ei                          ; the frame counter times the note
        ex de, hl
        ld bc, (SYS_FRAMES)
        add hl, bc
        ld (SYS_TMP + 2), hl        ; frame at which the note ends
        ex de, hl
st_period:
        ld de, (SYS_FRAMES)
        push hl
        ld hl, (SYS_TMP + 2)
        or a
        sbc hl, de
        pop hl
        jr z, st_done
        ld a, h
        or l
        ld a, 08h
        jr nz, st_high
        xor a                       ; a rest: the level stays low
st_high:
        out (0AFh), a
        call st_wait
        xor a
        out (0AFh), a
        call st_wait
        jr st_period
st_done:
        xor a
        out (0AFh), a
        pop hl
        pop de
        pop bc
        pop af
        ret

; Waits HL loops (at least one loop of 256 for HL = 0).
st_wait:
        push hl
        ld a, h
        or l
        jr nz, sw_loop
        ld hl, 256
sw_loop:
        dec hl
        ld a, h
        or l
        jr nz, sw_loop
        pop hl
        ret

; SYS_JOY: A = 0 or 1 -> A = that joystick's byte.
joy_read:
        or a
        jr nz, jr_one
        in a, (07h)
        ret
jr_one:
        in a, (08h)
        ret

; SYS_RAND: HL = next value of a 16-bit xorshift.
rnd_next:
        push af
        ld hl, (SYS_SEED)
        ld a, h
        or l
        jr nz, rn_step
        ld hl, 5A17h
rn_step:
        ld a, h
        rra
        ld a, l
        rra
        xor h
        ld h, a
        ld a, l
        rra
        ld a, h
        rra
        xor l
        ld l, a
        xor h
        ld h, a
        ld (SYS_SEED), hl
        pop af
        ret
