#pragma once

// The gui extension's side of an instance: the processor's editor embedded in the host's X11
// window. The editor exists only between create and destroy; sizes are the editor's own, and the
// host may resize it only when the editor is resizable and within its constrainer's limits.
// A resize the editor makes itself is passed on to the host (request_resize). Sizes towards the
// host are physical pixels, the editor's logical size times the display scale the framework
// applies to its window.
//
// Main thread only, and only when that thread is the framework's message thread.

#include "ClapAbi.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace ag::clap
{

class EditorHost final : private juce::ComponentListener
{
public:
    EditorHost (juce::AudioProcessor& processor, const clap_host_t* host, const clap_host_gui_t* hostGui);
    ~EditorHost() override;

    static bool isApiSupported (const char* api, bool isFloating) noexcept;

    bool create (const char* api, bool isFloating);
    void destroy();
    bool exists() const noexcept { return editor != nullptr; }

    bool getSize (uint32_t* width, uint32_t* height) const;
    bool canResize() const;
    bool getResizeHints (clap_gui_resize_hints_t* hints) const;
    bool adjustSize (uint32_t* width, uint32_t* height) const;
    bool setSize (uint32_t width, uint32_t height);
    bool setParent (const clap_window_t* window);
    bool show();
    bool hide();

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;

    struct Limits
    {
        int minWidth = 1, minHeight = 1, maxWidth = 1 << 15, maxHeight = 1 << 15;
        double aspect = 0.0; // width / height, 0 when free
    };
    Limits limits() const;

    // Host sizes are physical pixels; the editor's are the framework's logical ones.
    double scale() const;
    uint32_t toHost (int logical) const;
    int fromHost (uint32_t physical) const;

    juce::AudioProcessor& processor;
    const clap_host_t* host;
    const clap_host_gui_t* hostGui;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    bool settingSize = false;
};

} // namespace ag::clap
