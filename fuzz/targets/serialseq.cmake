qrn_add_fuzzer(serialseq LIBS qrn3algo qrnsim qrnhdw qrnlinux)
# The link's wiring to the simulator, shared with the link tests.
target_include_directories(fuzz_serialseq PRIVATE ${PROJECT_SOURCE_DIR}/sim/testsupport)
