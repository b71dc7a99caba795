# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim AND TARGET talvex_panelkit)
  talvex_benchmark(bench_panelkit_upload SOURCES ${CMAKE_CURRENT_LIST_DIR}/panelkit_upload.cpp
    LIBS talvex_panelkit talvex_sim Qt6::Widgets)
endif()
