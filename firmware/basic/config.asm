; BASIC configuration. BASIC_PRESENT is 1 once the BASIC regions hold BASIC.
BASIC_PRESENT   equ 1
