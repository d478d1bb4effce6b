# Programming an EPROM and a flash device on the simulated programmer.
if(TARGET qrn3algo)
  qrn_add_benchmark(bench_eprom SOURCES ${CMAKE_CURRENT_LIST_DIR}/../eprom_program.cpp
                    LIBS qrn3algo qrnhdw qrnsim qrnlinux)
endif()
