/*
 * Builds the page's four numbered panels, lays them out and passes their clicks to the processor.
 * The preset list works through one level of indirection: rebuildPresetList fills visiblePresets
 * with factory preset indices, chosen by category or search words and with favourites first, and
 * painting and clicking look a row's preset up there. After a change of sound, refresh updates the
 * knob captions, the locks and the highlighted row. Macro names and locks are shared with the
 * processor and are touched only under patchInfoLock. Knob i, lock button i and macro i belong
 * together throughout.
 */
#include "EasyPage.h"

#include "../../presets/FactoryPresets.h"
#include "../../processor/AmbergroveProcessor.h"
#include "../../processor/ChoiceNames.h"
#include "../AmbergroveEditor.h"
#include "../ui/FlowLayout.h"
#include "../ui/Help.h"
#include "../ui/Palette.h"
#include "../ui/Panel.h"
#include "../ui/Widgets.h"

#include <algorithm>

namespace palette = ag::ui::palette;

namespace
{
// The order here is the order on the panel. resized gives each control about a sixth of the width
// and half the height, so these twelve make two rows of six; a longer list needs other divisors
// there.
const char* const grooveIds[] = { "gate_on",  "gate_pat", "gate_rate", "gate_depth", "arp_on", "arp_mode",
                                  "arp_rate", "arp_oct",  "mono",      "glide",      "drift",  "f1_cutoff" };

// Takes a strip off a rectangle, never more than is left.
juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int amount)
{
    // The clamp lets resized ask for fixed sizes on a page of any size: taking 30 from a rectangle
    // 20 high gives 20 and leaves an empty rest. The rectangle's height must not be negative,
    // since std::clamp needs an upper limit no lower than 0. The three helpers below follow the
    // same rule.
    return r.removeFromTop (std::clamp (amount, 0, r.getHeight()));
}

juce::Rectangle<int> takeBottom (juce::Rectangle<int>& r, int amount)
{
    return r.removeFromBottom (std::clamp (amount, 0, r.getHeight()));
}

juce::Rectangle<int> takeLeft (juce::Rectangle<int>& r, int amount)
{
    return r.removeFromLeft (std::clamp (amount, 0, r.getWidth()));
}

juce::Rectangle<int> takeRight (juce::Rectangle<int>& r, int amount)
{
    return r.removeFromRight (std::clamp (amount, 0, r.getWidth()));
}

// A section's controls sit inside its panel, below the title.
juce::Rectangle<int> innerArea (const juce::Component& panel)
{
    // The result is in the page's coordinates, because the controls are laid over the panel and
    // are not its children. A panel at (8, 8) of 300 x 400 gives (16, 36) and 284 x 364. Stopping
    // the sizes at 0 keeps them valid for the take helpers.
    const auto b = panel.getBounds();
    return { b.getX() + 8, b.getY() + 28, std::max (b.getWidth() - 16, 0), std::max (b.getHeight() - 36, 0) };
}

juce::Path starPath (float cx, float cy)
{
    // Ten points, 36 degrees apart, alternate between radius 8 and radius 3.5. Angle 0 points
    // straight up because the cosine is subtracted from cy, as y grows downwards: the first point
    // is (cx, cy - 8). The path is closed, so it can be filled or stroked.
    juce::Path star;
    for (int i = 0; i < 5; ++i)
    {
        const float a = (float) i * juce::MathConstants<float>::twoPi / 5.0f;
        const float b = a + juce::MathConstants<float>::pi / 5.0f;
        const juce::Point<float> outer (cx + 8.0f * std::sin (a), cy - 8.0f * std::cos (a));
        const juce::Point<float> inner (cx + 3.5f * std::sin (b), cy - 3.5f * std::cos (b));
        if (i == 0)
            star.startNewSubPath (outer);
        else
            star.lineTo (outer);
        star.lineTo (inner);
    }
    star.closeSubPath();
    return star;
}
} // namespace

