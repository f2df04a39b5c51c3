// A copy of the staged demo's assets that changes a few files: every other
// file is a link to the staged one, so the copy costs next to nothing. The
// game harness reads it as any assets folder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

namespace gametest {

class OverlayAssets {
public:
    // parent/assets mirrors `from` (a folder holding "assets").
    OverlayAssets(std::filesystem::path const& parent, std::filesystem::path const& from)
        : m_root(parent / "assets"), m_from(from / "assets")
    {
        Mirror(m_root, m_from);
    }

    // The staged text of an asset (relative to the assets folder).
    std::string Staged(std::string const& name) const
    {
        std::ifstream in(m_from / name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Puts a file of its own in place of the link (or beside the others),
    // making real folders of the linked ones on its way.
    void Write(std::string const& name, std::string const& text)
    {
        std::filesystem::path const path = Unlink(name);
        std::ofstream(path, std::ios::binary) << text;
    }
    void WriteBytes(std::string const& name, std::vector<unsigned char> const& bytes)
    {
        std::filesystem::path const path = Unlink(name);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<char const*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    }

    // The staged text with one piece replaced, written in place; a test
    // fails when the piece is not there (the staged file changed).
    void Replace(std::string const& name, std::string const& piece, std::string const& with)
    {
        std::string text = Staged(name);
        size_t const at = text.find(piece);
        ASSERT_NE(at, std::string::npos) << name << " holds no " << piece;
        text.replace(at, piece.size(), with);
        Write(name, text);
    }

    std::filesystem::path const& Root() const { return m_root; }

private:
    static void Mirror(std::filesystem::path const& to, std::filesystem::path const& from)
    {
        std::filesystem::create_directories(to);
        for (auto const& entry : std::filesystem::directory_iterator(from))
            std::filesystem::create_symlink(entry.path(), to / entry.path().filename());
    }
    std::filesystem::path Unlink(std::string const& name)
    {
        std::filesystem::path const relative(name);
        std::filesystem::path at = m_root, staged = m_from;
        for (auto part = relative.begin(); part != relative.end(); ++part) {
            at /= *part;
            staged /= *part;
            bool const last = std::next(part) == relative.end();
            if (std::filesystem::is_symlink(at)) {
                std::filesystem::remove(at);
                if (!last)
                    Mirror(at, staged);
            } else if (!last && !std::filesystem::exists(at)) {
                std::filesystem::create_directories(at);
            }
        }
        return at;
    }

    std::filesystem::path m_root, m_from;
};

}  // namespace gametest
