#pragma once

// This instance's member of the key and scale link shared by every Orvane plug-in on the machine.
//
// The members never talk to each other directly: each one rereads, merges and rewrites one small
// file, "Link.xml" in the per-user application-data folder "Orvanix", every 500 ms under the
// inter-process lock "GroveAudioLink". A linked member publishes its key and scale when the user
// changes them and adopts what a live peer published more recently. Each member's entry carries a
// heartbeat ("seen"); an entry not refreshed for 5000 ms is taken as a crashed peer and dropped.
//
// Threads: message thread only. The inter-process lock excludes other processes but not other
// instances of this process, so the syncs of one process are kept apart by running them all on
// the message thread. The lock is waited for at most `lockWaitMs`; a sync that does not get it is
// skipped and made up 500 ms later, so a hung peer never freezes this message thread.

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

namespace ag
{

class GroveLink : private juce::Timer
{
public:
    struct Peer
    {
        juce::String name;
        bool linked = false;
    };

    static constexpr int syncIntervalMs = 500;
    static constexpr juce::int64 aliveMs = 5000;
    static constexpr int lockWaitMs = 200;

    // Files bigger than this, or with more tags than this, are not a link file; they are replaced
    // by a fresh one rather than parsed (the parser recurses once per nesting level).
    static constexpr juce::int64 maxFileBytes = 256 * 1024;
    static constexpr int maxFileTags = 1024;

    // Gives the instance a new random id. Nothing is synced until `bind`.
    explicit GroveLink (const juce::String& instanceName);

    // Stops the heartbeat and removes this instance's entry from the file at once.
    ~GroveLink() override;

    // Binds the key parameters, takes their current values as already published, and only then
    // starts the heartbeat, so the first sync can never publish a key the instance did not choose.
    void bind (juce::RangedAudioParameter* keyRoot, juce::RangedAudioParameter* keyScale,
               juce::RangedAudioParameter* keyLink);

    // One read-merge-write of the link file at the wall-clock time, or at `nowMs` (milliseconds
    // since 1970). With `leaving` the instance's entry is removed instead of refreshed. Returns
    // false when the sync was skipped because another process held the lock for too long.
    bool sync (bool leaving);
    bool sync (bool leaving, juce::int64 nowMs);

    void timerCallback() override;

    bool isLinked() const;
    int getKey() const;
    int getScale() const;

    // "ORVANE LINK", the shared key and scale when the file has one, and the other members.
    juce::String statusText() const;

    const juce::String& getName() const noexcept { return name; }
    const juce::String& getId() const noexcept { return id; }
    int getFileKey() const noexcept { return fileKey; }
    int getFileScale() const noexcept { return fileScale; }

    // Sets a choice parameter to an index inside a change gesture, when it is not there already.
    static void setChoiceIndex (juce::RangedAudioParameter* parameter, int index);

    // The file holds a "Member" with this id that synced at most 5000 ms before `nowMs`.
    static bool isMemberAlive (const juce::XmlElement& root, const juce::String& memberId, juce::int64 nowMs);

    // Process-wide replacement for the whole location of the link file; empty means the default.
    // Message thread only.
    static juce::File& getLinkFileOverride();
    static juce::File getLinkFile();

    static const juce::StringArray& rootNames();
    static const juce::StringArray& scaleNames();

    // The other live members found by the last sync, in file order. Read by the editor.
    std::vector<Peer> peers;

private:
    // What the last sync decided to adopt, applied after the lock has been released.
    struct Adoption
    {
        bool wanted = false;
        int key = 0;
        int scale = 0;
    };

    Adoption mergeKey (juce::XmlElement& root, juce::int64 nowMs);
    std::vector<Peer> mergeMembers (juce::XmlElement& root, bool leaving, juce::int64 nowMs);
    bool isNewerThanSeen (juce::int64 stamp, const juce::String& from) const;

    juce::String name;
    juce::String id;
    juce::RangedAudioParameter* keyRoot = nullptr;
    juce::RangedAudioParameter* keyScale = nullptr;
    juce::RangedAudioParameter* keyLink = nullptr;
    int lastKey = -1;
    int lastScale = -1;

    // The newest publication made, adopted or passed over. Two publications in the same
    // millisecond are told apart by their publisher, so an instance whose own publication was
    // overwritten within that millisecond still adopts the one the file kept.
    juce::int64 lastSeenStamp = 0;
    juce::String lastSeenFrom;

    int fileKey = -1;
    int fileScale = -1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GroveLink)
};

} // namespace ag
