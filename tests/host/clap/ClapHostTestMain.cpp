// Entry point of the CLAP host test program: a fresh temporary HOME for every run, so presets,
// favourites and the link file never touch a real user's folders. When an X display is there,
// an X error handler is installed, as a DAW has one.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#if DUSKMOOR_HOST_HAS_X11
#include <X11/Xlib.h>

static int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
#endif

int main (int argc, char** argv)
{
    std::string home = (std::filesystem::temp_directory_path() / "duskmoor-clap-host-XXXXXX").string();
    if (mkdtemp (home.data()) == nullptr)
        return 2;
    setenv ("HOME", home.c_str(), 1);
    setenv ("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);

#if DUSKMOOR_HOST_HAS_X11
    XSetErrorHandler (ignoreXError);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    const int result = RUN_ALL_TESTS();

    std::error_code ignored;
    std::filesystem::remove_all (home, ignored);
    return result;
}
