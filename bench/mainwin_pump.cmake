# Needs the panel simulator's in-memory port, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_mainwin_pump SOURCES ${CMAKE_CURRENT_LIST_DIR}/mainwin_pump.cpp LIBS talvex_mainwin talvex_sim)
endif()
