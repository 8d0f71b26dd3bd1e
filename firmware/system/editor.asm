; SYS_GETLINE: the screen editor. The cursor moves freely over the screen;
; RET enters the logical line under the cursor (the rows joined by
; wrapping), from the position where the call started if that position is on
; this line, so a prompt printed before is not part of the answer.
; In: HL = buffer of 256 bytes. Out: HL = buffer, B = length, text ends with 0,
; carry set on CTRL+C. Keeps C, DE, IX, IY.
; With SYS_EDTYPED nonzero (the caller sets it, the call clears it) the
; answer is only what was typed from the start, not older text further on
; the row: SYS_EDEND counts the cells typed, the furthest reached.

ed_getline:
        push bc
        push de
        push hl
        ld a, (SYS_COLS)
        ld b, a
        ld a, (SYS_CURCOL)
        cp b
        call nc, scr_wrap
        ld a, (SYS_CURCOL)
        ld (SYS_EDCOL), a
        ld a, (SYS_CURROW)
        ld (SYS_EDROW), a
        ld hl, 0
        ld (SYS_EDEND), hl
el_key:
        call kbd_getkey
        cp KEY_RET
        jp z, el_enter
        cp KEY_BREAK
        jp z, el_break
        cp 20h
        jr nc, el_print
        cp 11h
        jr c, el_edit
        cp 1Eh
        jr nc, el_key
el_print:
        push af
        call ed_room
        pop af
        call scr_putchar
        call ed_dist
        jr c, el_key
        ex de, hl
        ld hl, (SYS_EDEND)
        sbc hl, de
        jr nc, el_key
        ld (SYS_EDEND), de
        jr el_key

; Typing on at the end of a row: when the row below holds another line, it
; moves down, so the line grows into an empty row instead of over that line.
ed_room:
        ld a, (SYS_COLS)
        ld b, a
        ld a, (SYS_CURCOL)
        cp b
        ret c
        ld a, (SYS_CURROW)
        cp ROWS - 1
        ret nc
        inc a
        ld d, a
        call link_of_row
        ret nz                      ; the row below continues this line
        jp scr_open_row
el_edit:
        ld hl, el_key
        push hl                     ; every editing routine returns to el_key
        call ed_clamp               ; B = columns, D = row, E = column
        cp KEY_LEFT
        jr z, ed_left
        cp KEY_RIGHT
        jr z, ed_right
        cp KEY_UP
        jr z, ed_up
        cp KEY_DOWN
        jr z, ed_down
        cp KEY_HOME
        jr z, ed_home
        cp KEY_END
        jr z, ed_end
        cp KEY_DEL
        jp z, ed_delete
        cp KEY_INS
        jp z, ed_insert
        cp KEY_EFF
        jr z, ed_rubout
        cp KEY_CLS
        jp z, scr_cls
        ret

; B = columns, D = row, E = column kept inside the row (also stored).
ed_clamp:
        push af
        ld a, (SYS_COLS)
        ld b, a
        ld a, (SYS_CURROW)
        ld d, a
        ld a, (SYS_CURCOL)
        cp b
        jr c, ec_ok
        ld a, b
        dec a
ec_ok:
        ld e, a
        ld (SYS_CURCOL), a
        pop af
        ret

; Cursor to row D, column E.
ed_store:
        ld a, d
        ld (SYS_CURROW), a
        ld a, e
        ld (SYS_CURCOL), a
        ret

ed_left:
        call pos_prev
        ret c
        jr ed_store
ed_right:
        call pos_next
        ret c
        jr ed_store
ed_up:
        ld a, d
        or a
        ret z
        dec d
        jr ed_store
ed_down:
        ld a, d
        cp ROWS - 1
        ret nc
        inc d
        jr ed_store
ed_home:
        ld e, 0
        jr ed_store
ed_end:
        ld e, b
        dec e
        jr ed_store

