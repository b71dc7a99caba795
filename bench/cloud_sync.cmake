# Needs the fake cloud service with its certificates, which come with the tests.
if(TARGET talvex_test_certificates)
  talvex_benchmark(bench_cloud_sync
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/cloud_sync.cpp ${PROJECT_SOURCE_DIR}/tests/support/FakeCloud.cpp
    LIBS talvex_cloud Qt6::Network)
  target_compile_definitions(bench_cloud_sync PRIVATE TALVEX_FAKE_CLOUD_CERTS="${TALVEX_TEST_CERTS}")
  add_dependencies(bench_cloud_sync talvex_test_certificates)
endif()
