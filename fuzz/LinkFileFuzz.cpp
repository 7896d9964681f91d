// The link file is rewritten twice a second by every Orvane plug-in on the machine, some of them
// other products and other versions, and anything else may write there too. A sync must take
// any file, keep the instance's key in range, and leave a file that holds this instance.

#include "FuzzSupport.h"

namespace
{
// The clock the seeds are stamped with, so their members count as alive.
constexpr juce::int64 now = 1767225600000; // 2026-01-01

juce::String member (const juce::String& id, const juce::String& name, bool linked, juce::int64 seen)
{
    return "<Member id=\"" + id + "\" name=\"" + name + "\" linked=\"" + (linked ? "1" : "0") + "\" seen=\""
           + juce::String (seen) + "\"/>";
}

void writeSeeds (ag::fuzz::Seeds& seeds)
{
    const juce::String head ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    seeds.add ("empty-root", head + "<GroveLink/>");
    seeds.add ("published", head + "<GroveLink key=\"3\" scale=\"1\" stamp=\"" + juce::String (now - 100)
                                + "\" from=\"a1b2c3d4e5f6\">" + member ("a1b2c3d4e5f6", "Duskmoor", true, now - 100)
                                + member ("0f0f0f0f0f0f", "Other Synth", false, now - 4000) + "</GroveLink>");
    seeds.add ("stale", head + "<GroveLink key=\"11\" scale=\"4\" stamp=\"5\" from=\"x\">" + member ("x", "Gone", true, 5)
                            + "</GroveLink>");
    seeds.add ("future", head + "<GroveLink key=\"0\" scale=\"0\" stamp=\"99999999999999\" from=\"y\">"
                             + member ("y", "Clock", true, 99999999999999) + "</GroveLink>");
    seeds.add ("odd-values", head + "<GroveLink key=\"-4\" scale=\"NaN\" stamp=\"abc\" from=\"\">"
                                 + member ("", "", true, now) + member ("z", "Twice", true, now)
                                 + member ("z", "Twice", false, now) + "</GroveLink>");
    seeds.add ("other-root", head + "<Link key=\"2\"/>");

    // The file a real instance writes.
    auto& p = ag::fuzz::processor();
    auto target = ag::fuzz::scratch().getChildFile ("Link.xml");
    ag::GroveLink::getLinkFileOverride() = target;
    target.deleteFile();
    p.link.sync (false, now);
    juce::MemoryBlock written;
    target.loadFileAsData (written);
    seeds.add ("written", written);
}

void fuzzOne (const uint8_t* data, size_t size)
{
    auto& p = ag::fuzz::processor();
    static const bool linked = [&] {
        ag::GroveLink::setChoiceIndex (p.parameters.getParameter ("key_link"), 1);
        return true;
    }();
    juce::ignoreUnused (linked);

    const auto target = ag::fuzz::writeInput (data, size, "Link.xml");
    ag::GroveLink::getLinkFileOverride() = target;

    if (! p.link.sync (false, now))
        return; // the lock is held elsewhere; nothing was read

    if (p.link.getKey() < 0 || p.link.getKey() > 11 || p.link.getScale() < 0 || p.link.getScale() > 4)
        ag::fuzz::fail ("the instance's key or scale left its range");

    auto back = juce::parseXML (target);
    if (back == nullptr || ! back->hasTagName ("GroveLink"))
        ag::fuzz::fail ("a sync left no link file");
    if (! ag::GroveLink::isMemberAlive (*back, p.link.getId(), now))
        ag::fuzz::fail ("a sync left a link file without this instance");

    juce::ignoreUnused (p.link.statusText());

    // Leaving removes the entry again, whatever else the file held.
    p.link.sync (true, now);
    back = juce::parseXML (target);
    if (back == nullptr || ag::GroveLink::isMemberAlive (*back, p.link.getId(), now))
        ag::fuzz::fail ("leaving left this instance in the link file");
}
} // namespace

DUSKMOOR_FUZZ_TARGET (writeSeeds, fuzzOne)
