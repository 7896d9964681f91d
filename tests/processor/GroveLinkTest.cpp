/*
 * Checks how AmbergroveProcessor instances share a key and a scale through one XML file that also
 * lists the live members. Each sync reads the file, may adopt a newer publication or publish a
 * local change, and writes the instance's own entry back with a fresh time. The fixture points the
 * process-wide override at a file of its own, and most tests call sync with times counted from t0,
 * so age limits and order are exact to the millisecond. Other tests plant damaged files, hold the
 * lock in a child process, or let the message loop and timers do the work.
 */
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace
{
// A 13-digit wall-clock time, so stamps only survive as 64-bit values.
constexpr juce::int64 t0 = 1767225600000;

// Each test gets its own link file inside the temporary home, through the process-wide override.
// Instances are driven by calling sync with a chosen time instead of waiting for their timers.
class GroveLinkTest : public ::testing::Test
{
protected:
    juce::File folder;
    juce::File linkFile;
    // Owned through pointers, so a reference from newProcessor stays valid while the vector grows,
    // until that processor is erased or the vector is cleared.
    std::vector<std::unique_ptr<AmbergroveProcessor>> processors;

    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getChildFile ("link-tests")
                     .getNonexistentChildFile ("case", {});
        ASSERT_TRUE (folder.createDirectory());
        // Only the case folder exists at this point. The "Orvanix" folder is left for the first
        // sync to create.
        linkFile = folder.getChildFile ("Orvanix").getChildFile ("Link.xml");
        ag::GroveLink::getLinkFileOverride() = linkFile;
    }

    void TearDown() override
    {
        processors.clear(); // their last sync still goes to this test's file
        // The override is process-wide, so it is emptied here to keep the next user of a link from
        // writing into a folder that is about to go.
        ag::GroveLink::getLinkFileOverride() = juce::File();
        folder.deleteRecursively();
    }

    AmbergroveProcessor& newProcessor()
    {
        processors.push_back (std::make_unique<AmbergroveProcessor>());
        return *processors.back();
    }

    static juce::RangedAudioParameter* parameter (AmbergroveProcessor& p, const char* id)
    {
        return p.parameters.getParameter (id);
    }

    // Changes the parameters only. The file learns of it at the next sync, whose time becomes the
    // stamp: a key set now and synced at t0 + 500 is published with stamp t0 + 500.
    static void setKey (AmbergroveProcessor& p, int root, int scale)
    {
        ag::GroveLink::setChoiceIndex (parameter (p, "key_root"), root);
        ag::GroveLink::setChoiceIndex (parameter (p, "key_scale"), scale);
    }

    static void setLinked (AmbergroveProcessor& p, bool linked)
    {
        parameter (p, "key_link")->setValueNotifyingHost (linked ? 1.0f : 0.0f);
    }

    // Reads the instance's own key and scale, not what the file holds; getFileKey gives the
    // latter.
    static std::pair<int, int> keyOf (AmbergroveProcessor& p) { return { p.link.getKey(), p.link.getScale() }; }

    // Another process on the machine may hold the link lock for a moment; a skipped sync is
    // simply tried again, as the timer would.
    static void syncAt (ag::GroveLink& link, juce::int64 now, bool leaving = false)
    {
        // The same time is passed on each attempt, so retries do not shift the stamps and
        // heartbeats the tests compare.
        for (int attempt = 0; attempt < 100; ++attempt)
            if (link.sync (leaving, now))
                return;
        // A fatal failure returns from this helper only. The calling test records it and carries
        // on with its next line.
        FAIL() << "the link lock was never free";
    }

    static void syncNow (ag::GroveLink& link)
    {
        syncAt (link, juce::Time::currentTimeMillis());
    }

    std::unique_ptr<juce::XmlElement> readFile() const { return juce::parseXML (linkFile); }

    // Takes a std::string so that zero bytes and invalid UTF-8 reach the file unchanged.
    void writeFile (const std::string& bytes) const
    {
        linkFile.getParentDirectory().createDirectory();
        ASSERT_TRUE (linkFile.replaceWithData (bytes.data(), bytes.size()));
    }

    // The values are pasted in without XML escaping, so callers must pass plain text without
    // quotes or angle brackets.
    static std::string member (const char* id, const char* name, const char* linked, juce::int64 seen)
    {
        return juce::String ("<Member id=\"" + juce::String (id) + "\" name=\"" + name + "\" linked=\"" + linked
                             + "\" seen=\"" + juce::String (seen) + "\"/>")
            .toStdString();
    }

    // Returns the names in file order, so comparing the result checks the order of the attributes
    // as well as their presence.
    static juce::StringArray attributeNames (const juce::XmlElement& e)
    {
        juce::StringArray names;
        for (int i = 0; i < e.getNumAttributes(); ++i)
            names.add (e.getAttributeName (i));
        return names;
    }
};
} // namespace

