/*
 * Builds the plug-in's window and connects it to the processor: tabbed pages, a preset bar, an
 * on-screen keyboard, a status line and an undo bar. Everything visible sits in one content
 * component laid out in fixed design units, and resized() scales that component to the real window
 * size. The window listens to the mouse over all of content, which drives the hover help and lets
 * it take the keyboard focus back after a click. A timer ends status messages and retries the
 * opening focus. Dropped files are routed by the page showing and the drop position, and the
 * outcome goes to the status line.
 */
#include "AmbergroveEditor.h"

#include "GroveHistoryBar.h"
#include "pages/EasyPage.h"
#include "pages/FxPage.h"
#include "pages/MixPage.h"
#include "pages/ModPage.h"
#include "pages/OscPage.h"
#include "pages/SamplesPage.h"
#include "pages/SeqPage.h"
#include "ui/ChromeDrawing.h"
#include "ui/Help.h"
#include "ui/Palette.h"
#include "ui/Widgets.h"
#include "views/Backdrop.h"
#include "views/Scope.h"
#include "../processor/AmbergroveProcessor.h"

namespace
{
namespace palette = ag::ui::palette;

struct TabInfo
{
    const char* text;
    const char* help;
};

// The position in this table is the page index. It must match the order in which the constructor
// adds the pages and the values in PageIndex, or a tab would open the wrong page and drops would
// be routed by the wrong layout.
const TabInfo tabInfo[AmbergroveEditor::numPages] = {
    { "EASY", "EASY: presets, 8 big macro knobs, grooves and import/export. Start here!" },
    { "OSC", "OSC: three oscillators, each Wavetable / Sample / Multisample / Granular / Spectral, with two warps." },
    { "MIX", "MIX: levels, pans, filter routing and FX buses for every source, plus the two filters." },
    { "FX", "FX: three effects racks (Bus A, Bus B, Master)." },
    { "MOD", "MOD: envelopes, LFOs (incl. drawable and chaos), macros and the mod matrix." },
    { "SEQ", "SEQ: arpeggiator, groove gate and the 4-clip sequencer." },
    { "SAMPLES", "SAMPLES: manage imported audio, impulse responses, and export audio/MIDI." },
};

const juce::Colour darkText { 0xff1c1e22 };

enum PageIndex
{
    oscPage = 1,
    samplesPage = 6
};

// The SAMPLES page's right-hand column and its three sample rows, in design units.
constexpr int samplesRightColumnX = 870;
constexpr int samplesFirstRowY = 108;
constexpr int samplesRowHeight = 197;
// The OSC page's three oscillator columns.
constexpr int oscColumnsX = 8;
constexpr int oscColumnsWidth = 1184;

// Goes by the file name's ending alone, ignoring case, so "Kick.WAV" passes. The file is not
// opened here; one that cannot be read shows up later as an error text from the load.
bool isDroppableFile (const juce::String& path)
{
    static const char* const extensions[] = { ".wav", ".aif", ".aiff", ".flac", ".ogg", ".mp3", ".sfz" };
    for (auto* extension : extensions)
        if (path.endsWithIgnoreCase (extension))
            return true;
    return false;
}
} // namespace

