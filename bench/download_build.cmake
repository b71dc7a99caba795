talvex_benchmark(bench_download_build SOURCES ${CMAKE_CURRENT_LIST_DIR}/download_build.cpp LIBS talvex_cards SQLite::SQLite3)
add_dependencies(bench_download_build AdsTalvexProcs)
target_compile_definitions(bench_download_build PRIVATE TALVEX_PROCS_DIR="$<TARGET_FILE_DIR:AdsTalvexProcs>")
