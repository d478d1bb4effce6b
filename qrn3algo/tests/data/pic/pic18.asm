; A small program for the PIC18 parts, assembled by gpasm at test time with -p <part>: code,
; user IDs at 0x200000, configuration bytes from 0x300001 and data EEPROM at 0xF00000.
        config  OSC = HS, WDT = OFF, LVP = OFF, PWRT = ON
        org     0x200000
        db      1, 2, 3, 4, 5, 6, 7, 8
        org     0
start   movlw   0x55
        movwf   0x20
        incf    0x20, f
        bra     start
        org     0xF00000
        de      0x12, 0x34, 0x56, "Hi"
        end
