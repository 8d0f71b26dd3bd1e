; SYS_GETKEY: waits for a key. The wait loop passes 02A7h on every turn and
; the code goes on at 02EEh with the key in A, on the same stack; the
; emulator's text typing relies on both addresses.

kbd_getkey:
        ei
        call scr_cursor_on

        pad_to 02A7h
key_wait:
        call kbd_poll
        jr z, key_wait
        jp key_got

; SYS_INKEY: A = key code or 0 (Z set), without waiting.
kbd_inkey:
        call kbd_poll
        ret nz
        xor a
        ret

; Empties the key buffer. Keeps all but AF.
kbd_flush:
        xor a
        ld (SYS_KHEAD), a
        ld (SYS_KTAIL), a
        ret

; Next code from the buffer: A = code, NZ; or Z when empty. Keeps BC, DE, HL.
kbd_poll:
        push hl
        ld a, (SYS_KTAIL)
        ld hl, SYS_KHEAD
        cp (hl)
        jr z, kp_empty
        ld hl, SYS_KBUF
        add a, l
        ld l, a
        ld a, (SYS_KTAIL)
        inc a
        and 0Fh
        ld (SYS_KTAIL), a
        ld a, (hl)
        or a
kp_empty:
        pop hl
        ret

        pad_to 02EEh
key_got:
        call scr_cursor_off
        push af
        push bc
        ld a, (SYS_CLICK)
        or a
        jr z, kg_quiet
        ld b, a
        ld a, 08h
        out (0AFh), a
kg_click:
        djnz kg_click
        xor a
        out (0AFh), a
kg_quiet:
        pop bc
        pop af
        ret