AmbergroveEditor::AmbergroveEditor (AmbergroveProcessor& p)
    : juce::AudioProcessorEditor (p),
      processorRef (p),
      keyboard (p.keyboardState, juce::MidiKeyboardComponent::horizontalKeyboard)
{
    setLookAndFeel (&look);

    content = std::make_unique<juce::Component>();
    addAndMakeVisible (*content);

    // Added to content before anything else, so it stays behind every control added after it.
    backdrop = std::make_unique<Backdrop>();
    content->addAndMakeVisible (*backdrop);

    for (int i = 0; i < numPages; ++i)
    {
        auto* tab = tabs.add (new juce::TextButton (tabInfo[i].text));
        tab->setClickingTogglesState (true);
        // A shared non-zero group id makes the tabs exclusive: turning one on turns the others
        // off, and clicking the active tab leaves it on.
        tab->setRadioGroupId (1);
        // The radio group also sends a click to each tab it turns off; only the tab turned on acts.
        tab->onClick = [this, i, tab] {
            if (tab->getToggleState())
                showPage (i);
        };
        ag::ui::setHelp (*tab, tabInfo[i].help);
        content->addAndMakeVisible (tab);
    }

    pages.add (new EasyPage (*this));
    pages.add (new OscPage (*this));
    pages.add (new MixPage (*this));
    pages.add (new FxPage (*this));
    pages.add (new ModPage (*this));
    pages.add (new SeqPage (*this));
    pages.add (new SamplesPage (*this));
    // Pages start hidden; showPage (0) further down reveals the first one, and so has to come
    // after both the tabs and the pages are filled.
    for (auto* page : pages)
        content->addChildComponent (page);

    for (auto* button : { &previousButton, &presetNameButton, &nextButton, &surpriseButton, &saveButton, &loadButton, &initButton })
        content->addAndMakeVisible (button);
    ag::ui::setHelp (previousButton, "Previous preset.");
    ag::ui::setHelp (presetNameButton, "Click to browse all presets by category, plus your saved presets.");
    ag::ui::setHelp (nextButton, "Next preset.");
    ag::ui::setHelp (surpriseButton, "Makes a brand-new random sound.");
    ag::ui::setHelp (saveButton, "Save your sound as a preset.");
    ag::ui::setHelp (loadButton, "Load a saved preset file.");
    ag::ui::setHelp (initButton, "Start from a simple, clean sound.");
    surpriseButton.getProperties().set ("accent", true);
    installTopBarHandlers();

    masterControl = ag::ui::makeControl (p.parameters, "master", false, ag::getParameterTable());
    content->addAndMakeVisible (*masterControl);

    scope = std::make_unique<Scope> (p);
    content->addAndMakeVisible (*scope);

    keyboard.setColour (juce::MidiKeyboardComponent::keyDownOverlayColourId, palette::accent);
    // The cast selects the 0 to 255 form of withAlpha rather than the 0.0 to 1.0 one; 0x4c is 76
    // of 255, about 30 percent opaque.
    keyboard.setColour (juce::MidiKeyboardComponent::mouseOverKeyOverlayColourId, palette::accent.withAlpha ((juce::uint8) 0x4c));
    keyboard.setColour (juce::MidiKeyboardComponent::whiteNoteColourId, juce::Colour (0xfff4f6f9));
    keyboard.setColour (juce::MidiKeyboardComponent::blackNoteColourId, palette::ink);
    keyboard.setColour (juce::MidiKeyboardComponent::keySeparatorLineColourId, palette::midSteel);
    // From C0 up to the 52nd white key, exactly what the keyboard's width shows: nothing to
    // scroll, so no scroll button covers the end keys.
    keyboard.setAvailableRange (24, 112);
    keyboard.setScrollButtonsVisible (false);
    keyboard.setLowestVisibleKey (24);
    ag::ui::setHelp (keyboard, "Click the keys to hear the sound, or play from your MIDI keyboard or an Ableton clip.");
    content->addAndMakeVisible (keyboard);

    defaultHelp = "Hover over any control to see what it does.  Drag audio files onto the plugin to import them.";
    statusLabel.setText (defaultHelp, juce::dontSendNotification);
    statusLabel.setFont (juce::Font (13.0f, juce::Font::plain));
    statusLabel.setColour (juce::Label::textColourId, darkText);
    content->addAndMakeVisible (statusLabel);

    historyBar = std::make_unique<ag::GroveHistoryBar> (p.history);
    ag::ui::setHelp (*historyBar, "UNDO / REDO step back and forward through your changes. A and B hold two versions of the sound so you can compare them; A>B copies the one you hear into the other.");
    content->addAndMakeVisible (*historyBar);

    // The second argument extends the listening to all nested children. Without it, mouseMove,
    // mouseDown and mouseWheelMove would not hear about events on the controls, and both the hover
    // help and the focus handling would stop working there.
    content->addMouseListener (this, true);
    // The window holds the keys itself, so the shortcuts work without a click on anything first
    // and whatever control was clicked last.
    setWantsKeyboardFocus (true);

    installPresetCallback();
    // The callback only reports later changes, so the current name has to be fetched once by hand.
    updatePresetName();
    showPage (0);

    setResizable (true, true);
    setResizeLimits (720, 492, 2400, 1640);
    // The layout takes its scale from the width alone, so the height has to follow in proportion,
    // or content would be cut off or leave a gap at the bottom.
    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) designWidth / (double) designHeight);
    // A size change runs resized() at once, and that dereferences backdrop, masterControl, scope
    // and historyBar. All of them must exist before the window is sized.
    setSize (designWidth, designHeight);

    startTimer (statusCheckMs);
}

