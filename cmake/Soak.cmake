# The soak program: plays, edits and restores one processor from three threads for a given
# number of minutes and checks every block (bench/Soak.cpp). Built beside the benchmarks, never
# run by the tests: `build/duskmoor_soak 10`.
option(DUSKMOOR_BUILD_SOAK "Build the soak program" ON)

if(DUSKMOOR_BUILD_SOAK)
    add_executable(duskmoor_soak
        ${PROJECT_SOURCE_DIR}/bench/Soak.cpp
        ${PROJECT_SOURCE_DIR}/tests/support/AllocationCounter.cpp)
    target_include_directories(duskmoor_soak PRIVATE ${PROJECT_SOURCE_DIR}/tests)
    target_link_libraries(duskmoor_soak PRIVATE Duskmoor duskmoor_warnings)
endif()
