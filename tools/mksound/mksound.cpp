/*
 * Turns a line-based sound description into Ogg Vorbis bytes, and encodes 16-bit PCM WAVE files
 * the same way. ParseLine fills one Description from each statement; nbMakeSound then works out
 * the frame count, rejects voices that would write nothing, has Render sum every voice into
 * interleaved floats, and hands them to Encode. nbEncodeWave skips parsing and rendering: it reads
 * the format and data chunks into a Description and samples of its own, then uses the same Encode.
 * Output depends only on the input, since noise comes from a seeded generator and the Ogg serial
 * number is fixed.
 */
#include "tools/mksound/mksound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <vorbis/vorbisenc.h>

namespace {

constexpr double kTwoPi = 6.283185307179586;
// The loudest sample of an encoded recording.
constexpr float kWavePeak = 0.9f;

struct Voice {
    // length = -1 and channel = -1 are the "not given" values that Render reads as "to the end of
    // the sound" and "every channel".
    enum Kind { kTone, kNoise } kind = kTone;
    std::vector<double> freqs;
    double amp = 0.5;
    std::string wave = "sine";
    double start = 0;
    double length = -1; // to the end
    int channel = -1;   // every channel
    double attack = 0, decay = 0, sustain = 1, release = 0;
    uint32_t seed = 1;
    // Set by nbMakeSound after parsing, so that errors found later can name the statement.
    int line = 0; // where the description gives it
};

struct Description {
    int rate = 44100;
    int channels = 1;
    // -1 in frames or seconds means the key was not given; frames= wins when both are.
    long frames = -1;
    double seconds = -1;
    double quality = 0.4;
    bool loop = false; // voices that pass the end go on from the start
    std::vector<Voice> voices;
};

// The whole text must be a number: "1e3" passes, while "", "3x", "inf" and "nan" fail.
bool ParseNumber(std::string const& text, double* out) {
    char* end = nullptr;
    *out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && std::isfinite(*out);
}

// Levenshtein distance kept in a single row; diagonal holds the previous row's value at j-1. For
// example "frq" and "freq" are at distance 1 (one insertion).
size_t EditDistance(std::string const& a, std::string const& b) {
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diagonal = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            size_t const above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// Parses one statement that already has its comment stripped. A blank line is accepted and changes
// nothing. A repeated key keeps its last value.
bool ParseLine(std::string const& line, Description* d, bool* haveSound, std::string* error) {
    std::istringstream in(line);
    std::string word;
    if (!(in >> word)) return true;
    std::map<std::string, std::string> values;
    std::string token;
    while (in >> token) {
        size_t const eq = token.find('=');
        if (eq == std::string::npos || eq == 0) {
            *error = "expected key=value, found \"" + token + "\"";
            return false;
        }
        values[token.substr(0, eq)] = token.substr(eq + 1);
    }
    // Every key the statement takes, so that a slip ("frq=") is named as
    // one before anything is missed for want of it.
    static std::map<std::string, std::vector<char const*>> const known = {
        {"sound", {"rate", "channels", "frames", "seconds", "quality", "loop"}},
        {"tone", {"freq", "amp", "wave", "start", "length", "channel", "attack", "decay", "sustain", "release"}},
        {"chord", {"freqs", "amp", "wave", "start", "length", "channel", "attack", "decay", "sustain", "release"}},
        {"noise", {"seed", "amp", "start", "length", "channel", "attack", "decay", "sustain", "release"}},
    };
    // Keys are checked against the statement's list before any value is parsed. An unknown
    // statement is not found here and is reported further down.
    auto const keys = known.find(word);
    if (keys != known.end())
        for (auto const& value : values) {
            auto const& list = keys->second;
            if (std::find_if(list.begin(), list.end(), [&](char const* k) { return value.first == k; }) != list.end())
                continue;
            *error = "unknown key \"" + value.first + "\"";
            // The nearest key when it differs by one or two letters.
            char const* nearest = nullptr;
            // Only distances 1 and 2 are suggested. On a tie the earlier key in the list wins,
            // because the comparison is strict.
            size_t best = 3;
            for (char const* k : list) {
                size_t const d = EditDistance(value.first, k);
                if (d < best) best = d, nearest = k;
            }
            if (nearest) *error += std::string(" (did you mean \"") + nearest + "=\"?)";
            return false;
        }
    // Leaves *out unchanged when the key is absent, so the value set before the call is the
    // default. Each key it reads is erased, so the leftover check at the end sees only keys that
    // no branch took.
    auto number = [&](char const* key, double* out) {
        auto it = values.find(key);
        if (it == values.end()) return true;
        if (ParseNumber(it->second, out)) {
            values.erase(it);
            return true;
        }
        *error = std::string("bad number for ") + key;
        return false;
    };

    if (word == "sound") {
        // Rate and channels are read as doubles so they can be range-checked before the int
        // conversion. A fractional rate such as 44100.7 is truncated to 44100, while a fractional
        // channel count is rejected.
        double rate = d->rate, channels = d->channels, frames = -1, seconds = -1, loop = 0;
        if (!number("rate", &rate) || !number("channels", &channels) || !number("frames", &frames) ||
            !number("seconds", &seconds) || !number("quality", &d->quality) || !number("loop", &loop))
            return false;
        d->loop = loop != 0;
        if (rate < 1000 || rate > 192000) return *error = "rate must be 1000 to 192000", false;
        if (channels < 1 || channels > 8 || channels != std::floor(channels))
            return *error = "channels must be 1 to 8", false;
        if (d->quality < -0.1 || d->quality > 1.0) return *error = "quality must be -0.1 to 1", false;
        d->rate = int(rate);
        d->channels = int(channels);
        if (frames >= 0) d->frames = long(frames);
        if (seconds >= 0) d->seconds = seconds;
        *haveSound = true;
    } else if (word == "tone" || word == "chord" || word == "noise") {
        Voice v;
        if (word == "noise") {
            v.kind = Voice::kNoise;
            double seed = 1;
            if (!number("seed", &seed)) return false;
            // A seed of 0 becomes 1, because the xorshift generator in Render would stay at 0
            // forever.
            v.seed = uint32_t(seed) ? uint32_t(seed) : 1;
        } else if (word == "tone") {
            double f = 0;
            if (!number("freq", &f)) return false;
            if (f <= 0) return *error = "tone needs freq= above 0", false;
            v.freqs.push_back(f);
        } else {
            // A missing freqs= reads as an empty list here and is reported by the empty check
            // below.
            std::istringstream list(values["freqs"]);
            values.erase("freqs");
            std::string item;
            while (std::getline(list, item, ',')) {
                double f;
                if (!ParseNumber(item, &f) || f <= 0) return *error = "bad frequency in freqs=", false;
                v.freqs.push_back(f);
            }
            if (v.freqs.empty()) return *error = "chord needs freqs=", false;
        }
        if (values.count("wave")) {
            v.wave = values["wave"];
            values.erase("wave");
            if (v.wave != "sine" && v.wave != "square" && v.wave != "saw" && v.wave != "triangle")
                return *error = "wave must be sine, square, saw or triangle", false;
        }
        double channel = -1;
        if (!number("amp", &v.amp) || !number("start", &v.start) || !number("length", &v.length) ||
            !number("channel", &channel) || !number("attack", &v.attack) || !number("decay", &v.decay) ||
            !number("sustain", &v.sustain) || !number("release", &v.release))
            return false;
        // Any negative channel, not just the default -1, makes the voice sound in every channel.
        v.channel = int(channel);
        if (v.start < 0 || v.attack < 0 || v.decay < 0 || v.release < 0)
            return *error = "times cannot be negative", false;
        d->voices.push_back(v);
    } else {
        *error = "unknown statement \"" + word + "\"";
        return false;
    }
    // Any key still here passed the list above but was read by no branch.
    if (!values.empty()) {
        *error = "unknown key \"" + values.begin()->first + "\"";
        return false;
    }
    return true;
}

enum Shape { kSine, kSquare, kSaw, kTriangle };

// Named once a voice, not at every sample: long music renders in seconds.
Shape ShapeOf(std::string const& wave) {
    // Any other name falls back to sine; ParseLine has already rejected names outside the four.
    return wave == "square" ? kSquare : wave == "saw" ? kSaw : wave == "triangle" ? kTriangle : kSine;
}

// phase is in cycles, and only its fractional part is used. Triangle example: p = 0 gives -1, p =
// 0.25 gives 0, p = 0.5 gives 1, and p = 0.75 gives 0 again.
double Wave(Shape shape, double phase) {
    double const p = phase - std::floor(phase);
    if (shape == kSquare) return p < 0.5 ? 1.0 : -1.0;
    if (shape == kSaw) return 2.0 * p - 1.0;
    if (shape == kTriangle) return p < 0.5 ? 4.0 * p - 1.0 : 3.0 - 4.0 * p;
    return std::sin(kTwoPi * p);
}

double Envelope(Voice const& v, double t, double length) {
    double level = 1.0;
    if (t < v.attack) {
        level = t / v.attack;
    } else if (t < v.attack + v.decay) {
        level = 1.0 - (1.0 - v.sustain) * (t - v.attack) / v.decay;
    } else {
        level = v.sustain;
    }
    double const untilEnd = length - t;
    if (v.release > 0 && untilEnd < v.release) level *= std::max(0.0, untilEnd / v.release);
    return level;
}

// Every voice summed into channel-interleaved floats. In a loop, what passes
// the end is added at the start, so the last notes ring on into the first
// and the loop joins without a gap. How many samples were beyond full scale
// and held at it goes to clipped.
std::vector<float> Render(Description const& d, long frames, size_t* clipped = nullptr) {
    std::vector<float> out(size_t(frames) * size_t(d.channels), 0.0f);
    for (Voice const& v : d.voices) {
        long const first = long(std::llround(v.start * d.rate));
        // A length is rounded to frames from the voice's own start.
        long last = v.length < 0 ? frames : first + long(std::llround(v.length * d.rate));
        // A voice past the end is cut off unless the sound loops. The frames > 0 test keeps the
        // modulo below from dividing by zero.
        if (last > frames && !(d.loop && frames > 0)) last = frames;
        // The voice's length after any cut, which the release fade counts back from.
        double const length = double(last - first) / d.rate;
        Shape const shape = ShapeOf(v.wave);
        uint32_t state = v.seed;
        for (long i = first; i < last; ++i) {
            double const t = double(i - first) / d.rate;
            double s = 0;
            if (v.kind == Voice::kNoise) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                // Maps the nonzero 32-bit state into (-1, 1).
                s = double(state) / 2147483648.0 - 1.0;
            } else {
                for (double f : v.freqs) s += Wave(shape, f * t);
                // A chord's frequencies are averaged, so at most amp is reached however many it
                // has.
                s /= double(v.freqs.size());
            }
            s *= v.amp * Envelope(v, t, length);
            // Looping example at 44100 Hz with 44100 frames: a voice from 0.9 s lasting 0.2 s
            // covers frames 39690 to 48509. Frames 44100 and later are added into 0 to 8409.
            size_t const at = size_t(d.loop ? i % frames : i) * d.channels;
            for (int c = 0; c < d.channels; ++c)
                if (v.channel < 0 || v.channel == c) out[at + c] += float(s);
        }
    }
    // Clipping happens after every voice is summed, so voices that cancel each other do not clip.
    size_t over = 0;
    for (float& x : out) {
        if (x > 1.0f || x < -1.0f) ++over;
        x = std::fmax(-1.0f, std::fmin(1.0f, x));
    }
    if (clipped) *clipped = over;
    return out;
}

void Append(std::vector<unsigned char>* out, ogg_page const& page) {
    out->insert(out->end(), page.header, page.header + page.header_len);
    out->insert(out->end(), page.body, page.body + page.body_len);
}

// Writes the stream with the libvorbis/libogg sequence: set up the encoder, write three header
// packets, feed the audio in blocks, signal the end, then drain every remaining page. samples must
// hold frames times d.channels values.
bool Encode(Description const& d, std::vector<float> const& samples, long frames, std::vector<unsigned char>* out,
            std::string* error) {
    vorbis_info vi;
    vorbis_info_init(&vi);
    // Fails for rate and channel combinations that VBR mode has no setup for; only vi needs
    // freeing at that point.
    if (vorbis_encode_init_vbr(&vi, d.channels, d.rate, float(d.quality)) != 0) {
        vorbis_info_clear(&vi);
        *error = "the encoder does not take this rate and channel count";
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "mksound");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x4e42534e); // a fixed serial: same input, same bytes

    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page page;
    while (ogg_stream_flush(&os, &page)) Append(out, page);

