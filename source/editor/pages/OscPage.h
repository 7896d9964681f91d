#pragma once

// Stand-in: the OSC page shows only its panels' titles until its controls are built.

#include "Page.h"

class OscPage : public Page
{
public:
    explicit OscPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