TEST_F (GroveLinkTest, FileLayoutHoldsTheMembersAndThePublication)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    EXPECT_EQ (a.link.getId().length(), 12);
    EXPECT_TRUE (a.link.getId().containsOnly ("0123456789abcdef"));
    EXPECT_NE (a.link.getId(), b.link.getId());

    syncAt (a.link, t0);
    const auto text = linkFile.loadFileAsString();
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_TRUE (root->hasTagName ("GroveLink"));
    EXPECT_EQ (root->getNumAttributes(), 0) << "the starting key counts as published already";
    ASSERT_EQ (root->getNumChildElements(), 1);
    auto* own = root->getChildElement (0);
    EXPECT_TRUE (own->hasTagName ("Member"));
    EXPECT_EQ (attributeNames (*own), juce::StringArray ({ "id", "name", "linked", "seen" }));
    EXPECT_EQ (own->getStringAttribute ("id"), a.link.getId());
    EXPECT_EQ (own->getStringAttribute ("name"), "Duskmoor");
    EXPECT_EQ (own->getStringAttribute ("linked"), "1");
    EXPECT_EQ (own->getStringAttribute ("seen"), juce::String (t0));

    // The first local change is what brings in the root attributes. B's sync 100 ms later adds B's
    // entry but must leave the publication alone, so the stamp stays t0 + 500 and the publisher
    // stays A.
    setKey (a, 2, 1);
    syncAt (a.link, t0 + 500);
    syncAt (b.link, t0 + 600);
    root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (attributeNames (*root), juce::StringArray ({ "key", "scale", "stamp", "from" }));
    EXPECT_EQ (root->getStringAttribute ("key"), "2");
    EXPECT_EQ (root->getStringAttribute ("scale"), "1");
    EXPECT_EQ (root->getStringAttribute ("stamp"), juce::String (t0 + 500));
    EXPECT_EQ (root->getStringAttribute ("from"), a.link.getId());
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("id"), a.link.getId());
    EXPECT_EQ (root->getChildElement (1)->getStringAttribute ("id"), b.link.getId());
}

TEST_F (GroveLinkTest, AdoptedKeyIsNotPublishedBackAndIsAnEdit)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    syncAt (a.link, t0);
    syncAt (b.link, t0);
    // A processor built on the message thread starts with a pending history entry. Without this
    // reset the check for a pending edit below would pass even if nothing had been adopted.
    b.history.reset();

    setKey (a, 2, 1);
    syncAt (a.link, t0 + 500);
    syncAt (b.link, t0 + 700);
    EXPECT_EQ (keyOf (b), std::make_pair (2, 1));
    EXPECT_TRUE (b.history.pending) << "an adopted key reaches the history as an edit";
    EXPECT_EQ (b.link.statusText(), "ORVANE LINK  D Major  -  Duskmoor");

    // A second round gives B the chance to mistake the adopted key for a change of its own. If it
    // did, the stamp would become t0 + 1200 and the publisher B.
    syncAt (b.link, t0 + 1200);
    syncAt (a.link, t0 + 1200);
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("stamp"), juce::String (t0 + 500));
    EXPECT_EQ (root->getStringAttribute ("from"), a.link.getId());
    EXPECT_EQ (keyOf (a), std::make_pair (2, 1));
}

