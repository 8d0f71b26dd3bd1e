; BASIC region 1: entry points (first), command loop, tokeniser, line
; store, LIST, errors, output, keyword table, floating-point arithmetic.
        include "../basic/vars.inc"
        include "../basic/main.asm"
        include "../basic/tokens.asm"
        include "../basic/float.asm"
