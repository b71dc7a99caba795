talvex_benchmark(bench_comm_exchange SOURCES ${CMAKE_CURRENT_LIST_DIR}/comm_exchange.cpp LIBS talvex_comm_qt talvex_sim)