EasyPage::EasyPage (AmbergroveEditor& e) : Page (e), exportBox (e)
{
    pickPanel = addPanel ("1. Pick a sound");
    shapePanel = addPanel ("2. Shape it");
    groovePanel = addPanel ("3. Make it groove");
    importPanel = addPanel ("4. Import & export");

    for (int i = 0; i < ag::presetCategoryNames.size(); ++i)
    {
        const auto& name = ag::presetCategoryNames[i];
        categoryButtons.add (
            addSelector (name.toUpperCase(), 101, "Show " + name + " presets.", [this, i] { onCategoryClicked (i); }));
    }
    // Set silently, because a notification would run onCategoryClicked and rebuild the list before
    // it has its model. The first fill is the constructor's last step.
    categoryButtons[0]->setToggleState (true, juce::dontSendNotification);

    presetList.setModel (this);
    presetList.setRowHeight (26);
    presetList.updateContent();
    presetList.setColour (juce::ListBox::backgroundColourId, palette::white);
    ag::ui::setHelp (presetList,
                     "Click a preset to load it. Click the star to make it a favourite: favourites stay at the top.");
    addAndMakeVisible (presetList);

    surpriseButton = addButton ("SURPRISE ME", "Creates a new random sound in the selected category.",
                                [this] { onSurpriseClicked(); });
    surpriseButton->getProperties().set ("accent", true);

    searchBox.setTextToShowWhenEmpty ("Search, or describe a sound + Enter", palette::dimText);
    searchBox.setFont (juce::Font (13.0f, juce::Font::plain));
    searchBox.setColour (juce::TextEditor::backgroundColourId, palette::white);
    searchBox.setColour (juce::TextEditor::textColourId, palette::darkText);
    searchBox.setColour (juce::TextEditor::outlineColourId, palette::accent.withAlpha ((juce::uint8) 0x99));
    searchBox.setColour (juce::TextEditor::focusedOutlineColourId, palette::accent);
    searchBox.setIndents (8, 7);
    searchBox.onTextChange = [this] { onSearchTextChanged(); };
    searchBox.onReturnKey = [this] { onSearchReturn(); };
    ag::ui::setHelp (searchBox, "SEARCH + DESCRIBE: typing searches every preset below. Press Enter to make a sound "
                                "from your words, like 'dark rolling bass', 'huge airy pad' or 'short gritty stab'.");
    addAndMakeVisible (searchBox);

    // A control that is missing or no knob is stored as null rather than left out, so index i
    // stays macro i + 1's knob and lines up with lock button i. refresh and the placing of the
    // locks skip null entries.
    for (int n = 1; n <= 8; ++n)
        macroKnobs.push_back (dynamic_cast<ag::ui::Knob*> (controlFor ("m" + juce::String (n), false)));

    hintCaption = new Caption ("Each big knob changes several things at once. Start here!", 12.0f, palette::dimText);
    addOwned (hintCaption);

    shuffleButton = addButton ("SHUFFLE KNOBS",
                               "Throws the big knobs to new random positions. Locked knobs (padlock) stay where they "
                               "are.",
                               [this] { onShuffleClicked(); });

    for (int i = 0; i < 8; ++i)
    {
        auto* lock = new LockButton();
        addOwned (lock);
        lock->onClick = [this, i] { onLockClicked (i); };
        ag::ui::setHelp (*lock, "Lock this knob so SHUFFLE KNOBS leaves it alone.");
        lockButtons.push_back (lock);
    }
    // Has to follow the loop, since it sets the buttons the loop has just added. The locks live in
    // the processor, so a new page shows those already set.
    readLocks();

    for (const char* id : grooveIds)
        grooveControls.push_back (controlFor (id, false));

    dropZone = new Caption ({}, 13.0f, palette::darkText);
    addOwned (dropZone);
    dropZone->setJustificationType (juce::Justification::centred);
    dropZone->setText ("DROP AUDIO HERE\n(WAV, AIFF, FLAC, MP3, SFZ or a wavetable)\nShort sounds become playable "
                       "samples,\nlong ones become granular textures.",
                       juce::dontSendNotification);

    importButton =
        addButton ("IMPORT AUDIO...", "Load any audio file. It goes into Osc C and the right mode is picked for you.",
                   [this] { onImportClicked(); });

    addAndMakeVisible (exportBox);

    rebuildPresetList();
}

