#include "MixPage.h"

#include "../ui/Panel.h"

MixPage::MixPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "Mix", "Filter 1", "Filter 2", "Voice & routing" })
        panels.push_back (addPanel (title));
}

void MixPage::resized()
{
    layOutSideBySide (panels);
}
