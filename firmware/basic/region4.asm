; BASIC region 4: disk commands, STRING$ and SPACE$.
        include "../basic/disk.asm"
        include "../basic/strfun.asm"
