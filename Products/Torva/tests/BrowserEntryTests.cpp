// The browser's entries and drag payload: the name rule, equality, the
// exists flag, the stored forms read back through real files, the content
// pack's tag and icon (within their bounds), and the drag list's predicates.

#include "BrowserDragList.h"
#include "BrowserObject.h"
#include "BrowserTestTree.h"
#include "ContentPackBrowserObject.h"
#include "ScratchFiles.h"
#include "SerializationNode.h"
#include "StderrCapture.h"
#include "VXMLFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using TorvaTest::BrowserTestTree;
using VFoundation::SerializationNode;
using VFoundation::SString;
using VFoundation::VObjectRef;

// The colour shared by the set-up entries, so that two of them compare unequal only for what a
// test itself changes.
VCtrl::VColour Red()
{
    return VCtrl::VColour(255, 0, 0, 255);
}

TEST(BrowserEntries, NameRuleOverPathsAndTexts)
{
    // Only "Kit.samples" and "Kick 01.wav" are created. The other paths inside the tree name
    // nothing on disk, which lets the table set an existing folder against a missing one with the
    // same kind of name.
    BrowserTestTree tree("names");
    tree.Folder("Kit.samples");
    tree.Wav("Kick 01.wav", 10);
    struct Case
    {
        std::string path;
        // Empty means SetName is not called at all, so the name is the one SetupItem derived from
        // the path. The white-space row does call it.
        std::string text; // given to SetName after SetupItem
        std::string name;
    };
    const Case cases[] = {
        {tree.At("Kick.WAV"), "", "Kick"},              // a file (missing or not) loses its extension
        {tree.At("Kick 01.wav"), "", "Kick 01"},
        {tree.At("Kit.samples"), "", "Kit.samples"},    // an existing folder keeps it
        {tree.At("Gone.samples"), "", "Gone"},          // a folder that is not there is no folder
        {"/", "", "/"},                                  // nothing left: the whole path
        {tree.At("Snare.aif"), " \t ", "Snare"},        // white space derives the name
        {tree.At("Snare.aif"), "Drums", "Drums"},       // a name is kept whatever the path
        {tree.At("Trailing."), "", "Trailing."},        // a final "." is no extension
    };
    for (const Case& c : cases)
    {
        BrowserObject entry;
        entry.SetupItem(SString("\xEE\xA4\x83"), nullptr, Red(), SString(c.path));
        if (!c.text.empty()) entry.SetName(SString(c.text));
        EXPECT_EQ(entry.GetName().StdString(), c.name) << c.path << " / '" << c.text << "'";
        // True even for "Gone.samples": SetupItem looks at the disk to choose the name but does
        // not settle the flag. That takes a later ConfirmPath.
        EXPECT_TRUE(entry.GetPathExists()) << "set-up leaves the flag as constructed";
    }
}

