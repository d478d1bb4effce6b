qrn_add_fuzzer(argloader LIBS qrnalgoargs)