EasyPage::~EasyPage()
{
    // The list keeps a plain pointer to this page as its model. It is cleared while the page is
    // still whole, so the list can't ask for rows once members such as visiblePresets are being
    // destroyed.
    presetList.setModel (nullptr);
}

//==============================================================================
void EasyPage::refresh()
{
    // The names are copied under the lock and used after it is released, so no component code runs
    // while it is held. A StringArray returns an empty string for an index past its end, so a
    // short list gives empty captions.
    juce::StringArray names;
    {
        const juce::ScopedLock lock (processor.patchInfoLock);
        names = processor.macroNames;
    }
    for (size_t i = 0; i < macroKnobs.size(); ++i)
        if (macroKnobs[i] != nullptr)
            macroKnobs[i]->setCaption (names[(int) i].toUpperCase());

    readLocks();
    if (processor.presetName != highlightedPreset)
    {
        // Remembered so that the list is redrawn only when the name changes. A repaint is enough,
        // because paintListBoxItem compares each row with the processor's current name itself.
        highlightedPreset = processor.presetName;
        presetList.repaint();
    }
}

void EasyPage::readLocks()
{
    // Eight entries, so macroLocks must not hold more. As in refresh, the lock covers only the
    // copy.
    bool locks[8]{};
    {
        const juce::ScopedLock lock (processor.patchInfoLock);
        std::copy (std::begin (processor.macroLocks), std::end (processor.macroLocks), locks);
    }
    // A notification here would run onLockClicked, which takes the lock again and writes the same
    // value back.
    for (size_t i = 0; i < lockButtons.size(); ++i)
        lockButtons[i]->setToggleState (locks[i], juce::dontSendNotification);
}

//==============================================================================
void EasyPage::rebuildPresetList()
{
    visiblePresets.clear();

    juce::StringArray words;
    // Two separators in a row give an empty piece: "dark, bass" becomes "dark", "" and "bass". The
    // length test below passes over it.
    words.addTokens (searchBox.getText().toLowerCase(), " ,", {});

    const auto& presets = ag::factoryPresets();
    for (int k = 0; k < (int) presets.size(); ++k)
    {
        const auto& preset = presets[(size_t) k];
        // An empty search box lists the selected category; with words in it, the search covers
        // every category.
        if (words.isEmpty())
        {
            if (preset.category == selectedCategory)
                visiblePresets.push_back (k);
            continue;
        }

        // Any word of two characters or more matches: a search is for finding, not narrowing.
        const auto haystack = (preset.name + " " + ag::presetCategoryNames[preset.category]).toLowerCase();
        for (const auto& word : words)
            if (word.length() >= 2 && haystack.contains (word))
            {
                // The break keeps a preset from being listed once per matching word: "dark bass"
                // would otherwise list one called Dark Bass twice.
                visiblePresets.push_back (k);
                break;
            }
    }

    // The comparison holds only for a favourite against a non-favourite, so two of a kind count as
    // equal and the stable sort keeps them in factory order. With 3, 5 and 8 listed and 8 a
    // favourite, the result is 8, 3, 5.
    std::stable_sort (visiblePresets.begin(), visiblePresets.end(),
                      [&presets] (int a, int b)
                      {
                          return AmbergroveProcessor::isFavourite (presets[(size_t) a].name) &&
                                 !AmbergroveProcessor::isFavourite (presets[(size_t) b].name);
                      });

    // updateContent makes the list ask for the new row count; the repaint covers the case where
    // the count is the same but the presets differ.
    presetList.updateContent();
    presetList.repaint();
}

int EasyPage::getNumRows()
{
    return (int) visiblePresets.size();
}

