qrn_add_fuzzer(ucscripts LIBS qrn3algo)
