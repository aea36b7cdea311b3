#pragma once
// Keeps the notes played lately so they can be grabbed into a pattern. Stand-in: holds nothing.

class RetroRecorder
{
public:
    RetroRecorder();
    ~RetroRecorder();
    RetroRecorder(const RetroRecorder&) = delete;
    RetroRecorder& operator=(const RetroRecorder&) = delete;
};
