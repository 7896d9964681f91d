# Benchmarks are built with everything else and never run by the tests.
find_package(benchmark QUIET)
file(GLOB DUSKMOOR_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
# The soak run is a program of its own (cmake/Soak.cmake).
list(FILTER DUSKMOOR_BENCH_SOURCES EXCLUDE REGEX "/Soak\\.cpp$")
# So is the first-window run, which needs a fresh process for every measurement.
list(FILTER DUSKMOOR_BENCH_SOURCES EXCLUDE REGEX "/FirstEditorOpen\\.cpp$")
if(benchmark_FOUND AND DUSKMOOR_BENCH_SOURCES)
    # The allocation counter is the tests' own, so the benchmarks' heap figures see what the
    # tests' no-allocation proofs see.
    add_executable(duskmoor_bench ${DUSKMOOR_BENCH_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
    target_include_directories(duskmoor_bench PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(duskmoor_bench PRIVATE Duskmoor duskmoor_warnings benchmark::benchmark X11)
endif()

# What opening the first window does to instances already rendering (bench/FirstEditorOpen.cpp).
add_executable(duskmoor_first_open ${PROJECT_SOURCE_DIR}/bench/FirstEditorOpen.cpp)
target_include_directories(duskmoor_first_open PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_link_libraries(duskmoor_first_open PRIVATE Duskmoor duskmoor_warnings X11)
