# Unit and processor tests link the same shared library the deliverables wrap. The host tests load
# the built plug-ins the way a DAW does, so they prove that the bundles link all their libraries.
find_package(GTest REQUIRED)
include(GoogleTest)

file(GLOB_RECURSE DUSKMOOR_TEST_SOURCES CONFIGURE_DEPENDS
    ${PROJECT_SOURCE_DIR}/tests/support/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/processor/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/engine/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/presets/*.cpp
    ${PROJECT_SOURCE_DIR}/tests/editor/*.cpp)

add_executable(duskmoor_tests ${DUSKMOOR_TEST_SOURCES})
target_include_directories(duskmoor_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
# Reviewed reference files (tests/support/ReferenceFile.h) are read from, and deliberately
# rewritten into, the source tree.
target_compile_definitions(duskmoor_tests PRIVATE DUSKMOOR_TESTS_DIR="${PROJECT_SOURCE_DIR}/tests")
target_link_libraries(duskmoor_tests PRIVATE Duskmoor duskmoor_warnings GTest::gtest GTest::gmock X11)
# A display has one keyboard focus, and an editor takes it when its window opens: the tests that
# open windows on the display or read the focus run one at a time (with the CLAP host's window
# tests and the standalone program's window), so none loses the focus to another test's window
# halfway.
set(DUSKMOOR_FOCUS_TESTS "EditorKeyboardFocus.*:DesktopWarmUp.*:EditorPresets.TheReplaceQuestionIsDrawnInTheWindowsLook:WidgetKitTimerWhileShowing.*")
gtest_discover_tests(duskmoor_tests DISCOVERY_TIMEOUT 120 TEST_FILTER "-${DUSKMOOR_FOCUS_TESTS}"
    PROPERTIES TIMEOUT 300)
gtest_discover_tests(duskmoor_tests DISCOVERY_TIMEOUT 120 TEST_FILTER "${DUSKMOOR_FOCUS_TESTS}"
    PROPERTIES TIMEOUT 300 RESOURCE_LOCK display_focus)

# The framework's own VST3 host, compiled separately with plug-in hosting switched on: it must not
# share code with the plug-in it loads.
juce_add_console_app(duskmoor_vst3_host_tests PRODUCT_NAME "DuskmoorVst3HostTests")
target_sources(duskmoor_vst3_host_tests PRIVATE
    ${PROJECT_SOURCE_DIR}/tests/host/Vst3HostTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/host/Vst3ProgramRenderTest.cpp
    ${PROJECT_SOURCE_DIR}/tests/support/TestMain.cpp)
target_include_directories(duskmoor_vst3_host_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
get_target_property(DUSKMOOR_VST3_ARTEFACT Duskmoor_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
target_compile_definitions(duskmoor_vst3_host_tests PRIVATE
    JUCE_PLUGINHOST_VST3=1
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STANDALONE_APPLICATION=1
    DUSKMOOR_VST3_BUNDLE="${DUSKMOOR_VST3_ARTEFACT}")
target_link_libraries(duskmoor_vst3_host_tests PRIVATE
    juce::juce_audio_processors
    juce::juce_audio_utils
    juce::juce_recommended_config_flags
    PkgConfig::DUSKMOOR_SYSTEM_LIBS
    GTest::gtest)
add_dependencies(duskmoor_vst3_host_tests Duskmoor_VST3)
# The program parameter read and chosen through the plug-in's own VST3 interfaces, with the
# interface declarations of the framework's VST3 host (their definitions come with it).
target_sources(duskmoor_vst3_host_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/host/Vst3ProgramParameterTest.cpp)
gtest_discover_tests(duskmoor_vst3_host_tests DISCOVERY_TIMEOUT 120 PROPERTIES TIMEOUT 300)

if(EXISTS ${PROJECT_SOURCE_DIR}/tests/host/clap/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/tests/host/clap ${CMAKE_BINARY_DIR}/tests/host/clap)
endif()

# The standalone program opens its real window (the test command runs under a virtual display).
get_target_property(DUSKMOOR_STANDALONE_ARTEFACT Duskmoor_Standalone JUCE_PLUGIN_ARTEFACT_FILE)
add_test(NAME StandaloneOpensAtDesignSize
         COMMAND ${PROJECT_SOURCE_DIR}/tests/host/standalone-window.sh ${DUSKMOOR_STANDALONE_ARTEFACT})
set_tests_properties(StandaloneOpensAtDesignSize PROPERTIES TIMEOUT 120 RESOURCE_LOCK display_focus)
