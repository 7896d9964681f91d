# The framework comes from Debian's juce-modules-source (7.0.5). Its bundled codec and image
# libraries are stripped, so the system ones are linked through pkg-config instead; without them
# a plug-in .so links but fails to load in a host.
find_package(JUCE 7.0.5 CONFIG REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(DUSKMOOR_SYSTEM_LIBS REQUIRED IMPORTED_TARGET
    flac vorbis vorbisenc vorbisfile ogg zlib libpng libjpeg)
# The engine's wide kernels use Highway: one binary carries a form for each x86-64 lane width and
# picks the widest the processor has when it first runs one.
find_package(hwy CONFIG REQUIRED)

set(DUSKMOOR_FRAMEWORK_DEFINITIONS
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_USE_MP3AUDIOFORMAT=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_REPORT_APP_USAGE=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_JACK=1)
