# One programming job of each device family, from the shipped definition file.
if(TARGET qrnalgoargs AND TARGET qrnsim)
  qrn_add_benchmark(bench_families SOURCES ${CMAKE_CURRENT_LIST_DIR}/../family_jobs.cpp
                    LIBS qrnalgoargs qrn3algo qrnhdw qrnsim qrnsimimageset qrnlinux qrndef)
  target_compile_definitions(bench_families PRIVATE QRN_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
endif()
