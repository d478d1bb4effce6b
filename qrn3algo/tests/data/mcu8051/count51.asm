; Counts on port 1 with a delay loop.
        .org    0
start:  mov     a, #0
loop:   mov     p1, a
        inc     a
        mov     r7, #0x20
wait:   djnz    r7, wait
        sjmp    loop
        .db     0x55, 0xaa, 0x01, 0x80
        .end
