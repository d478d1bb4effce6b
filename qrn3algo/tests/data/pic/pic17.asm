; A small program for the PIC17C4x parts, assembled by gpasm at test time with -p 17c44: the
; configuration word lands at word 0xFE00 (byte 0x1FC00), a table return at the last word.
        include "p17c44.inc"
        __config _XMC_MODE & _WDT_OFF & _XT_OSC
        org     0
start   movlw   0x55
        movwf   0x20
        incf    0x20, f
        decfsz  0x20, w
        goto    start
        retlw   0x3F
        org     0xFF
        retlw   0xAA
        end