TEST_F (GroveLinkTest, SimultaneousChangesConverge)
{
    // B publishes `delay` ms after A; 0 is the same millisecond, where only the file decides.
    for (const juce::int64 delay : { 0, 1, 250 })
    {
        SCOPED_TRACE (delay);
        // Closing an instance syncs once more and may write the file, so the old pair has to be
        // gone before the file is deleted.
        processors.clear();
        linkFile.deleteFile();
        auto& a = newProcessor();
        auto& b = newProcessor();
        syncAt (a.link, t0);
        syncAt (b.link, t0);

        setKey (a, 2, 1);
        setKey (b, 7, 3);
        // A publishes 2, 1 first. B then finds that publication while its own 7, 3 is still
        // unpublished, and its own change wins and replaces A's. With a delay of 0 both
        // publications carry stamp t0 + 500, so A must still take B's key at t0 + 1000 although
        // the stamp has not grown.
        syncAt (a.link, t0 + 500);
        syncAt (b.link, t0 + 500 + delay);
        syncAt (a.link, t0 + 1000);
        syncAt (b.link, t0 + 1000);

        EXPECT_EQ (keyOf (a), std::make_pair (7, 3));
        EXPECT_EQ (keyOf (b), std::make_pair (7, 3));

        // One more round after both agree: a stamp later than t0 + 500 + delay would mean that an
        // adopted key had been sent out again.
        syncAt (a.link, t0 + 1500);
        syncAt (b.link, t0 + 1500);
        auto root = readFile();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getStringAttribute ("stamp"), juce::String (t0 + 500 + delay)) << "nobody republished";
        EXPECT_EQ (root->getStringAttribute ("from"), b.link.getId());
    }
}

TEST_F (GroveLinkTest, UnlinkedInstanceKeepsItsKeyAndIgnoresOldPublications)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    setLinked (b, false);
    const auto ownKey = keyOf (b);
    syncAt (a.link, t0);
    syncAt (b.link, t0);

    setKey (a, 2, 1);
    syncAt (a.link, t0 + 500);
    syncAt (b.link, t0 + 500);
    // A syncs again only to read B's entry: an unlinked instance still lists itself in the file,
    // marked as not linked.
    syncAt (a.link, t0 + 600);
    EXPECT_EQ (keyOf (b), ownKey);
    ASSERT_EQ (a.link.peers.size(), 1u);
    EXPECT_FALSE (a.link.peers[0].linked);

    // Switching the link on does not pull in what was published while it was off...
    setLinked (b, true);
    // The publication of t0 + 500 is still in the file and its publisher is alive, which is enough
    // for a newly created instance to adopt it. B was present while unlinked and has to keep its
    // own key.
    syncAt (b.link, t0 + 1000);
    EXPECT_EQ (keyOf (b), ownKey);
    syncAt (a.link, t0 + 1000);
    EXPECT_TRUE (a.link.peers[0].linked);

    // ...only what comes later.
    setKey (a, 4, 0);
    syncAt (a.link, t0 + 1500);
    syncAt (b.link, t0 + 1500);
    EXPECT_EQ (keyOf (b), std::make_pair (4, 0));
}

TEST_F (GroveLinkTest, NewInstanceFollowsTheLinkInsteadOfPublishingItsDefault)
{
    auto& a = newProcessor();
    // Set before A's first sync, so the key already differs from the starting one and is published
    // at t0. C below has changed nothing, so its default is no publication and it takes over 5, 2.
    setKey (a, 5, 2);
    syncAt (a.link, t0);

    auto& c = newProcessor();
    syncAt (c.link, t0 + 100);
    EXPECT_EQ (keyOf (c), std::make_pair (5, 2));
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getStringAttribute ("from"), a.link.getId());
}

TEST_F (GroveLinkTest, PeersComeAndGoWithTheirHeartbeat)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    syncAt (a.link, t0);
    setKey (a, 2, 1);
    syncAt (a.link, t0 + 100);

    // A stopped syncing: 5000 ms after its last heartbeat it is still there, a moment later gone,
    // and what it published is never adopted.
    syncAt (b.link, t0 + 5100);
    // A's last heartbeat was at t0 + 100, so its age here is exactly 5000 ms. The limit is
    // inclusive: A still counts as a peer and its key is adopted.
    ASSERT_EQ (b.link.peers.size(), 1u);
    EXPECT_EQ (keyOf (b), std::make_pair (2, 1));

    setKey (b, 9, 0);
    syncAt (b.link, t0 + 5200);
    setKey (a, 3, 3);
    syncAt (a.link, t0 + 5300);
    EXPECT_EQ (keyOf (b), std::make_pair (9, 0));
    // A's last heartbeat was at t0 + 5300, so it is now 5001 ms old. Its entry is dropped, and the
    // key 3, 3 it published then, which B sees here for the first time, is ignored.
    syncAt (b.link, t0 + 10301);
    EXPECT_TRUE (b.link.peers.empty());
    EXPECT_EQ (keyOf (b), std::make_pair (9, 0)) << "a dead publisher's key is not adopted";
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("id"), b.link.getId());
}

