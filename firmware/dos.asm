; VY5040 DOS placeholder: 4 KB, no signature, so nothing looks for it.
        org 0E000h
        ret
        ds 0F000h - $