TEST(BrowserEntries, EqualityAndConfirmPath)
{
    BrowserTestTree tree("equality");
    const std::string folder = tree.Folder("Loops");
    const std::string file = tree.Wav("Loops/Hat.wav", 10);
    const std::string broken = tree.At("Broken");
    // A link whose target was not created. It must exist for the "Broken" row below to mean
    // anything, since an absent link would also give false; hence the ASSERT.
    ASSERT_EQ(symlink(tree.At("nowhere").c_str(), broken.c_str()), 0);

    BrowserObject a;
    a.SetupItem(SString("\xEE\xA4\x83"), nullptr, Red(), SString(folder));
    BrowserObject b(a);
    // b starts as a copy of a, so the icon is the one difference here and the colour the next one.
    b.SetIconString(SString("\xEE\xA4\x80"), nullptr);
    EXPECT_TRUE(a == b) << "icons play no part";
    EXPECT_TRUE(a == a);
    b.SetColour(VCtrl::VColour(0, 0, 255, 255));
    EXPECT_FALSE(a == b) << "colours differ";
    BrowserObject c(a);
    c.SetPath(SString(file));
    // Both the folder and the file exist, so the flag is true on both sides and cannot be what
    // makes a and c differ.
    c.ConfirmPath();
    EXPECT_FALSE(a == c);
    BrowserObject d(a);
    d.SetPath(SString(tree.At("missing")));
    d.ConfirmPath();
    EXPECT_FALSE(d.GetPathExists());
    // The path is a's again, but SetPath leaves the flag false from the ConfirmPath on "missing".
    // Without another ConfirmPath the two entries stay unequal.
    d.SetPath(SString(folder));
    EXPECT_FALSE(a == d) << "the exists flag counts";

    struct Case
    {
        std::string path;
        bool exists;
    };
    // A new entry's flag starts true. The first two rows show that ConfirmPath keeps it, the other
    // three that it clears it: for a missing path, a link to nowhere and an empty path.
    for (const Case& k : {Case{folder, true}, Case{file, true}, Case{tree.At("missing"), false}, Case{broken, false},
                          Case{"", false}})
    {
        BrowserObject entry;
        entry.SetPath(SString(k.path));
        entry.ConfirmPath();
        EXPECT_EQ(entry.GetPathExists(), k.exists) << k.path;
    }

    // Copies share the image.
    ContentPackBrowserObject pack;
    pack.SetupItem(SString(), nullptr, Red(), SString(tree.Pack("Pack", "", 16)));
    pack.UpdateAndConfirmImageAndTag();
    ASSERT_TRUE(pack.GetImage());
    ContentPackBrowserObject copy(pack);
    // Compares addresses, not pixels: the copy must hold the very same image object and not a
    // second one loaded from the icon file.
    EXPECT_EQ(copy.GetImage().get(), pack.GetImage().get());
}

// Stores the entry as a database does, writes the file, reads it back.
template <class Entry>
std::string RoundTrip(Entry& stored, Entry& restored, const std::string& path)
{
    // The entry becomes the one child of a root node, which is saved and then loaded into a
    // second, fresh root. The raw file text is returned so that callers can also check what was
    // written and in which order.
    SerializationNode root(SString("root"), SString(""), 1);
    root.SerializeChild(SString(""), stored, VFoundation::ISerializable::kSerializeStore);
    EXPECT_TRUE(VFoundation::VXMLFile::Save(SString(path), root));
    SerializationNode loaded(SString("root"), SString(""), 1);
    EXPECT_TRUE(VFoundation::VXMLFile::Load(SString(path), loaded));
    SerializationNode* child = loaded.GetChildAtIndex(0);
    EXPECT_NE(child, nullptr);
    // EXPECT_NE does not stop the function, and ASSERT_NE cannot be used in one that returns a
    // value, so a missing child has to be skipped by hand.
    if (child) restored.Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    return TorvaTest::ReadWholeFile(path);
}

