#pragma once

// Stand-in: the SEQ page shows only its panels' titles until its controls are built.

#include "Page.h"

class SeqPage : public Page
{
public:
    explicit SeqPage (AmbergroveEditor& editor);

    void resized() override;

private:
    std::vector<ag::ui::Panel*> panels;
};
