qrn_add_fuzzer(eeprom_records LIBS qrnhdw)