TEST_F (GroveLinkTest, ForeignEntriesAreKeptAndStaleOnesDropped)
{
    // Against a sync at t0, "dead" is 6000 ms old and past the 5000 ms limit, "live" is 4000 ms
    // old and stays, and "ahead" lies a minute in the future, which also counts as not alive. The
    // Note element is no member and has to survive the rewrite.
    writeFile ("<GroveLink><Note text=\"keep me\"/>" + member ("dead", "Trelvix", "1", t0 - 6000)
               + member ("live", "Trelvix", "1", t0 - 4000) + member ("ahead", "Trelvix", "1", t0 + 60000)
               + "</GroveLink>");

    // A link built from a name alone, without a processor, is enough to sync, list peers and write
    // an entry.
    ag::GroveLink bare ("Duskmoor");
    syncAt (bare, t0);
    ASSERT_EQ (bare.peers.size(), 1u);
    EXPECT_EQ (bare.peers[0].name, "Trelvix");
    EXPECT_TRUE (bare.peers[0].linked);

    auto root = readFile();
    ASSERT_NE (root, nullptr);
    juce::StringArray children;
    for (auto* child : root->getChildIterator())
        children.add (child->getTagName() + ":" + child->getStringAttribute ("id"));
    // Kept entries hold their order and the instance's own entry goes last. Note has no id, so its
    // text ends at the colon.
    const juce::StringArray expected { juce::String ("Note:"), juce::String ("Member:live"), "Member:" + bare.getId() };
    EXPECT_EQ (children, expected);
}

TEST_F (GroveLinkTest, LinkedFlagIsReadFromItsFirstCharacter)
{
    // Leading blanks are skipped and case does not matter. "-1" is off because its first character
    // is the minus sign, although the number is not zero.
    const std::pair<const char*, bool> cases[] = {
        { "1", true }, { " yes", true }, { "True", true }, { "t", true }, { "Y", true },
        { "0", false }, { "", false }, { "no", false }, { "false", false }, { "-1", false },
    };
    std::string members;
    for (size_t i = 0; i < std::size (cases); ++i)
        members += member (juce::String ("m" + juce::String ((int) i)).toRawUTF8(), "Trelvix", cases[i].first, t0);
    writeFile ("<GroveLink>" + members + "</GroveLink>");

    ag::GroveLink bare ("Duskmoor");
    syncAt (bare, t0);
    ASSERT_EQ (bare.peers.size(), std::size (cases));
    // The peers come in file order, so index i belongs to case i. This relies on the entries
    // having distinct ids, m0 to m9.
    for (size_t i = 0; i < std::size (cases); ++i)
        EXPECT_EQ (bare.peers[i].linked, cases[i].second) << "linked=\"" << cases[i].first << "\"";
}

TEST_F (GroveLinkTest, CleanCloseLeavesTheFileAtOnce)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    // Closing an instance takes no chosen time, so this test uses the real clock throughout;
    // entries stamped around t0 could look stale or far ahead by then.
    syncNow (a.link);
    syncNow (b.link);
    // A's first sync ran before B had an entry, so A needs another one to see B.
    syncNow (a.link);
    ASSERT_EQ (a.link.peers.size(), 1u);

    // Copied before the erase, which destroys A and leaves the reference to it dangling. B's
    // reference stays valid, since only its pointer moves within the vector.
    const auto leftId = a.link.getId();
    processors.erase (processors.begin());

    auto root = readFile();
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 1);
    EXPECT_NE (root->getChildElement (0)->getStringAttribute ("id"), leftId);
    syncNow (b.link);
    EXPECT_TRUE (b.link.peers.empty());
}

