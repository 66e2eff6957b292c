// PrivateModule — a copy of the built plug-in module in a bundle folder of its own, for one test. A module is
// loaded once per process and keeps its process-wide state (the shared random generators, the instance
// counters) for the rest of it, so a test whose results that state shapes loads a fresh copy: the test then
// plays the same whatever ran before it in the process.
#pragma once

#include "support/temp_dir.h"

#include <filesystem>
#include <string>

namespace velto::test
{

class PrivateModule
{
public:
    /// Copies the module; its factory library and resources are the bundle's own, reached through links.
    explicit PrivateModule(const std::string& module)
    {
        namespace fs = std::filesystem;
        const fs::path bundle = fs::path(module).parent_path();
        fs::copy_file(module, path());
        for (const char* folder : {"Factory", "Resources"})
            fs::create_directory_symlink(bundle / folder, folder_.file(folder));
    }

    /// The copy; a distinct file, so the loader maps it as a module of its own.
    std::string path() const { return folder_.file("Velto.so"); }

private:
    TempDir folder_;
};

} // namespace velto::test
