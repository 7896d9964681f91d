# Compiler settings shared by every target of ours.
set(CMAKE_CXX_STANDARD 20)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

find_program(DUSKMOOR_CCACHE ccache)
if(DUSKMOOR_CCACHE)
    set(CMAKE_C_COMPILER_LAUNCHER ${DUSKMOOR_CCACHE})
    set(CMAKE_CXX_COMPILER_LAUNCHER ${DUSKMOOR_CCACHE})
endif()

# The engine relies on non-finite checks (isfinite, NaN compares) that fast-math would remove.
string(REPLACE "-ffast-math" "" CMAKE_CXX_FLAGS "${CMAKE_CXX_FLAGS}")
# Every lane width must give the scalar form's bits: a fused multiply-add rounds once where the
# scalar code rounds twice, so the compiler may never fuse one on its own, in any target.
add_compile_options(-ffp-contract=off)

# Warnings for our own code only; the framework's sources get the framework's flags.
add_library(duskmoor_warnings INTERFACE)
target_compile_options(duskmoor_warnings INTERFACE -Wall -Wextra -Wno-unused-parameter)
