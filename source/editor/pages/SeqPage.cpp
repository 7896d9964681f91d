/*
 * Builds the page's widgets, lays them out, and turns clicks into writes to the processor's
 * pattern data. The selection lives in seqEditor's clipIndex and laneIndex: the selector buttons
 * set them and the clip tools read clipIndex, so a tool acts on the clip being edited. Each tool
 * stores its cells first and calls touch once at the end. Apart from that, a timer callback
 * rebuilds the key link's help from the text the constructor saved.
 */
#include "SeqPage.h"

#include "../../processor/AmbergroveProcessor.h"
#include "../AmbergroveEditor.h"
#include "../ui/FlowLayout.h"
#include "../ui/Help.h"
#include "../ui/Panel.h"
#include "../ui/Widgets.h"

namespace
{
constexpr int clipRadioGroup = 401;
constexpr int laneRadioGroup = 402;

// Leaves 8 px at the sides and foot and 28 px at the top. A 228 x 190 panel gives 212 x 154; a
// tiny one gives an empty area, never a negative size.
juce::Rectangle<int> innerArea (const juce::Component& panel)
{
    const auto b = panel.getBounds();
    return { b.getX() + 8, b.getY() + 28, juce::jmax (0, b.getWidth() - 16), juce::jmax (0, b.getHeight() - 36) };
}

juce::String clipLetter (int clip)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + clip));
}
} // namespace

SeqPage::SeqPage (AmbergroveEditor& e)
    : Page (e), linkHelpTimer ([this] { updateLinkHelp(); }), seqEditor (processor), patternView (processor)
{
    // Panels are added before the controls, so they stay behind them in the child order.
    arpPanel = addPanel ("Arpeggiator  -  hold a chord");
    gatePanel = addPanel ("Groove gate  -  rhythmic chopping");
    seqPanel = addPanel ("Clip sequencer  -  hold one key, it plays the pattern");
    keyPanel = addPanel ("Key  -  snap + link");

    // key_link must stay last: updateLinkHelp and the next line reach it through
    // keyControls.back().
    keyControls = controlsFor ({ "key_on", "key_root", "key_scale", "key_link" });
    linkBaseHelp = ag::ui::getHelp (*keyControls.back());

    arpControls = controlsFor ({ "arp_on", "arp_mode", "arp_rate", "arp_oct", "arp_gate", "arp_swing", "arp_chord" });
    gateControls = controlsFor ({ "gate_on", "gate_pat", "gate_rate", "gate_depth", "gate_smooth" });
    // seq_chain must stay last, because resized widens seqControls.back() and starts the buttons
    // after it.
    seqControls = controlsFor ({ "seq_on", "seq_rate", "seq_swing", "seq_length", "seq_chain" });

    addAndMakeVisible (patternView);
    addAndMakeVisible (seqEditor);

    for (int c = 0; c < ag::kNumClips; ++c)
    {
        const auto letter = clipLetter (c);
        clipButtons.add (addSelector ("CLIP " + letter, clipRadioGroup,
                                      "Edit clip " + letter + ". Use CHAIN to play clips one after another.",
                                      [this, c] { onClipClicked (c); }));
    }
    // Lights the button without running its click handler.
    clipButtons[0]->setToggleState (true, juce::dontSendNotification);

    const char* laneNames[] = { "PITCH", "VELOCITY", "LENGTH", "MOD A", "MOD B" };
    // Lanes count from 1 here and button positions from 0, so lane 1 is PITCH at laneButtons[0].
    for (int lane = 1; lane <= 5; ++lane)
    {
        const juce::String name (laneNames[lane - 1]);
        const auto help = lane <= 3 ? "Edit the " + name + " lane."
                                    : "Draw a modulation lane. Use 'Seq Mod " + name.getLastCharacters (1) +
                                          "' as a source in the mod matrix.";
        laneButtons.add (addSelector (name, laneRadioGroup, help, [this, lane] { onLaneClicked (lane); }));
    }
    laneButtons[0]->setToggleState (true, juce::dontSendNotification);

    clearButton = addButton ("CLEAR", "Clears this clip.", [this] { clearClip(); });
    randomiseButton =
        addButton ("RANDOMISE", "Creates a random techno pattern in this clip (stays in a minor-ish scale).",
                   [this] { randomiseClip(); });
    copyButton = addButton ("COPY > NEXT", "Copies this clip into the next clip so you can make a variation.",
                            [this] { copyClipToNext(); });
}