void EasyPage::paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected)
{
    // A ListBox may ask for rows beyond the last one to fill its visible area.
    if (row < 0 || row >= (int) visiblePresets.size())
        return;

    const auto& preset = ag::factoryPresets()[(size_t) visiblePresets[(size_t) row]];
    // Matched by name, not by index. A current row takes the accent colour even when it is
    // selected as well.
    const bool current = preset.name == processor.presetName;

    if (selected || current)
    {
        g.setColour (current ? palette::accent : palette::lightFill);
        g.fillRoundedRectangle (2.0f, 1.0f, (float) width - 4.0f, (float) height - 2.0f, 4.0f);
    }

    g.setColour (current ? palette::black : palette::darkText);
    g.setFont (juce::Font (14.0f, current ? juce::Font::bold : juce::Font::plain));
    auto text = preset.name;
    // Search results mix categories, so each row then names its own.
    if (searchBox.getText().trim().isNotEmpty())
        text += "   (" + ag::presetCategoryNames[preset.category] + ")";
    // The text ends at width - 28, just clear of the star, which is centred at width - 16 and
    // reaches 8 to each side.
    g.drawText (text, 12, 0, width - 40, height, juce::Justification::centredLeft, true);

    const auto star = starPath ((float) width - 16.0f, (float) height / 2.0f);
    if (AmbergroveProcessor::isFavourite (preset.name))
    {
        g.setColour (current ? palette::black : palette::accent);
        g.fillPath (star);
    }
    else
    {
        g.setColour ((current ? palette::black : palette::dimText).withAlpha ((juce::uint8) 0x80));
        g.strokePath (star, juce::PathStrokeType (1.0f));
    }
}

void EasyPage::listBoxItemClicked (int row, const juce::MouseEvent& event)
{
    if (row < 0 || row >= (int) visiblePresets.size())
        return;

    // A row number means nothing to the processor: after filtering and sorting, row 0 may be
    // factory preset 37.
    const int index = visiblePresets[(size_t) row];
    const auto name = ag::factoryPresets()[(size_t) index].name;

    // The last 32 units of the visible row belong to the star, which is drawn in their middle. In
    // a row 280 wide the star's centre is at 264 and clicks beyond 248 count as the star's. Using
    // the visible content width leaves out the scroll bar.
    if (event.x > presetList.getVisibleContentWidth() - 32)
    {
        // The rebuild moves the preset into or out of the favourites at the top, and the return
        // keeps a click on the star from loading it.
        AmbergroveProcessor::markFavourite (name, !AmbergroveProcessor::isFavourite (name));
        rebuildPresetList();
        return;
    }

    processor.applyFactoryPreset (index);
    presetList.repaint();
}

//==============================================================================
void EasyPage::onCategoryClicked (int category)
{
    // While the search box holds text this doesn't change which presets are listed, but it still
    // sets the category SURPRISE ME uses.
    selectedCategory = category;
    rebuildPresetList();
}

void EasyPage::onSearchTextChanged()
{
    rebuildPresetList();
}

void EasyPage::onSearchReturn()
{
    const auto text = searchBox.getText();
    if (text.trim().isEmpty())
        return;
    // The processor returns the text for the status line. Blank input never gets this far.
    editor.setStatus (processor.makePromptPreset (text));
}

void EasyPage::onLockClicked (int macro)
{
    // The same lock readLocks copies under. macro is the button's index, 0 to 7.
    const juce::ScopedLock lock (processor.patchInfoLock);
    processor.macroLocks[macro] = lockButtons[(size_t) macro]->getToggleState();
}

void EasyPage::onSurpriseClicked()
{
    processor.makeSurprisePreset (selectedCategory);
}

void EasyPage::onShuffleClicked()
{
    processor.randomiseMacros();
}

void EasyPage::onImportClicked()
{
    // launchAsync returns at once, so the chooser is kept in a member to live as long as its
    // dialog. Importing again replaces the one before.
    chooser = std::make_unique<juce::FileChooser> ("Import audio", juce::File(),
                                                   "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.sfz", true);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe = juce::Component::SafePointer<EasyPage> (this)] (const juce::FileChooser& fc)
                          {
                              if (safe != nullptr)
                                  safe->onImportChosen (fc.getResult());
                          });
}

