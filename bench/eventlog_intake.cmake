# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_eventlog_intake SOURCES ${CMAKE_CURRENT_LIST_DIR}/eventlog_intake.cpp
    LIBS talvex_eventlog talvex_mainwin talvex_comm_qt talvex_sim)
endif()
