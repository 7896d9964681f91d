// The gui extension on X11: the editor embedded in a window of ours, sized and shown as a host
// does it. Skipped without a display (the test command runs under xvfb-run).

#include "ClapFixture.h"

#include <X11/Xlib.h>

#include <cstdlib>

using namespace duskmoor::clap_host;

namespace
{
// Counts the direct children of a window as the X server sees them. A failed query gives -1 rather
// than 0, so waiting for an empty parent can't mistake a failure for success.
int childCount (Display* display, Window window)
{
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
        return -1;
    // XQueryTree allocates the child list and leaves it to the caller to free; for a window
    // without children the pointer stays null.
    if (children != nullptr)
        XFree (children);
    return (int) count;
}
} // namespace

class ClapGui : public ClapInstanceTest
{
protected:
    void SetUp() override
    {
        // This comes before the base SetUp, so a skipped test never loads an instance. GoogleTest
        // still runs TearDown after a skip, which is why display and parent are checked there.
        if (std::getenv ("DISPLAY") == nullptr || (display = XOpenDisplay (nullptr)) == nullptr)
            GTEST_SKIP() << "no X display";
        ClapInstanceTest::SetUp();
        gui = instance->extension<clap_plugin_gui_t> (CLAP_EXT_GUI);
        parent = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 1400, 1000, 0, 0, 0);
        XMapWindow (display, parent);
        // Waits until the server has created and mapped the parent, because another X connection
        // could otherwise be handed a window id the server doesn't know yet.
        XSync (display, False);
    }

    void TearDown() override
    {
        // The instance goes first: destroying the parent also destroys its subwindows, which would
        // take the window away from an editor that is still open.
        ClapInstanceTest::TearDown();
        if (display != nullptr)
        {
            if (parent != 0)
                XDestroyWindow (display, parent);
            XCloseDisplay (display);
        }
    }

    void pump (int ms)
    {
        host.pump (plugin, ms);
        XSync (display, False);
    }

    // Pumps until the parent window has this many children, for at most two seconds.
    int waitForChildren (int wanted)
    {
        // Counts once before pumping, so a state already reached costs no time. Otherwise 40
        // rounds of 50 ms make up the two seconds, and the last count is returned so a failed
        // expectation shows what was really there.
        int count = childCount (display, parent);
        for (int i = 0; i < 40 && count != wanted; ++i)
        {
            pump (50);
            count = childCount (display, parent);
        }
        return count;
    }

    Display* display = nullptr;
    Window parent = 0;
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_F (ClapGui, OffersEmbeddedX11Only)
{
    ASSERT_NE (gui, nullptr);
    EXPECT_TRUE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (plugin, CLAP_WINDOW_API_X11, true));
    for (const char* other : { "win32", "cocoa", "wayland", "" })
        EXPECT_FALSE (gui->is_api_supported (plugin, other, false)) << other;
    EXPECT_FALSE (gui->is_api_supported (plugin, nullptr, false));

    const char* api = nullptr;
    // Starts as true so that the false expected below has to have been written by the plug-in.
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (plugin, &api, &floating));
    EXPECT_STREQ (api, "x11");
    EXPECT_FALSE (floating);

    EXPECT_FALSE (gui->create (plugin, "win32", false));
    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, true));

    // Nothing to size, show or embed before create.
    uint32_t w = 0, h = 0;
    EXPECT_FALSE (gui->get_size (plugin, &w, &h));
    EXPECT_FALSE (gui->show (plugin));
    // The window is valid in itself, so the refusal can only come from the missing editor.
    clap_window_t window{ CLAP_WINDOW_API_X11, {} };
    window.x11 = parent;
    EXPECT_FALSE (gui->set_parent (plugin, &window));
    gui->destroy (plugin); // harmless without an editor
}

