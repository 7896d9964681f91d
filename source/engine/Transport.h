#pragma once

namespace ag
{

// Per-block timing handed to the engine.
struct Transport
{
    double bpm = 128.0;        // 20..999; 128 when the host gives none
    bool isPlaying = false;
    double ppqPosition = 0.0;  // quarter notes; 0 when the host gives none
};

} // namespace ag
