qrn_add_fuzzer(pinlists LIBS qrn3algo)
