#pragma once

// Stand-in: the MIX page shows only its panels' titles until its controls are built.

#include "Page.h"

class MixPage : public Page
{
public:
    explicit MixPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
