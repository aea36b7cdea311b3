// Standard MIDI files of any bytes: read into a score, which is then written.
#include "FuzzInput.h"
#include "VMidiFile.h"

using namespace VMusic;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = FuzzInput::PathFor("mid");
    if (!FuzzInput::Write(path, data, size))
        return 0;
    VMidiFile reader;
    VObjectRef<VScore> score = reader.ReadMidiFile(path.c_str());
    if (score)
    {
        VMidiFile writer;
        writer.WriteMidiFile((path + ".out.mid").c_str(), score.get(), 1 | 2 | 4);
    }
    return 0;
}
