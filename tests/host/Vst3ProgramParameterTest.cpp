// The program parameter as a validator and a host see it, through the plug-in's own VST3
// interfaces: its factory, component, edit controller and audio processor, with no framework host
// in between. A host reads the parameter's ParameterInfo and its normalised value, and chooses a
// program through the controller and in the processor's parameter changes.

#include "host/Vst3Session.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

// Must come before the include below: with it defined, the header brings in the VST3 declarations
// without the SDK's implementation sources.
#define JUCE_VST3HEADERS_INCLUDE_HEADERS_ONLY 1
#include <juce_audio_processors/format_types/juce_VST3Headers.h>

#include <chrono>
#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace Steinberg;

namespace
{
// The id the framework's wrapper gives its program parameter ('prst'), which hosts store.
constexpr Vst::ParamID programParameterId = 1886548852;

// Interface ids are 16-byte arrays, so they are compared by content. Comparing the two parameters
// with == would compare addresses.
bool sameIid (const TUID a, const TUID b)
{
    // The size comes from the type because an array parameter is really a pointer: sizeof (a)
    // would give 8 on a 64-bit build and compare half the id.
    return std::memcmp (a, b, sizeof (TUID)) == 0;
}

// Reads up to the terminating zero, so the text must be terminated within its 128 units. The cast
// only changes the name of the 16-bit character type, not the data.
juce::String fromString128 (const Vst::String128 text)
{
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text)));
}

