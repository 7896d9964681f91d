/*
 * Takes a pick from the file chooser or the built-in menu through to a loaded oscillator and a
 * line of status text. Both pickers return at once and deliver later, so their callbacks hold a
 * SafePointer to the editor and carry the oscillator number along. The handlers they call check
 * that number and the pick themselves, before the processor is touched, so they can also be called
 * directly.
 */
#include "SampleChooser.h"

#include "../engine/FactorySamples.h"
#include "../processor/AmbergroveProcessor.h"
#include "AmbergroveEditor.h"

namespace
{
bool isOscillator (int oscillator)
{
    // One handler indexes sampleSlots with the number and the other turns it into a letter, so
    // both check this range first.
    return oscillator >= 0 && oscillator < 3;
}

juce::String prefixOf (int oscillator)
{
    // Oscillator 2 gives "oC_", so its mode parameter is "oC_mode".
    return juce::String ("o") + juce::String::charToString ((juce::juce_wchar) ('A' + oscillator)) + "_";
}
} // namespace

void chooseSampleFile (AmbergroveEditor& editor, int oscillator, std::unique_ptr<juce::FileChooser>& holder)
{
    // Replacing the holder's chooser first drops the old one's pending result.
    holder = std::make_unique<juce::FileChooser> ("Load a sample, SFZ or wavetable", juce::File(),
                                                  "*.wav;*.aif;*.aiff;*.flac;*.ogg;*.mp3;*.sfz", true);

    juce::Component::SafePointer<AmbergroveEditor> safeEditor (&editor);
    holder->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                         [safeEditor, oscillator] (const juce::FileChooser& chooser)
                         {
                             if (auto* e = safeEditor.getComponent())
                                 onSampleFileChosen (*e, oscillator, chooser);
                         });
}

void onSampleFileChosen (AmbergroveEditor& editor, int oscillator, const juce::FileChooser& chooser)
{
    // After a cancel the result is an empty file, which the overload below turns away.
    onSampleFileChosen (editor, oscillator, chooser.getResult());
}

void onSampleFileChosen (AmbergroveEditor& editor, int oscillator, const juce::File& file)
{
    if (!isOscillator (oscillator) || file.getFullPathName().isEmpty() || !file.existsAsFile())
        return;

    auto& processor = editor.processorRef;
    const auto error = processor.loadSampleIntoSlot (oscillator, file);
    if (error.isNotEmpty())
    {
        // The return also keeps a failed SFZ load from switching the mode.
        editor.setStatus (error);
        return;
    }

    // An instrument only plays in Multisample mode; every other file leaves the mode to the user.
    if (file.getFileExtension().equalsIgnoreCase (".sfz"))
        processor.setParameterValue (prefixOf (oscillator) + "mode", 2.0f);

    editor.setStatus ("Loaded " + file.getFileName());
}

juce::PopupMenu makeBuiltInSampleMenu()
{
    juce::PopupMenu menu;
    menu.addSectionHeader ("Built-in samples");
    const auto& names = ag::getFactorySampleNames();
    for (int i = 0; i < names.size(); ++i)
        menu.addItem (i + 1, names[i]);
    return menu;
}

void showBuiltInSamples (AmbergroveEditor& editor, int oscillator, juce::Component* target)
{
    juce::Component::SafePointer<AmbergroveEditor> safeEditor (&editor);
    auto menu = makeBuiltInSampleMenu();
    // A menu is a window of its own: without the window's look it would be drawn in the framework's.
    menu.setLookAndFeel (&editor.getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (target),
                        [safeEditor, oscillator] (int itemId)
                        {
                            if (auto* e = safeEditor.getComponent())
                                onBuiltInSampleChosen (*e, oscillator, itemId);
                        });
}

void onBuiltInSampleChosen (AmbergroveEditor& editor, int oscillator, int itemId)
{
    const auto& names = ag::getFactorySampleNames();
    // Ids start at 1, so an id equal to the number of names is still valid and stands for the last
    // one.
    if (!isOscillator (oscillator) || itemId < 1 || itemId > names.size())
        return;

    auto& processor = editor.processorRef;
    // No result is read from this call; whether it worked is judged by the slot's contents below,
    // and if the slot is empty the status line keeps its old text.
    processor.loadFactorySample (oscillator, itemId - 1);

    // Only a slot that now holds sound is reported as loaded.
    const auto& slot = processor.sampleSlots[oscillator];
    if (slot != nullptr && slot->audio.getNumSamples() > 0)
        editor.setStatus ("Loaded built-in sample '" + names[itemId - 1] + "'.");
}
