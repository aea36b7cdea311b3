#include "BrowserTestTree.h"

#include "ScratchFiles.h"
#include "SString.h"
#include "Torva.h"
#include "ToolRunner.h"
#include "VImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using VFoundation::SString;

namespace TorvaTest {

namespace {

void MakeParents(const std::string& path)
{
    fs::create_directories(fs::path(path).parent_path());
}

} // namespace

BrowserTestTree::BrowserTestTree(const std::string& name, const std::string& parent)
{
    const char* root = std::getenv("TORVA_TEST_ROOT");
    m_root = parent.empty() ? std::string(root ? root : "/tmp") + "/browser-" + name : parent + "/" + name;
    fs::remove_all(m_root);
    fs::create_directories(m_root);
}

BrowserTestTree::~BrowserTestTree()
{
    for (const std::string& folder : m_lockedFolders) chmod(folder.c_str(), 0755);
    std::error_code ignored;
    fs::remove_all(m_root, ignored);
}

std::string BrowserTestTree::Folder(const std::string& relative) const
{
    const std::string path = At(relative);
    fs::create_directories(path);
    return path;
}

std::string BrowserTestTree::Text(const std::string& relative, const std::string& bytes) const
{
    const std::string path = At(relative);
    MakeParents(path);
    WriteWholeFile(path, bytes);
    return path;
}

std::string BrowserTestTree::Wav(const std::string& relative, long frames) const
{
    const std::string path = At(relative);
    MakeParents(path);
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", "1", "-n", "-b", "16", "-t", "wav", path, "synth",
                              std::to_string(frames) + "s", "sine", "440"}),
              0);
    return path;
}

std::string BrowserTestTree::Aiff(const std::string& relative, long frames) const
{
    const std::string path = At(relative);
    MakeParents(path);
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-r", "44100", "-c", "1", "-n", "-b", "16", "-t", "aiff", path, "synth",
                              std::to_string(frames) + "s", "sine", "220"}),
              0);
    return path;
}

std::string BrowserTestTree::Png(const std::string& relative, unsigned width, unsigned height) const
{
    const std::string path = At(relative);
    MakeParents(path);
    auto image = VFoundation::MakeRef<VCtrl::VImage>(width, height);
    image->FillRect(0, 0, width, height, 0xFF3070C0u);
    EXPECT_TRUE(VCtrl::VImage::SaveImage(SString(path), image)) << path;
    return path;
}

std::string BrowserTestTree::InfoXml(const std::string& tag)
{
    return "<?xml version=\"1.0\" ?>\n<root name=\"\" version=\"1\">\n"
           "    <ContentPackBrowserObject name=\"\" version=\"1\">\n"
           "        <VString name=\"contentTag\" version=\"1\" string=\"" +
           tag + "\" />\n    </ContentPackBrowserObject>\n</root>\n";
}

std::string BrowserTestTree::Pack(const std::string& relative, const std::string& tag, unsigned iconSide) const
{
    const std::string folder = Folder(relative);
    if (!tag.empty()) Text(relative + "/Info.xml", InfoXml(tag));
    if (iconSide > 0) Png(relative + "/Icon.png", iconSide, iconSide);
    return folder;
}

std::vector<std::string> BrowserTestTree::InstrumentFiles(Torva& torva, const std::string& relative) const
{
    const std::string folder = Folder(relative);
    std::vector<std::string> paths = {folder + "/Kit.torvakit",         folder + "/Pad.torvapad",
                                      folder + "/Pattern.torvapattern", folder + "/Bank.torvabank",
                                      folder + "/Preset.torva",          folder + "/Groove.mid"};
    EXPECT_TRUE(torva.SerializeCurrentKit(SString(paths[0])));
    EXPECT_TRUE(torva.SerializeCurrentPad(SString(paths[1])));
    EXPECT_TRUE(torva.SerializeCurrentPattern(SString(paths[2])));
    EXPECT_TRUE(torva.SerializeCurrentPatternBank(SString(paths[3])));
    EXPECT_TRUE(torva.SerializeCurrentState(SString(paths[4])));
    EXPECT_TRUE(torva.SerializePatternAsMIDI(SString(paths[5]), 0, 0));
    return paths;
}

