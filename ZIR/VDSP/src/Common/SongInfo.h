/*
 * SongInfo is plain public data plus the buffers it owns; SongInfoSetter only points at a record
 * and does the writing. Its public setters do nothing to the record while none is attached. All
 * numbers start at zero, inverses included, so a reader gets usable values only after the matching
 * setter has run.
 */
#pragma once
// The stream and transport record handed to every node and voice, and the
// owner-side setter that keeps its derived values consistent.

namespace VDSP {

class SongInfo
{
public:
    SongInfo() = default;
    // The destructor frees the buffers, so a copy would free them a second time.
    SongInfo(const SongInfo&) = delete;
    SongInfo& operator=(const SongInfo&) = delete;
    virtual ~SongInfo();

    static constexpr int kVoiceValueArrays = 6;

    float maxSampleRate = 0.0f;
    int maxVoiceCount = 0;
    int maxBlockLength = 0;
    int reservedCount = 0;
    float sampleRate = 0.0f;
    int blockLength = 0;
    // The base rate times overSampleFactor; the smoothing coefficients and the rate scales below
    // follow this rate, not sampleRate.
    float overSampleRate = 0.0f;
    float invOverSampleRate = 0.0f;
    int overBlockLength = 0;
    float invOverBlockLength = 0.0f;
    int overSampleFactor = 0;
    float invOverSampleFactor = 0.0f;
    // 1 - e^(-2 pi f / R) for f = 2.5, 5, 10 and 20 Hz.
    float smoothingCoeff[4] = {};
    float rateScale = 0.0f;
    float invRateScale = 0.0f;
    float rateRatio = 0.0f;
    float songGate = 0.0f;
    double songPhase = 0.0;
    float tempo = 0.0f;
    float invTempo = 0.0f;
    float beatsPerSecond = 0.0f;
    float secondsPerBeat = 0.0f;
    float tuning = 0.0f;
    float invTuning = 0.0f;
    int timeSigNumerator = 0;
    float invTimeSigNumerator = 0.0f;
    int timeSigDenominator = 0;
    float invTimeSigDenominator = 0.0f;
    float barLength = 0.0f;
    float invBarLength = 0.0f;
    int voiceCount = 0;
    // Each array holds maxVoiceCount floats, zeroed by Initialize.
    float* voiceValues[kVoiceValueArrays] = {};
    float* auxBuffer = nullptr;
    // Zeros of the maximum block length: stands in for every absent input.
    float* silentBuffer = nullptr;
};

class SongInfoSetter
{
public:
    SongInfoSetter() = default;
    virtual ~SongInfoSetter() = default;

    // Takes no ownership and recomputes nothing: the record keeps its values until the setters are
    // called.
    void SetSongInfo(SongInfo* info) { m_info = info; }
    SongInfo* GetSongInfo() const { return m_info; }

    void Initialize(int reservedCount, int maxVoices, int maxBlockLength, float maxSampleRate);
    void SetBlockLengthMax(int n);
    void SetSampleRate(float rate);
    void SetOversample(int requestedFactor);
    void SetBlockLength(int n);
    void SetBpm(float tempo);
    void SetTune(float tuning);
    void SetTimeSig(int numerator, int denominator);
    void SetSongPhase(double phase);
    void SetSongGate(float gate);
    void SetVoiceCount(int n);

    int GetRequestedOversample() const { return m_requestedFactor; }

private:
    // Reads m_info unchecked; callers test it first.
    int EffectiveFactor(int requested, float rate) const;
    void SetRateDependentValues(float overSampleRate);

    SongInfo* m_info = nullptr;
    // The factor as asked for; the one in force is the record's overSampleFactor, which may be
    // lower.
    int m_requestedFactor = 1;
};

} // namespace VDSP
