#pragma once
// One installed product. Only the display-name map's start-up step so far,
// which loads nothing yet.

class Software
{
public:
    Software() = delete;
    static void InitializeNameMap();
};