AmbergroveEditor::~AmbergroveEditor()
{
    // The processor can outlive this window, so its callback is cleared first. The listener goes
    // while content still exists, and the look is detached before it is destroyed, because
    // components must not keep pointing to a dead look-and-feel.
    processorRef.onPresetChanged = nullptr;
    stopTimer();
    content->removeMouseListener (this);
    setLookAndFeel (nullptr);
}

void AmbergroveEditor::installPresetCallback()
{
    // The processor announces preset changes on the message thread; should one ever come from
    // elsewhere it is posted there, and it reaches the window only while the window exists.
    juce::Component::SafePointer<AmbergroveEditor> safe (this);
    processorRef.onPresetChanged = [safe] {
        auto update = [safe] {
            if (auto* editor = safe.getComponent())
                editor->updatePresetName();
        };
        if (juce::MessageManager::existsAndIsCurrentThread())
            update();
        else
            juce::MessageManager::callAsync (update);
    };
}

//==============================================================================
void AmbergroveEditor::setStatus (const juce::String& text)
{
    // Puts a message in the status line and starts its display time. While it shows, mouseMove
    // leaves the text alone; checkStatusExpiry brings the default help back. A new message
    // replaces the current one and restarts the time.
    statusLabel.setText (text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, palette::amber);
    statusLabel.getProperties().set ("message", true);
    status.start (clock());
}

void AmbergroveEditor::checkStatusExpiry()
{
    if (status.expireIfDue (clock()))
    {
        statusLabel.getProperties().set ("message", false);
        statusLabel.setColour (juce::Label::textColourId, darkText);
        statusLabel.setText (defaultHelp, juce::dontSendNotification);
    }
}

void AmbergroveEditor::mouseMove (const juce::MouseEvent& event)
{
    if (status.isShowing())
        return;

    // Climbs from the component under the mouse towards content and takes the nearest "help"
    // property, so an inner part without its own text shows that of the control around it. If none
    // is found, the default text returns.
    for (auto* c = event.eventComponent; c != nullptr && c != content.get(); c = c->getParentComponent())
    {
        if (const auto* help = c->getProperties().getVarPointer ("help"))
        {
            statusLabel.setText (help->toString(), juce::dontSendNotification);
            return;
        }
    }
    statusLabel.setText (defaultHelp, juce::dontSendNotification);
}

void AmbergroveEditor::mouseDown (const juce::MouseEvent& event)
{
    takeKeysAfterMouse (event.eventComponent);
}

void AmbergroveEditor::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    // A wheel over the window itself goes on to the host as the framework sends it; one over a
    // control inside arrives here only as the content's listener.
    if (event.eventComponent == this)
    {
        juce::AudioProcessorEditor::mouseWheelMove (event, wheel);
        return;
    }
    takeKeysAfterMouse (event.eventComponent);
}

void AmbergroveEditor::takeKeysAfterMouse (juce::Component* clicked)
{
    // The framework hands the focus of a click on a control that does not want it to the first
    // control that does, anywhere on the page (a combo box then draws its focus ring). What types
    // keys keeps them: a text field for its own editing and undo, and the on-screen keyboard,
    // which plays from the typing keyboard and passes every other key on to the window.
    for (auto* c = clicked; c != nullptr && c != this; c = c->getParentComponent())
        if (dynamic_cast<juce::TextEditor*> (c) != nullptr || dynamic_cast<juce::MidiKeyboardComponent*> (c) != nullptr)
            return;
    // Asks about the window itself, not its children: if a child such as a combo box holds the
    // focus, it is still taken back.
    if (isShowing() && !hasKeyboardFocus (false))
        grabKeyboardFocus();
}

void AmbergroveEditor::visibilityChanged()
{
    takeKeysOnOpening();
}

void AmbergroveEditor::parentHierarchyChanged()
{
    takeKeysOnOpening();
}

