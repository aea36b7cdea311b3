#pragma once
// The skins our panels load, with the (name, class) pairs each panel's code
// connects, checked through the real reader: a renamed control or a class
// no longer registered fails here rather than in front of a musician.

#include <string>
#include <vector>

namespace SkinLint {

struct Connection
{
    const char* name;
    const char* className;
};

struct Entry
{
    const char* skinFile; // relative to the repository's root
    std::vector<Connection> connections;
};

// Each panel adds the row of its skin.
const std::vector<Entry>& Table();

// Every ".skin", ".style" and ".stylesheet" file below the root, sorted (so a
// sheet's colours come before its fonts and styles); build folders and hidden
// folders are left out.
std::vector<std::string> RepositorySkinFiles(const std::string& root);

// A product's own skins and style sheets name the product's classes (a
// style class of its own, say): its test program, where they are
// registered, lints them.
bool IsProductSkin(const std::string& path);

// The problems of one file read as a skin, or a ".stylesheet" file read by
// the style-sheet reader: the reader's unknown-class lines, controls whose
// renderer brings a style class but whose style is of another (a later plain
// style turns the look off), or that it cannot be loaded. Empty when clean.
std::vector<std::string> CheckFile(const std::string& path);

// The problems of one table row: its skin's own, and each connection whose
// control is missing or not of its class.
std::vector<std::string> CheckEntry(const Entry& entry, const std::string& root);

} // namespace SkinLint
