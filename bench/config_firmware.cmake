# Needs the panel simulator, which is built with the tests.
if(TARGET talvex_sim)
  talvex_benchmark(bench_config_firmware SOURCES ${CMAKE_CURRENT_LIST_DIR}/config_firmware.cpp
    LIBS talvex_config talvex_mainwin talvex_comm_qt talvex_sim)
endif()
