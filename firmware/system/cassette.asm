; Cassette files. A block on tape:
;   10 x D3h, type, name (6 characters, padded with 0), 0,
;   14 header bytes: start (2), length (2), 16-bit sum of the data (2),
;   7 zeros, check byte (the 22 bytes from the type on sum to 0),
;   leader, 10 x D6h, the data, 10 x 00h, closing tone.
; The emulator's tape keeps only the bytes; it turns the closing tone into
; one byte FFh (see tape_end_jump).
; SYS_CLOAD loads to the start address of the header (or to SYS_TAPEDEST
; when that is set), which must lie between 4800h and the stack.

HDR_TYPE        equ SYS_TAPEHDR
HDR_NAME        equ SYS_TAPEHDR + 1
HDR_START       equ SYS_TAPEHDR + 8
HDR_LENGTH      equ SYS_TAPEHDR + 10
HDR_SUM         equ SYS_TAPEHDR + 12
HDR_CHECK       equ SYS_TAPEHDR + 21
HDR_SIZE        equ 22

; B bytes A to tape. Keeps DE, HL.
tape_repeat:
        push af
        call tape_write_byte
        pop af
        djnz tape_repeat
        ret

; Copies at most 6 characters of the name at IX, padded with 0, to HL.
; Keeps IX.
tape_copy_name:
        push ix
        ld b, 6
tcn_char:
        ld a, (ix + 0)
        or a
        jr z, tcn_pad
        ld (hl), a
        inc hl
        inc ix
        djnz tcn_char
        jr tcn_end
tcn_pad:
        ld (hl), 0
        inc hl
        djnz tcn_pad
tcn_end:
        ld (hl), 0
        pop ix
        ret

; A = 8-bit sum of B bytes at HL.
sum8:
        xor a
s8_add:
        add a, (hl)
        inc hl
        djnz s8_add
        ret

; DE = 16-bit sum of BC bytes at HL (BC may be 0). Uses A.
sum16:
        ld de, 0
s16_loop:
        ld a, b
        or c
        ret z
        ld a, e
        add a, (hl)
        ld e, a
        jr nc, s16_next
        inc d
s16_next:
        inc hl
        dec bc
        jr s16_loop

; SYS_CSAVE: HL = start, DE = length, IX = name, A = type. Carry set when
; the tape refuses the block (write-protected).
tape_save:
        push af
        push bc
        push de
        push hl
        ld (HDR_TYPE), a
        ld (HDR_START), hl
        ld (HDR_LENGTH), de
        push hl
        ld hl, HDR_NAME
        call tape_copy_name
        ld hl, HDR_SUM + 2
        ld b, 7
tsv_zero:
        ld (hl), 0
        inc hl
        djnz tsv_zero
        pop hl
        ld b, d
        ld c, e
        call sum16
        ld (HDR_SUM), de
        ld hl, SYS_TAPEHDR
        ld b, HDR_SIZE - 1
        call sum8
        neg
        ld (HDR_CHECK), a
        ; The header block.
        call tape_leader
        ld a, 0D3h
        ld b, 10
        call tape_repeat
        ld hl, SYS_TAPEHDR
        ld b, HDR_SIZE
tsv_hdr:
        ld a, (hl)
        call tape_write_byte
        jr c, tsv_refused           ; a write-protected tape takes nothing
        inc hl
        djnz tsv_hdr
        ; The data block.
        call tape_leader
        pop hl
        pop de
        push de
        push hl
        call tape_data_block
        pop hl
        pop de
        pop bc
        pop af
        or a
        ret
tsv_refused:
        pop hl
        pop de
        pop bc
        pop af
        scf
        ret

; 10 x D6h, DE bytes from HL, 10 x 00h, then the closing tone through
; tape_end_jump, which returns to our caller.
tape_data_block:
        ld a, 0D6h
        ld b, 10
        call tape_repeat
tdb_byte:
        ld a, d
        or e
        jr z, tdb_end
        ld a, (hl)
        call tape_write_byte
        inc hl
        dec de
        jr tdb_byte
tdb_end:
        xor a
        ld b, 10
        call tape_repeat
        jp tape_end_jump

