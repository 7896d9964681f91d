// The top bar's preset actions: the preset-name text, stepping through the factory presets, the
// preset menu, and saving and loading preset files through the system's file dialog.
//
// Every asynchronous completion (menu, chooser, overwrite question) reaches the window through a
// SafePointer, so one that arrives after the window closed does nothing.

#include "AmbergroveEditor.h"

#include "../presets/FactoryPresets.h"
#include "../processor/AmbergroveProcessor.h"
#include "../processor/ChoiceNames.h"
#include "pages/Page.h"

#include <algorithm>

namespace
{
constexpr int userPresetIdBase = 10000;
constexpr int noUserPresetsId = -1;
const char* const presetPattern = "*.agpreset";
const char* const presetExtension = "agpreset";
} // namespace

std::unique_ptr<juce::FileChooser> makePresetChooser (const juce::String& title, const juce::File& initial)
{
    return std::make_unique<juce::FileChooser> (title, initial, presetPattern, true);
}

void AmbergroveEditor::installTopBarHandlers()
{
    previousButton.onClick = [this] { stepPreset (-1); };
    nextButton.onClick = [this] { stepPreset (1); };
    presetNameButton.onClick = [this] { showPresetMenu(); };
    surpriseButton.onClick = [this] { processorRef.makeSurprisePreset (processorRef.presetCategory); };
    initButton.onClick = [this] { processorRef.initPatch(); };
    saveButton.onClick = [this] { onSaveClicked(); };
    loadButton.onClick = [this] { onLoadClicked(); };

    askToOverwrite = [this] (const juce::File& target)
    {
        juce::Component::SafePointer<AmbergroveEditor> safe (this);
        juce::AlertWindow::showOkCancelBox (juce::MessageBoxIconType::WarningIcon, "Replace preset?",
                                            target.getFileName() + " already exists. Do you want to replace it?",
                                            "Replace", "Cancel", this,
                                            juce::ModalCallbackFunction::create (
                                                [safe, target] (int result)
                                                {
                                                    if (auto* editor = safe.getComponent())
                                                        editor->onOverwriteAnswered (target, result != 0);
                                                }));
    };
}

void AmbergroveEditor::updatePresetName()
{
    juce::String prefix;
    if (const int category = processorRef.presetCategory; category >= 0)
        prefix = ag::presetCategoryNames[category].toUpperCase() + "  /  ";
    presetNameButton.setButtonText (prefix + processorRef.presetName);

    for (auto* page : pages)
        if (page->isVisible())
            page->refresh();
}

void AmbergroveEditor::stepPreset (int delta)
{
    // Stepping goes on from the last factory preset applied, also after INIT or a preset file,
    // when the host is told no program is current.
    const int n = (int) ag::factoryPresets().size();
    processorRef.applyFactoryPreset ((n + (delta + processorRef.currentProgram.load()) % n) % n);
}

//==============================================================================
juce::Array<juce::File> AmbergroveEditor::findUserPresets() const
{
    auto files = AmbergroveProcessor::getPresetsFolder().findChildFiles (juce::File::findFiles, false, presetPattern);
    std::sort (files.begin(), files.end(),
               [] (const juce::File& a, const juce::File& b)
               { return a.getFullPathName().compareIgnoreCase (b.getFullPathName()) < 0; });
    return files;
}

juce::PopupMenu AmbergroveEditor::buildPresetMenu (const juce::Array<juce::File>& userFiles) const
{
    juce::PopupMenu menu;
    const auto& presets = ag::factoryPresets();
    for (int category = 0; category < ag::presetCategoryNames.size(); ++category)
    {
        juce::PopupMenu factory;
        for (size_t k = 0; k < presets.size(); ++k)
            if (presets[k].category == category)
                factory.addItem ((int) k + 1, presets[k].name, true, presets[k].name == processorRef.presetName);
        menu.addSubMenu (ag::presetCategoryNames[category], factory);
    }

    juce::PopupMenu mine;
    for (int i = 0; i < userFiles.size(); ++i)
        mine.addItem (userPresetIdBase + i, userFiles.getReference (i).getFileNameWithoutExtension());
    if (userFiles.isEmpty())
        mine.addItem (noUserPresetsId, "(Use SAVE to store your own sounds)", false);

    menu.addSeparator();
    menu.addSubMenu ("My Presets", mine);
    return menu;
}

