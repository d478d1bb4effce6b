/* A small AVR program with EEPROM data, fuses, lock bits and the signature of its part. */
#include <avr/eeprom.h>
#include <avr/io.h>
#include <avr/signature.h>

#if FUSE_MEMORY_SIZE == 1 && defined(FUSE_DEFAULT)
FUSES = {FUSE_DEFAULT};
#elif FUSE_MEMORY_SIZE == 1
FUSES = {LFUSE_DEFAULT};
#else
FUSES = {LFUSE_DEFAULT, HFUSE_DEFAULT};
#endif

LOCKBITS = LOCKBITS_DEFAULT;

const uint8_t table[] EEMEM = {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 'A', 'V', 'R'};

int main(void)
{
    volatile uint8_t sum = 0;
    for (uint8_t i = 0; i < sizeof table; ++i)
        sum += eeprom_read_byte(&table[i]);
    for (;;)
        DDRB = sum;
}