void AmbergroveEditor::takeKeysOnOpening()
{
    // A window the display has not mapped yet cannot take the focus; the status timer tries again
    // for the first two seconds on screen, and then leaves the focus to the host.
    constexpr int maxTries = 2000 / statusCheckMs;
    if (openingFocusDone || !isShowing())
        return;
    // Here a child holding the focus counts too, so opening the window does not pull it away from
    // a control inside.
    if (!hasKeyboardFocus (true))
        grabKeyboardFocus();
    // The try is counted only when the focus was not obtained, and only while the window is on
    // screen. Once the flag is set this method does nothing more, so a focus the user later moves
    // to the host is not taken back.
    openingFocusDone = hasKeyboardFocus (true) || ++openingFocusTries >= maxTries;
}

void AmbergroveEditor::timerCallback()
{
    checkStatusExpiry();
    takeKeysOnOpening();
}

void AmbergroveEditor::showPage (int index)
{
    if (index < 0 || index >= pages.size())
        return;

    // filesDropped reads this index to decide where a file goes, so every page change has to come
    // through here.
    currentPage = index;
    for (int j = 0; j < pages.size(); ++j)
        pages[j]->setVisible (j == index);
    // Sent without notification so that the tab's onClick does not call back into this method. It
    // also keeps the tab right when the page was changed by code rather than a click.
    tabs[index]->setToggleState (true, juce::dontSendNotification);
}

//==============================================================================
void AmbergroveEditor::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.fillAll (juce::Colour (0xffd9dcdf));
    ag::ui::fillWithGrain (g, getLocalBounds().toFloat(), 0.35f);

    // A light line on the top and left and a dark one on the bottom and right make the window look
    // like a raised plate.
    g.setColour (palette::white.withAlpha ((juce::uint8) 0xcc));
    if (w > 0)
        g.fillRect (0, 0, w, 1);
    if (h > 0)
        g.fillRect (0, 0, 1, h);
    g.setColour (palette::black.withAlpha ((juce::uint8) 0x2e));
    if (w > 0)
        g.fillRect (0, h - 1, w, 1);
    if (h > 0)
        g.fillRect (w - 1, 0, 1, h);
}

// Drawn after the children, since content covers the window and would hide a drag highlight drawn
// in paint().
void AmbergroveEditor::paintOverChildren (juce::Graphics& g)
{
    if (! dragHover)
        return;
    g.fillAll (palette::accent.withAlpha ((juce::uint8) 0x1f));
    g.setColour (palette::accent);
    g.drawRect (getLocalBounds(), 4);
}

void AmbergroveEditor::resized()
{
    // Children are placed in design units and only this transform follows the window: at twice the
    // design width, s is 2 and a button 40 units high appears 80 high.
    const float s = (float) getWidth() / (float) designWidth;
    content->setTransform (juce::AffineTransform::scale (s, s));
    content->setBounds (0, 0, designWidth, designHeight);

    backdrop->setBounds (0, 0, designWidth, designHeight);
    previousButton.setBounds (260, 12, 30, 40);
    presetNameButton.setBounds (294, 12, 300, 40);
    nextButton.setBounds (598, 12, 30, 40);
    surpriseButton.setBounds (638, 12, 120, 40);
    saveButton.setBounds (764, 12, 60, 40);
    loadButton.setBounds (828, 12, 60, 40);
    initButton.setBounds (892, 12, 50, 40);
    masterControl->setBounds (952, 2, 56, 60);
    scope->setBounds (1016, 12, 174, 40);

    int x = 10, left = 1180;
    for (auto* tab : tabs)
    {
        // Each tab takes 168 units with a 2 unit margin on either side. Seven use 1176 of the 1180
        // available; an eighth would get t = 4 and so a width of 0, which is why the widths are
        // clamped.
        const int t = juce::jmin (168, left);
        tab->setBounds (x + 2, 68, juce::jmax (t - 4, 0), 30);
        x += t;
        left -= t;
    }

    for (auto* page : pages)
        page->setBounds (0, 100, 1200, 620);

    keyboard.setBounds (10, 722, 1180, 62);
    // 52 white keys fill the keyboard's width.
    const float keyWidth = 1180.0f / 52.0f;
    // The exact comparison works because the same constant expression is stored and compared, so
    // the key width is set once rather than on every resize.
    if (keyboard.getKeyWidth() != keyWidth)
    {
        keyboard.setKeyWidth (keyWidth);
        // The keyboard pulled its first key down while its keys were narrower; put it back.
        keyboard.setLowestVisibleKey (24);
    }

    statusLabel.setBounds (12, 788, 940, 28);
    historyBar->setBounds (960, 789, 214, 26);
}

