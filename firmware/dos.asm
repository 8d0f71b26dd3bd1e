; Korvex VY5040 disk operating system: 4 KB at E000h-EFFFh, assembled with
; pasmo. The build checks the size, the signature and the fixed entries
; below (firmware/check_dos.cmake); BASIC's copy of them is basic/dos.inc.
;
; E000h  signature "KVXDOS", then the version (major, minor)
; E008h  DOS_INIT    reset the card and find disk A     -> A
; E00Bh  DOS_DIR     print the catalogue of disk A      -> A
; E00Eh  DOS_FIND    IX = name -> HL = load address, DE = length, B = type, A
; E011h  DOS_LOAD    IX = name, HL = destination (FFFFh: the file's own
;                    load address) -> HL = destination, DE = length, B = type, A
; E014h  DOS_SAVE    IX = name, HL = start, DE = length, A = type -> A
; E017h  DOS_KILL    IX = name -> A
; E01Ah  DOS_ERRMSG  A = error code -> HL = its message, zero-terminated
; E01Dh  DOS_READ    DE = sector of disk A, HL = 512-byte buffer -> A
; E020h  DOS_WRITE   DE = sector of disk A, HL = 512 bytes -> A
; Every entry returns A = 0 with carry clear, or an error code with carry
; set, and keeps IX and IY. Names are 1 to 8 characters ended by a zero
; byte; lower-case letters count as capitals.
;
; The card is driven bit by bit through port F0h (written bit 1 clock,
; bit 7 data to the card; read bit 0 data from the card) in SPI mode. The
; card takes the data bit of a rising edge at the following rising edge,
; and presents each bit of its answer right after an edge, so a byte is
; eight rising edges with a read after each one.
;
; The card holds a small volume: sector 0 a boot sector, the directory at
; the sector after the reserved sectors and allocation tables, the file
; DISK.SEL whose second line gives, in hexadecimal, the card sector where
; disk A (the file DISKA.SD) starts.
;
; Layout of disk A (sector numbers counted from its start, 512 bytes each):
;   sector 0     the catalogue
;     bytes 0-7    "KVXDISK" and the layout version 01h
;     bytes 8-9    number of sectors of the disk, 0 = not known
;     bytes 10-15  zero
;     31 entries of 16 bytes from byte 16:
;       0-7   name, padded with spaces; a first byte 00h or FFh is a free entry
;       8     type: 1 BASIC program, 2 binary
;       9     zero
;       10-11 first sector of the data
;       12-13 length in bytes
;       14-15 load address
;   sectors 1-   the files' data, each file in consecutive sectors, the rest
;                of its last sector zero
; A catalogue without the signature is an empty disk (a new all-zero image
; is one); the first save writes a fresh catalogue. Every written sector is
; read back: one the card does not keep lies past the end of the image, and
; the save fails as a full disk (so a disk of unknown size finds its end).
; A file is written at the lowest free place after sector 0 where it fits.
;
; Error codes: 1 no card, 2 disk error (volume not found, the card refused
; or did not answer), 3 file not found, 4 disk full (catalogue, space, or
; a sector the card did not keep), 5 bad file name, 6 out of memory (a load
; below 4800h or past FFFFh).

SD_PORT         equ 0F0h
SD_CLOCK        equ 02h
SYS_PUTCHAR     equ 0070h
SYS_GETKEY      equ 0073h

; Error codes
ERR_NOCARD      equ 1
ERR_DISK        equ 2
ERR_NOTFOUND    equ 3
ERR_FULL        equ 4
ERR_NAME        equ 5
ERR_MEMORY      equ 6

CAT_ENTRIES     equ 31
DOS_READY       equ 0A5h
LOWEST_LOAD     equ 4800h       ; loads never reach the system's RAM

