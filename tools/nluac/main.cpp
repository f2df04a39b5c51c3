// nluac [-o OUT] [-B] [-l] FILE
//
// Compiles FILE (a source, or a precompiled chunk to be rewritten) into a
// precompiled chunk: little-endian, or big-endian with -B. The chunk goes to
// OUT, by default "nluac.out"; with -l alone nothing is written. -l prints a
// listing of every function's instructions to the standard output.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "nblib/files/atomicwrite.h"
#include "nblib/lua/compile.h"
#include "nblib/lua/lua.h"

namespace {

struct Job {
    std::string source;     // bytes of the input file
    std::string chunkname;  // "@FILE"
    bool bigEndian = false;
    bool list = false;
    bool dump = false;
    std::string listing;    // results
    std::string chunk;
};

// Runs protected: compile (or load) and produce the listing and the chunk.
int Compile(lua_State* L) {
    auto* job = static_cast<Job*>(lua_touserdata(L, 1));
    nbl::MemoryInput reader{job->source.data(), job->source.size()};
    nbl::ChunkInput in(L, nbl::ReadMemory, &reader);
    const char* name = job->chunkname.c_str();
    nbl::Proto* f = in.Peek() == 27 ? nbl::UndumpChunk(L, in, name) : nbl::CompileSource(L, in, name);
    if (job->list) job->listing = nbl::ListFunction(f, true);
    if (job->dump) nbl::DumpChunk(L, f, nbl::AppendToString, &job->chunk, job->bigEndian);
    return 0;
}

int Usage() {
    std::fprintf(stderr, "usage: nluac [-o OUT] [-B] [-l] FILE\n");
    return 1;
}

bool ReadFile(const char* path, std::string* out) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) out->append(buf, n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFile(const std::string& path, const std::string& data) {
    return nbWriteOutputFile(path, data.data(), data.size());
}

}  // namespace

int main(int argc, char** argv) {
    Job job;
    const char* out = nullptr;
    const char* file = nullptr;
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "-o") == 0 && i + 1 < argc)
            out = argv[++i];
        else if (std::strcmp(argv[i], "-B") == 0)
            job.bigEndian = true;
        else if (std::strcmp(argv[i], "-l") == 0)
            job.list = true;
        else if (argv[i][0] == '-' || file)
            return Usage();
        else
            file = argv[i];
    }
    if (!file) return Usage();
    if (!ReadFile(file, &job.source)) {
        std::fprintf(stderr, "nluac: cannot read %s: %s\n", file, std::strerror(errno));
        return 1;
    }
    job.chunkname = std::string("@") + file;
    job.dump = out != nullptr || !job.list;
    std::string outPath = out ? out : "nluac.out";

    lua_State* L = lua_open();
    if (!L) {
        std::fprintf(stderr, "nluac: cannot create a state\n");
        return 1;
    }
    int status = lua_cpcall(L, Compile, &job);
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        std::fprintf(stderr, "nluac: %s\n", msg ? msg : "(error object is not a string)");
        lua_close(L);
        return 1;
    }
    lua_close(L);
    if (job.list) std::fputs(job.listing.c_str(), stdout);
    if (job.dump && !WriteFile(outPath, job.chunk)) {
        std::fprintf(stderr, "nluac: cannot write %s\n", outPath.c_str());
        return 1;
    }
    return 0;
}
