#include "SamplesPage.h"

#include "../ui/Panel.h"

SamplesPage::SamplesPage (AmbergroveEditor& e) : Page (e)
{
    for (const char* title : { "Osc A sample", "Osc B sample", "Osc C sample", "Convolution reverb impulse responses", "Export to Ableton" })
        panels.push_back (addPanel (title));
}

void SamplesPage::resized()
{
    layOutSideBySide (panels);
}
