; BASIC region 4: disk commands.
        include "../basic/disk.asm"
