qrn_add_fuzzer(definterp LIBS qrndef)
