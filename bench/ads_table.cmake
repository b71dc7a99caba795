talvex_benchmark(bench_ads_table
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ads_table.cpp ${CMAKE_CURRENT_LIST_DIR}/support/TransactionTables.cpp
  LIBS talvex_ads)
