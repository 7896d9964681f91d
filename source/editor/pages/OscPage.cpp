#include "OscPage.h"

#include "../ui/Panel.h"

OscPage::OscPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "Oscillator A", "Oscillator B", "Oscillator C" })
        panels.push_back (addPanel (title));
}

void OscPage::resized()
{
    layOutSideBySide (panels);
}
