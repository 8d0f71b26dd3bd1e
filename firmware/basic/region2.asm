; BASIC region 2: constants of the mathematical functions, the output of whole numbers.
        include "../basic/mathtab.asm"
        include "../basic/intout.asm"
