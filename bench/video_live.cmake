# Needs the simulated recorder, which comes with the tests.
if(TARGET talvex_sim_recorder)
  talvex_benchmark(bench_video_live SOURCES ${CMAKE_CURRENT_LIST_DIR}/video_live.cpp
    LIBS talvex_hcnet talvex_sim_recorder Qt6::Widgets)
endif()
