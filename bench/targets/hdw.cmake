qrn_add_benchmark(bench_hdw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hdw_link.cpp LIBS qrnhdw qrnsim qrnlinux)
