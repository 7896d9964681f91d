#pragma once

// A fresh temporary HOME for as long as the object lives, with the XDG folders inside it, so a
// test or benchmark program never touches a real user's presets, favourites, exports or link
// file. Set up first thing in main, before anything reads the environment. Standard library only:
// the CLAP host programs use it without the framework.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace ag::test
{

class TemporaryHome
{
public:
    // prefix names the folder in the system's temporary directory; a failure aborts the program,
    // which must not go on with the real HOME.
    explicit TemporaryHome (const char* prefix)
    {
        path = (std::filesystem::temp_directory_path() / (std::string (prefix) + "-XXXXXX")).string();
        if (mkdtemp (path.data()) == nullptr)
            std::abort();
        setenv ("HOME", path.c_str(), 1);
        setenv ("XDG_CONFIG_HOME", (path + "/.config").c_str(), 1);
        setenv ("XDG_DOCUMENTS_DIR", (path + "/Documents").c_str(), 1);
        setenv ("XDG_MUSIC_DIR", (path + "/Music").c_str(), 1);
    }

    ~TemporaryHome()
    {
        std::error_code ignored;
        std::filesystem::remove_all (path, ignored);
    }

    TemporaryHome (const TemporaryHome&) = delete;
    TemporaryHome& operator= (const TemporaryHome&) = delete;

    const std::string& folder() const noexcept { return path; }

private:
    std::string path;
};

} // namespace ag::test