SeqPage::~SeqPage()
{
    // The callback reads linkBaseHelp and keyControls, which are declared after the timer and so
    // destroyed before it.
    linkHelpTimer.stopTimer();
}

std::vector<juce::Component*> SeqPage::controlsFor (std::initializer_list<const char*> ids)
{
    std::vector<juce::Component*> widgets;
    for (const char* id : ids)
        widgets.push_back (controlFor (id, false));
    return widgets;
}

void SeqPage::onClipClicked (int clip)
{
    seqEditor.clipIndex = juce::jlimit (0, ag::kNumClips - 1, clip);
}

void SeqPage::onLaneClicked (int lane)
{
    seqEditor.laneIndex = juce::jlimit (1, 5, lane);
}

void SeqPage::clearClip()
{
    for (auto& step : processor.patternData.clips[seqEditor.clipIndex])
    {
        step.on.store (0.0f);
        step.pitch.store (0.0f);
        // Velocity and length go back to usable values, not zero, so a step switched on later has
        // both.
        step.velocity.store (0.8f);
        step.length.store (0.5f);
        step.modA.store (0.0f);
        step.modB.store (0.0f);
    }
    processor.patternData.touch();
}

void SeqPage::randomiseClip()
{
    // Repeated entries are weights: 0 comes up three times in ten, 7 twice, the others once. The
    // nextInt bound below must match the number of entries.
    static constexpr float pitches[] = { 0.0f, 0.0f, 0.0f, 3.0f, 5.0f, 7.0f, 7.0f, 10.0f, 12.0f, -12.0f };
    juce::Random random;

    for (int i = 0; i < ag::kClipSteps; ++i)
    {
        auto& step = processor.patternData.clips[seqEditor.clipIndex][i];
        const bool onBeat = i % 4 == 0;
        // Every fourth step (0, 4, 8...) is on at full velocity. The others have a 55% chance and
        // a velocity from 0.5 to just under 0.9; a draw of 0.5 gives 0.7. Steps left off still get
        // a pitch, velocity and length.
        step.on.store (onBeat || random.nextFloat() < 0.55f ? 1.0f : 0.0f);
        step.pitch.store (pitches[random.nextInt (10)]);
        step.velocity.store (onBeat ? 1.0f : 0.5f + 0.4f * random.nextFloat());
        step.length.store (0.2f + 0.5f * random.nextFloat());
        step.modA.store (random.nextFloat());
        step.modB.store (random.nextFloat());
    }
    processor.patternData.touch();
}

void SeqPage::copyClipToNext()
{
    const int from = seqEditor.clipIndex;
    // Wraps round, so the last clip copies into the first. The target is overwritten and the
    // selection stays on the source.
    const int to = (from + 1) % ag::kNumClips;
    // Lane 0 is copied as well as the five the lane buttons offer, six cells per step.
    for (int i = 0; i < ag::kClipSteps; ++i)
        for (int lane = 0; lane <= 5; ++lane)
            SeqEditor::field (processor.patternData.clips[to][i], lane)
                .store (SeqEditor::field (processor.patternData.clips[from][i], lane).load());
    processor.patternData.touch();

    editor.setStatus ("Copied clip " + clipLetter (from) + " to clip " + clipLetter (to) + ".");
}