    long const chunk = 1024;
    long done = 0;
    for (;;) {
        // The loop runs one extra time with n = 0. That pass reports the end of the stream, drains
        // the last blocks, and then exits at the break.
        long const n = std::min(chunk, frames - done);
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&vd, int(n));
            for (long i = 0; i < n; ++i)
                for (int c = 0; c < d.channels; ++c) buffer[c][i] = samples[size_t(done + i) * d.channels + c];
            vorbis_analysis_wrote(&vd, int(n));
            done += n;
        } else {
            vorbis_analysis_wrote(&vd, 0); // the end of the stream
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet)) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page)) Append(out, page);
            }
        }
        if (n <= 0) break;
    }
    while (ogg_stream_flush(&os, &page)) Append(out, page);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return true;
}

// Little-endian, as RIFF stores its fields; bytes is 2 or 4 here.
uint32_t ReadLE(unsigned char const* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

} // namespace

bool nbMakeSound(std::string const& description, std::vector<unsigned char>* ogg, std::string* error) {
    return nbMakeSound(description, ogg, error, nullptr);
}

bool nbMakeSound(std::string const& description, std::vector<unsigned char>* ogg, std::string* error,
                 std::vector<std::string>* warnings) {
    Description d;
    bool haveSound = false;
    std::istringstream in(description);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        size_t const hash = line.find('#');
        // Cutting at '#' first means a commented-out statement or a trailing note never reaches
        // the parser.
        if (hash != std::string::npos) line.resize(hash);
        std::string why;
        size_t const voices = d.voices.size();
        if (!ParseLine(line, &d, &haveSound, &why)) {
            *error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
        // Only a line that added a voice gets a number; a voice statement adds exactly one.
        if (d.voices.size() > voices) d.voices.back().line = number;
    }
    if (!haveSound) {
        *error = "no \"sound\" line";
        return false;
    }
    long frames = d.frames;
    // Example: seconds=1.5 at rate 44100 gives 66150 frames.
    if (frames < 0) frames = d.seconds >= 0 ? long(std::llround(d.seconds * d.rate)) : -1;
    if (frames < 0) {
        *error = "the sound needs seconds= or frames=";
        return false;
    }
    // The limit scales with the rate: 26,460,000 frames at 44100 Hz.
    if (frames > long(d.rate) * 600) {
        *error = "longer than ten minutes";
        return false;
    }
    // A voice that would write nothing is a mistake, not a quiet sound.
    for (Voice const& v : d.voices) {
        std::string const where = "line " + std::to_string(v.line) + ": ";
        if (v.channel >= d.channels) {
            *error = where + "channel=" + std::to_string(v.channel) + " is beyond the sound's " +
                     std::to_string(d.channels) + " channel" + (d.channels == 1 ? "" : "s") +
                     " (from 0): it would write silence";
            return false;
        }
        // In a loop a voice past the end goes on from the start.
        if (!d.loop && long(std::llround(v.start * d.rate)) >= frames) {
            std::ostringstream text;
            text << where << "start=" << v.start << " is at or after the sound's end (" << double(frames) / d.rate
                 << " seconds): it would write silence";
            *error = text.str();
            return false;
        }
    }
    ogg->clear();
    size_t clipped = 0;
    std::vector<float> const samples = Render(d, frames, &clipped);
    if (clipped && warnings) {
        std::ostringstream text;
        double const share = 100.0 * double(clipped) / double(samples.size());
        // Two significant digits below 1% and three above: 0.0123 prints as 0.012, and 12.345 as
        // 12.3.
        text.precision(share < 1 ? 2 : 3);
        text << share << "% of the samples are beyond full scale and clip: lower amp= (the voices add up)";
        warnings->push_back(text.str());
    }
    return Encode(d, samples, frames, ogg, error);
}

