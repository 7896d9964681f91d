#pragma once

// Stand-in: the MOD page shows only its panels' titles until its controls are built.

#include "Page.h"

class ModPage : public Page
{
public:
    explicit ModPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
