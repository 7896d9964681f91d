#include "GroveLink.h"

#include "XmlTextChecks.h"

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>

namespace ag
{

namespace
{
constexpr const char* lockName = "GroveAudioLink";
constexpr const char* rootTag = "GroveLink";
constexpr const char* memberTag = "Member";

// The leading decimal digits of a text (after blanks), saturating instead of overflowing, so a
// forged stamp cannot wrap round to a small or negative time.
juce::int64 readNumber (const juce::String& text)
{
    auto p = text.getCharPointer();
    while (p.isWhitespace())
        ++p;

    constexpr auto limit = std::numeric_limits<juce::int64>::max();
    juce::int64 value = 0;
    for (; p.isDigit(); ++p)
    {
        const auto digit = (juce::int64) (*p - '0');
        if (value > (limit - digit) / 10)
            return limit;
        value = value * 10 + digit;
    }
    return value;
}

int readIndex (const juce::String& text)
{
    return (int) std::min (readNumber (text), (juce::int64) std::numeric_limits<int>::max());
}

bool readsAsTrue (const juce::String& text)
{
    const auto first = text.trimStart()[0];
    return first == '1' || first == 't' || first == 'T' || first == 'y' || first == 'Y';
}

// A heartbeat counts when it is at most 5000 ms old. One from further ahead than that comes from a
// forged file or a clock that jumped; believing it would keep a dead entry alive for ever.
bool isRecent (juce::int64 seen, juce::int64 nowMs)
{
    return nowMs - seen <= GroveLink::aliveMs && seen - nowMs <= GroveLink::aliveMs;
}

int choiceIndexOf (const juce::RangedAudioParameter* parameter)
{
    if (parameter == nullptr)
        return -1;

    auto value = parameter->getValue();
    if (! std::isfinite (value))
        value = 0.0f;

    const auto& range = parameter->getNormalisableRange();
    return (int) std::lround (range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, value))));
}

// Parses what a link file holds, or gives nothing when it is not a link file. Only well-formed
// UTF-8 with few tags and no document type is handed to the parser: the parser recurses once per
// nesting level, and its entity expansion of a document type is not safe against forged input.
std::unique_ptr<juce::XmlElement> parseLinkText (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const char*> (data.getData());
    const auto size = (int) data.getSize();
    if (size == 0 || ! juce::CharPointer_UTF8::isValidString (bytes, size))
        return {};

    int tags = 0;
    for (int i = 0; i < size; ++i)
        if (bytes[i] == '<' && ++tags > GroveLink::maxFileTags)
            return {};

    const auto text = juce::String::fromUTF8 (bytes, size);
    if (text.containsIgnoreCase ("<!DOCTYPE") || ! isSafeForXmlParser (text.toRawUTF8()))
        return {};

    auto xml = juce::parseXML (text);
    if (xml == nullptr || ! xml->hasTagName (rootTag))
        return {};
    return xml;
}

std::unique_ptr<juce::XmlElement> readLinkFile (const juce::File& file)
{
    // Only a plain file is opened: a pipe or a device under the file's name would block the read.
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());
    if (! std::filesystem::is_regular_file (path, error))
        return {};
    const auto size = std::filesystem::file_size (path, error);
    if (error || size > (std::uintmax_t) GroveLink::maxFileBytes)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    juce::MemoryBlock data;
    in.readIntoMemoryBlock (data, (ssize_t) GroveLink::maxFileBytes + 1);
    if ((juce::int64) data.getSize() > GroveLink::maxFileBytes)
        return {};
    return parseLinkText (data);
}

// Writes through a temporary file in the same folder that then replaces the target, so a reader
// in another process sees the old file or the new one, never half of one. The heartbeat rewrites
// the file twice a second, so it is not forced to disk each time. Failures are left for the next
// sync to retry.
void writeLinkFile (const juce::XmlElement& root, const juce::File& file)
{
    juce::MemoryOutputStream text;
    root.writeTo (text, juce::XmlElement::TextFormat());

    juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    bool written = false;
    {
        // No buffer: the data goes straight to the file, so a failed write is seen here.
        juce::FileOutputStream out (temporary.getFile(), 0);
        written = out.openedOk() && out.write (text.getData(), text.getDataSize());
    }
    if (written)
        temporary.getFile().replaceFileIn (file);
}

