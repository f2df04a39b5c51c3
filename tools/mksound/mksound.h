// The sound maker: turns a short text description into an Ogg Vorbis file.
// The same description always gives the same bytes.
//
// The language is the tool's usage text (tools/mksound/main.cpp,
// `mksound --help').
#pragma once

#include <string>
#include <vector>

// Makes the file; false with a message naming the line when the
// description is wrong or the encoder refuses it.
bool nbMakeSound(std::string const& description, std::vector<unsigned char>* ogg, std::string* error);
// The same, adding to warnings what is made but likely not meant (samples
// that clip).
bool nbMakeSound(std::string const& description, std::vector<unsigned char>* ogg, std::string* error,
                 std::vector<std::string>* warnings);

// Encodes a 16-bit PCM RIFF WAVE file (rate and channels kept, the default
// quality), its loudest sample brought to 0.9 of full scale; false with a
// message when the file is not one.
bool nbEncodeWave(std::vector<unsigned char> const& wave, std::vector<unsigned char>* ogg, std::string* error);