TEST_F (ClapGui, EmbedsSizesShowsAndDestroysTheEditor)
{
    ASSERT_NE (gui, nullptr);
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (plugin, CLAP_WINDOW_API_X11, false)) << "one editor at a time";

    uint32_t width = 0, height = 0;
    ASSERT_TRUE (gui->get_size (plugin, &width, &height));
    EXPECT_GE (width, 100u);
    EXPECT_GE (height, 100u);
    EXPECT_FALSE (gui->get_size (plugin, nullptr, &height));

    // Each refusal isolates one fault: here a real window id under the wrong API name, next the
    // right API name with the id left at zero, then no window at all.
    clap_window_t wrongApi{ "win32", {} };
    wrongApi.x11 = parent;
    EXPECT_FALSE (gui->set_parent (plugin, &wrongApi));
    clap_window_t noWindow{ CLAP_WINDOW_API_X11, {} };
    EXPECT_FALSE (gui->set_parent (plugin, &noWindow));
    EXPECT_FALSE (gui->set_parent (plugin, nullptr));

    // Shows that the refused calls embedded nothing, so the one child awaited below must come from
    // the accepted set_parent.
    ASSERT_EQ (childCount (display, parent), 0);
    clap_window_t window{ CLAP_WINDOW_API_X11, {} };
    window.x11 = parent;
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    EXPECT_TRUE (gui->show (plugin));
    EXPECT_EQ (waitForChildren (1), 1) << "the editor's window sits inside the host's";

    // The current size is always accepted; other sizes only within the editor's limits.
    EXPECT_TRUE (gui->set_size (plugin, width, height));
    clap_gui_resize_hints_t hints{};
    ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
    if (gui->can_resize (plugin))
    {
        EXPECT_TRUE (hints.can_resize_horizontally || hints.can_resize_vertically);
        // adjust_size rewrites both values in place. With a 1200 x 820 editor this asks for 1300 x
        // 870, which is off the aspect ratio, so set_size and the comparison use the adjusted
        // pair, not the request.
        uint32_t w = width + 100, h = height + 50;
        ASSERT_TRUE (gui->adjust_size (plugin, &w, &h));
        EXPECT_TRUE (gui->set_size (plugin, w, h));
        uint32_t nowW = 0, nowH = 0;
        gui->get_size (plugin, &nowW, &nowH);
        EXPECT_EQ (nowW, w);
        EXPECT_EQ (nowH, h);
        EXPECT_FALSE (gui->set_size (plugin, 1, 1));
    }
    else
    {
        EXPECT_FALSE (hints.can_resize_horizontally || hints.can_resize_vertically);
        EXPECT_FALSE (gui->set_size (plugin, width + 10, height));
        uint32_t w = width + 10, h = height;
        EXPECT_FALSE (gui->adjust_size (plugin, &w, &h));
    }
    EXPECT_FALSE (gui->set_scale (plugin, 2.0));
    gui->suggest_title (plugin, "Duskmoor 1");
    EXPECT_FALSE (gui->set_transient (plugin, &window));

    EXPECT_TRUE (gui->hide (plugin));
    pump (50);
    EXPECT_TRUE (gui->show (plugin));
    pump (50);

    gui->destroy (plugin);
    EXPECT_EQ (waitForChildren (0), 0) << "destroy removes the editor's window";
    EXPECT_FALSE (gui->get_size (plugin, &width, &height));

    // A second editor after the first is gone, then the instance goes with its editor open.
    ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (gui->set_parent (plugin, &window));
    pump (100);
    // The editor is still open here, and plugin dangles from this point on. The fixture's host
    // outlives the instance, so the violation count read next includes calls made during teardown.
    instance.reset();
    EXPECT_EQ (host.mainThreadViolations.load(), 0);
}

TEST_F (ClapGui, TheEditorOpensAtItsDesignSizeAndResizesWithinItsLimits)
{
    ASSERT_NE (gui, nullptr);
    clap_window_t window{ CLAP_WINDOW_API_X11, {} };
    window.x11 = parent;

    // Repeats the whole cycle on one instance and one parent, so state left behind by a destroyed
    // editor would show in the next round.
    for (int round = 0; round < 3; ++round)
    {
        ASSERT_TRUE (gui->create (plugin, CLAP_WINDOW_API_X11, false));
        uint32_t width = 0, height = 0;
        ASSERT_TRUE (gui->get_size (plugin, &width, &height));
        EXPECT_EQ (width, 1200u);
        EXPECT_EQ (height, 820u);
        ASSERT_TRUE (gui->set_parent (plugin, &window));
        EXPECT_TRUE (gui->show (plugin));
        EXPECT_EQ (waitForChildren (1), 1);

        ASSERT_TRUE (gui->can_resize (plugin));
        clap_gui_resize_hints_t hints{};
        ASSERT_TRUE (gui->get_resize_hints (plugin, &hints));
        EXPECT_TRUE (hints.preserve_aspect_ratio);

        // Sizes on the design's aspect ratio inside the limits are taken as they are.
        for (const auto& [w, h] : { std::pair<uint32_t, uint32_t> { 1440, 984 }, { 720, 492 }, { 2400, 1640 }, { 1200, 820 } })
        {
            // All four share the ratio 1200:820, about 1.463: 720 x 492 is 0.6 times the design
            // size and 2400 x 1640 is twice it, the two ends of the range.
            EXPECT_TRUE (gui->set_size (plugin, w, h)) << w << " x " << h;
            pump (30);
            uint32_t nowW = 0, nowH = 0;
            gui->get_size (plugin, &nowW, &nowH);
            EXPECT_EQ (nowW, w);
            EXPECT_EQ (nowH, h);
        }

        // What a host asks for outside the limits or off the ratio is brought back to them.
        for (const auto& [w, h] : { std::pair<uint32_t, uint32_t> { 5000, 3000 }, { 300, 200 }, { 1440, 1200 } })
        {
            // Works on copies because adjust_size overwrites its arguments and the failure message
            // needs the original request.
            uint32_t aw = w, ah = h;
            ASSERT_TRUE (gui->adjust_size (plugin, &aw, &ah));
            EXPECT_GE (aw, 720u);
            EXPECT_LE (aw, 2400u);
            EXPECT_GE (ah, 492u);
            EXPECT_LE (ah, 1640u);
            // Whole pixels can't hit the ratio exactly: at 720 wide, a height of 491 instead of
            // 492 already moves it by about 0.003. The request 1440 x 1200 lies inside the limits
            // but has a ratio of 1.2, so only this check catches it coming back unchanged.
            EXPECT_NEAR ((double) aw / (double) ah, 1200.0 / 820.0, 0.01) << w << " x " << h << " became " << aw << " x " << ah;
        }

        gui->destroy (plugin);
        // Waits for the old window to vanish, or the next round's wait for one child could be met
        // by it.
        EXPECT_EQ (waitForChildren (0), 0);
    }
    EXPECT_EQ (host.mainThreadViolations.load(), 0);
}
