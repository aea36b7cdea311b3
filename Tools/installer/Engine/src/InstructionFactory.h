#pragma once
// Script lines become instructions through one keyword table. Keywords are
// compared exactly and case-sensitively with the whole text before the first
// comma; the argument text after it is handed on untrimmed. Main thread, while
// the script loads.

#include "InstallerInstruction.h"
#include "SString.h"

#include <vector>

// "If " is dropped from the front, the rest split at its first comma, the
// instruction made and given the parser. None for a keyword outside the table.
// A constructor that rejects its arguments throws, and that ends the load.
VFoundation::VObjectRef<IInstallerInstruction> CreateInstructionFromLine(const VFoundation::SString& line,
                                                                         CInstallScriptParser* parser);

// The text before the first comma and all the text after it, neither trimmed;
// a line without a comma is all keyword.
void SplitInstructionLine(const VFoundation::SString& line, VFoundation::SString& keyword,
                          VFoundation::SString& arguments);

// The keyword table. A deprecated keyword shows its alert and makes nothing.
VFoundation::VObjectRef<IInstallerInstruction> CreateInstruction(const VFoundation::SString& keyword,
                                                                 const VFoundation::SString& arguments);

// The keywords of the table in order, and the deprecated ones.
std::vector<const char*> InstructionKeywords();
std::vector<const char*> DeprecatedInstructionKeywords();

// Makes the class record of every instruction class the table creates, so
// each can also be found by name.
void RegisterInstructionClasses();

// Whether "CopyDirectoryMT" makes the multi-threaded copy: read from the
// installer's preferences the first time the keyword is met, then kept for the
// process. The tests forget the answer to read it again.
bool IsMultiThreadedCopyAllowed();
void ForgetMultiThreadedCopyAnswerForTests();
