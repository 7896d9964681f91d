// The favourites file is shared with other instances and other processes, and anybody can edit
// it. Reading it must never fail on its contents, and a mark must keep every name that was read
// and add or remove exactly the one it is about.

#include "FuzzSupport.h"

#include "processor/Favourites.h"

namespace
{
void writeSeeds (ag::fuzz::Seeds& seeds)
{
    seeds.add ("empty", juce::String());
    seeds.add ("one", juce::String ("Night Bus"));
    seeds.add ("crlf", juce::String ("Night Bus\r\nGlass Choir\r\nDeep Moor"));
    seeds.add ("cr-and-lf", juce::String ("a\rb\nc\r\n\r\n\n  \nd\n"));
    seeds.add ("utf8", juce::String (juce::CharPointer_UTF8 ("Mo\xc3\xb6r \xe2\x80\x94 dusk\r\n\xf0\x9f\x8e\xb9 keys")));
    const unsigned char bom[] = { 0xef, 0xbb, 0xbf, 'A', '\r', '\n', 'B' };
    seeds.add ("bom", bom, sizeof (bom));
    const unsigned char utf16[] = { 0xff, 0xfe, 'A', 0, '\r', 0, '\n', 0, 'B', 0 };
    seeds.add ("utf16", utf16, sizeof (utf16));
}

void fuzzOne (const uint8_t* data, size_t size)
{
    const auto target = ag::Favourites::file();
    target.getParentDirectory().createDirectory();
    if (! target.replaceWithData (data, size))
        ag::fuzz::fail ("cannot write the favourites file");

    const auto read = ag::Favourites::loadFavourites (target);
    if (! read)
        ag::fuzz::fail ("a regular favourites file was taken as unreadable");
    for (const auto& name : *read)
        if (name.trim().isEmpty() || name.containsAnyOf ("\r\n"))
            ag::fuzz::fail ("a blank name or a line break survived reading");

    // What the format itself can carry of those names: written and read back once. (A name that
    // starts the file with U+FEFF, say, comes back without it: that is the byte-order mark.)
    const auto echo = ag::fuzz::scratch().getChildFile ("echo.txt");
    if (! ag::Favourites::write (*read, echo))
        ag::fuzz::fail ("cannot write the favourites echo");
    const auto kept = ag::Favourites::loadFavourites (echo);

    const juce::String marked ("Fuzz Mark");
    ag::Favourites::mark (marked, true);
    const auto afterMark = ag::Favourites::loadFavourites (target);
    if (! afterMark || ! afterMark->contains (marked) || ! ag::Favourites::contains (marked))
        ag::fuzz::fail ("a mark was lost");
    for (const auto& name : *kept)
        if (! afterMark->contains (name))
            ag::fuzz::fail ("marking dropped a name another instance had marked");

    ag::Favourites::mark (marked, false);
    const auto afterUnmark = ag::Favourites::loadFavourites (target);
    if (! afterUnmark || afterUnmark->contains (marked) || ag::Favourites::contains (marked))
        ag::fuzz::fail ("an unmark was lost");
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
