; A small AT90S program: blinks port B and keeps the part's header data in its EEPROM.
.cseg
.org 0
        rjmp    reset
reset:
.ifdef SPL
        ldi     r16, low(RAMEND)
        out     SPL, r16
.endif
        ser     r16
        out     DDRB, r16
loop:
        com     r16
        out     PORTB, r16
        rcall   wait
        rjmp    loop
wait:
        ldi     r17, 200
again:
        dec     r17
        brne    again
        ret
table:
        .dw     0x1234, 0x5678, 0x9ABC, FLASHEND

.eseg
.org 0
        .db     SIGNATURE_000, SIGNATURE_001, SIGNATURE_002
        .db     low(E2END), high(E2END), low(FLASHEND), high(FLASHEND)
        .db     0x12, 0x34, 0x56
