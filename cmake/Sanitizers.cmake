# DUSKMOOR_SANITIZE=address,undefined or thread builds everything (the framework included) with
# those sanitizers, so a finding inside a framework call still points at our frame.
#
# DUSKMOOR_FUZZ=ON is the fuzzing build (clang only): everything is compiled with coverage
# instrumentation for libFuzzer and with AddressSanitizer, and cmake/Fuzz.cmake adds one fuzz
# program per reader of outside input. Tests, benchmarks and the deliverables are not needed there.
set(DUSKMOOR_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")
option(DUSKMOOR_FUZZ "Build the libFuzzer targets (clang; instruments everything)" OFF)

if(DUSKMOOR_SANITIZE AND DUSKMOOR_FUZZ)
    message(FATAL_ERROR "DUSKMOOR_FUZZ brings its own sanitizers; leave DUSKMOOR_SANITIZE empty")
endif()

if(DUSKMOOR_SANITIZE)
    set(_flags -fsanitize=${DUSKMOOR_SANITIZE} -fno-omit-frame-pointer -g)
    if(DUSKMOOR_SANITIZE MATCHES "undefined")
        list(APPEND _flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_flags})
    add_link_options(-fsanitize=${DUSKMOOR_SANITIZE})
endif()

if(DUSKMOOR_FUZZ)
    if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        message(FATAL_ERROR "The fuzzing build needs clang: -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang")
    endif()
    # fuzzer-no-link instruments without pulling in libFuzzer's main; only the fuzz programs link
    # it (-fsanitize=fuzzer in cmake/Fuzz.cmake).
    add_compile_options(-fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer -g)
    add_link_options(-fsanitize=address)
endif()
