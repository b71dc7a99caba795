# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_comm_receive SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm_receive.cpp LIBS talvex_comm talvex_sim)
endif()