TEST_F (GroveLinkTest, InstanceDestroyedOffTheMessageThreadLeavesThroughIt)
{
    auto link = std::make_unique<ag::GroveLink> ("Duskmoor");
    syncNow (*link);
    const auto id = link->getId();

    std::thread ([&link] { link.reset(); }).join();
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    // The thread has finished destroying the link, yet the entry is still there: the removal waits
    // for the message loop, which has not run since.
    EXPECT_TRUE (ag::GroveLink::isMemberAlive (*root, id, juce::Time::currentTimeMillis()))
        << "the file is only touched on the message thread";

    // Runs the loop in 50 ms slices for up to 3 seconds and stops as soon as the entry is gone.
    // The file stays, as a root without children.
    for (int waited = 0; waited < 3000 && root != nullptr && root->getNumChildElements() > 0; waited += 50)
    {
        ag::test::pumpMessages (50);
        root = readFile();
    }
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumChildElements(), 0);
}

TEST_F (GroveLinkTest, DeletedFileIsRebuiltWithoutAKey)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    setKey (a, 2, 1);
    syncAt (a.link, t0);
    syncAt (b.link, t0);
    ASSERT_EQ (b.link.statusText(), "ORVANE LINK  D Major  -  Duskmoor");

    ASSERT_TRUE (linkFile.deleteFile());
    // A still holds 2, 1 but has already published it, so rebuilding the file does not publish it
    // again. Both members come back, and the key stays absent (-1) until someone changes it.
    syncAt (a.link, t0 + 500);
    syncAt (b.link, t0 + 500);
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getNumAttributes(), 0);
    EXPECT_EQ (root->getNumChildElements(), 2);
    EXPECT_EQ (b.link.statusText(), "ORVANE LINK  -  Duskmoor");
    EXPECT_EQ (b.link.getFileKey(), -1);
}

