#include "ModPage.h"

#include "../ui/Panel.h"

ModPage::ModPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "Envelopes  (Env 1 = volume, Env 2 = filter)", "LFOs", "Macros", "Mod matrix" })
        panels.push_back (addPanel (title));
}

void ModPage::resized()
{
    layOutSideBySide (panels);
}
