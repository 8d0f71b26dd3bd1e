; BASIC region 3: expressions, variables, strings, statements, floating
; point arithmetic.
        include "../basic/expr.asm"
        include "../basic/stmt.asm"
        include "../basic/float.asm"