std::vector<std::string> BrowserTestTree::BadFiles(const std::string& relative) const
{
    const std::string folder = Folder(relative);
    std::vector<std::string> paths;
    // A real sound cut short in its data.
    const std::string whole = Wav(relative + "/whole.tmp", 4410);
    std::string bytes = ReadWholeFile(whole);
    fs::remove(whole);
    paths.push_back(Text(relative + "/Truncated.wav", bytes.substr(0, bytes.size() / 3)));
    // A header whose data chunk claims nearly 4 GiB.
    std::string huge = bytes.substr(0, 44);
    huge[40] = '\xF0', huge[41] = '\xFF', huge[42] = '\xFF', huge[43] = '\xFF';
    paths.push_back(Text(relative + "/HugeChunk.wav", huge));
    paths.push_back(Text(relative + "/Empty.wav", ""));
    paths.push_back(Text(relative + "/Notes.aif", "not a sound, only words\n"));
    paths.push_back(Text(relative + "/NotXML.torvakit", "\x01\x02 this is no kit <<<"));
    const std::string fifo = folder + "/Pipe.wav";
    EXPECT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    paths.push_back(fifo);
    const std::string broken = folder + "/Gone.wav";
    EXPECT_EQ(symlink((folder + "/does-not-exist.wav").c_str(), broken.c_str()), 0);
    paths.push_back(broken);
    const std::string loop = folder + "/Loop";
    EXPECT_EQ(symlink(loop.c_str(), loop.c_str()), 0);
    paths.push_back(loop);
    const std::string locked = Folder(relative + "/Locked");
    Wav(relative + "/Locked/Inside.wav", 100);
    chmod(locked.c_str(), 0);
    const_cast<BrowserTestTree*>(this)->m_lockedFolders.push_back(locked);
    paths.push_back(locked);
    paths.push_back(Wav(relative + "/.Hidden.wav", 100));
    paths.push_back(Folder(relative + "/.HiddenFolder"));
    paths.push_back(Text(relative + "/Bad\xFF\xFEName.wav", ""));
    return paths;
}

std::vector<std::string> BrowserTestTree::BadPacks(const std::string& relative) const
{
    std::vector<std::string> packs;
    packs.push_back(Folder(relative + "/GarbagePack"));
    Text(relative + "/GarbagePack/Info.xml", "\x89garbage <root <<< &&&");
    Text(relative + "/GarbagePack/Icon.png", "\x89PNG\r\n\x1a\n but then nothing of a picture");
    // Larger than the bounds.
    packs.push_back(Folder(relative + "/LargePack"));
    Text(relative + "/LargePack/Info.xml", InfoXml("Big") + std::string(300 * 1024, ' '));
    Text(relative + "/LargePack/Icon.png", std::string(3 * 1024 * 1024, '\0'));
    // A small header that claims a picture of 30000 x 30000 pixels.
    packs.push_back(Folder(relative + "/HugePicturePack"));
    std::string header("\x89PNG\r\n\x1a\n\0\0\0\x0DIHDR", 16);
    header += std::string("\0\0\x75\x30\0\0\x75\x30\x08\x06\0\0\0", 13);
    Text(relative + "/HugePicturePack/Icon.png", header);
    // An "Info.xml" of another shape, and one that is a FIFO.
    packs.push_back(Folder(relative + "/OtherShapePack"));
    Text(relative + "/OtherShapePack/Info.xml", "<root><Something contentTag=\"x\"/></root>");
    packs.push_back(Folder(relative + "/PipePack"));
    EXPECT_EQ(mkfifo(At(relative + "/PipePack/Info.xml").c_str(), 0644), 0);
    EXPECT_EQ(mkfifo(At(relative + "/PipePack/Icon.png").c_str(), 0644), 0);
    return packs;
}

std::vector<std::string> BrowserTestTree::ManyFolders(const std::string& relative, int count, bool withPacks) const
{
    std::vector<std::string> folders;
    folders.reserve(static_cast<size_t>(count));
    const std::string icon = withPacks ? Png(relative + "/icon.tmp.png", 64, 64) : std::string();
    const std::string bytes = withPacks ? ReadWholeFile(icon) : std::string();
    for (int i = 0; i < count; ++i)
    {
        const std::string name = relative + "/Folder " + std::to_string(1000 + i);
        folders.push_back(Folder(name));
        if (!withPacks) continue;
        Text(name + "/Info.xml", InfoXml("Tag" + std::to_string(i)));
        Text(name + "/Icon.png", bytes);
    }
    return folders;
}

} // namespace TorvaTest
