; BASIC region 1: entry points (first), command loop, tokeniser, line
; store, LIST, errors, output, keyword table, functions.
        include "../basic/vars.inc"
        include "../basic/main.asm"
        include "../basic/tokens.asm"
        include "../basic/funcs.asm"
