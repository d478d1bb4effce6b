qrn_add_benchmark(bench_hdw SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/hdw_link.cpp LIBS qrnhdw qrnsim qrnlinux)
# The link's wiring to the simulator, shared with the link tests.
target_include_directories(bench_hdw PRIVATE ${PROJECT_SOURCE_DIR}/sim/testsupport)
