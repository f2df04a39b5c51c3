/*
 * Builds Ogg Vorbis sources for the sound factory and decodes them with vorbisfile. The decoder
 * reads either a TFile through the nb_ callbacks (streamed) or a malloc'd TOggMem copy of the
 * whole compressed file through the TOggMem callbacks. InitFromFile opens the file, hands it or
 * its copy to OpenDecoder, checks the format and records rate, channels, seconds and byte length.
 * Once the decoder has taken the file or block, ov_clear releases it through the close callback.
 * Read takes the data-source lock around ReadUnshared, which seeks only when the asked offset
 * differs from the tracked position.
 */
#include "nblib/sound/oggsource.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vorbis/vorbisfile.h>

#include "nblib/base/debug.h"
#include "nblib/files/file.h"
#include "nblib/platform/platform.h"

namespace {

// The one builder, static as builders must be; Register records its address under "ogg".
TOggDataSourceBuilder gOggBuilder;

ov_callbacks FileCallbacks() {
    ov_callbacks callbacks;
    callbacks.read_func = &nb_read_func;
    callbacks.seek_func = &nb_seek_func;
    callbacks.close_func = &nb_close_func;
    callbacks.tell_func = &nb_tell_func;
    return callbacks;
}

ov_callbacks MemoryCallbacks() {
    ov_callbacks callbacks;
    callbacks.read_func = &TOggMem::ogg_mem_read;
    callbacks.seek_func = &TOggMem::ogg_mem_seek;
    callbacks.close_func = &TOggMem::ogg_mem_close;
    callbacks.tell_func = &TOggMem::ogg_mem_tell;
    return callbacks;
}

// The whole of an open file in a new block; null when its size cannot be
// told, is too big to hold or is not all there.
TOggMem* ReadWholeFile(TFile* file) {
    // The size comes from seeking to the end and telling; the seek back makes the read start at
    // byte 0.
    nb_seek(file, 0, kSeekEnd);
    long const size = nb_tell(file);
    nb_seek(file, 0, kSeekStart);
    // kMaxHeldFile (256 MiB) also keeps the size within TOggMem's int fields.
    if (size <= 0 || size > TOggDataSource::kMaxHeldFile) return nullptr;
    auto* data = static_cast<unsigned char*>(std::malloc(size_t(size)));
    if (!data) return nullptr;
    // A short read means the file is not all there: nothing half-read is decoded.
    if (nb_read(file, data, (unsigned long)size) != (unsigned long)size) {
        std::free(data);
        return nullptr;
    }
    auto* block = new (std::nothrow) TOggMem;
    if (!block) {
        std::free(data);
        return nullptr;
    }
    block->data = data;
    block->size = int(size);
    return block;
}

} // namespace

// --- file callbacks ---

size_t nb_read_func(void* buffer, size_t size, size_t count, void* file) {
    if (size == 0) return 0;
    TFile* f = static_cast<TFile*>(file);
    unsigned long const got = nb_read(f, buffer, (unsigned long)(size * count));
    // A trailing partial item is stepped back over so the next read starts with it: with size 4
    // and 10 bytes read, 2 bytes go back and 2 items are returned.
    unsigned long const partial = got % size;
    if (partial) f->Seek(-long(partial), kSeekCurrent);
    return got / size;
}

// Stdio whence values map to the file's own origins; any other value counts as from the start.
int nb_seek_func(void* file, int64_t offset, int whence) {
    int origin = kSeekStart;
    if (whence == SEEK_CUR) origin = kSeekCurrent;
    else if (whence == SEEK_END) origin = kSeekEnd;
    static_cast<TFile*>(file)->Seek(long(offset), origin);
    return 0;
}

int nb_close_func(void* file) {
    nb_close(static_cast<TFile*>(file));
    return 0;
}

long nb_tell_func(void* file) {
    return static_cast<TFile*>(file)->Tell();
}

// --- memory callbacks ---

size_t TOggMem::ogg_mem_read(void* buffer, size_t size, size_t count, void* block) {
    TOggMem* m = static_cast<TOggMem*>(block);
    size_t n = size * count;
    // n is clamped to what is left, so position never passes size.
    size_t const left = size_t(m->size - m->position);
    if (n > left) n = left;
    if (n) {
        std::memcpy(buffer, m->data + m->position, n);
        m->position += int(n);
    }
    return n;
}

int TOggMem::ogg_mem_seek(void* block, int64_t offset, int whence) {
    TOggMem* m = static_cast<TOggMem*>(block);
    int64_t position;
    switch (whence) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position = m->position + offset; break;
    case SEEK_END: position = m->size + offset; break;
    default: return -1;
    }
    // Positions outside the block are clamped, not refused: SEEK_END + 5 on a 100-byte block lands
    // on 100.
    if (position < 0) position = 0;
    if (position > m->size) position = m->size;
    m->position = int(position);
    return 0;
}

long TOggMem::ogg_mem_tell(void* block) {
    return static_cast<TOggMem*>(block)->position;
}

