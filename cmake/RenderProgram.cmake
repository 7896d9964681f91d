# The render program: writes what the render benchmarks play as raw samples, so that two trees
# can be compared sample for sample (scripts/render-compare). Built with everything else, never
# run by the tests. Its sources build against earlier trees too, which lets the comparison lay
# them over a commit that lacks them.
add_executable(duskmoor_render
    ${PROJECT_SOURCE_DIR}/bench/render/RenderMain.cpp
    ${PROJECT_SOURCE_DIR}/bench/RenderCases.cpp)
target_include_directories(duskmoor_render PRIVATE ${PROJECT_SOURCE_DIR}/bench)
target_link_libraries(duskmoor_render PRIVATE Duskmoor)
if(TARGET duskmoor_warnings)
    target_link_libraries(duskmoor_render PRIVATE duskmoor_warnings)
endif()
