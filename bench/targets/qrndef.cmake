qrn_add_benchmark(bench_qrndef SOURCES qrndef_load.cpp LIBS qrndef)
