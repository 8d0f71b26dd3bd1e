; Cassette primitives at their fixed addresses. In the emulator the first
; two bytes of the write, start-of-reading and read routines are replaced
; by its trap, which serves or records the byte and returns through the RET
; at the end of each routine; the leader writer becomes a plain RET.

; Leader tone, about a quarter of a second.
tape_leader:
        push bc
        push de
        ld de, 600
tl_cycle:
        ld a, 08h
        out (0AFh), a
        ld b, 20
tl_high:
        djnz tl_high
        xor a
        out (0AFh), a
        ld b, 20
tl_low:
        djnz tl_low
        dec de
        ld a, d
        or e
        jr nz, tl_cycle
        pop de
        pop bc
        ret

; Write the byte in A: eight bits, highest first, each one square wave
; period on the sound output, short for 1 and long for 0. Keeps BC, DE, HL.
; The emulator returns at once: carry clear when the tape took the byte,
; set when it is write-protected.
        pad_to 3AA9h
tape_write_byte:
        nop
        nop
        push bc
        push de
        ld c, a
        ld d, 8
twb_bit:
        ld b, 12
        rlc c
        jr c, twb_one
        ld b, 24
twb_one:
        ld a, 08h
        out (0AFh), a
        ld e, b
twb_high:
        djnz twb_high
        xor a
        out (0AFh), a
        ld b, e
twb_low:
        djnz twb_low
        dec d
        jr nz, twb_bit
        ld a, c
        pop de
        pop bc
        pad_to 3ACFh
tape_write_ret:
        ret

; Start of reading: synchronise on the leader. The emulator answers at
; once; without it there is no byte source, so after a wait the routine
; gives up with carry set.
        pad_to 3AF3h
tape_sync:
        nop
        nop
        call tape_no_signal
        pad_to 3B47h
tape_sync_ret:
        ret

; Read a byte into A, carry clear on success. Without a byte from the
; emulator it waits about a second (CTRL+C stops the wait) and gives up
; with carry set.
        pad_to 3B48h
tape_read_byte:
        nop
        nop
        call tape_no_signal
        pad_to 3B8Dh
tape_read_ret:
        ret

; Waits about 65,000 polls of CTRL+C, then carry set and A = 0. A break sets
; SYS_TAPEERR to TAPE_ERR_BREAK.
tape_no_signal:
        push bc
        push de
        ld d, 0
        ld b, 0
tns_poll:
        in a, (80h)
        bit 6, a
        jr nz, tns_next
        in a, (82h)
        bit 2, a
        jr z, tns_break
tns_next:
        djnz tns_poll
        dec d
        jr nz, tns_poll
        jr tns_done
tns_break:
        ld a, TAPE_ERR_BREAK
        ld (SYS_TAPEERR), a
tns_done:
        pop de
        pop bc
        xor a
        scf
        ret
