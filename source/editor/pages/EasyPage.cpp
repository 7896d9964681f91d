#include "EasyPage.h"

#include "../ui/Panel.h"

EasyPage::EasyPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "1. Pick a sound", "2. Shape it", "3. Make it groove", "4. Import & export" })
        panels.push_back (addPanel (title));
}

void EasyPage::resized()
{
    layOutSideBySide (panels);
}