TEST(BrowserEntries, StoredFormsReadBackThroughFiles)
{
    BrowserTestTree tree("stored");
    const std::string folder = tree.Folder("Breaks");

    BrowserObject entry;
    entry.SetupItem(SString("\xEE\xA4\x83"), nullptr, Red(), SString(folder));
    // Set on purpose to something other than "Breaks", the name the folder would give. A restore
    // that dropped the stored name and derived one would fail the comparison.
    entry.SetName(SString("My Breaks"));
    BrowserObject back;
    const std::string text = RoundTrip(entry, back, tree.At("entry.xml"));
    EXPECT_TRUE(back == entry);
    EXPECT_TRUE(back.GetIconString().IsEmpty()) << "icons are not stored";
    // The offsets in the text pin the order of the stored members: colour, then path, then name.
    const size_t colour = text.find("<VColour name=\"colour\"");
    const size_t path = text.find("<VString name=\"path\"");
    const size_t name = text.find("<VString name=\"name\"");
    ASSERT_NE(colour, std::string::npos) << text;
    EXPECT_LT(colour, path);
    EXPECT_LT(path, name);

    // An empty stored name is derived; a path that is gone gives a false flag.
    BrowserObject unnamed;
    unnamed.SetPath(SString(tree.At("Gone/Old Kit.torvakit")));
    unnamed.SetName(SString("x"));
    BrowserObject restored;
    SerializationNode root(SString("root"), SString(""), 1);
    SerializationNode* child = root.AddChildNode(SString(""), unnamed);
    // The stored node is emptied by hand because SetName replaces blank text with a derived name.
    // Restoring then falls back on the path: "Gone/Old Kit.torvakit" loses its folder and
    // extension and gives "Old Kit".
    child->GetChildWithClassAndInstanceName(SString("VString"), SString("name"))->SetAttribute(SString("string"), "");
    restored.Serialize(*child, VFoundation::ISerializable::kSerializeRestore);
    EXPECT_EQ(restored.GetName().StdString(), "Old Kit");
    EXPECT_FALSE(restored.GetPathExists());

    // A pack holds "name" twice; a path set before restoring stays.
    ContentPackBrowserObject pack;
    pack.SetupItem(SString(), nullptr, Red(), SString(folder));
    pack.SetContentTag(SString("TV-01"));
    ContentPackBrowserObject packBack;
    const std::string packText = RoundTrip(pack, packBack, tree.At("pack.xml"));
    size_t names = 0;
    // Searching on from at + 1 steps past the match just counted. The quotes in the pattern keep
    // it to members called exactly "name"; the last of the two must come after the tag.
    for (size_t at = packText.find("name=\"name\""); at != std::string::npos; at = packText.find("name=\"name\"", at + 1))
        ++names;
    EXPECT_EQ(names, 2u) << packText;
    EXPECT_LT(packText.find("contentTag"), packText.rfind("name=\"name\""));
    EXPECT_EQ(packBack.GetContentTag().StdString(), "TV-01");
    // packBack had no path of its own, so it took the stored one. The preset entry below already
    // has one and keeps it.
    EXPECT_TRUE(packBack == pack);
    ContentPackBrowserObject preset;
    preset.SetPath(SString("/kept/path"));
    RoundTrip(pack, preset, tree.At("pack2.xml"));
    EXPECT_EQ(preset.GetPath().StdString(), "/kept/path");
}