// One locked read-merge-write of the link file. The lock is waited for at most `lockWaitMs`;
// returns false, touching nothing, when another process kept it longer.
bool updateLinkFile (const std::function<void (juce::XmlElement&)>& merge)
{
    juce::InterProcessLock lock (lockName);

    // A lock file that cannot be created at all lets the framework report success without a
    // lock, so the sync then runs without one.
    if (! lock.enter (GroveLink::lockWaitMs))
        return false;

    const auto file = GroveLink::getLinkFile();
    file.getParentDirectory().createDirectory();

    auto root = readLinkFile (file);
    if (root == nullptr)
        root = std::make_unique<juce::XmlElement> (rootTag);

    merge (*root);
    writeLinkFile (*root, file);

    lock.exit();
    return true;
}
} // namespace

//==============================================================================
GroveLink::GroveLink (const juce::String& instanceName)
    : name (instanceName), id (juce::Uuid().toString().substring (0, 12))
{
}

GroveLink::~GroveLink()
{
    stopTimer();

    // The entry is removed on the message thread, where every other link-file access of this
    // process happens. Off it, the removal is posted there without reference to this object.
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->currentThreadHasLockedMessageManager())
    {
        sync (true);
        return;
    }

    juce::MessageManager::callAsync ([memberId = id] {
        updateLinkFile ([&memberId] (juce::XmlElement& root) {
            for (auto* child = root.getFirstChildElement(); child != nullptr;)
            {
                auto* next = child->getNextElement();
                if (child->hasTagName (memberTag) && child->getStringAttribute ("id") == memberId)
                    root.removeChildElement (child, true);
                child = next;
            }
        });
    });
}

void GroveLink::bind (juce::RangedAudioParameter* root, juce::RangedAudioParameter* scale,
                      juce::RangedAudioParameter* link)
{
    keyRoot = root;
    keyScale = scale;
    keyLink = link;
    lastKey = getKey();
    lastScale = getScale();
    startTimer (syncIntervalMs);
}

void GroveLink::timerCallback()
{
    sync (false);
}

bool GroveLink::sync (bool leaving)
{
    return sync (leaving, juce::Time::currentTimeMillis());
}

bool GroveLink::sync (bool leaving, juce::int64 nowMs)
{
    const bool keyBound = keyRoot != nullptr && keyScale != nullptr && ! leaving;
    Adoption adoption;
    std::vector<Peer> found;
    int newFileKey = -1;
    int newFileScale = -1;

    const bool done = updateLinkFile ([&] (juce::XmlElement& root) {
        if (keyBound)
            adoption = mergeKey (root, nowMs);

        found = mergeMembers (root, leaving, nowMs);

        if (root.hasAttribute ("key"))
            newFileKey = readIndex (root.getStringAttribute ("key"));
        if (root.hasAttribute ("scale"))
            newFileScale = readIndex (root.getStringAttribute ("scale"));
    });

    if (! done)
        return false;

    peers = std::move (found);
    fileKey = newFileKey;
    fileScale = newFileScale;

    // Adopting tells the host of an edit, which may take its time; that happens after the lock
    // is released so other processes are not kept waiting for it.
    if (keyBound)
    {
        if (adoption.wanted)
        {
            setChoiceIndex (keyRoot, adoption.key);
            setChoiceIndex (keyScale, adoption.scale);
        }
        lastKey = getKey();
        lastScale = getScale();
    }
    return true;
}

bool GroveLink::isNewerThanSeen (juce::int64 stamp, const juce::String& from) const
{
    // A tie goes to what the file holds: under the lock the last writer of that millisecond kept
    // its publication, and every member adopting it is what makes them agree. A stamp of 0 is no
    // publication at all.
    return stamp > lastSeenStamp || (stamp > 0 && stamp == lastSeenStamp && from != lastSeenFrom);
}