void EasyPage::onImportChosen (const juce::File& file)
{
    // A cancelled dialog delivers an empty File, which ends here, as does a folder or a file that
    // has gone.
    if (file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;
    editor.setStatus (processor.importIntoOscC (file));
}

//==============================================================================
void EasyPage::resized()
{
    // The side columns come off first at fixed widths and the middle one takes the rest: a page
    // 1200 wide leaves 1184 - 308 - 298 = 578 for the shape and groove panels.
    auto area = getLocalBounds().reduced (8);
    pickPanel->setBounds (takeLeft (area, 300));
    takeLeft (area, 8);
    importPanel->setBounds (takeRight (area, 290));
    takeRight (area, 8);
    shapePanel->setBounds (takeTop (area, 350));
    takeTop (area, 8);
    groovePanel->setBounds (area);

    {
        auto inner = innerArea (*pickPanel);
        searchBox.setBounds (takeTop (inner, 30));
        takeTop (inner, 6);
        // Room for eight buttons: two of 138 with a gap of 4 fit the inner width of 284, and four
        // rows of 30 with three gaps of 4 make 132.
        const auto strip = takeTop (inner, 132);
        std::vector<juce::Component*> buttons (categoryButtons.begin(), categoryButtons.end());
        ag::ui::flowLayout (buttons, strip, 138, 30, 4);
        takeTop (inner, 6);
        // Taken from the bottom before the list is placed, so the list gets whatever height
        // remains.
        surpriseButton->setBounds (takeBottom (inner, 34));
        takeBottom (inner, 6);
        presetList.setBounds (inner);
    }

    {
        const auto inner = innerArea (*shapePanel);
        auto top = inner.withHeight (std::min (22, inner.getHeight()));
        shuffleButton->setBounds (takeRight (top, std::min (130, inner.getWidth())));
        hintCaption->setBounds (top);

        std::vector<juce::Component*> knobs (macroKnobs.begin(), macroKnobs.end());
        // The 26 is the 22 high hint row plus a gap of 4.
        ag::ui::flowLayout (knobs, { inner.getX(), inner.getY() + 26, inner.getWidth(), inner.getHeight() - 26 },
                            inner.getWidth() / 4 - 4, (inner.getHeight() - 22) / 2 - 6, 6);
        for (size_t i = 0; i < lockButtons.size() && i < macroKnobs.size(); ++i)
        {
            if (macroKnobs[i] == nullptr)
                continue;
            const auto k = macroKnobs[i]->getBounds();
            lockButtons[i]->setBounds (k.getRight() - 22, k.getY() + 2, 18, 18);
            // The lock overlaps its knob, so it has to be in front to be seen and clicked. Passing
            // false raises it without moving the keyboard focus.
            lockButtons[i]->toFront (false);
        }
    }

    {
        const auto inner = innerArea (*groovePanel);
        // An inner width of 562 gives controls 89 wide; six of them with five gaps take 554. The
        // loop below finds a row's end where the next control has a different y, so it must run
        // after this placement.
        ag::ui::flowLayout (grooveControls, inner, inner.getWidth() / 6 - 4, inner.getHeight() / 2 - 4, 4);
        // A choice that ends its row may take the room left at the row's end.
        for (size_t i = 0; i < grooveControls.size(); ++i)
            if (i + 1 == grooveControls.size() || grooveControls[i + 1]->getY() != grooveControls[i]->getY())
                ag::ui::widenToShowEveryItem (*grooveControls[i], inner.getRight());
    }

    {
        auto inner = innerArea (*importPanel);
        dropZone->setBounds (takeTop (inner, std::min (110, inner.getHeight())));
        takeTop (inner, 4);
        importButton->setBounds (takeTop (inner, 30));
        takeTop (inner, 14);
        exportArea = inner;
        // Gets all the height left under the import button and divides it up in its own resized.
        exportBox.setBounds (exportArea);
    }
}

void EasyPage::paintOverChildren (juce::Graphics& g)
{
    // Drawn over the children so that the caption can't cover the frame. The caption's bounds are
    // already in this page's coordinates.
    const auto z = dropZone->getBounds().toFloat();
    juce::Path outline;
    outline.addRoundedRectangle (z.getX() + 2.0f, z.getY() + 2.0f, std::max (z.getWidth() - 4.0f, 0.0f),
                                 std::max (z.getHeight() - 4.0f, 0.0f), 8.0f);
    const float dashes[] = { 6.0f, 4.0f };
    juce::Path dashed;
    // Dashes of 6 with gaps of 4; the 2 is the array's length, which has to be even. The result is
    // the outline of the dashes themselves, so it is filled below, not stroked.
    juce::PathStrokeType (1.5f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (palette::accent.withAlpha ((juce::uint8) 0xcc));
    g.fillPath (dashed);
}
