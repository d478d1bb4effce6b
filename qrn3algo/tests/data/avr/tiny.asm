; A small program for the high-voltage serial parts: toggles port B and keeps the part's
; signature and sizes in a table at byte 12 of its FLASH, and test bytes in its EEPROM.
.cseg
.org 0
        rjmp    reset
reset:
        ser     r16
        out     DDRB, r16
loop:
        com     r16
        out     PORTB, r16
        rjmp    loop
table:
        .db     SIGNATURE_000, SIGNATURE_001, SIGNATURE_002, 0
        .dw     FLASHEND, E2END
.if E2END > 0
.eseg
.org 0
        .db     0x12, 0x34, 0x56, low(E2END)
.endif
