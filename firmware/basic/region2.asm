; BASIC region 2: constants of the mathematical functions.
        include "../basic/mathtab.asm"
