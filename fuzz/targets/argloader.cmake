qrn_add_fuzzer(argloader LIBS qrnalgoargs)
if(QRN_FUZZ)
  # Coverage of the loader libraries guides the fuzzer, not only the harness.
  foreach(lib qrnalgoargs qrn3algo)
    target_compile_options(${lib} PRIVATE -fsanitize=fuzzer-no-link)
  endforeach()
endif()
