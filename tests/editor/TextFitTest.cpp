// Every text the window draws in a fixed place reads in full at the design size: captions, toggle
// texts, button texts, panel titles, and every item a choice box can show. Each text is measured
// with the font the look draws it in against the room the look's drawing gives it, for every page,
// every oscillator mode, every effects rack and every envelope and LFO selection.
//
// "In full" means at the font's own width: the framework squeezes a text that is a little too
// wide before it cuts it, and a squeezed caption is what a musician sees as cramped.

#include "EditorTestSupport.h"

#include "editor/pages/FxPage.h"
#include "editor/pages/ModPage.h"
#include "editor/pages/Page.h"
#include "editor/ui/OrangeChromeLook.h"
#include "editor/ui/Panel.h"

#include <set>

namespace
{
using ag::test::EditorFixture;

// A text, the font it is drawn in, and the room it gets: width, and how many lines.
struct Room
{
    juce::String text;
    juce::Font font;
    float width = 0.0f;
    int lines = 1;
};

// Lines a greedy word wrap needs at the font's natural width, or a large number when one word
// alone is wider than the room.
int linesNeeded (const Room& room)
{
    juce::StringArray words;
    words.addTokens (room.text.trim(), " ", {});
    words.removeEmptyStrings();
    const float space = room.font.getStringWidthFloat (" ");
    int lines = words.isEmpty() ? 0 : 1;
    float x = 0.0f;
    for (const auto& word : words)
    {
        const float w = room.font.getStringWidthFloat (word);
        if (w > room.width)
            return 1000;
        if (x > 0.0f && x + space + w > room.width)
        {
            ++lines;
            x = w;
        }
        else
        {
            x += (x > 0.0f ? space : 0.0f) + w;
        }
    }
    return lines;
}

bool fits (const Room& room)
{
    if (room.lines <= 1)
        return room.font.getStringWidthFloat (room.text.trim()) <= room.width;
    return linesNeeded (room) <= room.lines;
}

void addMenuTexts (const juce::PopupMenu& menu, juce::StringArray& texts)
{
    for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        if (it.getItem().subMenu == nullptr && it.getItem().itemID != 0)
            texts.add (it.getItem().text);
}

// The rooms of one component, following the look's drawing code and the framework's.
void roomsOf (juce::Component& c, std::vector<Room>& rooms)
{
    auto& look = c.getLookAndFeel();

    if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
    {
        juce::Label probe;
        look.positionComboBoxText (*box, probe);
        const float width = (float) probe.getBorderSize().subtractedFrom (probe.getLocalBounds()).getWidth();
        juce::StringArray texts;
        addMenuTexts (*box->getRootMenu(), texts);
        for (const auto& text : texts)
            rooms.push_back ({ text, look.getComboBoxFont (*box), width, 1 });
        return;
    }

    if (auto* toggle = dynamic_cast<juce::ToggleButton*> (&c))
    {
        // Under the LED, a toggle's text has the whole width in the knobs' caption font.
        if ((bool) toggle->getProperties()["stacked"])
        {
            rooms.push_back (
                { toggle->getButtonText(), juce::Font (10.5f, juce::Font::bold), (float) toggle->getWidth(), 1 });
            return;
        }
        const float w = (float) juce::jmax (toggle->getWidth() - 2, 0);
        const float h = (float) juce::jmax (toggle->getHeight() - 2, 0);
        const float ledBox = juce::jmin (juce::jmin (h, 18.0f), w);
        rooms.push_back ({ toggle->getButtonText(), juce::Font (12.0f, juce::Font::bold),
                           (float) juce::jmax (juce::roundToInt (w - ledBox) - 4, 0), 1 });
        return;
    }

    if (auto* button = dynamic_cast<juce::TextButton*> (&c))
    {
        const auto font = look.getTextButtonFont (*button, button->getHeight());
        const int corner = juce::jmin (button->getHeight(), button->getWidth()) / 2;
        const int fontHeight = juce::roundToInt (font.getHeight() * 0.6f);
        const int indents = 2 * juce::jmin (fontHeight, 2 + corner / 2);
        const int yIndent = juce::jmin (4, button->proportionOfHeight (0.3f));
        const float height = (float) (button->getHeight() - 2 * yIndent);
        rooms.push_back ({ button->getButtonText(), font, (float) (button->getWidth() - indents),
                           juce::jlimit (1, 2, (int) (height / font.getHeight())) });
        return;
    }

    if (auto* label = dynamic_cast<juce::Label*> (&c))
    {
        if (dynamic_cast<juce::ComboBox*> (label->getParentComponent()) != nullptr)
            return;
        const auto area = label->getBorderSize().subtractedFrom (label->getLocalBounds());
        const auto font = label->getFont();
        rooms.push_back ({ label->getText(), font, (float) area.getWidth(),
                           juce::jmax (1, (int) ((float) area.getHeight() / font.getHeight())) });
        return;
    }

    if (auto* panel = dynamic_cast<ag::ui::Panel*> (&c))
    {
        const float w = (float) juce::jmax (panel->getWidth() - 2, 0);
        rooms.push_back ({ panel->getTitle().toUpperCase(),
                           juce::Font (10.5f, juce::Font::bold).withExtraKerningFactor (0.12f),
                           juce::jmax (w - 8.0f, 0.0f) - 14.0f, 1 });
    }
}

// Every text shown in c and below it, in showing order, with its path for the failure message.
void collect (juce::Component& c, const juce::String& path, std::vector<std::pair<juce::String, Room>>& out)
{
    if (!c.isVisible())
        return;
    std::vector<Room> rooms;
    roomsOf (c, rooms);
    const auto help = c.getProperties()["help"].toString();
    const auto name = c.getTitle().isNotEmpty() ? c.getTitle()
                      : help.isNotEmpty()       ? help.upToFirstOccurrenceOf (":", false, false).substring (0, 30)
                                                : c.getName();
    const auto where = name.isNotEmpty() ? path + "/" + name : path;
    for (auto& room : rooms)
        if (room.text.trim().isNotEmpty())
            out.emplace_back (where, room);
    for (auto* child : c.getChildren())
        collect (*child, where, out);
}

struct TextFitTest : EditorFixture
{
    // Texts that do not fit on the page now showing, each reported once per test.
    void expectAllFit (const juce::String& state)
    {
        ag::test::keepShot (ag::test::snapshotOf (*editor), "text-fit " + state);
        std::vector<std::pair<juce::String, Room>> texts;
        collect (*editor->content, {}, texts);
        ASSERT_FALSE (texts.empty());
        for (const auto& [where, room] : texts)
        {
            if (fits (room) || !reported.insert (where + "|" + room.text).second)
                continue;
            ADD_FAILURE() << state << where << ": \"" << room.text << "\" needs "
                          << room.font.getStringWidthFloat (room.text.trim()) << " of " << room.width << " ("
                          << room.lines << " line(s), font " << room.font.getHeight() << ")";
        }
    }