//==============================================================================
bool AmbergroveEditor::keyPressed (const juce::KeyPress& key)
{
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const bool undo = key == juce::KeyPress ('z', ctrl, 0);
    // Key presses compare their modifiers exactly, so Z with shift matches redo and not undo.
    const bool redo = key == juce::KeyPress ('z', ctrl | juce::ModifierKeys::shiftModifier, 0) || key == juce::KeyPress ('y', ctrl, 0);
    if (! undo && ! redo)
        return false;

    auto& history = processorRef.history;
    if (undo)
        history.undo();
    else
        history.redo();
    historyBar->refresh();
    // Reported as handled even if there was nothing to undo or redo; any other key returns false
    // above and can travel on.
    return true;
}

//==============================================================================
bool AmbergroveEditor::isInterestedInFileDrag (const juce::StringArray& files)
{
    for (const auto& path : files)
        if (isDroppableFile (path))
            return true;
    return false;
}

void AmbergroveEditor::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void AmbergroveEditor::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void AmbergroveEditor::filesDropped (const juce::StringArray& files, int x, int y)
{
    dragHover = false;
    repaint();
    if (files.isEmpty())
        return;

    const juce::File file (files[0]);
    // Converts window pixels to design units by undoing the content's scale, so the column and row
    // constants hold at any window size.
    const auto p = content->getLocalPoint (this, juce::Point<int> (x, y));

    if (currentPage == oscPage)
    {
        // Maps x to one of three equal columns: x = 600 gives 3 * 592 / 1184 = 1, the middle
        // oscillator. The clamp catches the edges, as x = 1195 would give 3.
        dropOntoOscillator (juce::jlimit (0, 2, (3 * (p.x - oscColumnsX)) / oscColumnsWidth), file);
        return;
    }
    if (currentPage == samplesPage && p.x < samplesRightColumnX)
    {
        // The same idea by rows: y = 400 gives (400 - 108) / 197 = 1. Drops above the first row go
        // to 0 and those below the last to 2.
        dropOntoOscillator (juce::jlimit (0, 2, (p.y - samplesFirstRowY) / samplesRowHeight), file);
        return;
    }
    // Reached from every other page, and from the right-hand column of the samples page.
    setStatus (processorRef.importIntoOscC (file));
}

void AmbergroveEditor::dropOntoOscillator (int osc, const juce::File& file)
{
    const auto error = processorRef.loadSampleIntoSlot (osc, file);
    // An empty string means success. On an error the method returns before touching the
    // oscillator's switch, mode or table.
    if (error.isNotEmpty())
    {
        setStatus (error);
        return;
    }

    // Builds the parameter prefix from the index: osc = 1 gives "oB_", so the switch is "oB_on".
    const juce::String prefix = juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + "_";
    processorRef.setParameterValue (prefix + "on", 1.0f);

    const auto& slot = processorRef.sampleSlots[osc];
    // The order matters: the extension decides first, then the shape of the loaded audio. Other
    // audio changes the mode only if it is 0, so an oscillator already in mode 3, for example,
    // stays there and just gets the new sample.
    if (file.hasFileExtension ("sfz"))
    {
        processorRef.setParameterValue (prefix + "mode", 2.0f);
    }
    else if (slot != nullptr && slot->isWavetableShaped())
    {
        processorRef.setParameterValue (prefix + "mode", 0.0f);
        processorRef.setParameterValue (prefix + "table", 128.0f);
    }
    else if (auto* mode = processorRef.parameters.getRawParameterValue (prefix + "mode"); mode != nullptr && (int) mode->load() == 0)
    {
        processorRef.setParameterValue (prefix + "mode", 1.0f);
    }

    setStatus ("Loaded " + file.getFileName() + " into Osc " + juce::String::charToString ((juce::juce_wchar) ('A' + osc)) + ".");
}
