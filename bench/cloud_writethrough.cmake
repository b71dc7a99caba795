# Needs the panel simulator and the fake cloud service with its certificates, which come with the tests.
if(TARGET talvex_sim AND TARGET talvex_test_certificates)
  talvex_benchmark(bench_cloud_writethrough
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_writethrough.cpp ${PROJECT_SOURCE_DIR}/tests/support/FakeCloud.cpp
    LIBS talvex_cloud talvex_eventlog talvex_mainwin talvex_sim Qt6::Network SQLite::SQLite3)
  target_compile_definitions(bench_cloud_writethrough PRIVATE TALVEX_FAKE_CLOUD_CERTS="${TALVEX_TEST_CERTS}")
  add_dependencies(bench_cloud_writethrough talvex_test_certificates)
endif()