// Takes null, and frees both the bytes and the block.
int TOggMem::ogg_mem_close(void* block) {
    TOggMem* m = static_cast<TOggMem*>(block);
    if (m) {
        std::free(m->data);
        delete m;
    }
    return 0;
}

// --- the source ---

void TOggDataSource::Register() {
    TSoundDataSourceFactory::Register(str("ogg"), &gOggBuilder);
}

TOggDataSource::~TOggDataSource() {
    if (mDecoder) {
        ov_clear(mDecoder);
        delete mDecoder;
    }
}

bool TOggDataSource::OpenDecoder(void* source, bool fromFile) {
    // Zeroed before ov_open_callbacks fills it.
    mDecoder = new OggVorbis_File;
    std::memset(mDecoder, 0, sizeof(*mDecoder));
    if (ov_open_callbacks(source, mDecoder, nullptr, 0, fromFile ? FileCallbacks() : MemoryCallbacks()) < 0) {
        // No report here: the sound that asked reports it once, by name.
        // The decoder did not take the source: the caller frees it.
        delete mDecoder;
        mDecoder = nullptr;
        return false;
    }
    return true;
}

bool TOggDataSource::InitFromFile(str name, bool streamed) {
    TFile* file = nb_open(name.c_str(), kFileRead);
    if (!file) file = nb_open((name + ".ogg").c_str(), kFileRead);
    if (!file) return false;

    if (streamed) {
        if (!OpenDecoder(file, true)) {
            nb_close(file);
            return false;
        }
    } else {
        TOggMem* block = ReadWholeFile(file);
        nb_close(file);
        if (!block) {
            WriteDbg("OGG file could not be read: %s", name.c_str());
            return false;
        }
        if (!OpenDecoder(block, false)) {
            // The refused block is still ours: freed through the same close callback.
            TOggMem::ogg_mem_close(block);
            return false;
        }
    }

    vorbis_info* info = ov_info(mDecoder, -1);
    ogg_int64_t const frames = ov_pcm_total(mDecoder, -1);
    // No channels or no rate would divide by zero later; more than two
    // channels cannot be played as they are. A stream of unknown length
    // cannot be spooled.
    if (!info || info->channels < 1 || info->channels > 2 || info->rate <= 0 || frames < 0) {
        WriteDbg("OGG file not playable: %s", name.c_str());
        ov_clear(mDecoder);
        delete mDecoder;
        mDecoder = nullptr;
        return false;
    }
    mRate = int(info->rate);
    mChannels = info->channels;
    mSeconds = ov_time_total(mDecoder, -1);
    // A frame is 2 bytes per channel: 44100 stereo frames give 44100 * 2 * 2 = 176400 bytes.
    mRawLength = uint64_t(frames) * uint64_t(mChannels) * 2;
    // Rewound after the length queries so the decoder matches mPosition 0.
    ov_pcm_seek(mDecoder, 0);
    mPosition = 0;
    return true;
}

unsigned int TOggDataSource::Read(void* buffer, unsigned int offset, unsigned int length) {
    TSourceReadLock lock;
    return ReadUnshared(buffer, offset, length);
}

unsigned int TOggDataSource::ReadUnshared(void* buffer, unsigned int offset, unsigned int length) {
    if (!mDecoder) return 0;
    if (offset != mPosition) {
        mPosition = offset;
        // The byte offset becomes a sample frame: with two channels, offset 4000 seeks to frame
        // 1000.
        if (ov_pcm_seek(mDecoder, ogg_int64_t(offset / (2u * unsigned(mChannels)))) != 0) {
            mPosition = ~0u; // the decoder is somewhere else: seek again next time
            return 0;
        }
    }
    if (length == 0) return 0;
    unsigned int done = 0;
    int holes = 0;
    while (done < length) {
        int section = 0;
        // At most 1 GiB per call, so the count fits ov_read's int parameter.
        unsigned int const want = length - done < (1u << 30) ? length - done : (1u << 30);
        long const got = ov_read(mDecoder, static_cast<char*>(buffer) + done, int(want), 0, 2, 1, &section);
        // A hole is a damaged stretch; up to kMaxHoles of them are passed over before the read
        // ends short.
        if (got == OV_HOLE && ++holes <= kMaxHoles) continue;
        if (got <= 0) break; // the end, or damage that cannot be read past
        done += (unsigned int)got;
    }
    // Tracking the delivered bytes lets the next sequential Read skip the seek.
    mPosition += done;
    return done;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Create(str name, bool streamed) {
    auto source = std::make_shared<TOggDataSource>();
    if (!source->InitFromFile(name, streamed)) return nullptr;
    if (streamed) return source;
    double const seconds = source->GetSeconds();
    // Any non-zero integer value keeps every non-streamed sound decoded.
    bool const keep = TPlatform::GetConfig(str(TPlatform::kKeepOGGUncompressed), str()).to_int() != 0;
    // A length that is not a number counts as long.
    if (keep || (seconds == seconds && seconds < 2.0)) {
        auto memory = std::make_shared<TMemDataSource>(std::shared_ptr<TSoundDataSource>(source));
        if (memory->Valid()) return memory;
    }
    // A failed memory decode falls back to the compressed file held in memory.
    return source;
}
