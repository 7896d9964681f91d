# Subsystems 1-4 (processor, engine, presets, editor). They are compiled once, together with the
# framework, into the plug-in helper's shared-code library `Duskmoor` (made in targets/); the
# standalone program, the VST3 bundle, the CLAP plug-in and the tests all link that one library.
file(GLOB_RECURSE DUSKMOOR_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/source/*.cpp
    ${PROJECT_SOURCE_DIR}/source/*.h)

get_target_property(DUSKMOOR_JUCE_INCLUDE_DIRS juce::juce_core INTERFACE_INCLUDE_DIRECTORIES)

function(duskmoor_configure_library target)
    target_sources(${target} PRIVATE ${DUSKMOOR_SOURCES})
    # The framework's module sources are compiled into this library only (PRIVATE); consumers get
    # the headers and the same configuration macros, so nothing is compiled twice.
    target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/source ${DUSKMOOR_JUCE_INCLUDE_DIRS})
    target_compile_definitions(${target} PUBLIC
        ${DUSKMOOR_FRAMEWORK_DEFINITIONS}
        JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
        $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
    target_link_libraries(${target}
        PRIVATE
            duskmoor_warnings
            juce::juce_audio_utils
            juce::juce_audio_formats
            juce::juce_audio_processors
            juce::juce_dsp
            juce::juce_gui_extra
            juce::juce_recommended_config_flags
        PUBLIC
            PkgConfig::DUSKMOOR_SYSTEM_LIBS
            hwy::hwy)
endfunction()