TEST(BrowserEntries, PackReadsItsTagOnceAndItsIconWithinBounds)
{
    BrowserTestTree tree("pack");
    const std::string folder = tree.Pack("Vol 1", "Drums Vol 1", 32);
    ContentPackBrowserObject pack;
    pack.SetupItem(SString(), nullptr, Red(), SString(folder));
    pack.UpdateAndConfirmImageAndTag();
    EXPECT_EQ(pack.GetContentTag().StdString(), "Drums Vol 1");
    ASSERT_TRUE(pack.GetImage());
    EXPECT_EQ(pack.GetImage()->GetWidth(), 32u);

    // The tag is read once: a changed file is not read again.
    tree.Text("Vol 1/Info.xml", BrowserTestTree::InfoXml("Changed"));
    // The test for reading is whether a tag is already held, wherever it came from: "Drums Vol 1"
    // was read from the file, "Kept" below is set by hand, and neither is replaced.
    pack.UpdateAndConfirmImageAndTag();
    EXPECT_EQ(pack.GetContentTag().StdString(), "Drums Vol 1");
    // An entry restored from the database with its tag reloads only the icon.
    ContentPackBrowserObject stored;
    stored.SetupItem(SString(), nullptr, Red(), SString(folder));
    stored.SetContentTag(SString("Kept"));
    stored.UpdateAndConfirmImageAndTag();
    EXPECT_EQ(stored.GetContentTag().StdString(), "Kept");
    EXPECT_TRUE(stored.GetImage());

    // No "Info.xml": the tag stays empty; no "Icon.png": the image stays as it was.
    const std::string bare = tree.Folder("Bare");
    ContentPackBrowserObject plain;
    plain.SetupItem(SString(), nullptr, Red(), SString(bare));
    plain.UpdateAndConfirmImageAndTag();
    EXPECT_TRUE(plain.GetContentTag().IsEmpty());
    EXPECT_FALSE(plain.GetImage());
    // The pack already holds an image when its icon file goes, and keeps it. The plain pack above
    // had none and still has none, so a missing icon neither sets nor clears.
    std::filesystem::remove(folder + "/Icon.png");
    pack.UpdateAndConfirmImageAndTag();
    EXPECT_TRUE(pack.GetImage());

    // The largest icon taken, and one pixel more refused.
    ContentPackBrowserObject edge;
    edge.SetupItem(SString(), nullptr, Red(), SString(tree.Pack("Edge", "", 1024)));
    edge.UpdateAndConfirmImageAndTag();
    EXPECT_TRUE(edge.GetImage());
    // Just the width is over the limit. The picture has only 1025 * 8 = 8200 pixels, so the bound
    // is on the length of a side and not on the area.
    tree.Png("Wide/Icon.png", 1025, 8);
    ContentPackBrowserObject wide;
    wide.SetupItem(SString(), nullptr, Red(), SString(tree.At("Wide")));
    // Started after the set-up, so the text checked comes from the update alone. Finish ends the
    // capture and hands the text over.
    TorvaTest::StderrCapture capture;
    wide.UpdateAndConfirmImageAndTag();
    EXPECT_NE(capture.Finish().find("Refused the icon"), std::string::npos);
    EXPECT_FALSE(wide.GetImage());
}

TEST(BrowserEntries, BadPackFilesLeaveNoTagOrImage)
{
    BrowserTestTree tree("badpacks");
    for (const std::string& folder : tree.BadPacks("Bad"))
    {
        ContentPackBrowserObject pack;
        pack.SetupItem(SString(), nullptr, Red(), SString(folder));
        TorvaTest::StderrCapture capture;
        pack.UpdateAndConfirmImageAndTag();
        const std::string trace = capture.Finish();
        EXPECT_TRUE(pack.GetContentTag().IsEmpty()) << folder;
        EXPECT_FALSE(pack.GetImage()) << folder;
        // The "OtherShape" pack may be passed over without a word, while each of the other bad
        // packs must leave some trace on stderr.
        if (folder.find("OtherShape") == std::string::npos)
        {
            EXPECT_FALSE(trace.empty()) << folder;
        }
    }
    // A pack whose icon is a link to a real picture takes it.
    const std::string source = tree.Png("Art/Real.png", 20, 20);
    const std::string linked = tree.Folder("Linked");
    // The link is the only thing in the folder, so an image can only have come through it.
    ASSERT_EQ(symlink(source.c_str(), (linked + "/Icon.png").c_str()), 0);
    ContentPackBrowserObject pack;
    pack.SetupItem(SString(), nullptr, Red(), SString(linked));
    pack.UpdateAndConfirmImageAndTag();
    EXPECT_TRUE(pack.GetImage());
}

VObjectRef<VFoundation::VFileInfo> Item(const std::string& name, bool folder = false, bool linkedFolder = false)
{
    // Builds the entry in memory. The paths in the table need not exist, because the list's
    // answers depend on the name and these two flags.
    auto item = VFoundation::VFileInfo::NewTyped();
    item->filename = SString(name);
    item->isDirectory = folder;
    item->isSymDirectory = linkedFolder;
    return item;
}

