/*
 * Runs compile, load and dump jobs in a fresh Lua state and returns their outcome as text. Each
 * helper fills a Job. Perform opens a state and runs DoJob under lua_cpcall with the job as light
 * userdata, so an error raised while compiling or loading is caught; it then copies the message
 * into out and closes the state. DoJob treats input whose first byte is 27 as a precompiled chunk
 * and anything else as source, then either dumps the function or lists it. RunChunk skips this
 * path and loads and runs source directly.
 */
#include "compiler_helpers.h"

#include <sstream>

#include "nblib/lua/compile.h"
#include "nblib/lua/lua.h"

namespace nbl::test {

namespace {

// bytes is borrowed and must outlive Perform. out receives the listing, the dumped chunk or the
// error message.
struct Job {
    Job(const std::string* b, const char* n) : bytes(b), name(n) {}
    const std::string* bytes;
    const char* name;
    bool nested = false;
    bool dump = false;
    bool big = false;
    std::string out;
};

int DoJob(lua_State* L) {
    auto* job = static_cast<Job*>(lua_touserdata(L, 1));
    MemoryInput r{job->bytes->data(), job->bytes->size()};
    ChunkInput in(L, ReadMemory, &r);
    Proto* f = in.Peek() == 27 ? UndumpChunk(L, in, job->name) : CompileSource(L, in, job->name);
    if (job->dump)
        DumpChunk(L, f, AppendToString, &job->out, job->big);
    else
        job->out = ListFunction(f, job->nested);
    return 0;
}

// Runs the job in a fresh state; false with the message in out on failure.
bool Perform(Job& job) {
    lua_State* L = lua_open();
    int status = lua_cpcall(L, DoJob, &job);
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        job.out = msg ? msg : "?";
    }
    // msg is copied into out before lua_close frees the state's strings.
    lua_close(L);
    return status == 0;
}

}  // namespace

std::string Listing(const std::string& src, bool nested) {
    Job job{&src, "=src"};
    job.nested = nested;
    if (!Perform(job)) return "error: " + job.out;
    return job.out;
}

std::string Code(const std::string& src) {
    std::istringstream in(Listing(src));
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.rfind("error: ", 0) == 0) return line;
        if (line.empty() || line[0] != '\t') {
            // Lines not starting with a tab are headers. The first constants header ends the main
            // function's code.
            if (line.rfind("constants", 0) == 0) break;
            continue;
        }
        // "\tpc\t[line]\tOP       \toperands[\t; note]"
        std::string rest = line.substr(line.find('\t', line.find('[')) + 1);
        // For the line TAB 1 TAB [1] TAB "LOADK    " TAB "0 0" TAB "; 1", op becomes LOADK once
        // its padding is trimmed and tail becomes "0 0 ; 1".
        std::string op = rest.substr(0, rest.find('\t'));
        op.erase(op.find_last_not_of(' ') + 1);
        std::string tail = rest.substr(rest.find('\t') + 1);
        size_t semi = tail.find("\t; ");
        if (semi != std::string::npos) tail.replace(semi, 1, " ");
        out += op + " " + tail + "\n";
    }
    return out;
}

std::string CompileError(const std::string& src) {
    Job job{&src, "=src"};
    if (Perform(job)) return "";
    return job.out;
}

std::string Dump(const std::string& src, bool bigEndian) {
    Job job{&src, "=src"};
    job.dump = true;
    job.big = bigEndian;
    if (!Perform(job)) return "";
    return job.out;
}

std::string LoadListing(const std::string& chunk) {
    Job job{&chunk, "=chunk"};
    job.nested = true;
    if (!Perform(job)) return "error: " + job.out;
    return job.out;
}

std::string RunChunk(const std::string& src) {
    lua_State* L = lua_open();
    MemoryInput r{src.data(), src.size()};
    int status = lua_load(L, ReadMemory, &r, "=src");
    if (status == 0) status = lua_pcall(L, 0, 0, 0);
    std::string result;
    if (status != 0) {
        const char* msg = lua_tostring(L, -1);
        result = std::string("error: ") + (msg ? msg : "?");
    } else {
        lua_pushstring(L, "r");
        lua_gettable(L, LUA_GLOBALSINDEX);
        // lua_tostring gives null for a value that is neither a string nor a number, such as nil;
        // that case is reported as "nil".
        const char* v = lua_tostring(L, -1);
        result = v ? v : "nil";
    }
    lua_close(L);
    return result;
}

}  // namespace nbl::test