; EFF: the character left of the cursor goes, unless the cursor is where
; the input started.
ed_rubout:
        ld a, (SYS_EDROW)
        cp d
        jr nz, er_go
        ld a, (SYS_EDCOL)
        cp e
        ret z
er_go:
        call pos_prev
        ret c
        call ed_store
; Deletes the character at D, E: the rest of the logical line moves left.
ed_delete:
        ld a, -1
        call ed_typed
        call line_last              ; H = last row
dl_move:
        push de
        call pos_next
        jr c, dl_end
        ld a, d
        cp h
        jr z, dl_same
        jr nc, dl_end               ; past the last row of the line
dl_same:
        call scr_read_cell
        pop de
        call scr_write_cell
        call pos_next
        jr dl_move
dl_end:
        pop de
        ld a, ' '
        jp scr_write_cell

; INS: a space opens at the cursor; the rest of the line moves right.
ed_insert:
        ld a, 1
        call ed_typed
        call line_last              ; H = last row
        ; A line that is full to its end grows by one row first.
        push de
        ld d, h
        ld a, (SYS_COLS)
        dec a
        ld e, a
        call scr_read_cell
        pop de
        cp ' '
        jr z, in_room
        ld a, h
        cp ROWS - 1
        jr nc, in_bottom
        push de
        ld d, h
        inc d
        call scr_open_row
        call link_row
        pop de
        inc h
        jr in_room
in_bottom:
        push hl
        call line_first
        ld a, h
        pop hl
        or a
        jr z, in_room               ; the line fills the screen: the last character goes
        call scr_scroll             ; the line moves up, row 24 is new
        dec d
        ld a, d
        ld (SYS_CURROW), a
        push de
        ld d, ROWS - 1
        call link_row
        pop de
in_room:
        push de
        ld d, h
        ld a, (SYS_COLS)
        dec a
        ld e, a                     ; D, E = last cell of the line
        pop hl                      ; H, L = cursor
in_move:
        ld a, d
        cp h
        jr nz, in_step
        ld a, e
        cp l
        jr z, in_done
in_step:
        push de
        call pos_prev
        call scr_read_cell
        pop de
        call scr_write_cell
        call pos_prev
        jr in_move
in_done:
        ld a, ' '
        jp scr_write_cell

; Position before D, E; carry at the top left corner. Uses A only.
pos_prev:
        ld a, e
        or a
        jr z, pp_up
        dec e
        or a
        ret
pp_up:
        ld a, d
        or a
        scf
        ret z
        dec d
        ld a, (SYS_COLS)
        dec a
        ld e, a
        or a
        ret

; Position after D, E; carry at the bottom right corner.
pos_next:
        ld a, (SYS_COLS)
        dec a
        cp e
        jr z, pn_down
        inc e
        or a
        ret
pn_down:
        ld a, d
        cp ROWS - 1
        ccf
        ret c
        inc d
        ld e, 0
        ret

; H = first row of the logical line through row D, L unchanged.
line_first:
        push de
lf_up:
        ld a, d
        or a
        jr z, lf_found
        call link_of_row
        jr z, lf_found
        dec d
        jr lf_up
lf_found:
        ld h, d
        pop de
        ret

; H = last row of the logical line through row D.
line_last:
        push de
ll_down:
        ld a, d
        cp ROWS - 1
        jr nc, ll_found
        inc d
        call link_of_row
        jr nz, ll_down              ; row D continues the line
        dec d
ll_found:
        ld h, d
        pop de
        ret

; Row D continues the logical line above. Keeps BC, DE, HL.
link_row:
        push hl
        ld hl, SYS_LINKS
        ld a, l
        add a, d
        ld l, a
        ld (hl), 1
        pop hl
        ret

; Z when row D starts a logical line. Keeps BC, DE, HL.
link_of_row:
        push hl
        ld hl, SYS_LINKS
        ld a, l
        add a, d
        ld l, a
        ld a, (hl)
        or a
        pop hl
        ret

