#pragma once

// When the status line's current message runs out. Times come from the framework's 32-bit
// millisecond counter, which wraps after 49.7 days of uptime; comparing the time since the message
// started in unsigned arithmetic stays right across the wrap, where a stored "until" time would
// overflow and make a message vanish at once or never.

#include <cstdint>

class StatusExpiry
{
public:
    static constexpr std::uint32_t showForMs = 6000;

    void start (std::uint32_t now) noexcept
    {
        startedAt = now;
        showing = true;
    }

    bool isShowing() const noexcept { return showing; }

    // True once, on the first check after the message has been shown for its full time.
    bool expireIfDue (std::uint32_t now) noexcept
    {
        if (! showing || (std::uint32_t) (now - startedAt) <= showForMs)
            return false;
        showing = false;
        return true;
    }

private:
    std::uint32_t startedAt = 0;
    bool showing = false;
};
