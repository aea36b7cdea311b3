#pragma once
// The audio files the waveform pages are tested with, made at test time:
// exact patterns by Python's wave module (every sample known), tones by
// sox's synth, and sox's 24-bit twins of 16-bit files. Each maker returns
// the path under the test root and fails the test when the tool fails.
//
//     const std::string square = WaveTestFiles::Square("sq.wav", 4800, 100, 2);
//     VObjectRef<AudioFile> file = manager.LoadSample(SString(square));

#include "ToolRunner.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace WaveTestFiles {

constexpr int kRate = 48000;

namespace Detail {

// kind frames channels width rate [numbers...]: every sample computed here.
//   silence: zeros.
//   clicks:  full-scale one-frame clicks at the given frames, channel 0
//            positive, other channels negative.
//   square:  full scale, +top for the first half of each period, -top for
//            the second; channel c starts c half periods late.
//   pattern: the given values (-1 .. 1) repeated in every channel.
inline const char* kScript = R"(import sys, wave
path, kind = sys.argv[1], sys.argv[2]
frames, channels, width, rate = (int(a) for a in sys.argv[3:7])
numbers = [float(a) for a in sys.argv[7:]]
top = 2 ** (8 * width - 1) - 1
clicks = set(int(n) for n in numbers) if kind == 'clicks' else set()
def value(i, c):
    if kind == 'silence':
        return 0.0
    if kind == 'clicks':
        return (1.0 if c == 0 else -1.0) if i in clicks else 0.0
    if kind == 'square':
        period = int(numbers[0])
        half = period // 2
        return 1.0 if ((i + c * half) % period) < half else -1.0
    if kind == 'pattern':
        return numbers[i % len(numbers)]
    raise SystemExit('unknown kind ' + kind)
w = wave.open(path, 'wb')
w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate)
w.writeframes(b''.join(int(round(top * value(i, c))).to_bytes(width, 'little', signed=True)
                       for i in range(frames) for c in range(channels)))
w.close()
)";

inline std::string Python(const std::string& name, const std::string& kind, int frames, int channels, int bits,
                          const std::vector<double>& numbers = {}, int rate = kRate)
{
    const std::string path = TestTools::TempPath(name);
    std::vector<std::string> arguments = {path,
                                          kind,
                                          std::to_string(frames),
                                          std::to_string(channels),
                                          std::to_string(bits / 8),
                                          std::to_string(rate)};
    for (double n : numbers) arguments.push_back(std::to_string(n));
    EXPECT_EQ(TestTools::RunPython("wave-test-file", kScript, arguments), 0) << path;
    return path;
}

} // namespace Detail

inline std::string Silence(const std::string& name, int frames, int channels = 1, int bits = 16)
{
    return Detail::Python(name, "silence", frames, channels, bits);
}

// Known transients: one full-scale frame at each of `at`.
inline std::string ClickTrain(const std::string& name, int frames, const std::vector<int>& at, int channels = 1,
                              int bits = 16)
{
    std::vector<double> numbers(at.begin(), at.end());
    return Detail::Python(name, "clicks", frames, channels, bits, numbers);
}

// A full-scale square of `period` frames; in a stereo file the channels are
// half a period apart, so they differ in every frame.
inline std::string Square(const std::string& name, int frames, int period, int channels = 1, int bits = 16)
{
    return Detail::Python(name, "square", frames, channels, bits, {static_cast<double>(period)});
}

// The values (-1 .. 1) repeated in every channel.
inline std::string Pattern(const std::string& name, int frames, const std::vector<double>& values,
                           int channels = 1, int bits = 16)
{
    return Detail::Python(name, "pattern", frames, channels, bits, values);
}

// Sines by sox: one frequency per channel (so a stereo file's channels
// differ), at `gain` of full scale. A sine of f Hz crosses zero every
// rate / (2 f) frames.
inline std::string Sines(const std::string& name, int frames, const std::vector<double>& frequencies,
                         double gain = 0.9, int bits = 16)
{
    const std::string path = TestTools::TempPath(name);
    std::vector<std::string> arguments = {"/usr/bin/sox",
                                          "-R",
                                          "-n",
                                          "-r",
                                          std::to_string(kRate),
                                          "-c",
                                          std::to_string(frequencies.size()),
                                          "-b",
                                          std::to_string(bits),
                                          "-t",
                                          "wavpcm",
                                          path,
                                          "synth",
                                          std::to_string(frames) + "s"};
    for (double f : frequencies)
    {
        arguments.push_back("sine");
        arguments.push_back(std::to_string(f));
    }
    arguments.push_back("vol");
    arguments.push_back(std::to_string(gain));
    EXPECT_EQ(TestTools::Run(arguments), 0) << path;
    return path;
}

// A decaying hit by sox: a pluck of the frequency, mono. Repeatable (-R):
// the pluck starts from noise and the 16-bit write is dithered, both of
// which otherwise differ on every run.
inline std::string DrumHit(const std::string& name, int frames, double frequency = 110.0, int bits = 16)
{
    const std::string path = TestTools::TempPath(name);
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-R", "-n", "-r", std::to_string(kRate), "-c", "1", "-b",
                              std::to_string(bits), path, "synth", std::to_string(frames) + "s", "pluck",
                              std::to_string(frequency), "fade", "q", "0", "-0", std::to_string(frames * 3 / 4) + "s"}),
              0)
        << path;
    return path;
}

// A stereo drum loop by sox: four decaying plucked hits, 12000 frames
// apart, the channels a fifth apart, near full scale. Repeatable (-R),
// plain PCM header.
inline std::string StereoDrumLoop(const std::string& name)
{
    const std::string path = TestTools::TempPath(name);
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", "-R", "-n", "-r", "48000", "-c", "2", "-b", "16", "-t", "wavpcm", path,
                              "synth", "12000s", "pluck", "98", "pluck", "147", "fade", "q", "0", "-0", "11800s",
                              "gain", "-n", "-1", "repeat", "3"}),
              0)
        << path;
    return path;
}

// The same samples at another depth (sox converts; 24-bit keeps every
// 16-bit value exactly), with the plain PCM header the loader reads.
inline std::string Twin(const std::string& source, const std::string& name, int bits = 24)
{
    const std::string path = TestTools::TempPath(name);
    EXPECT_EQ(TestTools::Run({"/usr/bin/sox", source, "-b", std::to_string(bits), "-t", "wavpcm", path}), 0) << path;
    return path;
}

} // namespace WaveTestFiles
