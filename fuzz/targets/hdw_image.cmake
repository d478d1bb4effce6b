qrn_add_fuzzer(hdw_image LIBS qrnhdw)
