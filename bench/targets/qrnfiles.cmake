# Data file formats against srec_cat and objcopy, and the paged memory against memcpy.
qrn_add_benchmark(bench_qrnfiles SOURCES ${CMAKE_CURRENT_LIST_DIR}/../qrnfiles_datafiles.cpp LIBS qrnfiles)
qrn_add_benchmark(bench_qrnvmm SOURCES ${CMAKE_CURRENT_LIST_DIR}/../qrnvmm_paged.cpp LIBS qrnvmm)
