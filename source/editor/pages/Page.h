#pragma once

// The base of the editor's seven pages. A page owns every child it makes through addOwned, makes
// its parameter widgets through one cache (one full and one compact widget per parameter at
// most), and polls the processor: refresh runs when the page is shown and every 125 ms while it
// stays visible, so hidden pages do no work and nothing listens to parameters.
//
// Message thread only.

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

class AmbergroveEditor;
class AmbergroveProcessor;

namespace ag::ui
{
class Panel;
}

class Page : public juce::Component, private juce::Timer
{
public:
    static constexpr int refreshIntervalMs = 125;

    explicit Page (AmbergroveEditor& editor);
    ~Page() override;

    void visibilityChanged() override;

    // Brings what the page shows up to date with the processor. The base does nothing.
    virtual void refresh() {}

    // Takes ownership of c; when c is not null it is added to the page and made visible.
    juce::Component* addOwned (juce::Component* c);
    juce::TextButton* addButton (const juce::String& text, const juce::String& help, std::function<void()> onClick);
    // A button of a radio group that stays on once clicked (page, clip and lane selectors).
    juce::TextButton* addSelector (const juce::String& text, int radioGroup, const juce::String& help,
                                   std::function<void()> onClick);
    // A titled plate behind the page's controls; it takes no mouse clicks.
    ag::ui::Panel* addPanel (const juce::String& title);
    // The page's widget for parameter id, made on first request and cached.
    juce::Component* controlFor (const juce::String& id, bool compact);

    AmbergroveEditor& editor;
    AmbergroveProcessor& processor;

protected:
    juce::OwnedArray<juce::Component> owned;
    std::map<juce::String, juce::Component*> controls;

private:
    void timerCallback() override;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Page)
};

// A caption label that lets the mouse through to what lies beneath it.
class Caption : public juce::Label
{
public:
    Caption (const juce::String& text, float height, juce::Colour colour);
};

// A padlock toggle drawn without text.
class LockButton : public juce::Button
{
public:
    LockButton();

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;
};