; RET: copies the logical line into the buffer.
el_enter:
        ld a, 255
        ld (SYS_TMP + 2), a         ; at most a buffer
        call ed_clamp
        call line_first
        ld a, h
        ld (SYS_TMP), a             ; first row
        call line_last
        ld a, h
        ld (SYS_TMP + 1), a         ; last row
        ; Start where the input started when that is on this line.
        ld a, (SYS_EDROW)
        ld c, a
        ld a, (SYS_TMP)
        ld d, a
        ld e, 0
        ld a, c
        cp d
        jr c, en_start
        ld a, (SYS_TMP + 1)
        cp c
        jr c, en_start
        ld d, c
        ld a, (SYS_EDCOL)
        ld e, a
        ld a, (SYS_EDTYPED)
        or a
        jr z, en_start
        ld hl, (SYS_EDEND)
        ld a, h
        or a
        jr nz, en_start
        ld a, l
        ld (SYS_TMP + 2), a         ; only the cells typed
en_start:
        pop hl                      ; buffer
        push hl
        ld b, 0
en_copy:
        ld a, (SYS_TMP + 2)
        cp b
        jr z, en_trim
        call scr_read_cell
        ld (hl), a
        inc hl
        inc b
        ld a, (SYS_COLS)
        dec a
        cp e
        jr nz, en_next
        ld a, (SYS_TMP + 1)
        cp d
        jr z, en_trim               ; end of the last row
en_next:
        call pos_next
        jr en_copy
en_trim:
        ld a, b
        or a
        jr z, en_end
        dec hl
        ld a, (hl)
        cp ' '
        jr nz, en_kept
        dec b
        jr en_trim
en_kept:
        inc hl
en_end:
        ld (hl), 0
        call en_newline
        pop hl
        pop de
        ld a, b
        pop bc
        ld b, a
        or a
        ret

; CTRL+C: empty answer, carry set.
el_break:
        call ed_clamp
        pop hl
        push hl
        ld (hl), 0
        call en_newline
        pop hl
        pop de
        pop bc
        ld b, 0
        scf
        ret

; Cursor to a new row below the logical line under it. Keeps B, HL.
en_newline:
        xor a
        ld (SYS_EDTYPED), a
        push bc
        push hl
        call ed_clamp
        call line_last
        ld a, h
        ld (SYS_CURROW), a
        call scr_linefeed
        xor a
        ld (SYS_CURCOL), a
        pop hl
        pop bc
        ret

; HL = cells from the start of the input to the cursor, carry when the
; cursor is above or before it. Keeps BC, DE.
ed_dist:
        push de
        push bc
        ld a, (SYS_COLS)
        ld e, a
        ld d, 0
        ld hl, 0
        ld a, (SYS_EDROW)
        ld b, a
        ld a, (SYS_CURROW)
        sub b
        jr c, ed_dist_out
        jr z, ed_dist_col
        ld b, a
ed_dist_row:
        add hl, de
        djnz ed_dist_row
ed_dist_col:
        ld a, (SYS_CURCOL)
        ld e, a
        add hl, de
        ld a, (SYS_EDCOL)
        ld e, a
        sbc hl, de
ed_dist_out:
        pop bc
        pop de
        ret

; Text typed before the cursor grows or shrinks by one: A = +1 or -1.
; Keeps BC, DE, HL.
ed_typed:
        push hl
        push de
        ld e, a
        call ed_dist
        jr c, et_done
        ex de, hl                   ; DE = distance, L = step
        ld a, l
        ld hl, (SYS_EDEND)
        push hl
        sbc hl, de
        pop hl
        jr c, et_done
        jr z, et_done
        ld e, a
        rla
        sbc a, a
        ld d, a
        add hl, de
        ld (SYS_EDEND), hl
et_done:
        pop de
        pop hl
        ret
