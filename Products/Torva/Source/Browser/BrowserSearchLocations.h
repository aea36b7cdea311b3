#pragma once
// One place a search looks in: a folder and whether the folders below it are
// searched too. Read on the search thread while a search holds it.

#include "VObject.h"
#include "VString.h"

class BrowserSearchLocations : public VFoundation::VObject
{
public:
    V_DECLARE_CLASS(BrowserSearchLocations)

    explicit BrowserSearchLocations(VFoundation::VClass* cls = nullptr);
    ~BrowserSearchLocations() override;

    // "Location" as a VString child and the attribute "Recursive"; either
    // missing leaves its field as it was.
    void Serialize(VFoundation::SerializationNode& node, VFoundation::ESerializationMode mode) override;

    // Absolute path of a folder.
    VFoundation::VString Location;
    bool Recursive = false;
};
