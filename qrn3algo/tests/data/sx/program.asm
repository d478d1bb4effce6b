; A small SX28 program: a counter on port B and a table of constants, for the round trip
; through the data file layer and the SX chip model.
	processor sx28
	org	0
start	clrf	0x06
loop	incf	0x06,f
	movlw	0x5A
	xorwf	0x08,f
	call	table
	goto	loop
table	retlw	0x12
	retlw	0x34
	retlw	0xAB
	org	0x7F0
	goto	start
	end
