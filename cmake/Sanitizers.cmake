# DUSKMOOR_SANITIZE=address,undefined or thread builds everything (the framework included) with
# those sanitizers, so a finding inside a framework call still points at our frame.
set(DUSKMOOR_SANITIZE "" CACHE STRING "Sanitizers to build with: address,undefined or thread")

if(DUSKMOOR_SANITIZE)
    set(_flags -fsanitize=${DUSKMOOR_SANITIZE} -fno-omit-frame-pointer -g)
    if(DUSKMOOR_SANITIZE MATCHES "undefined")
        list(APPEND _flags -fno-sanitize-recover=undefined)
    endif()
    add_compile_options(${_flags})
    add_link_options(-fsanitize=${DUSKMOOR_SANITIZE})
endif()
