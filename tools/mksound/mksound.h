// The sound maker: turns a short text description into an Ogg Vorbis file.
// The same description always gives the same bytes.
//
// One statement per line; '#' starts a comment. Values are key=value.
//   sound rate=44100 channels=2 seconds=1.5 quality=0.4
//         (frames=N instead of seconds gives an exact length; 1-8 channels)
//   tone  freq=440 amp=0.5 wave=sine|square|saw|triangle
//   chord freqs=261.6,329.6,392 amp=0.3 wave=...
//   noise amp=0.2 seed=1
// Every voice (tone, chord, noise) also takes start=, length= (seconds;
// from 0 to the end by default), channel= (one channel; all by default),
// and an envelope: attack=, decay=, release= (seconds) and sustain= (the
// level after the decay, 1 by default).
#pragma once

#include <string>
#include <vector>

// Makes the file; false with a message naming the line when the
// description is wrong or the encoder refuses it.
bool nbMakeSound(std::string const& description, std::vector<unsigned char>* ogg, std::string* error);

// Encodes a 16-bit PCM RIFF WAVE file (rate and channels kept, the default
// quality), its loudest sample brought to 0.9 of full scale; false with a
// message when the file is not one.
bool nbEncodeWave(std::vector<unsigned char> const& wave, std::vector<unsigned char>* ogg, std::string* error);
