qrn_add_fuzzer(datafile_binary LIBS qrnfiles)
