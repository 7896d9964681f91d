#include "SeqPage.h"

#include "../ui/Panel.h"

SeqPage::SeqPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "Arpeggiator  -  hold a chord", "Groove gate  -  rhythmic chopping", "Clips" })
        panels.push_back (addPanel (title));
}

void SeqPage::resized()
{
    layOutSideBySide (panels);
}
