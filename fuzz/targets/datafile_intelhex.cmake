qrn_add_fuzzer(datafile_intelhex LIBS qrnfiles)