    template <typename PageType>
    PageType& show (int index)
    {
        editor->showPage (index);
        auto* page = dynamic_cast<PageType*> (editor->pages[index]);
        EXPECT_NE (page, nullptr);
        return *page;
    }

    void set (Page& page, const juce::String& id, float value)
    {
        processor->setParameterValue (id, value);
        page.refresh();
    }

    std::set<juce::String> reported;
};

TEST_F (TextFitTest, EveryPageShowsItsTextsWhole)
{
    for (int page : { 0, 2, 5, 6 })
    {
        editor->showPage (page);
        expectAllFit ("page " + juce::String (page));
    }
}

TEST_F (TextFitTest, OscillatorPageInEveryMode)
{
    auto& page = show<Page> (1);
    for (int mode = 0; mode < 5; ++mode)
    {
        for (const char* osc : { "oA_", "oB_", "oC_" })
            set (page, juce::String (osc) + "mode", (float) mode);
        expectAllFit ("OSC mode " + juce::String (mode));
    }
}

TEST_F (TextFitTest, EffectsPageInEveryRack)
{
    auto& page = show<FxPage> (3);
    for (int rack = 0; rack < FxPage::numRacks; ++rack)
    {
        page.onRackClicked (rack);
        expectAllFit ("FX rack " + juce::String (rack));
    }
}

TEST_F (TextFitTest, ModulationPageForEveryEnvelopeAndLfo)
{
    auto& page = show<ModPage> (4);
    for (int e = 0; e < ModPage::numEnvelopes; ++e)
    {
        page.onEnvelopeClicked (e);
        expectAllFit ("MOD envelope " + juce::String (e + 1));
    }
    for (int l = 0; l < ModPage::numLfos; ++l)
    {
        page.onLfoClicked (l);
        for (float sync : { 0.0f, 1.0f })
        {
            set (page, "l" + juce::String (l + 1) + "_sync", sync);
            expectAllFit ("MOD lfo " + juce::String (l + 1) + (sync > 0.5f ? " synced" : " free"));
        }
    }
}

} // namespace

namespace
{
void collectHelp (juce::Component& c, juce::StringArray& texts)
{
    const auto help = c.getProperties()["help"].toString();
    if (help.isNotEmpty())
        texts.addIfNotAlreadyThere (help);
    for (auto* child : c.getChildren())
        collectHelp (*child, texts);
}

// Hovering shows a control's help in the status line, on the lines its height holds: every help
// text of the window, on every page, shown or not, reads there in full.
TEST_F (TextFitTest, EveryHelpTextFitsTheStatusLine)
{
    juce::StringArray texts;
    collectHelp (*editor->content, texts);
    ASSERT_GT (texts.size(), 100);
    auto& label = editor->statusLabel;
    const auto area = label.getBorderSize().subtractedFrom (label.getLocalBounds());
    const int lines = juce::jmax (1, (int) ((float) area.getHeight() / label.getFont().getHeight()));
    for (const auto& text : texts)
        EXPECT_TRUE (fits ({ text, label.getFont(), (float) area.getWidth(), lines })) << text;
}
} // namespace
