; A small program for the 14-bit serial PIC parts, assembled by gpasm at test time with
; -p <part>; EEDATA (defined on the command line for the parts with data EEPROM) adds
; data EEPROM bytes at 0x2100.
        __config 0x3FF1
        __idlocs 0x1234
        org     0
start   movlw   0x55
        movwf   0x20
        incf    0x20, f
        decfsz  0x20, w
        goto    start
        retlw   0x3F
        org     0x10
table   dt      "PIC", 0x00
#ifdef EEDATA
        org     0x2100
        de      0x12, 0x34, 0x56, "Hi"
#endif
        end
