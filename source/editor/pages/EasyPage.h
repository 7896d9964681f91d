#pragma once

// The EASY page, the beginner's view the window opens on, in four numbered sections: pick a sound
// from the searchable, filterable list of factory presets with favourites (or describe one and
// press Enter), shape it with the eight macro knobs and their locks, make it groove with the
// arpeggiator, gate and voice controls, and import or export audio.
//
// The list shows one category, or, while the search box holds any text, every preset matching a
// word of it; favourites come first. The macro captions and the locks follow the processor on
// every refresh, so a preset load, an undo or a host restore shows within one poll.
//
// Message thread only. The lock flags are also read by a host saving state on its own thread,
// so the page writes and reads them under the processor's patch-info lock.

#include "../ExportBox.h"
#include "Page.h"

#include <memory>
#include <vector>

namespace ag::ui
{
class Knob;
}

class EasyPage : public Page, public juce::ListBoxModel
{
public:
    explicit EasyPage (AmbergroveEditor& editor);
    ~EasyPage() override;

    void paintOverChildren (juce::Graphics& g) override;
    void resized() override;
    void refresh() override;

    void rebuildPresetList();

    int getNumRows() override;
    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override;
    void listBoxItemClicked (int row, const juce::MouseEvent& event) override;

    void onCategoryClicked (int category);
    void onSearchTextChanged();
    void onSearchReturn();
    void onLockClicked (int macro);
    void onSurpriseClicked();
    void onShuffleClicked();
    void onImportClicked();
    // What the import chooser's result comes to; a cancel (an empty file) or a folder does nothing.
    void onImportChosen (const juce::File& file);

    ag::ui::Panel* pickPanel = nullptr;
    ag::ui::Panel* shapePanel = nullptr;
    ag::ui::Panel* groovePanel = nullptr;
    ag::ui::Panel* importPanel = nullptr;
    juce::Array<juce::TextButton*> categoryButtons;
    juce::TextButton* shuffleButton = nullptr;
    std::vector<LockButton*> lockButtons;
    juce::TextEditor searchBox;
    juce::ListBox presetList;
    std::vector<int> visiblePresets;
    // The preset the list's highlight was last drawn for: the refresh repaints the list only when
    // another preset becomes current, as nothing else in a row changes without the list knowing.
    juce::String highlightedPreset;
    int selectedCategory = 0;
    juce::TextButton* surpriseButton = nullptr;
    juce::TextButton* importButton = nullptr;
    std::vector<ag::ui::Knob*> macroKnobs;
    std::vector<juce::Component*> grooveControls;
    Caption* hintCaption = nullptr;
    Caption* dropZone = nullptr;
    // What section 4 leaves below the import button: the export box's place.
    juce::Rectangle<int> exportArea;
    ExportBox exportBox;
    std::unique_ptr<juce::FileChooser> chooser;

private:
    void readLocks();
};
