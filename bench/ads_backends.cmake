# Both backends in one run; the Remote one on a server the program starts (tests/support/PgServer).
talvex_benchmark(bench_ads_backends
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_backends.cpp ${CMAKE_CURRENT_LIST_DIR}/support/TransactionTables.cpp ${PROJECT_SOURCE_DIR}/tests/support/PgServer.cpp
  ${PROJECT_SOURCE_DIR}/tests/support/ServerProcess.cpp
  LIBS talvex_ads PostgreSQL::PostgreSQL Qt6::Network)
