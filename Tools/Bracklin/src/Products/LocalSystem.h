#pragma once
// The installed products. Holds nothing yet: the scan is not built.

class LocalSystem
{
public:
    LocalSystem() = default;
    virtual ~LocalSystem() = default;
};
