# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_comm_exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm_exchange.cpp LIBS talvex_comm_qt talvex_sim)
endif()
