#pragma once
// Real files for the browser's tests, made at test time in the test's temp
// home (nothing binary is committed): sounds of chosen lengths written by
// sox, the instrument's own files saved by its writers, content packs, and
// the bad things a musician's disk holds. Every path returned is absolute.

#include <cstdint>
#include <string>
#include <vector>

class Torva;

namespace TorvaTest {

class BrowserTestTree
{
public:
    // A fresh folder named after `name` under TORVA_TEST_ROOT; with a parent
    // folder, the fresh folder `name` in it (a picture's path of fixed names).
    explicit BrowserTestTree(const std::string& name, const std::string& parent = std::string());
    // Gives back the unreadable folder's rights so the tree can be removed.
    ~BrowserTestTree();
    BrowserTestTree(const BrowserTestTree&) = delete;
    BrowserTestTree& operator=(const BrowserTestTree&) = delete;

    const std::string& Root() const { return m_root; }
    std::string At(const std::string& relative) const { return m_root + "/" + relative; }

    // Each makes the parents it needs.
    std::string Folder(const std::string& relative) const;
    std::string Text(const std::string& relative, const std::string& bytes) const;
    // 16-bit mono at 44.1 kHz, by sox.
    std::string Wav(const std::string& relative, long frames) const;
    std::string Aiff(const std::string& relative, long frames) const;
    // A PNG of that size drawn by the toolkit.
    std::string Png(const std::string& relative, unsigned width, unsigned height) const;
    // A pack folder with an "Info.xml" carrying the tag (none when empty)
    // and an "Icon.png" of iconSide pixels (none when 0).
    std::string Pack(const std::string& relative, const std::string& tag, unsigned iconSide) const;
    // "Info.xml" as the pack's maker writes it.
    static std::string InfoXml(const std::string& tag);

    // The instrument's files saved by its writers into the folder: a kit, a
    // pad, a pattern, a pattern bank, a whole-state preset and a MIDI file.
    std::vector<std::string> InstrumentFiles(Torva& torva, const std::string& relative) const;

    // The bad entries, all in one folder: a truncated WAV, a WAV whose header
    // claims a huge chunk, a zero-byte and a text file named like sounds, a
    // kit that is not XML, a FIFO and a broken link named like sounds, a link
    // loop, an unreadable folder, hidden entries and a name that is no UTF-8.
    std::vector<std::string> BadFiles(const std::string& relative) const;
    // Packs whose "Info.xml" and "Icon.png" are garbage, too large, or claim
    // a huge picture; each with the tag it must end with (always empty).
    std::vector<std::string> BadPacks(const std::string& relative) const;

    // `count` folders (a pack when withPacks) under the folder, for large lists.
    std::vector<std::string> ManyFolders(const std::string& relative, int count, bool withPacks) const;

private:
    std::string m_root;
    std::vector<std::string> m_lockedFolders;
};

} // namespace TorvaTest