TEST(BrowserDragLists, PredicatesOverTheKindsOfLists)
{
    using Items = BrowserDragList::Items;
    // One bit for each predicate, so a single number checks all six answers at once. Two audio
    // files, for example, must give kFiles | kAudio = 6, and a predicate that wrongly says yes
    // changes the sum.
    constexpr unsigned kFolders = 1, kFiles = 2, kAudio = 4, kPatterns = 8, kKits = 16, kPads = 32, kAll = 63;
    struct Case
    {
        const char* what;
        std::vector<VObjectRef<VFoundation::VFileInfo>> items;
        // Tells a list that was not set from one that is empty. Without a list all six predicates
        // say no; with an empty one all six say yes, as no item breaks the rule.
        bool hasList;
        unsigned answers;
    };
    // Null items are skipped, so a list of nothing else counts as empty. Letter case is ignored,
    // the last extension decides ("k.torvakit.bak" is no kit), and a folder does not count as a
    // sound whatever its name. A folder beside a file gives 0, being neither all folders nor all
    // files.
    const Case cases[] = {
        {"no list", {}, false, 0},
        {"empty list", {}, true, kAll},
        {"only null items", {nullptr, nullptr}, true, kAll},
        {"folders and a linked folder", {Item("/a/Kits", true), Item("/a/Link", false, true)}, true, kFolders},
        {"audio in capitals", {Item("/a/KICK.WAV"), Item("/a/Snare.AiFf")}, true, kFiles | kAudio},
        {"audio with a null item", {Item("/a/k.wav"), nullptr, Item("/a/l.rx2")}, true, kFiles | kAudio},
        {"audio and a folder", {Item("/a/k.wav"), Item("/a/Loops", true)}, true, 0},
        {"a folder named like a sound", {Item("/a/Loops.wav", true)}, true, kFolders},
        {"patterns", {Item("/a/g.mid"), Item("/a/p.torvapattern"), Item("/a/b.V24")}, true, kFiles | kPatterns},
        {"kits of both products", {Item("/a/k.torvakit"), Item("/a/old.kit"), Item("/a/o.KIT")}, true, kFiles | kKits},
        {"torvakit before another extension", {Item("/a/k.torvakit.bak")}, true, kFiles},
        {"pads", {Item("/a/p.TorvaPad")}, true, kFiles | kPads},
        {"no extension", {Item("/a.dir/Readme")}, true, kFiles},
        {"mixed files", {Item("/a/k.wav"), Item("/a/p.torvapad")}, true, kFiles},
    };
    for (const Case& c : cases)
    {
        BrowserDragList list;
        // The defaults are checked before a list is set: engine 0, both drop indices -1 and no
        // spread.
        EXPECT_EQ(list.GetDropEngineIndex(), 0);
        EXPECT_EQ(list.GetFirstDropIndex(), -1);
        EXPECT_EQ(list.GetSecondDropIndex(), -1);
        EXPECT_FALSE(list.GetSpreadFlag());
        if (c.hasList)
        {
            auto items = Items::NewTyped();
            for (const auto& item : c.items) items->AddObjectTyped(item);
            list.SetList(items);
        }
        const unsigned answers = (list.IsListAllFolders() ? kFolders : 0u) | (list.IsListAllFiles() ? kFiles : 0u) |
                                 (list.IsListAllAudioFiles() ? kAudio : 0u) |
                                 (list.IsListAllPatternFiles() ? kPatterns : 0u) |
                                 (list.IsListAllKitFiles() ? kKits : 0u) | (list.IsListAllPadFiles() ? kPads : 0u);
        EXPECT_EQ(answers, c.answers) << c.what;
    }

    BrowserDragList drop;
    drop.SetDropEngineIndex(3);
    drop.SetFirstDropIndex(12);
    // Below the default of -1, so this also shows that the index is stored as given and not
    // clamped.
    drop.SetSecondDropIndex(-2);
    drop.SetSpreadFlag(true);
    EXPECT_EQ(drop.GetDropEngineIndex(), 3);
    EXPECT_EQ(drop.GetFirstDropIndex(), 12);
    EXPECT_EQ(drop.GetSecondDropIndex(), -2);
    EXPECT_TRUE(drop.GetSpreadFlag());
}

} // namespace
