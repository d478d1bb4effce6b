qrn_add_fuzzer(datafile_srecord LIBS qrnfiles)