// The host objects live as long as the test program; their reference counts do not own them.
struct HostApplication : public Vst::IHostApplication
{
    tresult PLUGIN_API getName (Vst::String128 name) override
    {
        const char16_t host[] = u"Duskmoor test host";
        // sizeof counts the terminator: 18 characters plus the zero are 19 units, 38 of the 256
        // bytes a String128 holds. A longer name must still fit there.
        std::memcpy (name, host, sizeof (host));
        return kResultOk;
    }
    // This host makes no objects, such as messages, for the plug-in. The pointer is cleared so
    // that a caller that ignores the result finds null and not a stale address.
    tresult PLUGIN_API createInstance (TUID, TUID, void** obj) override
    {
        *obj = nullptr;
        return kNotImplemented;
    }
    // Answers for the base interface and the one implemented here. No reference is added for the
    // pointer handed out, which fits the constant counts below.
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IHostApplication_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // A constant count means a release by the plug-in can never delete the object, which was not
    // made with new.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

HostApplication hostApplication;

// Keeps every value the plug-in tells the host about a parameter through the component handler.
struct ComponentHandler : public Vst::IComponentHandler
{
    // Guards edits: performEdit may be called on a plug-in thread while the test thread reads the
    // list in programValuesTold.
    std::mutex lock;
    // In order of arrival and never cleared, so a single bad value stays visible to later checks.
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> edits;

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { return kResultOk; }
    // Only records. The value is not passed on to the processor, which gets its changes solely
    // through Instance::process.
    tresult PLUGIN_API performEdit (Vst::ParamID id, Vst::ParamValue value) override
    {
        const std::lock_guard<std::mutex> guard (lock);
        edits.emplace_back (id, value);
        return kResultOk;
    }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { return kResultOk; }
    // Accepted without action: the tests query the controller afresh whenever they need a value,
    // so there is no cached copy to renew.
    tresult PLUGIN_API restartComponent (int32) override { return kResultOk; }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IComponentHandler_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The changes of one parameter within one block, as pairs of sample offset and value. The same
// type carries changes to the plug-in and collects those it reports.
struct ParamValueQueue : public Vst::IParamValueQueue
{
    Vst::ParamID id = 0;
    std::vector<std::pair<int32, Vst::ParamValue>> points;

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override
    {
        // Out of range, the two output arguments stay untouched, so a caller must look at the
        // result before using them.
        if (index < 0 || index >= getPointCount())
            return kResultFalse;
        sampleOffset = points[(size_t) index].first;
        value = points[(size_t) index].second;
        return kResultTrue;
    }
    // Appends in call order and does not sort by offset, so whoever fills a queue must add its
    // points in time order.
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override
    {
        // Taken before the append, so it is the new point's own position: 0 for the first point, 1
        // for the second.
        index = getPointCount();
        points.emplace_back (sampleOffset, value);
        return kResultTrue;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IParamValueQueue_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// All parameter changes of one block, with at most one queue per parameter id, since
// addParameterData reuses a queue that is already there.
struct ParameterChanges : public Vst::IParameterChanges
{
    // Held by pointer because raw queue pointers are handed out: the vector may grow and move its
    // elements, but the queues themselves stay where they are.
    std::vector<std::unique_ptr<ParamValueQueue>> queues;

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override
    {
        return index >= 0 && index < getParameterCount() ? queues[(size_t) index].get() : nullptr;
    }
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override
    {
        // A second request for the same id returns the existing queue, so two changes of one
        // parameter become two points in one queue and not two competing queues.
        for (size_t i = 0; i < queues.size(); ++i)
            if (queues[i]->id == id)
            {
                index = (int32) i;
                return queues[i].get();
            }
        index = getParameterCount();
        queues.push_back (std::make_unique<ParamValueQueue>());
        queues.back()->id = id;
        return queues.back().get();
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        if (sameIid (iid, FUnknown_iid) || sameIid (iid, Vst::IParameterChanges_iid))
        {
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }
};

// The bundle's module, entered once and kept loaded for the test program's lifetime, as hosts
// keep it (the framework's host in the same program may hold it too).
struct Module
{
    // Stays null when the binary does not load, lacks an entry point or refuses to start. Instance
    // checks for that and then reports itself not ready.
    IPtr<IPluginFactory> factory;

    Module()
    {
        const auto binary = juce::File (DUSKMOOR_VST3_BUNDLE).getChildFile ("Contents/x86_64-linux/Duskmoor.so");
        // RTLD_NOW resolves every function at load, so a missing library or symbol fails here and
        // not in the middle of a test. RTLD_LOCAL keeps the plug-in's symbols from being used to
        // resolve those of libraries loaded later.
        void* handle = dlopen (binary.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using Entry = bool (*) (void*);
        using GetFactory = IPluginFactory* (*) ();
        // On Linux a VST3 module must be entered through ModuleEntry, with its dlopen handle,
        // before the factory is asked for. The && chain below keeps that order and asks for no
        // factory if entry fails.
        auto entry = reinterpret_cast<Entry> (dlsym (handle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<GetFactory> (dlsym (handle, "GetPluginFactory"));
        if (entry != nullptr && getFactory != nullptr && entry (handle))
            factory = owned (getFactory());
    }

    static Module& get()
    {
        // Built on first use and once per process, so a failed load is not tried again: the
        // instances made afterwards are not ready either.
        static Module module;
        return module;
    }
};

// Asks an object for another of its interfaces. The iid must be that of Interface, because the
// result arrives as void* and the cast cannot check it. A null object or a refusal gives an empty
// pointer.
template <typename Interface>
IPtr<Interface> query (FUnknown* object, const TUID iid)
{
    void* result = nullptr;
    if (object == nullptr || object->queryInterface (iid, &result) != kResultOk)
        return {};
    // queryInterface has already added a reference for the caller. owned takes that one over,
    // where a plain IPtr would add a second and leak the object.
    return owned (static_cast<Interface*> (result));
}

// One instance as a host sets it up: component and controller created from the factory,
// initialised with the host, connected to each other, the controller handed the component's
// state, and processing at 48 kHz in blocks of 256.
class Instance
{
public:
    // Each step depends on the one before, so the constructor returns at the first failure and
    // leaves the later pointers null. Tests must assert isReady() before they touch the instance.
    Instance()
    {
        auto& factory = Module::get().factory;
        if (factory == nullptr)
            return;

        // Takes the first class in the audio effect category. The factory lists the edit
        // controller as a class too, so the category has to be compared.
        for (int32 i = 0; i < factory->countClasses(); ++i)
        {
            PClassInfo info;
            if (factory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                void* object = nullptr;
                if (factory->createInstance (info.cid, Vst::IComponent_iid, &object) == kResultOk)
                    component = owned (static_cast<Vst::IComponent*> (object));
                break;
            }
        }
        if (component == nullptr || component->initialize (&hostApplication) != kResultOk)
            return;

        // The controller is a class of its own, and the component names its id.
        TUID controllerClass;
        void* object = nullptr;
        if (component->getControllerClassId (controllerClass) != kResultOk ||
            factory->createInstance (controllerClass, Vst::IEditController_iid, &object) != kResultOk)
            return;
        controller = owned (static_cast<Vst::IEditController*> (object));
        controller->initialize (&hostApplication);

        // The two halves talk through connection points, which are optional in VST3, so they are
        // joined only if both exist. Each side must be told of the other, hence two calls.
        componentPoint = query<Vst::IConnectionPoint> (component, Vst::IConnectionPoint_iid);
        controllerPoint = query<Vst::IConnectionPoint> (controller, Vst::IConnectionPoint_iid);
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->connect (controllerPoint);
            controllerPoint->connect (componentPoint);
        }
        // Set before the state is handed over, so that whatever the controller reports in response
        // is already recorded.
        controller->setComponentHandler (&handler);
        handControllerTheState();

        processor = query<Vst::IAudioProcessor> (component, Vst::IAudioProcessor_iid);
        if (processor == nullptr)
            return;
        // Processing is set up while the component is still inactive, then the output bus and the
        // component are activated, and processing starts last. VST3 requires this order.
        Vst::ProcessSetup setup{ Vst::kRealtime, Vst::kSample32, blockSize, 48000.0 };
        processor->setupProcessing (setup);
        component->activateBus (Vst::kAudio, Vst::kOutput, 0, true);
        component->setActive (true);
        processor->setProcessing (true);
    }

    // Undoes the constructor in reverse and copes with one that stopped early, by testing the
    // pointers that each step needs.
    ~Instance()
    {
        if (processor != nullptr)
        {
            // component needs no test of its own: processor was queried from it, so it cannot be
            // null here.
            processor->setProcessing (false);
            component->setActive (false);
        }
        if (componentPoint != nullptr && controllerPoint != nullptr)
        {
            componentPoint->disconnect (controllerPoint);
            controllerPoint->disconnect (componentPoint);
        }
        if (controller != nullptr)
        {
            // The handler is a member of this object, so the controller has to let go of it before
            // it is destroyed.
            controller->setComponentHandler (nullptr);
            controller->terminate();
        }
        if (component != nullptr)
            component->terminate();
    }

    // processor is the last pointer the constructor sets, so once this holds, component,
    // controller and processor are all usable.
    bool isReady() const { return processor != nullptr && controller != nullptr; }

    // The component's own bytes, without the wrapping a host adds. Patch::of can therefore pass
    // them straight to instrumentTree.
    juce::MemoryBlock state() const
    {
        auto stream = owned (new MemoryStream());
        component->getState (stream);
        // The block copies the bytes, so they outlive the stream, which is freed on return.
        return { stream->getData(), (size_t) stream->getSize() };
    }

    // A host's restore: the component gets the state, then the controller the same.
    void restore (const juce::MemoryBlock& block)
    {
        auto stream = owned (new MemoryStream());
        int32 written = 0;
        stream->write (const_cast<void*> (block.getData()), (int32) block.getSize(), &written);
        // Writing leaves the position at the end. Without the rewind the component would read an
        // empty state.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        component->setState (stream);
        // Rewound again because the component's reading has moved the position in the shared
        // stream.
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
    }

    // Brings the controller in line with what the component holds now, as a host does after a
    // load. The component itself is not changed.
    void handControllerTheState() { restoreController (state()); }

    // One block, carrying the parameter changes; every value the plug-in reports back is kept.
    void process (const std::vector<std::pair<Vst::ParamID, Vst::ParamValue>>& changes = {})
    {
        ParameterChanges in, out;
        for (const auto& [id, value] : changes)
        {
            // Serves twice in the next line: first it receives the queue's position, then the
            // point's. Neither is used afterwards.
            int32 index = 0;
            // Offset 0 makes the change take effect from the block's first sample.
            in.addParameterData (id, index)->addPoint (0, value, index);
        }

        std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
        float* channels[] = { left.data(), right.data() };
        Vst::AudioBusBuffers output;
        output.numChannels = 2;
        output.channelBuffers32 = channels;

        // The fields not set below keep their defaults: no audio inputs, no events and no
        // transport information.
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = blockSize;
        data.numOutputs = 1;
        data.outputs = &output;
        data.inputParameterChanges = &in;
        data.outputParameterChanges = &out;
        processor->process (data);

        // in and out last for this call only, so the reported values are copied out here. Their
        // sample offsets are dropped, as the checks concern values alone.
        for (const auto& queue : out.queues)
            for (const auto& point : queue->points)
                reported.emplace_back (queue->id, point.second);
    }

    // Plays blocks in real time until `done` holds or five seconds pass.
    bool playUntil (const std::function<bool()>& done)
    {
        // A program change is not finished when the call that asks for it returns, so the tests
        // poll. A condition that already holds returns before any block is processed.
        const auto until = juce::Time::getMillisecondCounter() + 5000;
        while (juce::Time::getMillisecondCounter() < until)
        {
            if (done())
                return true;
            process();
            // A block of 256 samples at 48 kHz lasts about 5.3 ms, so this pause keeps roughly to
            // real time and lets the plug-in's other threads run.
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        // Checked once more, because the condition may have come true during the last block or
        // pause.
        return done();
    }

    // Searches by id, since the controller lists parameters by index. An unknown id gives a zeroed
    // info and not the last one read.
    Vst::ParameterInfo parameterInfo (Vst::ParamID id) const
    {
        Vst::ParameterInfo info{};
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
            if (controller->getParameterInfo (i, info) == kResultOk && info.id == id)
                return info;
        return {};
    }

    // Finds the id by the exact title shown to the host and returns the first match, or kNoParamId
    // if there is none.
    Vst::ParamID idOf (const juce::String& title) const
    {
        Vst::ParameterInfo info{};
        for (int32 i = 0; i < controller->getParameterCount(); ++i)
            if (controller->getParameterInfo (i, info) == kResultOk && fromString128 (info.title) == title)
                return info.id;
        return Vst::kNoParamId;
    }

    // Every value of the program parameter that the plug-in handed the host so far.
    std::vector<Vst::ParamValue> programValuesTold()
    {
        // Gathers from three sources: edits through the component handler, output changes from
        // processing, and the controller's current value. The last is added unconditionally, so
        // the list is never empty and a check over it cannot pass for want of values.
        std::vector<Vst::ParamValue> values;
        {
            // Held only while edits is copied. reported needs no lock, as process fills it on the
            // thread that calls it.
            const std::lock_guard<std::mutex> guard (handler.lock);
            for (const auto& [id, value] : handler.edits)
                if (id == programParameterId)
                    values.push_back (value);
        }
        for (const auto& [id, value] : reported)
            if (id == programParameterId)
                values.push_back (value);
        values.push_back (controller->getParamNormalized (programParameterId));
        return values;
    }

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IAudioProcessor> processor;

private:
    // The controller's half of restore, with the same rewind between writing and reading.
    void restoreController (const juce::MemoryBlock& block)
    {
        auto stream = owned (new MemoryStream());
        int32 written = 0;
        stream->write (const_cast<void*> (block.getData()), (int32) block.getSize(), &written);
        stream->seek (0, IBStream::kIBSeekSet, nullptr);
        controller->setComponentState (stream);
    }

    // Both the maximum announced in setupProcessing and the length of each block, so the two
    // cannot drift apart.
    static constexpr int32 blockSize = 256;
    IPtr<Vst::IConnectionPoint> componentPoint, controllerPoint;
    ComponentHandler handler;
    // Program and other parameter values from output changes, kept for the instance's whole life
    // like the handler's edits.
    std::vector<std::pair<Vst::ParamID, Vst::ParamValue>> reported;
};

// The preset's name and a few of its values, as the plug-in saves them.
struct Patch
{
    juce::String name;
    std::map<juce::String, float> values;

    // Reads through the saved state and not the controller, so it shows what the component really
    // holds.
    static Patch of (const Instance& instance)
    {
        const auto tree = ag::test::vst3::instrumentTree (instance.state());
        Patch patch{ tree.getChildWithName ("Extra")["preset"].toString(), {} };
        for (const char* id : { "e1_a", "e1_r", "f1_cutoff", "oA_table", "oA_pos", "fxM_rev_mix", "oB_oct", "m1" })
        {
            const auto parameter = tree.getChildWithProperty ("id", id);
            // A parameter missing from the state becomes NAN, which equals nothing, itself
            // included. Two patches that both lack it therefore compare as different, and the gap
            // cannot pass as a match.
            patch.values[id] = parameter.isValid() ? (float) parameter["value"] : NAN;
        }
        return patch;
    }
};

::testing::AssertionResult allNormalised (const std::vector<Vst::ParamValue>& values)
{
    // Written as a negated range test so that NaN fails too: both comparisons are false for it,
    // whereas value < 0 || value > 1 would let it through.
    for (const auto value : values)
        if (!(value >= 0.0 && value <= 1.0))
            return ::testing::AssertionFailure() << "the host was given " << value;
    return ::testing::AssertionSuccess();
}
} // namespace

// The defaults are read from a fresh instance, before any program has been chosen.
TEST (Vst3ProgramParameter, EveryParameterInfoDefaultIsNormalised)
{
    // The validator's check, over every parameter the controller lists.
    Instance instance;
    ASSERT_TRUE (instance.isReady());

    const int32 count = instance.controller->getParameterCount();
    // The 520 parameters of the plug-in's table plus at least the program parameter.
    ASSERT_GT (count, 520);
    int programParameters = 0;
    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ (instance.controller->getParameterInfo (i, info), kResultOk);
        EXPECT_GE (info.defaultNormalizedValue, 0.0) << fromString128 (info.title) << " (id " << info.id << ")";
        EXPECT_LE (info.defaultNormalizedValue, 1.0) << fromString128 (info.title) << " (id " << info.id << ")";
        // Counted by flag, so a second parameter marked as a program change would be noticed
        // whatever its id.
        programParameters += (info.flags & Vst::ParameterInfo::kIsProgramChange) != 0 ? 1 : 0;
    }
    EXPECT_EQ (programParameters, 1);

    const auto program = instance.parameterInfo (programParameterId);
    EXPECT_NE (program.flags & Vst::ParameterInfo::kIsProgramChange, 0);
    // Steps lie between values: 50 programs make 49 steps, and program p has the normalised value
    // p / 49. Init, at index 48, is 48 / 49, about 0.98.
    EXPECT_EQ (program.stepCount, 49);
    EXPECT_DOUBLE_EQ (program.defaultNormalizedValue, 48.0 / 49.0) << "a fresh instance holds the init patch";
}

// Asks through IUnitInfo, the interface from which a host fills its program menu.
TEST (Vst3ProgramParameter, TheProgramListNamesFactoryProgramsThenInitAndCustom)
{
    Instance instance;
    ASSERT_TRUE (instance.isReady());
    auto units = query<Vst::IUnitInfo> (instance.controller, Vst::IUnitInfo_iid);
    ASSERT_NE (units, nullptr);
    ASSERT_EQ (units->getProgramListCount(), 1);

    Vst::ProgramListInfo list{};
    ASSERT_EQ (units->getProgramListInfo (0, list), kResultOk);
    EXPECT_EQ (list.programCount, 50);

    // The first, a middle and the last factory program, then the two entries after them. A list
    // shifted by one would fail at the edges.
    const std::map<int, const char*> names{
        { 0, "Warehouse Fog" }, { 24, "Chord Gate 128" }, { 47, "Bode Swirl" }, { 48, "Init" }, { 49, "Custom" }
    };
    for (const auto& [index, name] : names)
    {
        // Names are asked for by the list's own id, not by its position 0.
        Vst::String128 text{};
        ASSERT_EQ (units->getProgramName (list.id, index, text), kResultOk) << index;
        EXPECT_EQ (fromString128 (text), name) << index;
    }
}

// Covers 5 moments, 2 ways of choosing and 3 programs: 30 cases, each on a fresh instance so that
// none inherits state from another.
TEST (Vst3ProgramParameter, EveryHostChoiceAppliesItsProgramAndEveryValueTheHostReadsIsNormalised)
{
    // What each choice must give: the name, and values taken from a fresh instance that chose
    // the program first (and the init patch of a fresh instance for Init).
    const std::vector<int> programs{ 0, 5, 24, 47, 48 };
    std::map<int, Patch> expected;
    for (int program : programs)
    {
        Instance reference;
        ASSERT_TRUE (reference.isReady());
        // Init needs no choice, since a fresh instance already holds it. Waiting for the name to
        // leave "Init" would also time out there.
        if (program != 48)
        {
            // Dividing by 49.0 keeps the fraction: 24 gives about 0.49, where integer division
            // would give 0.
            reference.controller->setParamNormalized (programParameterId, program / 49.0);
            ASSERT_TRUE (reference.playUntil ([&] { return Patch::of (reference).name != "Init"; })) << program;
        }
        expected[program] = Patch::of (reference);
    }
    // Fixed values for two programs anchor the references. Otherwise the cases below would only
    // compare the plug-in with itself.
    EXPECT_EQ (expected[0].name, "Warehouse Fog");
    EXPECT_FLOAT_EQ (expected[0].values["f1_cutoff"], 900.0f);
    EXPECT_FLOAT_EQ (expected[0].values["fxM_rev_mix"], 0.45f);
    EXPECT_FLOAT_EQ (expected[0].values["oB_oct"], -1.0f);
    EXPECT_EQ (expected[48].name, "Init");
    EXPECT_NEAR (expected[48].values["oA_pos"], 0.66f, 1e-6f);

    // Values are compared as well as names, because a name alone would not show whether edited
    // values were put back.
    const auto sameAs = [] (const Patch& a, const Patch& b) { return a.name == b.name && a.values == b.values; };

    // Moments a host meets, each reached from a fresh instance, with what the host must then read.
    struct Moment
    {
        const char* what;
        int reads; // the program the parameter's value stands for
        std::function<void (Instance&)> reach;
    };
    // Tells the controller and then the processor, so both halves agree on the program before a
    // moment goes on.
    const auto choose = [] (Instance& instance, int program)
    {
        instance.controller->setParamNormalized (programParameterId, program / 49.0);
        instance.process ({ { programParameterId, program / 49.0 } });
    };
    // Moves one parameter away from its program's value, after which the program parameter must
    // read 49, "Custom", and not the program that was edited.
    const auto editKnob = [] (Instance& instance)
    {
        const auto cutoff = instance.idOf ("Filter 1 Cutoff");
        instance.controller->setParamNormalized (cutoff, 0.123);
        instance.process ({ { cutoff, 0.123 } });
    };
    // A restored state reads as Custom even when it is named "Chord Gate 128". If it read as 24, a
    // host that passes on only changed values would drop a choice of program 24.
    const Moment moments[] = {
        { "a fresh instance", 48, [] (Instance&) {} },
        { "a restore of a state", 49,
          [&] (Instance& instance)
          {
              // The state comes from a second instance, so the one under test has never been asked
              // for program 24 itself.
              Instance other;
              choose (other, 24);
              other.playUntil ([&] { return Patch::of (other).name == "Chord Gate 128"; });
              instance.restore (other.state());
              instance.playUntil ([&] { return Patch::of (instance).name == "Chord Gate 128"; });
          } },
        { "INIT after program 5", 48,
          [&] (Instance& instance)
          {
              choose (instance, 5);
              instance.playUntil ([&] { return Patch::of (instance).name == expected[5].name; });
              choose (instance, 48);
              instance.playUntil ([&] { return Patch::of (instance).name == "Init"; });
          } },
        { "knob edits of program 5", 49,
          [&] (Instance& instance)
          {
              choose (instance, 5);
              // Waits for the patch to arrive first, so that the knob edit lands on program 5 and
              // is not overwritten by it.
              instance.playUntil ([&] { return Patch::of (instance).name == expected[5].name; });
              editKnob (instance);
          } },
        { "knob edits of the init patch", 49, [&] (Instance& instance) { editKnob (instance); } },
    };

    // As hosts choose: through the controller alone (its own program menu), or in the processor's
    // parameter changes with the controller told the same value.
    struct Way
    {
        const char* what;
        std::function<void (Instance&, int)> choose;
    };
    // The second way runs in the opposite order to choose above: the processor hears of the
    // program before the controller does.
    const Way ways[] = {
        { "the controller's parameter", [] (Instance& instance, int program)
          { instance.controller->setParamNormalized (programParameterId, program / 49.0); } },
        { "the processor's parameter changes",
          [] (Instance& instance, int program)
          {
              instance.process ({ { programParameterId, program / 49.0 } });
              instance.controller->setParamNormalized (programParameterId, program / 49.0);
          } },
    };

    for (const auto& moment : moments)
    {
        for (const auto& way : ways)
        {
            // Includes choices of what is already there, such as program 5 after knob edits of
            // program 5, which must bring back the unedited values.
            for (int program : { 5, 47, 48 })
            {
                const auto where =
                    juce::String (moment.what) + ", then program " + juce::String (program) + " through " + way.what;
                Instance instance;
                ASSERT_TRUE (instance.isReady());
                moment.reach (instance);

                // A host reads the value after a state load or when it syncs its controller.
                instance.handControllerTheState();
                const auto value = instance.controller->getParamNormalized (programParameterId);
                // Converted back to a program number, so 48 / 49 must come out as exactly 48.
                EXPECT_EQ (instance.controller->normalizedParamToPlain (programParameterId, value), moment.reads)
                    << where;
                // Checked before the choice and again after it, so a bad value can be traced to
                // reaching the moment or to the change.
                EXPECT_TRUE (allNormalised (instance.programValuesTold())) << where;

                way.choose (instance, program);
                // For Init on a fresh instance this holds at once. Elsewhere it allows up to five
                // seconds for the patch to arrive.
                EXPECT_TRUE (instance.playUntil ([&] { return sameAs (Patch::of (instance), expected[program]); }))
                    << where << ": the patch is " << Patch::of (instance).name;
                EXPECT_TRUE (allNormalised (instance.programValuesTold())) << where;
            }
        }
    }
}
