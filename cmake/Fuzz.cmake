# One libFuzzer program per reader of outside input (DUSKMOOR_FUZZ=ON, see cmake/Sanitizers.cmake).
# Each fuzz/<Name>Fuzz.cpp becomes duskmoor_fuzz_<name>; the list of programs is written to
# fuzz-targets.txt in the build folder, which scripts/test and scripts/make-fuzz-corpora read.
#
# The readers of audio files and SFZ instruments join the list once their headers are in the tree.
set(DUSKMOOR_FUZZ_TARGETS
    StateInformation
    PresetFile
    Favourites
    LinkFile
    Prompt)
if(EXISTS ${PROJECT_SOURCE_DIR}/source/engine/AudioFileReader.h)
    list(APPEND DUSKMOOR_FUZZ_TARGETS AudioFile)
endif()
if(EXISTS ${PROJECT_SOURCE_DIR}/source/engine/SfzReader.h)
    list(APPEND DUSKMOOR_FUZZ_TARGETS Sfz)
endif()

add_library(duskmoor_fuzz_support STATIC ${PROJECT_SOURCE_DIR}/fuzz/FuzzSupport.cpp)
target_link_libraries(duskmoor_fuzz_support PUBLIC Duskmoor PRIVATE duskmoor_warnings)
target_include_directories(duskmoor_fuzz_support PUBLIC ${PROJECT_SOURCE_DIR}/fuzz)

set(_names "")
foreach(target IN LISTS DUSKMOOR_FUZZ_TARGETS)
    string(REGEX REPLACE "([a-z])([A-Z])" "\\1_\\2" _snake ${target})
    string(TOLOWER ${_snake} _snake)
    set(_exe duskmoor_fuzz_${_snake})
    add_executable(${_exe} ${PROJECT_SOURCE_DIR}/fuzz/${target}Fuzz.cpp)
    target_link_libraries(${_exe} PRIVATE duskmoor_fuzz_support duskmoor_warnings)
    target_link_options(${_exe} PRIVATE -fsanitize=fuzzer)
    list(APPEND _names ${_exe})
endforeach()

add_custom_target(duskmoor_fuzzers DEPENDS ${_names})
list(JOIN _names "\n" _lines)
file(WRITE ${CMAKE_BINARY_DIR}/fuzz-targets.txt "${_lines}\n")
