qrn_add_fuzzer(datafile_writers LIBS qrnfiles)
