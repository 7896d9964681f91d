#pragma once

// Stand-in: the EASY page shows only its panels' titles until its controls are built.

#include "Page.h"

class EasyPage : public Page
{
public:
    explicit EasyPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
