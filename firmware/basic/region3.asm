; BASIC region 3: expressions, variables, strings, statements, functions.
        include "../basic/expr.asm"
        include "../basic/stmt.asm"
        include "../basic/funcs.asm"