void SeqPage::updateLinkHelp()
{
    auto* link = keyControls.back();
    // Starts from the saved base text each time; appending to the current help would make it grow
    // with every tick.
    const auto help = linkBaseHelp + "   Now: " + processor.link.statusText();
    ag::ui::setHelp (*link, help);
    // The switch inside covers most of the widget and carries help of its own, which the status
    // line would show instead; it gets the live status too.
    if (auto* toggle = dynamic_cast<ag::ui::Toggle*> (link))
        ag::ui::setHelp (toggle->button, help);
}

void SeqPage::resized()
{
    auto area = getLocalBounds().reduced (8);
    auto band = area.removeFromTop (190);
    area.removeFromTop (8);
    seqPanel->setBounds (area);

    keyPanel->setBounds (band.removeFromRight (228));
    band.removeFromRight (8);
    // The 8 px gap is shared between both halves: 748 px left beside the key panel gives 370 for
    // the arpeggiator and 370 for the gate.
    arpPanel->setBounds (band.removeFromLeft (band.getWidth() / 2 - 4));
    band.removeFromLeft (8);
    gatePanel->setBounds (band);

    // Cell widths are the panel width less 16 px of margins and the 4 px gaps, divided by the
    // columns: (228 - 20) / 2 = 104, and two cells with a gap fill the 212 px inside. The 154 px
    // height holds two rows of 74.
    ag::ui::flowLayout (keyControls, innerArea (*keyPanel), (keyPanel->getWidth() - 20) / 2, 74, 4);
    ag::ui::flowLayout (arpControls, innerArea (*arpPanel), (arpPanel->getWidth() - 28) / 4, 74, 4);

    {
        auto inner = innerArea (*gatePanel);
        // The pattern strip is cut off first, so the gate controls flow only in what remains above
        // it.
        patternView.setBounds (inner.removeFromBottom (juce::jmin (26, inner.getHeight())));
        ag::ui::flowLayout (gateControls, inner, (gatePanel->getWidth() - 32) / 5, 74, 4);
    }

    auto inner = innerArea (*seqPanel);
    const int stripHeight = juce::jmin (74, inner.getHeight());
    auto strip = inner.removeFromTop (stripHeight);
    // 440 px holds five 84 px cells with their gaps, 436 px.
    const auto controlStrip = strip.withWidth (juce::jmin (440, strip.getWidth()));
    ag::ui::flowLayout (seqControls, controlStrip, 84, 74, 4);
    // The chain choice ends the row; its longest item takes some of the room the buttons leave
    // free at the right, and the buttons move over by as much.
    ag::ui::widenToShowEveryItem (*seqControls.back(), controlStrip.getRight() + 60);
    // Must follow the widening, as it reads the chain control's new right edge. If that edge lies
    // 474 px from the strip's left, 474 px are removed instead of 440.
    strip.removeFromLeft (juce::jmax (controlStrip.getWidth(), seqControls.back()->getRight() - strip.getX()));
    strip.removeFromLeft (10);

    const int rowHeight = juce::jmin (34, stripHeight);
    auto row = strip.withHeight (rowHeight);
    for (auto* button : clipButtons)
    {
        // When the row runs out of room, the remaining buttons shrink to zero width and do not
        // overlap their neighbours.
        button->setBounds (row.removeFromLeft (juce::jmin (80, row.getWidth())));
        row.removeFromLeft (4);
    }
    row.removeFromLeft (10);
    clearButton->setBounds (row.removeFromLeft (juce::jmin (80, row.getWidth())));
    row.removeFromLeft (4);
    randomiseButton->setBounds (row.removeFromLeft (juce::jmin (100, row.getWidth())));
    row.removeFromLeft (4);
    copyButton->setBounds (row.removeFromLeft (juce::jmin (110, row.getWidth())));

    // Two rows of 34 with 6 between them fill the 74 px strip.
    auto laneRow = strip.withTrimmedTop (rowHeight + 6);
    for (auto* button : laneButtons)
    {
        button->setBounds (laneRow.removeFromLeft (juce::jmin (90, laneRow.getWidth())));
        laneRow.removeFromLeft (4);
    }

    inner.removeFromTop (8);
    seqEditor.setBounds (inner);
}
