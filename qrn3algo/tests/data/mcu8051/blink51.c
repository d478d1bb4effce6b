/* A small 8051 program: a table, a checksum loop and a port toggle. */
#include <8051.h>

__code const unsigned char table[] = {0x00, 0x5A, 0xA5, 0xFF, 0x12, 0x34, 0x56, 0x78};

static unsigned char sum(void)
{
    unsigned char s = 0;
    for (unsigned char i = 0; i < sizeof table; ++i)
        s += table[i];
    return s;
}

void main(void)
{
    for (;;) {
        P1 = sum();
        P1 = ~P1;
    }
}