GroveLink::Adoption GroveLink::mergeKey (juce::XmlElement& root, juce::int64 nowMs)
{
    Adoption adoption;
    const auto stamp = readNumber (root.getStringAttribute ("stamp"));
    const auto from = root.getStringAttribute ("from");
    const int key = getKey();
    const int scale = getScale();
    const bool changed = key != lastKey || scale != lastScale;

    // A publication stamped in the future is a forged file or a jumped clock; taking it as seen
    // would make every real publication after it look old.
    const bool believable = stamp - nowMs <= aliveMs;

    if (! isLinked())
    {
        if (believable && isNewerThanSeen (stamp, from))
        {
            lastSeenStamp = stamp;
            lastSeenFrom = from;
        }
    }
    else if (changed)
    {
        root.setAttribute ("key", key);
        root.setAttribute ("scale", scale);
        root.setAttribute ("stamp", juce::String (nowMs));
        root.setAttribute ("from", id);
        lastSeenStamp = nowMs;
        lastSeenFrom = id;
    }
    else if (believable && from != id && root.hasAttribute ("key") && isNewerThanSeen (stamp, from)
             && isMemberAlive (root, from, nowMs))
    {
        adoption.wanted = true;
        adoption.key = juce::jlimit (0, 11, readIndex (root.getStringAttribute ("key")));
        adoption.scale = juce::jlimit (0, 4, readIndex (root.getStringAttribute ("scale")));
        lastSeenStamp = stamp;
        lastSeenFrom = from;
    }
    return adoption;
}

std::vector<GroveLink::Peer> GroveLink::mergeMembers (juce::XmlElement& root, bool leaving, juce::int64 nowMs)
{
    std::vector<Peer> found;
    juce::XmlElement* own = nullptr;

    for (auto* child = root.getFirstChildElement(); child != nullptr;)
    {
        auto* next = child->getNextElement();
        if (child->hasTagName (memberTag))
        {
            if (child->getStringAttribute ("id") == id)
            {
                // A second entry under this instance's id can only be left over or forged.
                if (own == nullptr)
                    own = child;
                else
                    root.removeChildElement (child, true);
            }
            else if (isRecent (readNumber (child->getStringAttribute ("seen")), nowMs))
            {
                found.push_back ({ child->getStringAttribute ("name"), readsAsTrue (child->getStringAttribute ("linked")) });
            }
            else
            {
                root.removeChildElement (child, true);
            }
        }
        child = next;
    }

    if (leaving)
    {
        if (own != nullptr)
            root.removeChildElement (own, true);
        return found;
    }

    if (own == nullptr)
        own = root.createNewChildElement (memberTag);
    own->setAttribute ("id", id);
    own->setAttribute ("name", name);
    own->setAttribute ("linked", isLinked() ? "1" : "0");
    own->setAttribute ("seen", juce::String (nowMs));
    return found;
}

//==============================================================================
bool GroveLink::isLinked() const
{
    return keyLink != nullptr && keyLink->getValue() > 0.5f;
}

int GroveLink::getKey() const
{
    return choiceIndexOf (keyRoot);
}

int GroveLink::getScale() const
{
    return choiceIndexOf (keyScale);
}

void GroveLink::setChoiceIndex (juce::RangedAudioParameter* parameter, int index)
{
    if (parameter == nullptr)
        return;

    const auto value = parameter->convertTo0to1 ((float) index);
    if (std::abs (value - parameter->getValue()) < 1.0e-5f)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (value);
    parameter->endChangeGesture();
}

bool GroveLink::isMemberAlive (const juce::XmlElement& root, const juce::String& memberId, juce::int64 nowMs)
{
    for (auto* child : root.getChildWithTagNameIterator (memberTag))
        if (child->getStringAttribute ("id") == memberId && isRecent (readNumber (child->getStringAttribute ("seen")), nowMs))
            return true;
    return false;
}

juce::String GroveLink::statusText() const
{
    juce::String text ("ORVANE LINK");

    if (fileKey >= 0)
        text << "  " << rootNames()[fileKey] << " " << scaleNames()[fileScale];

    juce::StringArray names;
    for (const auto& peer : peers)
        names.addIfNotAlreadyThere (peer.name);

    text << "  -  " << (names.isEmpty() ? juce::String ("no other Orvane plugins in this session") : names.joinIntoString (", "));
    return text;
}

//==============================================================================
juce::File& GroveLink::getLinkFileOverride()
{
    static juce::File path;
    return path;
}

juce::File GroveLink::getLinkFile()
{
    const auto& chosen = getLinkFileOverride();
    if (chosen != juce::File())
        return chosen;

    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
        .getChildFile ("Orvanix")
        .getChildFile ("Link.xml");
}

const juce::StringArray& GroveLink::rootNames()
{
    static const juce::StringArray names { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    return names;
}

const juce::StringArray& GroveLink::scaleNames()
{
    static const juce::StringArray names { "Minor", "Major", "Minor Pent", "Major Pent", "Chromatic" };
    return names;
}

} // namespace ag
