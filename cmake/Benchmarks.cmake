# Benchmarks are built with everything else and never run by the tests.
find_package(benchmark QUIET)
file(GLOB DUSKMOOR_BENCH_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/bench/*.cpp)
# The soak run is a program of its own (cmake/Soak.cmake).
list(FILTER DUSKMOOR_BENCH_SOURCES EXCLUDE REGEX "/Soak\\.cpp$")
if(benchmark_FOUND AND DUSKMOOR_BENCH_SOURCES)
    add_executable(duskmoor_bench ${DUSKMOOR_BENCH_SOURCES})
    target_link_libraries(duskmoor_bench PRIVATE Duskmoor duskmoor_warnings benchmark::benchmark X11)
endif()
