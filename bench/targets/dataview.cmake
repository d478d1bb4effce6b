if(TARGET qrnuidataviewwidget)
  qrn_add_benchmark(bench_dataview SOURCES dataview_paint.cpp LIBS qrnuidataviewwidget)
endif()
