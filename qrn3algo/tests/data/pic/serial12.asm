; A small program for the 12-bit core serial PIC parts, assembled by gpasm at test time with
; -p <part>: the IDs follow program memory, the configuration word sits at word 0xFFF.
        __config 0x0FEA
        __idlocs 0x1234
        org     0
start   movlw   0x55
        movwf   0x10
        incf    0x10, f
        decfsz  0x10, w
        goto    start
        retlw   0x3F
        org     0x10
table   dt      "PIC", 0x00
        end
