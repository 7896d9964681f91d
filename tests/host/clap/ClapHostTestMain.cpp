// Entry point of the CLAP host test program: a fresh temporary HOME for every run, so presets,
// favourites and the link file never touch a real user's folders. When an X display is there,
// an X error handler is installed, as a DAW has one.

#include "../../support/TemporaryHome.h"

#include <gtest/gtest.h>

#if DUSKMOOR_HOST_HAS_X11
#include <X11/Xlib.h>

static int ignoreXError (Display*, XErrorEvent*)
{
    return 0;
}
#endif

int main (int argc, char** argv)
{
    const ag::test::TemporaryHome home ("duskmoor-clap-host");

#if DUSKMOOR_HOST_HAS_X11
    XSetErrorHandler (ignoreXError);
#endif

    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