TEST_F (GroveLinkTest, StatusTextNamesTheKeyAndThePeersOnce)
{
    struct Case
    {
        const char* name;
        std::string file;
        const char* status;
    };
    // The text is built from the file's key name, a space and the scale name. An index outside the
    // tables gives an empty name but the separators stay: 15 and 7 leave five spaces before the
    // dash, and a missing scale leaves three after "D#". A peer is named once however many
    // instances share its name, and also when it is not linked.
    const Case cases[] = {
        { "no file", "", "ORVANE LINK  -  no other Orvane plugins in this session" },
        { "key and repeated names",
          "<GroveLink key=\"9\" scale=\"0\">" + member ("p1", "Duskmoor", "1", t0) + member ("p2", "Trelvix", "0", t0)
              + member ("p3", "Duskmoor", "1", t0) + "</GroveLink>",
          "ORVANE LINK  A Minor  -  Duskmoor, Trelvix" },
        { "key alone", "<GroveLink key=\"1\" scale=\"4\"/>", "ORVANE LINK  C# Chromatic  -  no other Orvane plugins in this session" },
        { "names outside the tables", "<GroveLink key=\"15\" scale=\"7\"/>", "ORVANE LINK     -  no other Orvane plugins in this session" },
        { "key without scale", "<GroveLink key=\"3\"/>", "ORVANE LINK  D#   -  no other Orvane plugins in this session" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The link of the previous case wrote its own file, which would otherwise carry over into
        // the "no file" case.
        linkFile.deleteFile();
        if (! c.file.empty())
            writeFile (c.file);
        ag::GroveLink bare ("Duskmoor");
        syncAt (bare, t0);
        EXPECT_EQ (bare.statusText(), c.status);
    }
}

TEST_F (GroveLinkTest, ForgedValuesAreReadSafely)
{
    struct Case
    {
        const char* name;
        const char* attributes;
        std::pair<int, int> key; // the key of the instance afterwards; it starts at 9, 0
    };
    // A recent stamp for the cases that bring none of their own, so that their outcome depends
    // only on the attribute under test.
    const auto stamp = juce::String (t0 - 100);
    // Indices are limited to the tables, so 99 becomes 11 and -2 becomes 0. Text is read up to the
    // first character that does not fit, so "  3xyz" gives 3 and "1.9" gives 1. The other refusals
    // leave the starting key 9, 0 in place.
    const Case cases[] = {
        { "indices beyond the tables are limited", "key=\"99\" scale=\"-2\" from=\"p1\"", { 11, 0 } },
        { "numbers are their leading digits", "key=\"  3xyz\" scale=\"1.9\" from=\"p1\"", { 3, 1 } },
        { "a missing scale reads as 0", "key=\"2\" from=\"p1\"", { 2, 0 } },
        { "a stamp that is no number is no publication", "key=\"2\" scale=\"1\" from=\"p1\" stamp=\"abc\"", { 9, 0 } },
        { "a stamp far ahead is not believed", "key=\"2\" scale=\"1\" from=\"p1\" stamp=\"99999999999999999999999\"", { 9, 0 } },
        { "a publisher without an entry", "key=\"2\" scale=\"1\" from=\"ghost\"", { 9, 0 } },
        { "no key", "scale=\"1\" from=\"p1\"", { 9, 0 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // The previous instance has to leave before the file is written, or its closing sync would
        // alter the forged content.
        processors.clear();
        juce::String attributes (c.attributes);
        if (! attributes.contains ("stamp="))
            attributes << " stamp=\"" << stamp << "\"";
        writeFile ("<GroveLink " + attributes.toStdString() + ">" + member ("p1", "Trelvix", "1", t0 - 100)
                   + "</GroveLink>");

        auto& a = newProcessor();
        syncAt (a.link, t0);
        EXPECT_EQ (keyOf (a), c.key);
        // The member p1 is accepted in each case, so a refused key is due to the root attributes
        // and not to a file rejected as a whole.
        ASSERT_EQ (a.link.peers.size(), 1u);
    }
}

TEST_F (GroveLinkTest, HostileFilesAreReplacedByAFreshOne)
{
    const auto valid = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<GroveLink key=\"2\" scale=\"1\" stamp=\""
                       + std::to_string (t0) + "\" from=\"p1\">" + member ("p1", "Trelvix", "1", t0)
                       + member ("p2", "Duskmoor", "0", t0) + "</GroveLink>\r\n";

    auto repeated = [] (const std::string& text, size_t count) {
        std::string result;
        result.reserve (text.size() * count);
        for (size_t i = 0; i < count; ++i)
            result += text;
        return result;
    };

    std::string noise (4096, '\0');
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    juce::Random random (7);
    for (auto& c : noise)
        c = (char) random.nextInt (256);

    // The NUL case passes its length, since a string built from the pointer alone would end at the
    // first zero; 27 counts the literal's closing zero too. In the entity case a is 10 characters,
    // b 80 and c 640, while d refers to itself, so expanding it would never end.
    const std::pair<const char*, std::string> cases[] = {
        { "not XML", "this is not a link file" },
        { "empty", "" },
        { "another root", "<?xml version=\"1.0\"?><Other key=\"3\"/>" },
        { "truncated", valid.substr (0, valid.size() / 2) },
        { "invalid UTF-8", "<GroveLink key=\"\xff\xfe\"/>" },
        { "NUL bytes", std::string ("<GroveLink>\0\0\0</GroveLink>", 27) },
        { "document type with entities",
          "<?xml version=\"1.0\"?><!DOCTYPE l [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">"
          "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;\"><!ENTITY d \"&d;&c;\">]><GroveLink key=\"&d;\"/>" },
        { "nested eighty thousand deep", "<GroveLink>" + repeated ("<a>", 80000) + "</GroveLink>" },
        { "thousands of members", "<GroveLink>" + repeated (member ("x", "Trelvix", "1", t0), 5000) + "</GroveLink>" },
        { "five megabytes", "<GroveLink>" + std::string (5 << 20, ' ') + "</GroveLink>" },
        { "random bytes", noise },
    };

    for (const auto& [name, content] : cases)
    {
        SCOPED_TRACE (name);
        writeFile (content);
        ag::GroveLink bare ("Duskmoor");
        syncAt (bare, t0);

        // Each of these files is given up as a whole: no peer or key is taken from it, and what is
        // written back holds this instance's entry alone.
        EXPECT_TRUE (bare.peers.empty());
        EXPECT_EQ (bare.getFileKey(), -1);
        auto root = readFile();
        ASSERT_NE (root, nullptr);
        EXPECT_TRUE (root->hasTagName ("GroveLink"));
        EXPECT_EQ (root->getNumAttributes(), 0);
        ASSERT_EQ (root->getNumChildElements(), 1);
        EXPECT_EQ (root->getChildElement (0)->getStringAttribute ("id"), bare.getId());
    }

    // Nesting that the parser can take is still a link file, and its foreign part stays.
    writeFile ("<GroveLink>" + repeated ("<a>", 500) + repeated ("</a>", 500) + "</GroveLink>");
    ag::GroveLink bare ("Duskmoor");
    syncAt (bare, t0);
    auto root = readFile();
    ASSERT_NE (root, nullptr);
    ASSERT_EQ (root->getNumChildElements(), 2);
    EXPECT_TRUE (root->getChildElement (0)->hasTagName ("a"));
}

TEST_F (GroveLinkTest, NoPlainFileUnderTheNameNeverBlocks)
{
    // A pipe would block a reader until some writer came; it is replaced like any foreign file.
    linkFile.getParentDirectory().createDirectory();
    ASSERT_EQ (mkfifo (linkFile.getFullPathName().toRawUTF8(), 0600), 0);
    {
        // The inner scope ends this link, closing sync included, before the path is turned into a
        // folder below.
        ag::GroveLink bare ("Duskmoor");
        syncAt (bare, t0);
        EXPECT_TRUE (linkFile.existsAsFile());
        auto root = readFile();
        ASSERT_NE (root, nullptr);
        EXPECT_EQ (root->getNumChildElements(), 1);
    }

    // A folder in its place cannot be replaced; the sync gives up quietly and tries again later.
    ASSERT_TRUE (linkFile.deleteFile());
    // The file inside keeps the folder from being empty, so it cannot simply be removed or renamed
    // over.
    ASSERT_TRUE (linkFile.getChildFile ("inside").create());
    ag::GroveLink bare ("Duskmoor");
    // syncAt fails the test if sync keeps returning false, so a sync that got the lock but could
    // not write still has to report true.
    syncAt (bare, t0);
    syncAt (bare, t0 + 500);
    EXPECT_TRUE (linkFile.isDirectory());
    EXPECT_TRUE (bare.peers.empty());
    EXPECT_EQ (folder.getChildFile ("Orvanix").findChildFiles (juce::File::findFiles, false, "*", juce::File::FollowSymlinks::no).size(), 0)
        << "no temporary file is left behind";
}

TEST_F (GroveLinkTest, DamagedCopiesOfARealFileNeverBreakASync)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    setKey (a, 2, 1);
    syncAt (a.link, t0);
    syncAt (b.link, t0);
    const auto original = linkFile.loadFileAsString().toStdString();
    const char specials[] = "<>\"&/=! \r\n0123456789";

    juce::Random random (1234);
    for (int round = 0; round < 300; ++round)
    {
        // Each round starts from the intact text, so damage does not pile up over the 300 rounds.
        auto damaged = original;
        // Makes one to six edits but stops once the text is empty, because nextInt needs a limit
        // above zero to pick a position.
        for (int edits = 1 + random.nextInt (6); --edits >= 0 && ! damaged.empty();)
        {
            const auto at = (size_t) random.nextInt ((int) damaged.size());
            switch (random.nextInt (4))
            {
                // The size minus one leaves out the literal's closing zero, so no NUL byte is put
                // in here.
                case 0: damaged[at] = specials[random.nextInt ((int) sizeof (specials) - 1)]; break;
                case 1: damaged.erase (at, 1 + (size_t) random.nextInt (8)); break;
                case 2: damaged.insert (at, 1, specials[random.nextInt ((int) sizeof (specials) - 1)]); break;
                default: damaged.resize (at); break;
            }
        }
        writeFile (damaged);
        // Time moves 10 ms a round and ends at t0 + 2990, within the 5000 ms limit, so A's entry
        // stays alive wherever the damage spares it.
        syncAt (b.link, t0 + 10 * round);

        auto root = readFile();
        ASSERT_NE (root, nullptr) << damaged;
        ASSERT_TRUE (root->hasTagName ("GroveLink"));
        EXPECT_TRUE (ag::GroveLink::isMemberAlive (*root, b.link.getId(), t0 + 10 * round));
        // B may well adopt a damaged key, since an altered digit can still read as a publication.
        // What must hold is the range, 0 to 11 for the key and 0 to 4 for the scale.
        EXPECT_GE (b.link.getKey(), 0);
        EXPECT_LE (b.link.getKey(), 11);
        EXPECT_GE (b.link.getScale(), 0);
        EXPECT_LE (b.link.getScale(), 4);
    }
}

TEST_F (GroveLinkTest, LockHeldByAnotherProcessSkipsTheSyncInsteadOfFreezing)
{
    // The ready pipe carries one byte from the child, saying whether it holds the lock. The
    // release pipe carries no data; closing its write end is the signal.
    int ready[2];
    int release[2];
    ASSERT_EQ (pipe (ready), 0);
    ASSERT_EQ (pipe (release), 0);

    const pid_t child = fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        // The child only holds the lock until the parent closes its end of the pipe.
        close (ready[0]);
        // The child must close its inherited copy of the write end, or its read below would never
        // see the end of the pipe.
        close (release[1]);
        // Ends the child after 30 seconds should the parent never release it, so the lock cannot
        // stay held.
        alarm (30);
        // This name has to match the lock that sync takes; with another one the sync below would
        // go through.
        juce::InterProcessLock lock ("GroveAudioLink");
        const char held = lock.enter (10000) ? 1 : 0;
        if (write (ready[1], &held, 1) != 1)
            _exit (2);
        char ignored;
        while (read (release[0], &ignored, 1) > 0)
        {
        }
        // Leaves without running the destructors and exit handlers inherited from the test
        // process. The system frees the lock when the process ends.
        _exit (0);
    }

    // With the parent's copy closed, the read below returns 0 if the child dies before it writes,
    // instead of waiting for ever.
    close (ready[1]);
    close (release[0]);
    char held = 0;
    ASSERT_EQ (read (ready[0], &held, 1), 1);
    ASSERT_EQ (held, 1) << "the child could not take the lock";

    ag::GroveLink bare ("Duskmoor");
    const auto started = std::chrono::steady_clock::now();
    // Calls sync directly, since syncAt would retry and hide the skipped attempt.
    const bool synced = bare.sync (false, t0);
    const auto waited = std::chrono::steady_clock::now() - started;

    // Closing this end lets the child finish, and waitpid returns only when it is gone, so the
    // lock is free for the sync at the end.
    close (release[1]);
    close (ready[0]);
    int status = 0;
    waitpid (child, &status, 0);

    EXPECT_FALSE (synced);
    EXPECT_FALSE (linkFile.exists()) << "a skipped sync touches nothing";
    // The 20 ms allow for timers that wake slightly early.
    EXPECT_GE (waited, std::chrono::milliseconds (ag::GroveLink::lockWaitMs - 20));
    EXPECT_LT (waited, std::chrono::milliseconds (2000)) << "the wait for the lock is bounded";

    syncAt (bare, t0 + 500);
    EXPECT_TRUE (linkFile.existsAsFile());
}

TEST_F (GroveLinkTest, TimersCarryAKeyChangeToTheOtherInstance)
{
    auto& a = newProcessor();
    auto& b = newProcessor();
    // A sync skipped while another process holds the lock is made up by a later one.
    for (int waited = 0; waited < 3000 && (a.link.peers.empty() || b.link.peers.empty()); waited += 100)
        ag::test::pumpMessages (100);
    ASSERT_EQ (a.link.peers.size(), 1u);

    // No sync is called from here on: A's timer has to publish the change and B's timer has to
    // adopt it, both run by the message loop. The wait ends as soon as B has the key, or after 3
    // seconds.
    setKey (a, 6, 2);
    for (int waited = 0; waited < 3000 && keyOf (b) != std::make_pair (6, 2); waited += 100)
        ag::test::pumpMessages (100);
    EXPECT_EQ (keyOf (b), std::make_pair (6, 2));
    EXPECT_EQ (b.link.statusText(), "ORVANE LINK  F# Minor Pent  -  Duskmoor");
}