; Working storage, 4500h-47BFh (reserved for the DOS in the system's area).
DOS_BUF         equ 4500h       ; 512: volume sectors, then the catalogue
DOS_STATE       equ 4700h       ; 1: DOS_READY once disk A was found, else not ready
DOS_CCS         equ 4701h       ; 1: nonzero when the card takes sector numbers
DOS_ARG         equ 4702h       ; 4: command argument, most significant first
DOS_BASE        equ 4706h       ; 2: card sector of disk A's sector 0
DOS_NAME        equ 4708h       ; 8: the name asked for, padded with spaces
DOS_SP          equ 4710h       ; 2: stack at the entry, for the error exit
DOS_COUNT       equ 4712h       ; 2: bytes still to store or compare
DOS_MODE        equ 4714h       ; 1: 0 store what is read, 1 compare it
DOS_DIFF        equ 4715h       ; 1: nonzero when a compare found a difference
DOS_TRY         equ 4716h       ; 1: attempts left
DOS_TYPE        equ 4717h       ; 1: type of the file being saved
DOS_START       equ 4718h       ; 2: data address of the file being saved
DOS_LEN         equ 471Ah       ; 2: its length
DOS_NEED        equ 471Ch       ; 2: sectors it needs
DOS_BEST        equ 471Eh       ; 2: lowest free place found, FFFFh none
DOS_CAND        equ 4720h       ; 2: place being tried
DOS_SLOT        equ 4722h       ; 2: catalogue entry to fill
DOS_CAP         equ 4724h       ; 2: size of the disk, 0 = not known
DOS_SECT        equ 4726h       ; 2: sector being written
DOS_USED        equ 4728h       ; 2: sectors in use (DIR)
DOS_FILES       equ 472Ah       ; 1: files counted (DIR)
DOS_BUSY        equ 472Bh       ; 1: nonzero while a call runs (a break may cut it short)
DOS_ARGNAME     equ 4780h       ; 10: where a caller may build a name

        org 0E000h

; Fills up to addr; stops the build if the code before already passed it.
pad_to  macro addr
        if $ > addr
        .error Code overlaps a fixed address
        endif
        ds addr - $
        endm

dos_signature:
        defm "KVXDOS"
        defb 1, 0

        pad_to 0E008h
DOS_INIT:       jp e_init
DOS_DIR:        jp e_dir
DOS_FIND:       jp e_find
DOS_LOAD:       jp e_load
DOS_SAVE:       jp e_save
DOS_KILL:       jp e_kill
DOS_ERRMSG:     jp e_errmsg
DOS_READ:       jp e_read
DOS_WRITE:      jp e_write

; Runs a body with IX and IY kept and the stack remembered for fail.
dos_entry macro body
        push ix
        push iy
        ld (DOS_SP), sp
        call dos_begin
        call body
        jp dos_done
        endm

e_init: dos_entry do_init
e_dir: dos_entry do_dir
e_find: dos_entry do_find
e_load: dos_entry do_load
e_save: dos_entry do_save
e_kill: dos_entry do_kill
e_read: dos_entry do_read
e_write: dos_entry do_write

; A call cut short (by a break: the card may still be sending) makes this
; one start the card again. Keeps A.
dos_begin:
        push af
        ld a, (DOS_BUSY)
        or a
        jr z, db_idle
        xor a
        ld (DOS_STATE), a
db_idle:
        inc a
        ld (DOS_BUSY), a
        pop af
        ret

dos_done:
        xor a
        ld (DOS_BUSY), a
        pop iy
        pop ix
        ret

; The error exit of every entry: A = code. A card or volume failure makes
; the next call start the card again.
fail:
        ld sp, (DOS_SP)
        pop iy
        pop ix
        push af
        xor a
        ld (DOS_BUSY), a
        pop af
        cp ERR_NOTFOUND
        jr nc, fail_kept
        push af
        xor a
        ld (DOS_STATE), a
        pop af
fail_kept:
        scf
        ret

fail_disk:
        ld a, ERR_DISK
        jr fail
fail_full:
        ld a, ERR_FULL
        jr fail

e_errmsg:
        ld hl, err_texts
        or a
        jr z, errmsg_found
        cp ERR_MEMORY + 1
        jr c, errmsg_skip
        ld a, ERR_MEMORY + 1    ; unknown codes
errmsg_skip:
        ld b, a
errmsg_next:
        ld a, (hl)
        inc hl
        or a
        jr nz, errmsg_next
        djnz errmsg_next
errmsg_found:
        or a
        ret

err_texts:
        defm "Ok", 0
        defm "No card", 0
        defm "Disk error", 0
        defm "File not found", 0
        defm "Disk full", 0
        defm "Bad file name", 0
        defm "Out of memory", 0
        defm "DOS error", 0

; ---------------------------------------------------------------------------
; SPI bytes

; A = byte sent -> A = byte received. Keeps BC, DE, HL.
spi_xfer:
        push bc
        ld c, a
        ld b, 8
spi_bit:
        ld a, c
        and 80h
        out (SD_PORT), a        ; data, clock low
        or SD_CLOCK
        out (SD_PORT), a        ; rising edge
        in a, (SD_PORT)
        rra                     ; the card's bit into carry
        rl c                    ; in at the bottom, the bit sent out at the top
        djnz spi_bit
        ld a, c
        pop bc
        ret

; A = byte received, sending all ones; the loop unrolled, as reads carry
; most of the traffic. Keeps BC, DE, HL.
recv_bit macro
        ld a, 80h
        out (SD_PORT), a
        ld a, 80h + SD_CLOCK
        out (SD_PORT), a        ; rising edge
        in a, (SD_PORT)
        rra
        rl c
        endm

spi_recv:
        push bc
        recv_bit
        recv_bit
        recv_bit
        recv_bit
        recv_bit
        recv_bit
        recv_bit
        recv_bit
        ld a, c
        pop bc
        ret

; B bytes of all ones.
spi_idle:
        call spi_recv
        djnz spi_idle
        ret

; ---------------------------------------------------------------------------
; Card commands

; Sends command A (40h + number) with DOS_ARG, after one idle byte; waits for
; the R1 answer. -> A = R1, carry when none came. Keeps BC, DE, HL.
sd_command:
        push bc
        push hl
        ld c, a
        call spi_recv
        ld a, c
        call spi_xfer
        ld hl, DOS_ARG
        ld b, 4
sdc_arg:
        ld a, (hl)
        call spi_xfer
        inc hl
        djnz sdc_arg
        ld a, c
        ld b, 95h               ; the checksums of CMD0 and CMD8 matter to real cards
        cp 40h
        jr z, sdc_crc
        ld b, 87h
        cp 48h
        jr z, sdc_crc
        ld b, 01h
sdc_crc:
        ld a, b
        call spi_xfer
        ld b, 16
sdc_wait:
        call spi_recv
        or a
        jp p, sdc_done          ; bit 7 clear: the answer
        djnz sdc_wait
        scf
sdc_done:
        pop hl
        pop bc
        ret

; Command A with a zero argument.
sd_command0:
        push hl
        ld hl, 0
        ld (DOS_ARG), hl
        ld (DOS_ARG + 2), hl
        pop hl
        jr sd_command

; DOS_ARG for card sector HL: a byte address unless the card counts sectors.
set_sector_arg:
        push af
        ld a, (DOS_CCS)
        or a
        jr z, ssa_bytes
        xor a
        ld (DOS_ARG), a
        ld (DOS_ARG + 1), a
        ld a, h
        ld (DOS_ARG + 2), a
        ld a, l
        ld (DOS_ARG + 3), a
        pop af
        ret
ssa_bytes:                      ; HL * 512
        ld a, h
        rlca
        and 1
        ld (DOS_ARG), a
        ld a, l
        rlca
        and 1
        push bc
        ld c, a
        ld a, h
        add a, a
        or c
        ld (DOS_ARG + 1), a
        ld a, l
        add a, a
        ld (DOS_ARG + 2), a
        xor a
        ld (DOS_ARG + 3), a
        pop bc
        pop af
        ret

; Resets the card into SPI mode and waits until it is ready; fails with
; ERR_NOCARD. Whatever the card was doing is ended first: a single-block
; read by the flush, a multiple-block read by a stop command sent at each
; of the eight bit positions (a card that streams frames its bytes on its
; own; an idle card frames each command from its first bit, so the other
; seven stops are ordinary commands).
card_init:
        xor a
        ld (DOS_STATE), a
        ld (DOS_CCS), a
        ld bc, 600
ci_flush:
        call spi_recv
        dec bc
        ld a, b
        or c
        jr nz, ci_flush
        ld b, 8
ci_stop:
        ld a, 80h               ; one lone clock edge
        out (SD_PORT), a
        ld a, 80h + SD_CLOCK
        out (SD_PORT), a
        ld a, 40h + 12          ; STOP_TRANSMISSION
        call sd_command0
        djnz ci_stop
        ld a, 8
        ld (DOS_TRY), a
ci_attempt:
        ld b, 10                ; at least 74 clocks with data high
        call spi_idle
        ld a, 40h + 0           ; GO_IDLE_STATE
        call sd_command0
        jr c, ci_retry
        cp 01h
        jr z, ci_idle
ci_retry:
        ld a, 80h               ; the next attempt one bit later
        out (SD_PORT), a
        ld a, 80h + SD_CLOCK
        out (SD_PORT), a
        ld hl, DOS_TRY
        dec (hl)
        jr nz, ci_attempt
        ld a, ERR_NOCARD
        jp fail
ci_idle:
        ld hl, 0                ; SEND_IF_COND: 2.7-3.6 V, check pattern AAh
        ld (DOS_ARG), hl
        ld hl, 0AA01h
        ld (DOS_ARG + 2), hl
        ld a, 40h + 8
        call sd_command
        jr c, ci_retry
        bit 2, a                ; illegal command: an old card, no more bytes
        jr nz, ci_ready_loop
        ld b, 4
        call spi_idle
ci_ready_loop:
        ld bc, 400              ; about a second of a real card's start-up
ci_acmd41:
        ld a, 40h + 55          ; APP_CMD
        call sd_command0
        jr c, ci_retry
        ld hl, 0040h            ; SD_SEND_OP_COND, high capacity accepted
        ld (DOS_ARG), hl
        ld hl, 0
        ld (DOS_ARG + 2), hl
        ld a, 40h + 41
        call sd_command
        jr c, ci_retry
        or a
        jr z, ci_ocr
        dec bc
        ld a, b
        or c
        jr nz, ci_acmd41
        jr ci_retry
ci_ocr:
        ld a, 40h + 58          ; READ_OCR
        call sd_command0
        jr c, ci_retry
        or a
        jr nz, ci_retry
        call spi_recv           ; OCR, most significant byte first
        push af
        ld b, 3
        call spi_idle
        pop af
        and 0C0h                ; powered up and high capacity: sector numbers
        cp 0C0h
        ld a, 0
        jr nz, ci_ccs
        inc a
ci_ccs:
        ld (DOS_CCS), a
        ret

; Waits while the card signals busy (zero bytes); bounded.
sd_wait_ready:
        push bc
        ld b, 0
swr_loop:
        call spi_recv
        or a
        jr nz, swr_done
        djnz swr_loop
swr_done:
        pop bc
        ret

; Waits for the data start token FEh; fails with ERR_DISK on an error token
; or when none comes.
sd_token:
        push bc
        ld bc, 4096
sdt_loop:
        call spi_recv
        cp 0FEh
        jr z, sdt_done
        inc a
        jp nz, fail_disk        ; neither idle nor the token: an error token
        dec bc
        ld a, b
        or c
        jr nz, sdt_loop
        jp fail_disk
sdt_done:
        pop bc
        ret

; Reads a 512-byte data block and its checksum after the token. While
; DOS_COUNT is not zero, bytes go to (DE) (DOS_MODE 0) or are compared with
; it (DOS_MODE 1); the other bytes are compared with zero in mode 1.
; DE advances by the bytes taken. Keeps HL.
sd_block:
        push hl
        ld hl, 512
sdb_loop:
        call spi_recv
        push hl
        ld hl, (DOS_COUNT)
        ld c, a
        ld a, h
        or l
        jr z, sdb_rest
        dec hl
        ld (DOS_COUNT), hl
        ld a, (DOS_MODE)
        or a
        ld a, c
        jr nz, sdb_compare
        ld (de), a
        inc de
        jr sdb_next
sdb_compare:
        ld a, (de)
        inc de
        jr sdb_check
sdb_rest:
        xor a
sdb_check:
        cp c
        jr z, sdb_next
        ld a, (DOS_MODE)
        or a
        jr z, sdb_next
        ld (DOS_DIFF), a
sdb_next:
        pop hl
        dec hl
        ld a, h
        or l
        jr nz, sdb_loop
        call spi_recv           ; checksum, not checked
        call spi_recv
        pop hl
        ret

; Reads card sector HL into DOS_BUF.
read_to_buffer:
        xor a
        ld (DOS_MODE), a
        ld de, DOS_BUF
        ld bc, 512
; Reads card sector HL: BC bytes to (DE) (mode 0) or compared (mode 1).
read_sector:
        ld (DOS_COUNT), bc
        call set_sector_arg
        ld a, 40h + 17          ; READ_SINGLE_BLOCK
        call sd_command
        jp c, fail_disk
        or a
        jp nz, fail_disk
        call sd_token
        jp sd_block

; Writes card sector HL from (DE): BC bytes, the rest of the sector zero.
; DE advances by BC. Keeps HL.
write_sector:
        call set_sector_arg
        ld a, 40h + 24          ; WRITE_BLOCK
        call sd_command
        jp c, fail_disk
        or a
        jp nz, fail_disk
        call spi_recv           ; gap before the data
        ld a, 0FEh
        call spi_xfer
        push hl
        ld hl, 512
ws_loop:
        ld a, b
        or c
        jr z, ws_zero
        ld a, (de)
        inc de
        dec bc
        jr ws_send
ws_zero:
        xor a
ws_send:
        call spi_xfer
        dec hl
        ld a, h
        or l
        jr nz, ws_loop
        pop hl
        call spi_recv           ; checksum
        call spi_recv
        ld b, 16                ; data response: xxx00101 when accepted
ws_resp:
        call spi_recv
        cp 0FFh
        jr nz, ws_got
        djnz ws_resp
        jp fail_disk
ws_got:
        and 1Fh
        cp 05h
        jp nz, fail_disk
        ld bc, 4096             ; busy while the card sends zeros
ws_busy:
        call spi_recv
        or a
        ret nz
        dec bc
        ld a, b
        or c
        jr nz, ws_busy
        jp fail_disk

; Writes card sector HL from (DE), BC bytes (rest zero), then reads it back;
; a sector that does not hold what was written fails as a full disk.
write_checked:
        push de
        push bc
        call write_sector
        pop bc
        pop de
        ld a, 1
        ld (DOS_MODE), a
        xor a
        ld (DOS_DIFF), a
        push de
        push bc
        call read_sector
        pop bc
        pop de
        xor a
        ld (DOS_MODE), a
        ld a, (DOS_DIFF)
        or a
        jp nz, fail_full
        ex de, hl               ; DE past the bytes written
        add hl, bc
        ex de, hl
        ret

; ---------------------------------------------------------------------------
; The volume

; Starts the card and finds disk A, unless that was done already.
mount:
        ld a, (DOS_STATE)
        cp DOS_READY
        ret z
do_init:
        call card_init
        ld hl, 0                ; boot sector
        call read_to_buffer
        ld hl, (DOS_BUF + 510)
        ld de, 0AA55h
        or a
        sbc hl, de
        jp nz, fail_disk
        ld a, (DOS_BUF + 16)    ; directory = reserved + tables * their size
        ld b, a
        ld de, (DOS_BUF + 22)
        ld hl, (DOS_BUF + 14)
        inc b
        jr mt_fat_test
mt_fat:
        add hl, de
mt_fat_test:
        djnz mt_fat
        push hl                 ; directory sector
        ld de, (DOS_BUF + 17)   ; root entries, 16 per sector
        ld a, e
        ld b, 4
mt_div16:
        srl d
        rra
        djnz mt_div16
        ld e, a
        ld a, (DOS_BUF + 17)
        and 0Fh
        jr z, mt_exact
        inc de
mt_exact:
        add hl, de              ; first data sector
        ld a, (DOS_BUF + 13)    ; sectors per cluster
        or a
        jp z, fail_disk
        pop de                  ; directory sector
        push hl
        push af
        ex de, hl
        call read_to_buffer     ; DISK    SEL in its first sector
        ld hl, DOS_BUF
        ld b, 16
mt_entry:
        push bc
        push hl
        ld de, sel_name
        ld b, 11
mt_cmp:
        ld a, (de)
        cp (hl)
        jr nz, mt_cmp_done
        inc de
        inc hl
        djnz mt_cmp
mt_cmp_done:
        pop hl
        pop bc
        jr z, mt_found
        ld de, 32
        add hl, de
        djnz mt_entry
        jp fail_disk
mt_found:
        ld de, 26
        add hl, de
        ld e, (hl)
        inc hl
        ld d, (hl)              ; first cluster of DISK.SEL
        dec de
        dec de                  ; clusters count from 2
        pop af
        ld b, a
        pop hl                  ; first data sector
mt_cluster:                     ; HL = data + (cluster - 2) * size
        add hl, de
        djnz mt_cluster
        call read_to_buffer
        ; the second line of DISK.SEL: disk A's sector in hexadecimal
        ld hl, DOS_BUF
        ld bc, 512
        ld a, 0Ah
        cpir
        jp nz, fail_disk
        ld de, 0
        ld b, 0                 ; digits seen
mt_digit:
        ld a, (hl)
        inc hl
        cp '0'
        jr c, mt_number
        cp '9' + 1
        jr nc, mt_letter
        sub '0'
        jr mt_add
mt_letter:
        and 0DFh                ; either case
        cp 'A'
        jr c, mt_number
        cp 'F' + 1
        jr nc, mt_number
        sub 'A' - 10
mt_add:
        ex de, hl
        ld c, a
        ld a, h
        and 0F0h
        jp nz, fail_disk        ; past the 64K sectors we can count
        add hl, hl
        add hl, hl
        add hl, hl
        add hl, hl
        ld a, l
        or c
        ld l, a
        ex de, hl
        inc b
        jr mt_digit
mt_number:
        ld a, b
        or a
        jp z, fail_disk
        ld a, d
        or e
        jp z, fail_disk         ; an empty slot: no disk A
        ld (DOS_BASE), de
        ld a, DOS_READY
        ld (DOS_STATE), a
        ret

sel_name:
        defm "DISK    SEL"

; ---------------------------------------------------------------------------
; The catalogue

cat_magic:
        defm "KVXDISK"
        defb 1

; Reads disk A's catalogue into DOS_BUF; without the signature the disk is
; empty and DOS_BUF becomes a fresh catalogue of unknown size. Sets DOS_CAP.
cat_read:
        call mount
        ld hl, (DOS_BASE)
        call read_to_buffer
        ld hl, DOS_BUF
        ld de, cat_magic
        ld b, 8
cr_cmp:
        ld a, (de)
        cp (hl)
        jr nz, cr_fresh
        inc de
        inc hl
        djnz cr_cmp
        ld hl, (DOS_BUF + 8)
        ld (DOS_CAP), hl
        ret
cr_fresh:
        ld hl, DOS_BUF
        ld de, DOS_BUF + 1
        ld bc, 511
        ld (hl), 0
        ldir
        ld hl, cat_magic
        ld de, DOS_BUF
        ld bc, 8
        ldir
        ld hl, 0
        ld (DOS_CAP), hl
        ret

; Writes DOS_BUF back as the catalogue, checked.
cat_write:
        ld hl, (DOS_BASE)
        ld de, DOS_BUF
        ld bc, 512
        jp write_checked

; Copies the name at IX into DOS_NAME, padded with spaces; fails with
; ERR_NAME unless it has 1 to 8 printable characters.
take_name:
        ld hl, DOS_NAME
        ld b, 8
tn_fill:
        ld (hl), ' '
        inc hl
        djnz tn_fill
        ld hl, DOS_NAME
        ld b, 0
tn_char:
        ld a, (ix+0)
        or a
        jr z, tn_end
        cp '!'
        jr c, tn_bad
        cp 7Fh
        jr nc, tn_bad
        cp 'a'
        jr c, tn_store
        cp 'z' + 1
        jr nc, tn_store
        sub 20h
tn_store:
        inc b
        ld c, a
        ld a, b
        cp 9
        jr nc, tn_bad
        ld (hl), c
        inc hl
        inc ix
        jr tn_char
tn_end:
        ld a, b
        or a
        ret nz
tn_bad:
        ld a, ERR_NAME
        jp fail

; IX = entry n (1-31) of the catalogue for B = n.
entry_address:
        ld ix, DOS_BUF
        ld de, 16
ea_loop:
        add ix, de
        djnz ea_loop
        ret

; Z when the entry at IX is free.
entry_free:
        ld a, (ix+0)
        or a
        ret z
        inc a
        ret

; Looks for DOS_NAME in the catalogue -> IX = its entry, carry when absent.
cat_find:
        ld ix, DOS_BUF + 16
        ld b, CAT_ENTRIES
cf_loop:
        call entry_free
        jr z, cf_next
        push ix
        pop hl
        ld de, DOS_NAME
        push bc
        ld b, 8
cf_cmp:
        ld a, (de)
        cp (hl)
        jr nz, cf_cmp_done
        inc de
        inc hl
        djnz cf_cmp
cf_cmp_done:
        pop bc
        ret z
cf_next:
        ld de, 16
        add ix, de
        djnz cf_loop
        scf
        ret

; Sectors taken by a length of DE bytes -> HL.
sectors_for:
        ld hl, 511
        add hl, de
        ld a, h
        rra                     ; bits 16-9 of length + 511
        ld l, a
        ld h, 0
        ret

; The entry at IX: HL = first sector after its data.
entry_end:
        ld e, (ix+12)
        ld d, (ix+13)
        call sectors_for
        ld e, (ix+10)
        ld d, (ix+11)
        add hl, de
        ret

; ---------------------------------------------------------------------------
; DIR. After each DIR_PAGE files it waits for a key: any key goes on,
; CTRL+C ends the listing.
DIR_PAGE        equ 22
KEY_BREAK_CODE  equ 03h         ; SYS_GETKEY's code of CTRL+C

do_dir:
        call cat_read
        xor a
        ld (DOS_FILES), a
        ld hl, 1                ; the catalogue sector
        ld (DOS_USED), hl
        ld ix, DOS_BUF + 16
        ld b, CAT_ENTRIES
dir_loop:
        push bc
        call entry_free
        jr z, dir_next
        ld a, (DOS_FILES)       ; a screenful shown: wait for a key
        or a
        jr z, dir_show
dir_page:
        sub DIR_PAGE
        jr z, dir_wait
        jr nc, dir_page
        jr dir_show
dir_wait:
        call SYS_GETKEY
        cp KEY_BREAK_CODE
        jr nz, dir_show
        pop bc                  ; CTRL+C: the listing stops there
        xor a
        ret
dir_show:
        ld hl, DOS_FILES
        inc (hl)
        push ix
        pop hl
        ld b, 8
dir_name:
        ld a, (hl)
        call SYS_PUTCHAR
        inc hl
        djnz dir_name
        ld hl, text_bas
        ld a, (ix+8)
        dec a
        jr z, dir_type
        ld hl, text_bin
dir_type:
        call puts
        ld l, (ix+12)
        ld h, (ix+13)
        ld b, 6
        call put_decimal
        call put_newline
        ld e, (ix+12)
        ld d, (ix+13)
        call sectors_for
        ld de, (DOS_USED)
        add hl, de
        ld (DOS_USED), hl
dir_next:
        ld de, 16
        add ix, de
        pop bc
        djnz dir_loop
        ld a, (DOS_FILES)
        ld l, a
        ld h, 0
        ld b, 1
        call put_decimal
        ld hl, text_files
        ld a, (DOS_FILES)
        dec a
        jr nz, dir_plural
        ld hl, text_file
dir_plural:
        call puts
        ld hl, (DOS_CAP)
        ld a, h
        or l
        jr z, dir_end
        ld de, (DOS_USED)
        or a
        sbc hl, de
        jr nc, dir_free
        ld hl, 0
dir_free:
        push hl
        ld hl, text_comma
        call puts
        pop hl
        ld b, 1
        call put_decimal
        ld hl, text_free
        call puts
dir_end:
        jp put_newline

text_bas:       defm "  BAS", 0
text_bin:       defm "  BIN", 0
text_file:      defm " file", 0
text_files:     defm " files", 0
text_free:      defm " sectors free", 0
text_comma:     defm ", ", 0

puts:
        ld a, (hl)
        or a
        ret z
        call SYS_PUTCHAR
        inc hl
        jr puts

put_newline:
        ld a, 0Dh
        call SYS_PUTCHAR
        ld a, 0Ah
        jp SYS_PUTCHAR

; HL in decimal, right-aligned in at least B characters.
put_decimal:
        push bc
        ld de, DOS_DIGITS
        ld bc, -10000
        call pd_digit
        ld bc, -1000
        call pd_digit
        ld bc, -100
        call pd_digit
        ld bc, -10
        call pd_digit
        ld a, l
        add a, '0'
        ld (de), a
        ld hl, DOS_DIGITS       ; leading zeros are not shown
        ld c, 5
pd_skip:
        ld a, (hl)
        cp '0'
        jr nz, pd_count
        inc hl
        dec c
        ld a, c
        cp 1
        jr nz, pd_skip
pd_count:
        pop de                  ; D = width
        ld a, d
        sub c
        jr c, pd_digits
        jr z, pd_digits
        ld b, a
pd_pad:
        ld a, ' '
        call SYS_PUTCHAR
        djnz pd_pad
pd_digits:
        ld b, c
pd_emit:
        ld a, (hl)
        call SYS_PUTCHAR
        inc hl
        djnz pd_emit
        ret

DOS_DIGITS      equ 4730h       ; 5: the digits of put_decimal

; The digit of HL for the power -BC, stored at (DE).
pd_digit:
        ld a, '0' - 1
pdd_loop:
        inc a
        add hl, bc
        jr c, pdd_loop
        sbc hl, bc              ; carry is clear here: undo the last step
        ld (de), a
        inc de
        ret

; ---------------------------------------------------------------------------
; FIND, LOAD, KILL

do_find:
        call take_name
        call cat_read
        call cat_find
        ld a, ERR_NOTFOUND
        jp c, fail
        ld l, (ix+14)
        ld h, (ix+15)
        ld e, (ix+12)
        ld d, (ix+13)
        ld b, (ix+8)
        ret

do_load:
        push hl
        call do_find
        pop hl
        ld a, h                 ; FFFFh: the file's own load address
        and l
        inc a
        jr nz, ld_dest
        ld l, (ix+14)
        ld h, (ix+15)
ld_dest:
        ld a, h
        cp LOWEST_LOAD / 256
        ld a, ERR_MEMORY
        jp c, fail
        ld e, (ix+12)
        ld d, (ix+13)
        push hl
        add hl, de
        jr nc, ld_fits
        ld a, h                 ; ending exactly at FFFFh is fine
        or l
        ld a, ERR_MEMORY
        jp nz, fail
ld_fits:
        pop hl
        push hl                 ; destination
        push de                 ; length
        ld a, d
        or e
        jr z, ld_done
        ld (DOS_COUNT), de
        xor a
        ld (DOS_MODE), a
        ex de, hl               ; DE = destination
        ld l, (ix+10)
        ld h, (ix+11)
        ld bc, (DOS_BASE)
        add hl, bc
        jp c, fail_disk
        call set_sector_arg
        ld a, 40h + 18          ; READ_MULTIPLE_BLOCK
        call sd_command
        jp c, fail_disk
        or a
        jp nz, fail_disk
ld_block:
        call sd_token
        call sd_block
        ld hl, (DOS_COUNT)
        ld a, h
        or l
        jr nz, ld_block
        ld a, 40h + 12          ; STOP_TRANSMISSION
        call sd_command0
        jp c, fail_disk
        call sd_wait_ready
ld_done:
        pop de
        pop hl
        ld b, (ix+8)
        ret

do_kill:
        call take_name
        call cat_read
        call cat_find
        ld a, ERR_NOTFOUND
        jp c, fail
        push ix
        pop hl
        ld b, 16
kl_clear:
        ld (hl), 0
        inc hl
        djnz kl_clear
        jp cat_write

; ---------------------------------------------------------------------------
; SAVE: the data first, then the catalogue, so a failed save leaves the
; disk as it was. A file of the same name is replaced; its sectors stay in
; use until the new data are written.

do_save:
        ld (DOS_START), hl
        ld (DOS_LEN), de
        ld (DOS_TYPE), a
        call take_name
        call cat_read
        call cat_find
        jr nc, sv_slot          ; the old entry takes the new file
        ld ix, DOS_BUF + 16
        ld b, CAT_ENTRIES
sv_free:
        call entry_free
        jr z, sv_slot
        ld de, 16
        add ix, de
        djnz sv_free
        jp fail_full
sv_slot:
        ld (DOS_SLOT), ix
        ld de, (DOS_LEN)
        call sectors_for
        ld (DOS_NEED), hl
        ; the lowest place after sector 0 or after a file where no file lies
        ld hl, 0FFFFh
        ld (DOS_BEST), hl
        ld hl, 1
        call sv_try
        ld ix, DOS_BUF + 16
        ld b, CAT_ENTRIES
sv_cand:
        push bc
        call entry_free
        jr z, sv_cand_next
        call entry_end
        call sv_try
sv_cand_next:
        ld de, 16
        add ix, de
        pop bc
        djnz sv_cand
        ld hl, (DOS_BEST)
        ld a, h
        and l
        inc a
        jp z, fail_full
        ; the data, sector by sector, each one checked
        ld (DOS_SECT), hl
        ld de, (DOS_START)
        ld bc, (DOS_LEN)
sv_data:
        ld a, b
        or c
        jr z, sv_entry
        push bc
        ld hl, 512
        or a
        sbc hl, bc
        jr nc, sv_last
        ld bc, 512
sv_last:
        ld hl, (DOS_SECT)
        push hl
        push bc
        ld hl, (DOS_BASE)
        ld bc, (DOS_SECT)
        add hl, bc
        jp c, fail_full         ; never round onto the card's first sectors
        pop bc
        call write_checked      ; DE advances by BC
        pop hl
        inc hl
        ld (DOS_SECT), hl
        pop hl                  ; bytes left
        or a
        sbc hl, bc
        ld b, h
        ld c, l
        jr sv_data
sv_entry:
        ld ix, (DOS_SLOT)
        push ix
        pop de
        ld hl, DOS_NAME
        ld bc, 8
        ldir
        ld a, (DOS_TYPE)
        ld (ix+8), a
        ld (ix+9), 0
        ld hl, (DOS_BEST)
        ld (ix+10), l
        ld (ix+11), h
        ld hl, (DOS_LEN)
        ld (ix+12), l
        ld (ix+13), h
        ld hl, (DOS_START)
        ld (ix+14), l
        ld (ix+15), h
        jp cat_write

; Takes HL as DOS_BEST when it is lower and DOS_NEED sectors from it are
; free (and inside the disk when its size is known). Keeps IX.
sv_try:
        ld a, h
        or l
        ret z                   ; never over the catalogue
        ld (DOS_CAND), hl
        ld de, (DOS_BEST)
        or a
        sbc hl, de
        ret nc                  ; not lower than the best so far
        ld hl, (DOS_CAND)
        ld de, (DOS_NEED)
        add hl, de              ; end of the candidate
        ret c
        ex de, hl               ; DE = end
        ld hl, (DOS_CAP)
        ld a, h
        or l
        jr z, st_any_size
        or a
        sbc hl, de
        ret c                   ; past the end of the disk
st_any_size:
        push ix
        ld ix, DOS_BUF + 16
        ld b, CAT_ENTRIES
st_loop:
        call entry_free
        jr z, st_next
        ; overlap when cand < end(j) and start(j) < cand end
        push de
        call entry_end
        ld de, (DOS_CAND)
        or a
        sbc hl, de              ; end(j) - cand
        pop de
        jr z, st_next
        jr c, st_next
        ld l, (ix+10)
        ld h, (ix+11)
        or a
        sbc hl, de              ; start(j) - cand end
        jr c, st_clash
st_next:
        push de
        ld de, 16
        add ix, de
        pop de
        djnz st_loop
        pop ix
        ld hl, (DOS_CAND)
        ld (DOS_BEST), hl
        ret
st_clash:
        pop ix
        ret

; ---------------------------------------------------------------------------
; Raw sectors of disk A

do_read:
        push hl
        push de
        call mount
        pop de
        pop hl
        ex de, hl
        ld bc, (DOS_BASE)
        add hl, bc
        jp c, fail_full         ; past the sectors the card can have
        ld bc, 512
        xor a
        ld (DOS_MODE), a
        jp read_sector

do_write:
        push hl
        push de
        call mount
        pop de
        pop hl
        ex de, hl
        ld bc, (DOS_BASE)
        add hl, bc
        jp c, fail_full
        ld bc, 512
        jp write_checked

        pad_to 0EFF8h
; The last bytes: the size check of the image and a mark for humans.
        defm "KVXDOS1", 0
        if $ != 0F000h
        .error The DOS must end at F000h
        endif
