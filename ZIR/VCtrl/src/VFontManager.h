#pragma once
// Font files that ship with the product, made usable by the full name they
// declare for the rest of the process without installing them, and the font
// families of the system. Any thread: the list of loaded files is read and
// written under one lock, and what leaves it is a copy.

#include "SString.h"

#include <cstdint>
#include <optional>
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
        // LoadFromFile with the loading lock held.
        bool Load(const VFoundation::SString& path);

        VFoundation::SString m_fullName;
        VFoundation::SString m_path;
        int32_t m_flags = 0;
        // Whether fontconfig holds the file for us: the platform handle.
        bool m_loaded = false;
    };

    // What a loaded file is known by, copied out of the list.
    class LoadedFont
    {
    public:
        LoadedFont(const VFoundation::SString& fullName, const VFoundation::SString& path, int32_t flags)
            : m_fullName(fullName), m_path(path), m_flags(flags)
        {
        }
        // As DynamicallyLoadedFont's.
        int32_t GetFlags() const { return m_flags; }
        const VFoundation::SString& GetFullName() const { return m_fullName; }
        const VFoundation::SString& GetPath() const { return m_path; }

    private:
        VFoundation::SString m_fullName;
        VFoundation::SString m_path;
        int32_t m_flags;
    };

    // True when the font of that file is loaded, now or before; a path
    // loaded before keeps the flags it was first loaded with. Loads run one
    // at a time, and never under the list's lock.
    static bool LoadFontDynamically(const VFoundation::SString& path, int32_t flags);
    // The first loaded font whose full name is exactly the name. A file that
    // a configuration made since its load could not add again (deleted or
    // changed) is loaded no more, and a later load of its path loads it anew.
    static std::optional<LoadedFont> GetDynamicallyLoadedFont(const VFoundation::SString& name);
    // Every font family of the system and the loaded files, sorted by byte.
    static std::vector<VFoundation::SString> GetSystemFontFamilyList();

private:
    // Drops the entries of the files the text layer could not add again.
    static void ForgetDroppedFiles();

    // Under ListMutex() in VFontManager.cpp.
    static std::vector<DynamicallyLoadedFont> ms_dynamicallyLoadedFonts;
};

} // namespace VCtrl