; Next byte from tape into A; leaves through the error exit of SYS_CLOAD.
tape_get:
        call tape_read_byte
        ret nc
tape_fail:
        ld a, (SYS_TAPEERR)
tape_error:
        ld sp, (SYS_TAPESP)
        pop ix
        pop hl
        pop de
        pop bc
        ld b, a                     ; the error code, C kept
        pop af
        ld a, b
        scf
        ret

; SYS_CLOAD: IX = name (empty: the next file), A = type (0: any).
; Out: HL = start, DE = length, A = type; carry and B = error code. Keeps C,
; IX, IY (and B on success).
tape_load:
        push af
        push bc
        push de
        push hl
        push ix
        ld (SYS_TAPESP), sp
        ld (SYS_TAPENAME + 7), a
        ld hl, SYS_TAPENAME
        call tape_copy_name
tld_search:
        ld a, TAPE_ERR_NOTFOUND
        ld (SYS_TAPEERR), a
        call tape_sync
        jr c, tape_fail
        ; Ten sync bytes D3h, then the header.
tld_restart:
        ld b, 0
tld_sync:
        call tape_get
        cp 0D3h
        jr nz, tld_other
        ld a, b
        cp 10
        jr nc, tld_sync
        inc b
        jr tld_sync
tld_other:
        ld c, a
        ld a, b
        cp 10
        jr c, tld_restart
        ld hl, SYS_TAPEHDR
        ld (hl), c
        inc hl
        ld b, HDR_SIZE - 1
tld_hdr:
        call tape_get
        ld (hl), a
        inc hl
        djnz tld_hdr
        ld hl, SYS_TAPEHDR
        ld b, HDR_SIZE
        call sum8
        or a
        ld a, TAPE_ERR_CHECKSUM
        jr nz, tape_error
        ; Is it the file asked for?
        ld a, (SYS_TAPENAME + 7)
        or a
        jr z, tld_anytype
        ld hl, HDR_TYPE
        cp (hl)
        jr nz, tld_search
tld_anytype:
        ld a, (SYS_TAPENAME)
        or a
        jr z, tld_found
        ld hl, SYS_TAPENAME
        ld de, HDR_NAME
        ld b, 6
tld_name:
        ld a, (de)
        cp (hl)
        jr nz, tld_search
        inc hl
        inc de
        djnz tld_name
tld_found:
        ld hl, (SYS_TAPEDEST)       ; another destination asked for
        ld a, h
        or l
        jr z, tld_own
        ld (HDR_START), hl
tld_own:
        ; The block must fit between 4800h and the stack (with 64 bytes spare).
        ld hl, (HDR_START)
        ld de, SYS_STACK_MIN
        or a
        sbc hl, de
        jr c, tld_range
        ld hl, (HDR_START)
        ld de, (HDR_LENGTH)
        add hl, de
        jr c, tld_range
        ex de, hl                   ; DE = end + 1
        ld hl, -64
        add hl, sp
        or a
        sbc hl, de
        jr c, tld_range
        ; Data block: ten D6h, then the bytes.
        call tape_sync
        jp c, tape_fail
tld_dsync0:
        ld b, 0
tld_dsync:
        call tape_get
        cp 0D6h
        jr nz, tld_dsync0
        inc b
        ld a, b
        cp 10
        jr c, tld_dsync
        ld hl, (HDR_START)
        ld bc, (HDR_LENGTH)
tld_data:
        ld a, b
        or c
        jr z, tld_sum
        call tape_get
        ld (hl), a
        inc hl
        dec bc
        jr tld_data
tld_sum:
        ld hl, (HDR_START)
        ld bc, (HDR_LENGTH)
        call sum16
        ld hl, (HDR_SUM)
        or a
        sbc hl, de
        ld a, TAPE_ERR_CHECKSUM
        jp nz, tape_error
        pop ix
        pop hl
        pop de
        pop bc
        pop af
        ld hl, (HDR_START)
        ld de, (HDR_LENGTH)
        ld a, (HDR_TYPE)
        or a
        ret
tld_range:
        ld a, TAPE_ERR_RANGE
        jp tape_error
