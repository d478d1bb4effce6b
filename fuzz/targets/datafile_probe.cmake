qrn_add_fuzzer(datafile_probe LIBS qrnfiles)
