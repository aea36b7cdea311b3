#pragma once
// Font files that ship with the product, made usable by the full name they
// declare for the rest of the process without installing them, and the font
// families of the system. Editor thread; the state is class-wide.

#include "SString.h"

#include <cstdint>
#include <vector>

namespace VCtrl {

class VFontManager
{
public:
    // One loaded font file. Moved, never copied.
    class DynamicallyLoadedFont
    {
    public:
        DynamicallyLoadedFont() = default;
        DynamicallyLoadedFont(DynamicallyLoadedFont&& other) noexcept;
        DynamicallyLoadedFont& operator=(DynamicallyLoadedFont&& other) noexcept;
        DynamicallyLoadedFont(const DynamicallyLoadedFont&) = delete;
        DynamicallyLoadedFont& operator=(const DynamicallyLoadedFont&) = delete;
        ~DynamicallyLoadedFont();

        // Reads the file's full name and makes its faces usable. A missing or
        // unreadable file answers false quietly; a file that holds no font,
        // or whose full name a loaded font already has, is logged on standard
        // error and answers false. The entry is left empty on failure.
        bool LoadFromFile(const VFoundation::SString& path);
        // Forgets the font. The faces stay usable until exit: fontconfig
        // cannot take a file back.
        bool Unload();

        // Bit 0: text in this font is drawn and measured without smoothing.
        int32_t GetFlags() const { return m_flags; }
        const VFoundation::SString& GetFullName() const { return m_fullName; }
        const VFoundation::SString& GetPath() const { return m_path; }
        bool IsLoaded() const { return m_loaded; }

    private:
        friend class VFontManager;

        VFoundation::SString m_fullName;
        VFoundation::SString m_path;
        int32_t m_flags = 0;
        // Whether fontconfig holds the file for us: the platform handle.
        bool m_loaded = false;
    };

    // True when the font of that file is loaded, now or before; a path
    // loaded before keeps the flags it was first loaded with.
    static bool LoadFontDynamically(const VFoundation::SString& path, int32_t flags);
    // The first loaded font whose full name is exactly the name, or null. The
    // pointer is good until the next load.
    static const DynamicallyLoadedFont* GetDynamicallyLoadedFont(const VFoundation::SString& name);
    // Every font family of the system and the loaded files, sorted by byte.
    static std::vector<VFoundation::SString> GetSystemFontFamilyList();

private:
    static std::vector<DynamicallyLoadedFont> ms_dynamicallyLoadedFonts;
};

} // namespace VCtrl