bool nbEncodeWave(std::vector<unsigned char> const& wave, std::vector<unsigned char>* ogg, std::string* error) {
    size_t const size = wave.size();
    // Both tags are checked before any chunk is walked.
    if (size < 12 || std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0) {
        *error = "not a RIFF WAVE file";
        return false;
    }
    Description d;
    bool haveFormat = false;
    unsigned char const* samples = nullptr;
    size_t sampleBytes = 0;
    // Chunks are padded to an even length; a writer that streamed its output
    // may leave the data chunk's length too large, so it is cut at the end.
    for (size_t at = 12; at + 8 <= size;) {
        unsigned char const* chunk = wave.data() + at;
        // The length is cut to the bytes left, so neither this chunk nor the pad step reads past
        // the buffer.
        size_t const length = std::min<size_t>(ReadLE(chunk + 4, 4), size - at - 8);
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            // Offsets count from the chunk tag: the format code (1 is PCM) is at 8, channels at
            // 10, rate at 12, and bits per sample at 22. All of these lie within the 16 bytes that
            // length guarantees.
            if (length < 16 || ReadLE(chunk + 8, 2) != 1 || ReadLE(chunk + 22, 2) != 16) {
                *error = "only 16-bit PCM is read";
                return false;
            }
            d.channels = int(ReadLE(chunk + 10, 2));
            d.rate = int(ReadLE(chunk + 12, 4));
            if (d.channels < 1 || d.channels > 8 || d.rate < 1000 || d.rate > 192000) {
                *error = "1 to 8 channels at 1000 to 192000 Hz are read";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            samples = chunk + 8;
            // A later data chunk replaces an earlier one. Chunks may come in either order, because
            // both are used only after the walk.
            sampleBytes = length;
        }
        // The pad byte after an odd-length chunk is skipped.
        at += 8 + length + (length & 1);
    }
    if (!haveFormat || !samples) {
        *error = "no format or no data chunk";
        return false;
    }
    // A trailing partial frame, such as an odd byte, is dropped.
    long const frames = long(sampleBytes / (2 * size_t(d.channels)));
    std::vector<float> pcm(size_t(frames) * size_t(d.channels));
    float peak = 0;
    for (size_t i = 0; i < pcm.size(); ++i) {
        // The unsigned value is reinterpreted as signed, so 0xFFFF becomes -1 and then about
        // -0.00003.
        pcm[i] = float(int16_t(ReadLE(samples + 2 * i, 2))) / 32768.0f;
        peak = std::max(peak, std::fabs(pcm[i]));
    }
    // Every recording comes out as loud, whatever made it: a voice then
    // stands above the music that a dialogue turns down.
    if (peak > 0)
        for (float& x : pcm) x *= kWavePeak / peak;
    ogg->clear();
    return Encode(d, pcm, frames, ogg, error);
}
