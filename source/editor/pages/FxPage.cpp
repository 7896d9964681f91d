#include "FxPage.h"

#include "../ui/Panel.h"

FxPage::FxPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "Effects racks" })
        panels.push_back (addPanel (title));
}

void FxPage::resized()
{
    layOutSideBySide (panels);
}
