// luaL_loadfile: loads a chunk from a file, text or precompiled.
#include <ctype.h>
#include <errno.h>
#include <stdio.h>
#include <string.h>

#include "nblib/files/file.h"
#include "nblib/lua/lauxlib.h"

namespace {

// The file access the loader needs: the engine's resource files, or the
// standard input when no name is given.
class ChunkFile {
public:
    ChunkFile() = default;
    ChunkFile(const ChunkFile&) = delete;
    ChunkFile& operator=(const ChunkFile&) = delete;
    ~ChunkFile() { Close(); }

    // Opens the named resource as text (carriage returns dropped) or as
    // plain bytes.
    bool Open(const char* name, bool text) {
        Close();
        if (!name) {
            stdin_ = true;
            return true;
        }
        file_ = nb_open(name, text ? kFileReadText : kFileRead);
        if (!file_ && errno == 0) errno = ENOENT;
        return file_ != nullptr;
    }
    int Getc() {
        if (stdin_) return last_ = getc(stdin);
        return nb_getc(file_);
    }
    void Ungetc() {
        if (!stdin_) nb_ungetc(file_);
        else if (last_ != EOF) ungetc(last_, stdin);
    }
    size_t Read(char* buf, size_t n) {
        if (stdin_) return fread(buf, 1, n, stdin);
        return nb_read(file_, buf, n);
    }
    bool Eof() const { return stdin_ ? feof(stdin) != 0 : nb_eof(file_); }
    bool Error() const { return stdin_ ? ferror(stdin) != 0 : nb_error(file_); }
    void Close() {
        nb_close(file_);
        file_ = nullptr;
        stdin_ = false;
    }

private:
    TFile* file_ = nullptr;
    bool stdin_ = false;
    int last_ = EOF;
};

struct LoadSource {
    ChunkFile* file;
    char buff[1024];
};

const char* ReadFile(lua_State*, void* ud, size_t* size) {
    LoadSource* src = (LoadSource*)ud;
    if (src->file->Eof()) return NULL;
    *size = src->file->Read(src->buff, sizeof src->buff);
    return *size > 0 ? src->buff : NULL;
}

// Replaces the chunk name at fnameindex by the error and drops what lies
// above it.
int FileError(lua_State* L, int fnameindex, const char* name, int err) {
    lua_pushfstring(L, "cannot read %s: %s", name ? name : "stdin", strerror(err));
    lua_replace(L, fnameindex);
    lua_settop(L, fnameindex);
    return LUA_ERRFILE;
}

}  // namespace

int luaL_loadfile(lua_State* L, const char* filename) {
    int fnameindex = lua_gettop(L) + 1;
    if (filename)
        lua_pushfstring(L, "@%s", filename);
    else
        lua_pushliteral(L, "=stdin");
    ChunkFile file;
    errno = 0;
    if (!file.Open(filename, true)) return FileError(L, fnameindex, filename, errno);
    int c = file.Getc();
    file.Ungetc();
    if (!(isspace(c) || isprint(c))) {
        // a precompiled chunk, a UTF-16 source or an empty file: read it
        // again without any text translation
        file.Close();
        errno = 0;
        if (!file.Open(filename, false)) return FileError(L, fnameindex, filename, errno);
    }
    LoadSource src{&file, {}};
    int status = lua_load(L, ReadFile, &src, lua_tostring(L, fnameindex));
    bool readError = file.Error();
    int err = errno;
    file.Close();
    if (readError) return FileError(L, fnameindex, filename, err ? err : EIO);
    lua_remove(L, fnameindex);
    return status;
}