void AmbergroveEditor::showPresetMenu()
{
    // The completion keeps the list the menu was built from, so its ids stay valid whatever
    // happens in the folder while the menu is open.
    const auto files = findUserPresets();
    juce::Component::SafePointer<AmbergroveEditor> safe (this);
    auto menu = buildPresetMenu (files);
    // A menu is a window of its own: without the window's look it would be drawn in the framework's.
    menu.setLookAndFeel (&getLookAndFeel());
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&presetNameButton),
                        [safe, files] (int id)
                        {
                            if (auto* editor = safe.getComponent())
                                editor->onPresetMenuResult (id, files);
                        });
}

void AmbergroveEditor::onPresetMenuResult (int id, const juce::Array<juce::File>& userFiles)
{
    if (id >= userPresetIdBase)
    {
        // A file deleted or spoilt since the menu opened is told, not passed over in silence.
        if (!processorRef.loadPreset (userFiles[id - userPresetIdBase]))
            setStatus ("Couldn't read that preset.");
    }
    else if (id >= 1)
    {
        processorRef.applyFactoryPreset (id - 1);
    }
}

//==============================================================================
juce::File AmbergroveEditor::suggestedPresetFile() const
{
    // A name made from a description may hold characters no file name can.
    auto name = juce::File::createLegalFileName (processorRef.presetName);
    if (name.isEmpty())
        name = "Preset";
    return AmbergroveProcessor::getPresetsFolder().getChildFile (name + "." + presetExtension);
}

void AmbergroveEditor::onSaveClicked()
{
    const auto initial = suggestedPresetFile();
    chooser.reset();
    chooser = makePresetChooser ("Save preset", initial);
    juce::Component::SafePointer<AmbergroveEditor> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::warnAboutOverwriting,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (auto* editor = safe.getComponent())
                                  editor->onSaveFileChosen (fc.getResult());
                          });
}

void AmbergroveEditor::onSaveFileChosen (const juce::File& chosen)
{
    if (chosen == juce::File())
        return;

    // The dialog warned about the name the user typed; a different file that the extension
    // rewrite lands on is asked about here, so no preset is replaced silently.
    const auto target = chosen.withFileExtension (presetExtension);
    if (target != chosen && target.existsAsFile())
    {
        if (askToOverwrite != nullptr)
            askToOverwrite (target);
        return;
    }
    savePresetTo (target);
}

void AmbergroveEditor::onOverwriteAnswered (const juce::File& target, bool replace)
{
    if (replace)
        savePresetTo (target);
}

void AmbergroveEditor::savePresetTo (const juce::File& target)
{
    if (processorRef.savePreset (target))
        setStatus ("Saved preset " + target.getFileName());
    else
        setStatus ("Couldn't save the preset.");
    updatePresetName();
}

void AmbergroveEditor::onLoadClicked()
{
    chooser.reset();
    chooser = makePresetChooser ("Load preset", AmbergroveProcessor::getPresetsFolder());
    juce::Component::SafePointer<AmbergroveEditor> safe (this);
    chooser->launchAsync (juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                          [safe] (const juce::FileChooser& fc)
                          {
                              if (auto* editor = safe.getComponent())
                                  editor->onLoadFileChosen (fc.getResult());
                          });
}

void AmbergroveEditor::onLoadFileChosen (const juce::File& chosen)
{
    if (!chosen.existsAsFile())
        return;

    if (processorRef.loadPreset (chosen))
        setStatus ("Loaded " + chosen.getFileName());
    else
        setStatus ("Couldn't read that preset.");
}
