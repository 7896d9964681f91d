#pragma once

// Stand-in: the SAMPLES page shows only its panels' titles until its controls are built.

#include "Page.h"

class SamplesPage : public Page
{
public:
    explicit SamplesPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
