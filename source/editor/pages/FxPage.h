#pragma once

// Stand-in: the FX page shows only its panels' titles until its controls are built.

#include "Page.h"

class FxPage : public Page
{
public:
    explicit FxPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
